// SPDX-License-Identifier: GPL-3.0-or-later
#include "noise/day_figures.h"
#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <set>

namespace noisestats {

namespace {

constexpr std::int64_t kDay = 86400;

std::int64_t FloorDiv(std::int64_t v, std::int64_t d) {
    std::int64_t q = v / d;
    if (v % d != 0 && v < 0) --q;
    return q;
}

// Julian day of 1970-01-01: local seconds since then give the local date.
constexpr qint64 kJulian1970 = 2440588;

double Level(double energy, std::int64_t seconds) { return 10.0 * std::log10(energy / double(seconds)); }

}  // namespace

Bound CombinedBound(Bound x, Bound y) {
    if (x == Bound::Exact) return y;
    if (y == Bound::Exact || x == y) return x;
    return Bound::Either;
}

double LdenOf(double lday, double levening, double lnight, const DayPeriods& p) {
    const double sum = p.DayHours() * std::pow(10.0, lday / 10.0) +
                       p.EveningHours() * std::pow(10.0, (levening + 5.0) / 10.0) +
                       p.NightHours() * std::pow(10.0, (lnight + 10.0) / 10.0);
    return 10.0 * std::log10(sum / 24.0);
}

double LdnOf(double ld, double ln, const DayPeriods& p) {
    const double sum = p.LdnDayHours() * std::pow(10.0, ld / 10.0) + p.LdnNightHours() * std::pow(10.0, (ln + 10.0) / 10.0);
    return 10.0 * std::log10(sum / 24.0);
}

DayStatistics::DayStatistics(const DayPeriods& periods, const QTimeZone& zone) : periods_(periods), zone_(zone) {}

bool DayStatistics::Add(const Reading& r) {
    const bool counted = stats_.Add(r);
    if (stats_.ClosedIntervals().size() != drained_) Drain();
    return counted;
}

void DayStatistics::Drain() {
    const auto& closed = stats_.ClosedIntervals();
    for (; drained_ < closed.size(); ++drained_) AddInterval(buckets_, closed[drained_]);
}

void DayStatistics::AddInterval(Buckets& buckets, const PeriodResult& interval) const {
    const std::int64_t local = interval.startEpoch + interval.utcOffsetSeconds;
    const qint64 julian = kJulian1970 + FloorDiv(local, kDay);
    // A date taken already was written with everything it had: an hour of it
    // that closes later (the interval under way then) is in it already.
    if (takenThrough_ && julian <= *takenThrough_) return;
    const int hour = int((local - FloorDiv(local, kDay) * kDay) / 3600);
    HourSum& h = buckets[julian][hour];
    if (interval.a) {
        const LevelSummary& a = *interval.a;
        h.energy += double(a.readings) * std::pow(10.0, a.leq / 10.0);
        h.seconds += a.readings;
        h.atLeast = h.atLeast || a.bounds.leq == Bound::AtLeast || a.bounds.leq == Bound::Either;
        h.atMost = h.atMost || a.bounds.leq == Bound::AtMost || a.bounds.leq == Bound::Either;
        h.responses |= a.responses;
    }
    if (interval.c) h.cSeconds += interval.c->readings;
}

DayStatistics::Buckets DayStatistics::WithOpen() const {
    Buckets all = buckets_;
    if (const auto open = stats_.OpenInterval()) AddInterval(all, *open);
    return all;
}

std::int64_t DayStatistics::Epoch(qint64 julianDay, int hour) const {
    // The first moment the clock shows that time: for the hour shown twice
    // when the clock goes back, its first showing; for one it skipped, the
    // moment of the change (so the skipped hour lasts nothing).
    const std::int64_t local = (julianDay - kJulian1970) * kDay + std::int64_t(hour) * 3600;
    const auto offsetAt = [&](std::int64_t epoch) {
        return zone_.offsetFromUtc(QDateTime::fromSecsSinceEpoch(epoch, QTimeZone::utc()));
    };
    const int before = offsetAt(local - kDay), after = offsetAt(local + kDay);
    const int larger = std::max(before, after), smaller = std::min(before, after);
    if (offsetAt(local - larger) == larger) return local - larger;
    if (offsetAt(local - smaller) == smaller) return local - smaller;
    const QTimeZone::OffsetData change =
        zone_.nextTransition(QDateTime::fromSecsSinceEpoch(local - larger, QTimeZone::utc()));
    return change.atUtc.isValid() ? change.atUtc.toSecsSinceEpoch() : local - smaller;
}

DayFigures DayStatistics::FiguresOf(qint64 julian, const Buckets& buckets) const {
    const auto hoursOf = [&](qint64 jd) -> const Hours* {
        const auto it = buckets.find(jd);
        return it == buckets.end() ? nullptr : &it->second;
    };
    const Hours* today = hoursOf(julian);
    const Hours* tomorrow = hoursOf(julian + 1);
    // Hours [from, to) counted from this date's midnight; 24 and on are the next date's.
    const auto period = [&](int from, int to) {
        PeriodFigure f;
        double energy = 0;
        bool atLeast = false, atMost = false;
        for (int h = from; h < to; ++h) {
            const Hours* hours = h < 24 ? today : tomorrow;
            if (!hours) continue;
            const HourSum& s = (*hours)[h % 24];
            energy += s.energy;
            f.coveredSeconds += s.seconds;
            atLeast = atLeast || s.atLeast;
            atMost = atMost || s.atMost;
            f.responses |= s.responses;
        }
        f.lengthSeconds = Epoch(julian, to) - Epoch(julian, from);
        if (f.coveredSeconds > 0) f.laeq = Level(energy, f.coveredSeconds);
        f.bound = atLeast && atMost ? Bound::Either : atLeast ? Bound::AtLeast : atMost ? Bound::AtMost : Bound::Exact;
        return f;
    };
    const DayPeriods& p = periods_;
    DayFigures d;
    d.date = QDate::fromJulianDay(julian);
    d.day = period(p.dayStart, p.eveningStart);
    d.evening = period(p.eveningStart, p.nightStart);
    d.night = period(p.nightStart, 24 + p.dayStart);
    if (d.day.laeq && d.evening.laeq && d.night.laeq) {
        d.lden = LdenOf(*d.day.laeq, *d.evening.laeq, *d.night.laeq, p);
        d.ldenBound = CombinedBound(CombinedBound(d.day.bound, d.evening.bound), d.night.bound);
    }
    d.ldnDay = period(p.ldnDayStart, p.ldnNightStart);
    d.ldnNight = period(p.ldnNightStart, 24 + p.ldnDayStart);
    if (d.ldnDay.laeq && d.ldnNight.laeq) {
        d.ldn = LdnOf(*d.ldnDay.laeq, *d.ldnNight.laeq, p);
        d.ldnBound = CombinedBound(d.ldnDay.bound, d.ldnNight.bound);
    }
    for (int h = 0; h < 24; ++h) d.hourly[h] = period(h, h + 1);
    d.wholeDate = period(0, 24);
    if (today)
        for (const HourSum& s : *today) d.cWeightedSeconds += s.cSeconds;
    return d;
}

std::vector<DayFigures> DayStatistics::Days() const {
    const Buckets all = WithOpen();
    // A date is listed for its own hours, and for the hours of the next
    // date that belong to its night (before the later day start).
    std::set<qint64> dates;
    const int morning = periods_.LastPeriodEndHour();
    for (const auto& [julian, hours] : all) {
        bool any = false, inMorning = false;
        for (int h = 0; h < 24; ++h) {
            const bool read = hours[h].seconds + hours[h].cSeconds > 0;
            any = any || read;
            inMorning = inMorning || (read && h < morning);
        }
        if (any) dates.insert(julian);
        if (inMorning) dates.insert(julian - 1);
    }
    if (takenThrough_) dates.erase(dates.begin(), dates.upper_bound(*takenThrough_));
    std::vector<DayFigures> days;
    days.reserve(dates.size());
    for (qint64 julian : dates) days.push_back(FiguresOf(julian, all));
    return days;
}

std::optional<DayFigures> DayStatistics::Day(QDate date) const {
    for (DayFigures& d : Days())
        if (d.date == date) return std::move(d);
    return std::nullopt;
}

std::vector<DayFigures> DayStatistics::TakeEnded(std::int64_t localNow) {
    Drain();
    // Every period of date D has ended at D+1, LastPeriodEndHour o'clock.
    const std::int64_t endOffset = kDay + std::int64_t(periods_.LastPeriodEndHour()) * 3600;
    std::vector<DayFigures> ended;
    for (DayFigures& d : Days()) {
        const std::int64_t dateStart = (d.date.toJulianDay() - kJulian1970) * kDay;
        if (localNow < dateStart + endOffset) break;
        // Its own hours are no longer needed: the night before it was taken with it or earlier.
        buckets_.erase(d.date.toJulianDay());
        takenThrough_ = d.date.toJulianDay();
        ended.push_back(std::move(d));
    }
    return ended;
}

}  // namespace noisestats
