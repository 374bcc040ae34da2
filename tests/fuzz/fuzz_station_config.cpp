// SPDX-License-Identifier: GPL-3.0-or-later
// The station's configuration file, as an administrator (or a broken disk)
// may leave it: the INI reader and the settings behind it.
#include "station/ini_file.h"
#include "station/station_config.h"
#include "tests/fuzz/fuzz_support.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QUrl>

namespace {

// What the MQTT and InfluxDB destinations take as given.
void CheckPublishing(const station::StationConfig& c) {
    if (c.mqtt) {
        const station::MqttSettings& m = *c.mqtt;
        if (m.host.isEmpty() || m.port < 1 || m.port > 65535) fuzz::Fail("an MQTT broker without host or port");
        if (!m.password.isEmpty() && m.username.isEmpty()) fuzz::Fail("an MQTT password without a username");
        if (m.tlsCert.isEmpty() != m.tlsKey.isEmpty() || (!m.tlsCert.isEmpty() && !m.Tls()))
            fuzz::Fail("a client certificate without its key or its CA");
        if (m.clientId.isEmpty() || m.clientId.size() > 128) fuzz::Fail("an MQTT client id out of its bounds");
        // A wildcard or an empty level in the prefix would publish elsewhere.
        static const QRegularExpression level(QStringLiteral("^[A-Za-z0-9_-]+$"));
        for (const QString& part : m.prefix.split(QLatin1Char('/')))
            if (!level.match(part).hasMatch()) fuzz::Fail("a topic prefix with a level MQTT treats specially");
    }
    if (c.influxdb) {
        const station::InfluxSettings& s = *c.influxdb;
        const QUrl url(s.url);
        if (!url.isValid() || url.host().isEmpty() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
            fuzz::Fail("an InfluxDB address that is no http(s) server");
        const bool v2Given = !s.org.isEmpty() || !s.bucket.isEmpty() || !s.token.isEmpty();
        if (s.api == station::InfluxApi::V1 && v2Given)
            fuzz::Fail("InfluxDB 1.x settings with the keys of 2.x");
        if (s.api == station::InfluxApi::V2 &&
            (!s.database.isEmpty() || !s.username.isEmpty() || !s.password.isEmpty()))
            fuzz::Fail("InfluxDB 2.x settings with the keys of 1.x");
        if (!s.password.isEmpty() && s.username.isEmpty()) fuzz::Fail("an InfluxDB password without a username");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const station::IniReadResult ini = station::ParseIni(bytes, QStringLiteral("station.conf"));
    const station::ConfigReadResult result = station::ConfigFromIni(ini);
    // Settings exactly when nothing is wrong, and every problem placed.
    if (result.config.has_value() == !result.problems.empty()) fuzz::Fail("settings and problems together");
    const int lines = int(bytes.count('\n')) + 1;
    for (const station::ConfigProblem& p : result.problems) {
        if (p.file != QLatin1String("station.conf") || p.message.isEmpty()) fuzz::Fail("a problem without file or message");
        if (p.line < 0 || p.line > lines) fuzz::Fail("a problem on a line the file does not have");
    }
    if (!result.config) return 0;
    // What the recorder will trust without checking again.
    const station::StationConfig& c = *result.config;
    if (!station::IsValidName(c.station.name) || c.station.intervalMinutes.empty()) fuzz::Fail("station settings");
    for (const station::AlarmSettings& a : c.alarms) {
        if (a.thresholdTenths < 0 || a.thresholdTenths > 1999 || a.hysteresisTenths < 0 || a.hysteresisTenths > 300 ||
            a.minimumSeconds < 1 || a.minimumSeconds > 86400 || a.windowSeconds < 60 || a.windowSeconds > 3600)
            fuzz::Fail("an alarm setting out of its range");
    }
    for (std::size_t i = 0; i < c.meters.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (c.meters[i].port == c.meters[j].port || c.meters[i].name == c.meters[j].name) fuzz::Fail("two meters alike");
    CheckPublishing(c);
    // The same bytes read again give the same settings (SIGHUP compares them to decide on a reload).
    const station::ConfigReadResult again = station::ConfigFromIni(station::ParseIni(bytes, QStringLiteral("station.conf")));
    if (!again.config || !station::SameSettings(*again.config, c)) fuzz::Fail("the same file read twice differs");
    return 0;
}
