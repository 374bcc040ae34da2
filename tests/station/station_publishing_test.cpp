// SPDX-License-Identifier: GPL-3.0-or-later
// The station's publishing end to end, in this process: the recording
// against the simulated meter in virtual time, its results through the
// spool to a real mosquitto and a real influxd on loopback ports. Every
// interval arrives once at both, with the figures of the interval CSV the
// same run wrote; the alarms with those of the alarms CSV; the live level
// in the body the discovery config reads; the retained info and the STATUS
// line with every destination's backlog. InfluxDB away for an hour of the
// recording: the backlog drains afterwards, each interval once.
#include "platform/clock.h"
#include "sim/metersim.h"
#include "station/station_publishing.h"
#include "station/station_recorder.h"
#include "publishing/destination.h"
#include "tests/station/sysfs_meter.h"
#include "tests/support/influx_server.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/mqtt_listener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <map>

namespace {

using testsupport::HeardMessage;
using testsupport::InfluxServer;
using testsupport::MqttBroker;
using testsupport::MqttListener;

const QTimeZone Zone(3600);
const QDateTime Start(QDate(2026, 12, 10), QTime(22, 0, 0), Zone);
const QString Db = QStringLiteral("noise");

// The recording's seconds, counted by the test: the simulated meter's own
// clock also moves on with every sleep of the process (virtual time), and
// waiting for the servers sleeps.
class TickClock final : public platform::Clock {
public:
    QDateTime Now() const override { return Start.addSecs(seconds); }
    qint64 seconds = 0;
};

// The data rows of a CSV file the station wrote, split into cells.
std::vector<QStringList> CsvRows(const QString& path) {
    QFile f(path);
    std::vector<QStringList> rows;
    if (!f.open(QIODevice::ReadOnly)) return rows;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines[i]).trimmed();
        if (!line.isEmpty()) rows.push_back(line.split(QLatin1Char(',')));
    }
    return rows;
}

QJsonObject Json(const QByteArray& payload) { return QJsonDocument::fromJson(payload).object(); }

// The rows of an InfluxQL answer's first series.
QJsonArray SeriesValues(const QByteArray& answer) {
    return Json(answer).value("results").toArray().at(0).toObject().value("series").toArray().at(0).toObject()
        .value("values").toArray();
}

// The CSV's A-weighted figures: Leq, max, min, L10, L50, L90, SEL (columns 4 to 10).
const char* const FigureKeys[] = {"laeq", "lamax", "lamin", "la10", "la50", "la90", "lae"};
const char* const InfluxFields[] = {"leq", "lmax", "lmin", "l10", "l50", "l90", "lae"};

