// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The JSON bodies of the station's published results, built from the
// engine's own values (noise/): an interval result and an alarm's start and
// end. These are the MQTT messages as published, and what InfluxDB lines are
// built from (influx_lines.h), so both carry the same figures as the
// interval and alarm CSVs of the same run (one decimal, "." always).
//
// Interval:  start, end (ISO 8601 local with offset), start_epoch,
//            end_epoch, length (minutes), covered, missing; per weighting
//            present laeq, lamax, lamin, la10, la50, la90, lae and
//            a_time_weighting, a_at_range_end (the same with "c" for C);
//            dose (A only: osha, niosh percent, and their TWA when known);
//            at_range_end (any weighting). The spool adds "seq".
// Alarm:     event ("start" or "end"), rule (its name), rule_text, weighting,
//            start, start_epoch; at the end also end, end_epoch, duration,
//            readings, peak, leq and ended ("released", "gap", "still on",
//            "recording stopped").
// Day:       date (local, YYYY-MM-DD), start_epoch (the date's 00:00),
//            lday, levening, lnight, lden, ld, ln, ldn (absent where the
//            day figures give none), day_coverage, evening_coverage,
//            night_coverage, ld_coverage, ln_coverage (percent, one
//            decimal), night_hours (7, 8 or 9), hourly (24 LAeq, null for
//            an hour without readings), at_range_end: the figures of the
//            day-figures CSV of the same date.
#include "noise/alarm_rule.h"
#include "noise/day_figures.h"
#include "noise/noise_statistics.h"

#include <QJsonObject>
#include <QTimeZone>
#include <QString>

namespace publishing {

QJsonObject IntervalJson(const noisestats::PeriodResult& p);

// The spool's key of an interval result: one per meter, length and start.
QString IntervalKey(const QString& meter, const noisestats::PeriodResult& p);

QJsonObject AlarmStartJson(const QString& rule, const noisestats::AlarmSettings& settings, qint64 startEpoch,
                           qint32 utcOffsetSeconds);
QJsonObject AlarmEndJson(const QString& rule, const noisestats::AlarmSettings& settings,
                         const noisestats::AlarmRow& row);

// Keys of an alarm's start and end: one per meter, rule and start.
// An end's key holds its end too: an alarm ended by a stop of the station
// and found running again after the restart ends a second time, later, and
// that end is a result of its own (one derived again has the same end).
QString AlarmKey(const QString& meter, const QString& rule, qint64 startEpoch, bool end, qint64 endEpoch = 0);

QJsonObject DayJson(const noisestats::DayFigures& day, const QTimeZone& zone);
// The spool's key of a date's figures: one per meter and date.
QString DayKey(const QString& meter, QDate date);
// "released", "gap", "still on", "recording stopped"
QString AlarmEndName(noisestats::AlarmEnd end);

}  // namespace publishing
