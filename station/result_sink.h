// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a meter's recording hands its results as they become known, besides
// its CSV files: an interval closed, an alarm started or ended, a date's
// day figures, the live level once a second. The station's publishing (station_publishing.h) is one.
#include "noise/alarm_rule.h"
#include "noise/day_figures.h"
#include "noise/noise_statistics.h"

#include <QJsonObject>
#include <QString>
#include <QTimeZone>

namespace station {

class ResultSink {
public:
    virtual ~ResultSink() = default;
    virtual void IntervalClosed(const QString& meter, const noisestats::PeriodResult& p) = 0;
    virtual void AlarmStarted(const QString& meter, const QString& rule, const noisestats::AlarmSettings& settings,
                              qint64 startEpoch, qint32 utcOffsetSeconds) = 0;
    virtual void AlarmEnded(const QString& meter, const QString& rule, const noisestats::AlarmSettings& settings,
                            const noisestats::AlarmRow& row) = 0;
    // A date's day figures, once its night is over (and again after a
    // restart: the spool's key keeps one per meter and date).
    virtual void DayEnded(const QString& meter, const noisestats::DayFigures& day, const QTimeZone& zone) = 0;
    // {"level": dB, "weighting": "A"/"C", "time_weighting": "FAST"/"SLOW", "time": epoch}
    virtual void LiveLevel(const QString& meter, const QJsonObject& value) = 0;
};

}  // namespace station
