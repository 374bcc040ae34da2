// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Community noise figures per local date from one-second readings: LAeq over
// the day, evening and night (Lday, Levening, Lnight), Lden, Ldn's day and
// night and Ldn, the 24 hourly LAeq and the coverage of each period.
//
// The figures are A-weighted: C-weighted readings count for none of them
// (their seconds are uncovered; DayFigures::cWeightedSeconds says how many).
// Each period's LAeq is the energetic mean over the seconds it has readings
// for; its coverage is those seconds against its real length. A period
// without any reading has no LAeq, and a date that lacks one of Lden's (or
// Ldn's) periods has no Lden (Ldn).
//
// A reading belongs to the local date and hour of its own clock (epoch plus
// its UTC offset). The night belongs to the date it starts on: the night of
// the 17th runs from the 17th 23:00 to the 18th 07:00. The periods' real
// lengths come from the time zone given: the night in which the clock
// changes lasts 7 or 9 hours (DayFigures::night.lengthSeconds). An hour the
// clock showed twice holds both in its hourly LAeq; one it skipped has none.
//
// Every second counts at most once, by the engine's rule (NoiseStatistics:
// a repeated second or one passed before a clock set back is skipped).
// Adding a reading costs constant time. Memory: a few hundred bytes per hour
// of readings, until the caller takes the dates that ended (TakeEnded).
#include "noise/day_periods.h"
#include "noise/level_accumulator.h"
#include "noise/noise_statistics.h"
#include "noise/reading_sample.h"
#include <QDate>
#include <QTimeZone>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace noisestats {

// The LAeq of one period of one date and how much of it was measured.
struct PeriodFigure {
    std::optional<double> laeq;        // dB; only when the period holds an A-weighted reading
    std::int64_t coveredSeconds = 0;   // seconds with an A-weighted reading
    std::int64_t lengthSeconds = 0;    // the period's real length on this date
    Bound bound = Bound::Exact;        // readings over/under their range make the LAeq a bound
    std::uint8_t responses = 0;        // ResponseBits of its readings
    double Coverage() const { return lengthSeconds > 0 ? double(coveredSeconds) / double(lengthSeconds) : 0.0; }
};

struct DayFigures {
    QDate date;
    PeriodFigure day, evening, night;  // Lday, Levening, Lnight
    std::optional<double> lden;
    Bound ldenBound = Bound::Exact;
    PeriodFigure ldnDay, ldnNight;     // Ld and Ln of Ldn
    std::optional<double> ldn;
    Bound ldnBound = Bound::Exact;
    // Clock hours 00..23 of the date; lengthSeconds is 3600, 7200 for the
    // hour shown twice when the clock goes back, 0 for one it skipped.
    std::array<PeriodFigure, 24> hourly;
    // The whole date, 00:00 to 24:00 (the workplace exposure's day).
    PeriodFigure wholeDate;
    std::int64_t cWeightedSeconds = 0;  // C-weighted readings on the date, left out of these figures
    // Real hours of Lden's night: 8 by default, 7 or 9 when the clock changes in it.
    double NightHours() const { return double(night.lengthSeconds) / 3600.0; }
    double LdnNightHours() const { return double(ldnNight.lengthSeconds) / 3600.0; }
    bool HasAnyPeriodReading() const {
        return day.laeq || evening.laeq || night.laeq || ldnDay.laeq || ldnNight.laeq;
    }
};

// Lden from its three periods' LAeq and nominal hours (+5 dB evening, +10 dB night).
double LdenOf(double lday, double levening, double lnight, const DayPeriods& periods = {});
// Ldn from its day's and night's LAeq and nominal hours (+10 dB night).
double LdnOf(double ld, double ln, const DayPeriods& periods = {});
// The bound of a figure that rises with each of its parts.
Bound CombinedBound(Bound x, Bound y);

class DayStatistics {
public:
    explicit DayStatistics(const DayPeriods& periods = {}, const QTimeZone& zone = QTimeZone::systemTimeZone());

    // Adds one reading, in time order. True when it counted (as NoiseStatistics::Add).
    bool Add(const Reading& r);

    // One entry per date, in date order, for every date with an A- or
    // C-weighted reading in one of its periods (its day, evening or night)
    // or in one of its clock hours: a date whose only readings are in the
    // small hours (part of the night before) is listed with its hourly
    // figures and no period figures, so no reading drops out of the tables.
    std::vector<DayFigures> Days() const;
    std::optional<DayFigures> Day(QDate date) const;

    // The dates whose every period has ended by `localNow` (local clock as
    // seconds since 1970-01-01 00:00, i.e. epoch + UTC offset of now): their
    // figures, after which they are forgotten (a date's hours stay as long
    // as the night before a later date needs them). For a caller that runs
    // for weeks and writes each date once: readings that come later for a
    // date taken (a clock set back) are left out.
    std::vector<DayFigures> TakeEnded(std::int64_t localNow);

    const DayPeriods& Periods() const { return periods_; }
    std::int64_t RefusedReadings() const { return stats_.RefusedReadings(); }
    std::int64_t RepeatedReadings() const { return stats_.RepeatedReadings(); }

private:
    struct HourSum {
        double energy = 0;  // sum of 10^(L/10) over the A-weighted readings
        std::int64_t seconds = 0, cSeconds = 0;
        bool atLeast = false, atMost = false;
        std::uint8_t responses = 0;
    };
    using Hours = std::array<HourSum, 24>;
    using Buckets = std::map<qint64, Hours>;  // by the date's Julian day

    void AddInterval(Buckets& buckets, const PeriodResult& interval) const;
    void Drain();
    Buckets WithOpen() const;
    DayFigures FiguresOf(qint64 julianDay, const Buckets& buckets) const;
    std::int64_t Epoch(qint64 julianDay, int hour) const;

    DayPeriods periods_;
    QTimeZone zone_;
    NoiseStatistics stats_{IntervalLength::Minutes60};
    std::size_t drained_ = 0;  // closed hourly intervals already in buckets_
    Buckets buckets_;
    std::optional<qint64> takenThrough_;  // the last date TakeEnded gave
};

}  // namespace noisestats
