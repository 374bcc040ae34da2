// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/station_publishing.h"

#include "publishing/influx_destination.h"
#include "publishing/mqtt_destination.h"
#include "publishing/mqtt_probe.h"
#include "publishing/result_json.h"
#include "publishing/spool.h"
#include "station/command_line.h"
#include "station/config_summary.h"

#include <QDir>

namespace station {
namespace {

publishing::InfluxSettings InfluxFrom(const StationConfig& config) {
    const InfluxSettings& i = *config.influxdb;
    publishing::InfluxSettings s;
    s.url = i.url;
    s.v2 = i.api == InfluxApi::V2;
    s.database = i.database;
    s.username = i.username;
    s.password = i.password;
    s.org = i.org;
    s.bucket = i.bucket;
    s.token = i.token;
    s.station = config.station.name;
    s.live = i.live;
    return s;
}

publishing::MqttSettings MqttFrom(const StationConfig& config) {
    const MqttSettings& m = *config.mqtt;
    publishing::MqttSettings s;
    s.host = m.host;
    s.port = m.port;
    s.username = m.username;
    s.password = m.password;
    s.tlsCa = m.tlsCa;
    s.tlsCert = m.tlsCert;
    s.tlsKey = m.tlsKey;
    s.clientId = m.clientId;
    s.prefix = m.prefix;
    s.homeAssistantDiscovery = m.discovery == MqttDiscovery::HomeAssistant;
    return s;
}

}  // namespace

publishing::StationFacts StationFactsOf(const StationConfig& config) {
    publishing::StationFacts f;
    f.station = config.station.name;
    f.model = QString::fromLatin1(MeterModel);
    f.version = StationVersion();
    f.intervalMinutes = config.station.intervalMinutes;
    for (const AlarmSettings& a : config.alarms) {
        QString rule = QStringLiteral("%1 at or above %2 for %3, ends after %3 below %4")
                           .arg(WatchText(a), LevelText(a.thresholdTenths), DurationText(a.minimumSeconds),
                                LevelText(a.thresholdTenths - a.hysteresisTenths));
        rule += a.meters.isEmpty() ? QStringLiteral(", on every meter")
                                   : QStringLiteral(", on %1").arg(a.meters.join(QStringLiteral(", ")));
        f.alarms.push_back({a.name, rule});
    }
    for (const MeterSettings& m : config.meters) f.meters << m.name;
    return f;
}

StationPublishing::StationPublishing(const StationConfig& config, StationLog& log, QObject* parent)
    : QObject(parent), config_(config), log_(log) {}

StationPublishing::~StationPublishing() { Stop(); }

QString StationPublishing::SpoolPath(const StationConfig& config) {
    return QDir(config.station.data).filePath(QStringLiteral("publishing-spool.sqlite"));
}

QStringList StationPublishing::DestinationNames(const StationConfig& config) {
    QStringList names;
    if (config.mqtt) names << QStringLiteral("mqtt");
    if (config.influxdb) names << QStringLiteral("influxdb");
    return names;
}

bool StationPublishing::Start() {
    const QStringList names = DestinationNames(config_);
    if (names.isEmpty()) return true;
    QDir().mkpath(config_.station.data);
    QString error;
    spool_ = publishing::Spool::Open(SpoolPath(config_), names, config_.station.spoolDays, &error);
    if (!spool_) {
        log_.Error(QStringLiteral("publishing: the spool can't be opened (%1): results are not published").arg(error));
        return false;
    }
    droppedTold_ = spool_->Dropped();
    MakeDestinations();
    toldProblems_.assign(destinations_.size(), QString());
    for (auto& d : destinations_) {
        publishing::Destination* raw = d.get();
        connect(raw, &publishing::Destination::StateChanged, this, [this, raw] { StateChanged(raw); });
        d->Start();
    }
    for (auto& d : destinations_)
        log_.Info(QStringLiteral("publishing to %1: %2 results waiting").arg(d->Name()).arg(spool_->Backlog(d->Name())));
    return true;
}

void StationPublishing::MakeDestinations() {
    std::unique_ptr<publishing::InfluxDestination> influx;
    if (config_.influxdb) influx = std::make_unique<publishing::InfluxDestination>(InfluxFrom(config_), *spool_);
    if (config_.mqtt) {
        auto mqtt = std::make_unique<publishing::MqttDestination>(MqttFrom(config_), StationFactsOf(config_), *spool_);
        // The retained info tells every destination's backlog and last
        // success. The MQTT destination goes first, so it is stopped and
        // destroyed before the one it shows.
        if (influx) mqtt->ShowInInfo({influx.get()});
        destinations_.push_back(std::move(mqtt));
    }
    if (influx) destinations_.push_back(std::move(influx));
}

void StationPublishing::Stop() {
    for (auto& d : destinations_) d->Stop();
    destinations_.clear();
    spool_.reset();
}

void StationPublishing::StateChanged(publishing::Destination* d) {
    for (std::size_t i = 0; i < destinations_.size(); ++i) {
        if (destinations_[i].get() != d) continue;
        const QString problem = d->State().problem;
        if (problem == toldProblems_[i]) return;
        if (problem.isEmpty())
            log_.Notice(QStringLiteral("publishing to %1: delivering again").arg(d->Name()));
        else
            log_.Warning(QStringLiteral("publishing to %1: %2").arg(d->Name(), problem));
        toldProblems_[i] = problem;
    }
}

void StationPublishing::Commit(const QString& kind, const QString& meter, const QString& key, qint64 time,
                               const QJsonObject& body) {
    if (!spool_) return;
    const qint64 id = spool_->Add(kind, meter, key, time, body);
    if (id < 0) {
        if (!failTold_)
            log_.Error(QStringLiteral("publishing: a result can't be committed to the spool (%1): it is not published")
                           .arg(spool_->LastError()));
        failTold_ = true;
        return;
    }
    failTold_ = false;
    if (spool_->Dropped() != droppedTold_) {
        log_.Warning(QStringLiteral("publishing: the spool holds %1 days: %2 results older than that were dropped "
                                    "before every destination had them (%3 in all)")
                         .arg(config_.station.spoolDays)
                         .arg(spool_->Dropped() - droppedTold_)
                         .arg(spool_->Dropped()));
        droppedTold_ = spool_->Dropped();
    }
    for (auto& d : destinations_) d->Wake();
}

void StationPublishing::IntervalClosed(const QString& meter, const noisestats::PeriodResult& p) {
    Commit(QStringLiteral("interval"), meter, publishing::IntervalKey(meter, p), p.startEpoch + p.lengthSeconds,
           publishing::IntervalJson(p));
}

void StationPublishing::AlarmStarted(const QString& meter, const QString& rule, const noisestats::AlarmSettings& settings,
                                     qint64 startEpoch, qint32 utcOffsetSeconds) {
    Commit(QStringLiteral("alarm"), meter, publishing::AlarmKey(meter, rule, startEpoch, false), startEpoch,
           publishing::AlarmStartJson(rule, settings, startEpoch, utcOffsetSeconds));
}

void StationPublishing::AlarmEnded(const QString& meter, const QString& rule, const noisestats::AlarmSettings& settings,
                                   const noisestats::AlarmRow& row) {
    // The start first: after a restart the start may not have been committed.
    AlarmStarted(meter, rule, settings, row.startEpoch, row.utcOffsetSeconds);
    Commit(QStringLiteral("alarm"), meter, publishing::AlarmKey(meter, rule, row.startEpoch, true, row.endEpoch), row.endEpoch,
           publishing::AlarmEndJson(rule, settings, row));
}

void StationPublishing::DayEnded(const QString& meter, const noisestats::DayFigures& day, const QTimeZone& zone) {
    // Stamped in the spool with the date's end, which the days' bound counts from.
    const qint64 end = QDateTime(day.date.addDays(1), QTime(0, 0), zone).toSecsSinceEpoch();
    Commit(QStringLiteral("day"), meter, publishing::DayKey(meter, day.date), end, publishing::DayJson(day, zone));
}

void StationPublishing::LiveLevel(const QString& meter, const QJsonObject& value) {
    for (auto& d : destinations_) d->Live(meter, value);
}

QString StationPublishing::StatusText() const {
    if (!spool_) return {};
    QStringList parts;
    for (const auto& d : destinations_) {
        const publishing::DestinationState s = d->State();
        parts << QStringLiteral("%1 backlog %2, last success %3")
                     .arg(d->Name())
                     .arg(s.backlog)
                     .arg(s.lastSuccess.isValid() ? s.lastSuccess.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                  : QStringLiteral("never"));
    }
    return parts.isEmpty() ? QString() : QStringLiteral("; publishing: ") + parts.join(QStringLiteral(", "));
}

QStringList ProbeDestinations(const StationConfig& config, int timeoutMs) {
    QStringList lines;
    if (config.mqtt)
        lines << QStringLiteral("mqtt %1: %2").arg(MqttFrom(config).Address(), publishing::ProbeMqtt(MqttFrom(config), timeoutMs));
    if (config.influxdb)
        lines << QStringLiteral("influxdb %1: %2").arg(config.influxdb->url,
                                                      publishing::ProbeInflux(InfluxFrom(config), timeoutMs));
    return lines;
}

}  // namespace station