class PublishingStation : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        metersim_reset();
        ASSERT_EQ(metersim_configure("virtual_time = 1\nsetup_byte = 0x14\n"), 0);
        platform::SetClock(&clock);
        qputenv("QUORVANE_SYSFS_ROOT", dir.filePath(QStringLiteral("sys")).toUtf8());
        qputenv("QUORVANE_LOCK_DIR", dir.filePath(QStringLiteral("locks")).toUtf8());
        ASSERT_TRUE(testsupport::PlugMeterInSysfs(dir.filePath(QStringLiteral("sys")), "1-1", 1, 2));
        config.file = dir.filePath(QStringLiteral("station.conf"));
        config.station.name = QStringLiteral("garden");
        config.station.data = dir.filePath(QStringLiteral("data"));
        config.station.intervalMinutes = {1, 15};
        station::AlarmSettings loud;
        loud.name = QStringLiteral("loud");
        loud.thresholdTenths = 1000;
        loud.minimumSeconds = 10;
        config.alarms.push_back(loud);
        // Half a minute at 105 dB, half a minute at 95 dB: an alarm a minute.
        std::string levels = "level list:";
        for (int i = 0; i < 60; ++i) levels += (i ? "," : "") + std::to_string(i < 30 ? 750 : 650);
        ASSERT_EQ(metersim_command(levels.c_str()), 0);
    }
    void TearDown() override {
        station.reset();
        platform::SetClock(nullptr);
        qunsetenv("QUORVANE_SYSFS_ROOT");
        qunsetenv("QUORVANE_LOCK_DIR");
    }

    void StartServers() {
        QString error;
        ASSERT_TRUE(broker.Start(&error)) << error.toStdString();
        ASSERT_TRUE(influx.Start(&error)) << error.toStdString();
        ASSERT_TRUE(influx.Execute("CREATE DATABASE " + Db));
        station::MqttSettings m;
        m.host = QStringLiteral("127.0.0.1");
        m.port = broker.Port();
        m.clientId = QStringLiteral("quorvane-garden");
        m.discovery = station::MqttDiscovery::HomeAssistant;
        config.mqtt = m;
        station::InfluxSettings i;
        i.url = influx.Url();
        i.database = Db;
        i.live = true;
        config.influxdb = i;
    }
    void StartStation() {
        station = std::make_unique<station::StationRecorder>(log, Zone);
        station->SetDrivenByCaller(true);
        station->Start(config);
        ASSERT_TRUE(station->Publishing() && station->Publishing()->Active());
    }
    // Seconds of the recording, the event loop turning between them as the
    // timers would let it.
    void Seconds(int count) {
        for (int i = 0; i < count; ++i) {
            metersim_advance_ms(1000);
            ++clock.seconds;
            station->TickAll();
            QCoreApplication::processEvents();
        }
    }
    qint64 Backlog(const QString& name) const {
        for (const auto& d : station->Publishing()->Destinations())
            if (d->Name() == name) return d->State().backlog;
        return -1;
    }
    bool Drained(int ms) {
        return testsupport::WaitFor([&] { return Backlog("mqtt") == 0 && Backlog("influxdb") == 0; }, ms);
    }
    QString DataFile(const QString& pattern) const {
        const QDir data(config.station.data);
        return data.filePath(data.entryList({pattern}, QDir::Files, QDir::Name).value(0));
    }
    // The interval CSV's rows of one length, but for the last: the interval
    // under way at the stop, written to the file and not published (after
    // a restart it is published whole).
    std::vector<QStringList> ClosedCsvRows(int minutes) const {
        auto rows = CsvRows(DataFile(QStringLiteral("garden-1-1-*-intervals-%1min.csv").arg(minutes)));
        if (!rows.empty()) rows.pop_back();
        return rows;
    }
    QString Log() const { return lines.join(QString()); }

    QTemporaryDir dir;
    TickClock clock;
    QStringList lines;
    station::StationLog log{[this](const QByteArray& line) { lines << QString::fromUtf8(line); }};
    station::StationConfig config;
    MqttBroker broker;
    InfluxServer influx;
    std::unique_ptr<station::StationRecorder> station;
};

