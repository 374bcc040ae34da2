// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Building days of readings for the day-figure tests: every second of a
// stretch of local time, at a level given per local hour.
#include "noise/day_figures.h"
#include <QDateTime>
#include <QTimeZone>
#include <cmath>
#include <functional>
#include <vector>

namespace noisestats::testing {

inline std::int64_t Epoch(const QTimeZone& zone, QDate d, int hour, int minute = 0) {
    return QDateTime(d, QTime(hour, minute), zone).toSecsSinceEpoch();
}

// One A-weighted SLOW reading a second over [from, to) (epochs), its UTC
// offset from `zone`, its level (tenths) from the reading's local hour.
inline void Feed(DayStatistics& stats, const QTimeZone& zone, std::int64_t from, std::int64_t to,
                 const std::function<int(int hour)>& tenthsAt) {
    int offset = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(from, QTimeZone::utc()));
    std::int64_t nextCheck = from;
    for (std::int64_t t = from; t < to; ++t) {
        if (t >= nextCheck) {  // offsets change on whole quarters of an hour at most
            offset = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(t, QTimeZone::utc()));
            nextCheck = t + 60;
        }
        Reading r;
        r.epochSeconds = t;
        r.utcOffsetSeconds = offset;
        const std::int64_t local = t + offset;
        const int hour = int(((local % 86400) + 86400) % 86400 / 3600);
        r.tenths = tenthsAt(hour);
        r.timeWeighting = TimeWeighting::Slow;
        stats.Add(r);
    }
}

// The energetic mean of levels (dB), each standing for the same time.
inline double EnergeticMean(const std::vector<double>& levels) {
    double sum = 0;
    for (double l : levels) sum += std::pow(10.0, l / 10.0);
    return 10.0 * std::log10(sum / double(levels.size()));
}

}  // namespace noisestats::testing
