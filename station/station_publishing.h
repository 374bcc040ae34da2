// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The station's publishing: the spool under the data folder and the
// destinations of the configuration ([mqtt], [influxdb]). Every result a
// meter hands over (result_sink.h) is committed to the spool before it
// returns, then the destinations are woken to send it; live levels go to
// them straight, unspooled. A result derived again after a restart (the
// day's record file read through) is known by its key and adds nothing.
//
// The spool file: DATA/publishing-spool.sqlite. No destination configured:
// no spool, nothing published.
#include "publishing/station_facts.h"
#include "station/result_sink.h"
#include "station/station_config.h"
#include "station/station_log.h"

#include <QObject>

#include <memory>
#include <vector>

namespace publishing {
class Spool;
class Destination;
}  // namespace publishing

namespace station {

class StationPublishing final : public QObject, public ResultSink {
    Q_OBJECT
public:
    StationPublishing(const StationConfig& config, StationLog& log, QObject* parent = nullptr);
    ~StationPublishing() override;

    // Opens the spool and starts the destinations. False (told in the log)
    // when the spool can't be opened: results are then not published.
    bool Start();
    // Every destination's last state out, within a bounded time.
    void Stop();

    bool Active() const { return spool_ != nullptr; }
    // "; publishing: influxdb backlog 3, last success 12:04:05, ..." or "" without destinations.
    QString StatusText() const;
    const publishing::Spool* Spool() const { return spool_.get(); }
    const std::vector<std::unique_ptr<publishing::Destination>>& Destinations() const { return destinations_; }

    static QString SpoolPath(const StationConfig& config);
    static QStringList DestinationNames(const StationConfig& config);

    void IntervalClosed(const QString& meter, const noisestats::PeriodResult& p) override;
    void AlarmStarted(const QString& meter, const QString& rule, const noisestats::AlarmSettings& settings,
                      qint64 startEpoch, qint32 utcOffsetSeconds) override;
    void AlarmEnded(const QString& meter, const QString& rule, const noisestats::AlarmSettings& settings,
                    const noisestats::AlarmRow& row) override;
    void DayEnded(const QString& meter, const noisestats::DayFigures& day, const QTimeZone& zone) override;
    void LiveLevel(const QString& meter, const QJsonObject& value) override;

private:
    // The one place the destinations of the configuration are made.
    void MakeDestinations();
    void Commit(const QString& kind, const QString& meter, const QString& key, qint64 time, const QJsonObject& body);
    void StateChanged(publishing::Destination* d);

    StationConfig config_;
    StationLog& log_;
    std::unique_ptr<publishing::Spool> spool_;
    std::vector<std::unique_ptr<publishing::Destination>> destinations_;
    std::vector<QString> toldProblems_;   // per destination, so a problem is told once
    qint64 droppedTold_ = 0;
    bool failTold_ = false;
};

// The meter model the published data names (the station records one kind).
inline constexpr const char* MeterModel = "USB sound level meter 16c0:05dc";

// What the published data says of the station: its name, the model, this
// program's version, the interval lengths, the alarm rules in words, the
// meters named in the settings.
publishing::StationFacts StationFactsOf(const StationConfig& config);

// What `--check-config` says of each destination after trying it once.
QStringList ProbeDestinations(const StationConfig& config, int timeoutMs);

}  // namespace station