TEST_F(PublishingStation, EveryIntervalArrivesOnceAtBothWithTheFiguresOfItsCsv) {
    StartServers();
    MqttListener listener(broker.Port(), QStringLiteral("#"));
    ASSERT_TRUE(listener.Ok());
    StartStation();
    Seconds(40 * 60 + 45);  // between two alarms
    ASSERT_TRUE(Drained(60000)) << Log().toStdString();
    const QString status = station->StatusText();
    station->Stop();
    // The stop's "offline" is the last message out: once the listener has
    // it, the broker has passed on everything before it.
    const QString topic = QStringLiteral("quorvane/garden/1-1/");
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            const auto state = listener.HeardOn(topic + QStringLiteral("status"));
            return !state.empty() && state.back().payload == "offline";
        },
        20000));

    // The STATUS line: each destination's backlog and last success.
    EXPECT_TRUE(status.contains(QStringLiteral("publishing: mqtt backlog 0, last success 2026-12-10 22:"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("influxdb backlog 0, last success 2026-12-10 22:"))) << status.toStdString();

    for (const int minutes : config.station.intervalMinutes) {
        SCOPED_TRACE(minutes);
        const std::vector<QStringList> csv = ClosedCsvRows(minutes);
        ASSERT_EQ(csv.size(), minutes == 1 ? 40u : 2u);
        // MQTT: one message per CSV row, in order, the figures as in the CSV.
        std::vector<QJsonObject> heard;
        for (const HeardMessage& m : listener.HeardOn(topic + QStringLiteral("interval"))) {
            const QJsonObject o = Json(m.payload);
            if (o.value("length").toInt() == minutes) heard.push_back(o);
        }
        ASSERT_EQ(heard.size(), csv.size());
        // InfluxDB: one point per CSV row (A-weighted), stamped with its end.
        const QJsonArray points = SeriesValues(influx.Query(Db,
            QStringLiteral("SELECT leq, lmax, lmin, l10, l50, l90, lae, covered, missing FROM noise_interval "
                           "WHERE station='garden' AND meter='1-1' AND weighting='A' AND interval='%1min'").arg(minutes)));
        ASSERT_EQ(points.size(), qsizetype(csv.size()));
        for (std::size_t r = 0; r < csv.size(); ++r) {
            SCOPED_TRACE(r);
            const QStringList& row = csv[r];
            const QJsonObject& o = heard[r];
            EXPECT_EQ(o.value("start").toString(), row[0]);
            EXPECT_EQ(o.value("end").toString(), row[1]);
            EXPECT_EQ(o.value("covered").toInteger(), row[2].toLongLong());
            EXPECT_EQ(o.value("missing").toInteger(), row[3].toLongLong());
            const QJsonArray p = points.at(qsizetype(r)).toArray();
            EXPECT_EQ(p.at(0).toInteger(), QDateTime::fromString(row[1], Qt::ISODate).toSecsSinceEpoch());
            for (int k = 0; k < 7; ++k) {
                EXPECT_EQ(QString::number(o.value(FigureKeys[k]).toDouble(), 'f', 1), row[4 + k]) << FigureKeys[k];
                EXPECT_EQ(QString::number(p.at(1 + k).toDouble(), 'f', 1), row[4 + k]) << InfluxFields[k];
            }
            EXPECT_EQ(p.at(8).toInteger(), row[2].toLongLong());
            EXPECT_EQ(p.at(9).toInteger(), row[3].toLongLong());
        }
    }
    // Sequences per meter and kind, from 1, without a gap or a repeat.
    const auto intervals = listener.HeardOn(topic + QStringLiteral("interval"));
    for (std::size_t i = 0; i < intervals.size(); ++i) EXPECT_EQ(Json(intervals[i].payload).value("seq").toInteger(), qint64(i) + 1);

    // The alarms: a start and an end per row of the alarms CSV, the end with its figures.
    const std::vector<QStringList> alarms = CsvRows(DataFile(QStringLiteral("garden-1-1-*-alarms.csv")));
    ASSERT_GE(alarms.size(), 30u);
    std::vector<QJsonObject> ends;
    int starts = 0;
    for (const HeardMessage& m : listener.HeardOn(topic + QStringLiteral("alarm"))) {
        const QJsonObject o = Json(m.payload);
        EXPECT_EQ(o.value("rule").toString(), QStringLiteral("loud"));
        if (o.value("event").toString() == QLatin1String("end")) ends.push_back(o);
        else ++starts;
    }
    ASSERT_EQ(ends.size(), alarms.size());
    EXPECT_EQ(starts, int(alarms.size()));
    for (std::size_t r = 0; r < ends.size(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(ends[r].value("start").toString(), alarms[r][1]);
        EXPECT_EQ(ends[r].value("end").toString(), alarms[r][2]);
        EXPECT_EQ(QString::number(ends[r].value("peak").toDouble(), 'f', 1), alarms[r][6]);
        EXPECT_EQ(QString::number(ends[r].value("leq").toDouble(), 'f', 1), alarms[r][7]);
    }
    EXPECT_EQ(influx.Count(Db, QStringLiteral("SELECT count(peak) FROM noise_alarm")), qint64(ends.size()));

    // The live level: in the body the discovery config reads, once a second,
    // and in InfluxDB as asked ([influxdb] live = on).
    const auto live = listener.HeardOn(topic + QStringLiteral("live"));
    ASSERT_GT(live.size(), 100u);
    const QJsonObject level = Json(live.back().payload);
    EXPECT_TRUE(level.value("level").isDouble());
    EXPECT_EQ(level.value("weighting").toString(), QStringLiteral("A"));
    EXPECT_FALSE(level.value("time_weighting").toString().isEmpty());
    EXPECT_GT(level.value("time").toInteger(), Start.toSecsSinceEpoch());
    EXPECT_FALSE(live.back().retained);
    QJsonObject levelConfig;
    for (const HeardMessage& m : listener.Heard())
        if (m.topic.startsWith(QLatin1String("homeassistant/sensor/")) && m.topic.endsWith(QLatin1String("_1-1/level/config")))
            levelConfig = Json(m.payload);
    EXPECT_EQ(levelConfig.value("state_topic").toString(), topic + QStringLiteral("live"));
    EXPECT_EQ(levelConfig.value("value_template").toString(), QStringLiteral("{{ value_json.level }}"));
    EXPECT_EQ(levelConfig.value("device").toObject().value("sw_version").toString(), QStringLiteral(QV_PROJECT_VERSION));
    EXPECT_GT(influx.Count(Db, QStringLiteral("SELECT count(level) FROM noise_live")), 0);

    // The retained info: the station's facts and both destinations.
    QJsonObject info;
    for (const HeardMessage& m : listener.HeardOn(topic + QStringLiteral("info"))) info = Json(m.payload);
    EXPECT_EQ(info.value("version").toString(), QStringLiteral(QV_PROJECT_VERSION));
    EXPECT_EQ(info.value("model").toString(), QLatin1String(station::MeterModel));
    EXPECT_EQ(info.value("intervals").toArray(), (QJsonArray{1, 15}));
    EXPECT_EQ(info.value("alarms").toArray().at(0).toObject().value("rule").toString(),
              QStringLiteral("the A-weighted level at or above 100.0 dB for 10 s, ends after 10 s below 100.0 dB, on every meter"));
    EXPECT_TRUE(info.value("backlog").toObject().contains("influxdb")) << QJsonDocument(info).toJson().toStdString();
    EXPECT_TRUE(info.value("backlog").toObject().contains("mqtt"));
}

TEST_F(PublishingStation, InfluxDbAwayForAnHourDrainsAfterwardsEachIntervalOnce) {
    StartServers();
    StartStation();
    Seconds(5 * 60);
    ASSERT_TRUE(Drained(60000)) << Log().toStdString();
    influx.Kill();
    Seconds(60 * 60);
    // Waiting on disk meanwhile; MQTT took its own.
    EXPECT_GE(Backlog("influxdb"), 60 + 4) << Log().toStdString();
    EXPECT_TRUE(station->StatusText().contains(QStringLiteral("influxdb backlog "))) << station->StatusText().toStdString();
    QString error;
    ASSERT_TRUE(influx.Start(&error)) << error.toStdString();
    Seconds(5 * 60 + 30);
    ASSERT_TRUE(Drained(180000)) << Log().toStdString();
    station->Stop();

    for (const int minutes : config.station.intervalMinutes) {
        SCOPED_TRACE(minutes);
        const std::vector<QStringList> csv = ClosedCsvRows(minutes);
        ASSERT_EQ(csv.size(), minutes == 1 ? 70u : 4u);
        EXPECT_EQ(influx.Count(Db, QStringLiteral("SELECT count(leq) FROM noise_interval WHERE interval='%1min'").arg(minutes)),
                  qint64(csv.size()));
        // Stamped with their own ends, in the order of the CSV.
        const QJsonArray times = SeriesValues(influx.Query(Db,
            QStringLiteral("SELECT leq FROM noise_interval WHERE interval='%1min'").arg(minutes)));
        ASSERT_EQ(times.size(), qsizetype(csv.size()));
        for (std::size_t r = 0; r < csv.size(); ++r)
            EXPECT_EQ(times.at(qsizetype(r)).toArray().at(0).toInteger(),
                      QDateTime::fromString(csv[r][1], Qt::ISODate).toSecsSinceEpoch()) << r;
    }
    // The outage told (not once a try), and its end.
    const QString text = Log();
    // (Its first words depend on what went first: a batch of results, "no
    // answer from ...", or the live values gathered, "live values not written".)
    const qsizetype told = text.count(QStringLiteral("<4>publishing to influxdb: "));
    EXPECT_GE(told, 1) << text.toStdString();
    EXPECT_LE(told, 3) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Connection refused"))) << text.toStdString();
    EXPECT_GE(text.count(QStringLiteral("publishing to influxdb: delivering again")), 1) << text.toStdString();
}

}  // namespace
