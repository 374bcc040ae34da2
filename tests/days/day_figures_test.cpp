// SPDX-License-Identifier: GPL-3.0-or-later
// Day figures from one-second readings: the periods, Lden and Ldn, hourly
// LAeq, coverage, gaps, clock changes, bounds, dates taken as they end.
#include "day_readings.h"
#include "noise/day_figures.h"
#include <gtest/gtest.h>
#include <algorithm>

namespace noisestats {
namespace {

using testing::EnergeticMean;
using testing::Epoch;
using testing::Feed;

const QTimeZone kUtc = QTimeZone::utc();

TEST(DayFormulas, WorkedValues) {
    struct Case {
        const char* name;
        double got, want;
    };
    const Case cases[] = {
        {"Lden of 60, 60, 60", LdenOf(60, 60, 60), 66.40},
        {"Lden of 65, 60, 55", LdenOf(65, 60, 55), 65.00},
        {"Ldn of 60, 50", LdnOf(60, 50), 60.00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.got, c.want, 0.005);
    }
    // The hours of a shortened evening move into the day: 13, 3 and 8 hours.
    // 65, 60 + 5 and 55 + 10 are all 65 dB: 65 whatever the hours.
    EXPECT_NEAR(LdenOf(65, 60, 55, DayPeriods::Lden(7, 3)), 65.0, 1e-9);
    EXPECT_NEAR(LdenOf(70, 60, 50, DayPeriods::Lden(7, 2)), 10 * std::log10((14 * 1e7 + 2 * std::pow(10, 6.5) + 8 * 1e6) / 24), 1e-9);
}

// Every hour its own level (40 dB + the hour), a whole date and its night:
// each period's LAeq is the energetic mean of its hours, and Lden the mean
// over 24 hours of the levels with the evening's and the night's penalties.
TEST(DayFigures, PeriodsAsSettings) {
    struct Case {
        const char* name;
        DayPeriods periods;
    };
    const Case cases[] = {
        {"EU 07-19-23, Ldn 07-22", DayPeriods{}},
        {"shifted 06-18-22", DayPeriods::Lden(6)},
        {"evening shortened 07-21-23", DayPeriods::Lden(7, 2)},
        {"Ldn 06-21", *ParseDayPeriods(QStringLiteral("07-19-23,06-21"))},
    };
    const QDate d(2026, 6, 10);
    const auto level = [](int hour) { return 40.0 + hour; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DayPeriods& p = c.periods;
        DayStatistics stats(p, kUtc);
        Feed(stats, kUtc, Epoch(kUtc, d, 0), Epoch(kUtc, d.addDays(2), 0), [&](int h) { return int(level(h) * 10); });
        const auto day = stats.Day(d);
        ASSERT_TRUE(day);
        const auto hours = [&](int from, int to) {
            std::vector<double> v;
            for (int h = from; h < to; ++h) v.push_back(level(h % 24));
            return v;
        };
        ASSERT_TRUE(day->day.laeq && day->evening.laeq && day->night.laeq && day->lden);
        EXPECT_NEAR(*day->day.laeq, EnergeticMean(hours(p.dayStart, p.eveningStart)), 1e-6);
        EXPECT_NEAR(*day->evening.laeq, EnergeticMean(hours(p.eveningStart, p.nightStart)), 1e-6);
        EXPECT_NEAR(*day->night.laeq, EnergeticMean(hours(p.nightStart, 24 + p.dayStart)), 1e-6);
        std::vector<double> weighted;
        for (int h = p.dayStart; h < 24 + p.dayStart; ++h) {
            const int hour = h % 24;
            const bool evening = h >= p.eveningStart && h < p.nightStart;
            const bool night = h >= p.nightStart;
            weighted.push_back(level(hour) + (evening ? 5 : night ? 10 : 0));
        }
        EXPECT_NEAR(*day->lden, EnergeticMean(weighted), 1e-6);
        std::vector<double> weightedDn;
        for (int h = p.ldnDayStart; h < 24 + p.ldnDayStart; ++h) weightedDn.push_back(level(h % 24) + (h >= p.ldnNightStart ? 10 : 0));
        ASSERT_TRUE(day->ldn);
        EXPECT_NEAR(*day->ldn, EnergeticMean(weightedDn), 1e-6);
        EXPECT_NEAR(*day->ldnDay.laeq, EnergeticMean(hours(p.ldnDayStart, p.ldnNightStart)), 1e-6);
        for (const PeriodFigure* f : {&day->day, &day->evening, &day->night, &day->ldnDay, &day->ldnNight}) {
            EXPECT_EQ(f->coveredSeconds, f->lengthSeconds);
            EXPECT_DOUBLE_EQ(f->Coverage(), 1.0);
        }
        EXPECT_EQ(day->night.lengthSeconds, 8 * 3600);
        for (int h = 0; h < 24; ++h) {
            ASSERT_TRUE(day->hourly[h].laeq);
            EXPECT_NEAR(*day->hourly[h].laeq, level(h), 1e-9);
        }
    }
}

// Three local days in Berlin, the clock going forward in the night of the
// 28th, a gap over the evening of the 29th, readings from the 28th 10:00 to
// the 30th 12:00; 60 dB by day, 55 in the evening, 50 at night.
TEST(DayFigures, ThreeDaysWithGapsAndTheClockGoingForward) {
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    const QDate d28(2026, 3, 28), d29(2026, 3, 29), d30(2026, 3, 30);
    const auto level = [](int h) { return h >= 7 && h < 19 ? 600 : h >= 19 && h < 23 ? 550 : 500; };
    DayStatistics stats({}, berlin);
    Feed(stats, berlin, Epoch(berlin, d28, 10), Epoch(berlin, d29, 18, 30), level);
    Feed(stats, berlin, Epoch(berlin, d29, 23, 30), Epoch(berlin, d30, 12), level);

    const std::vector<DayFigures> days = stats.Days();
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].date, d28);
    EXPECT_EQ(days[1].date, d29);
    EXPECT_EQ(days[2].date, d30);
    const DayFigures& a = days[0];
    const DayFigures& b = days[1];
    const DayFigures& c = days[2];

    // The 28th: the day from 10:00 (9 of 12 hours), evening whole, a night of 7 real hours, whole.
    EXPECT_EQ(a.day.coveredSeconds, 9 * 3600);
    EXPECT_EQ(a.day.lengthSeconds, 12 * 3600);
    EXPECT_NEAR(*a.day.laeq, 60.0, 1e-9);
    EXPECT_NEAR(*a.evening.laeq, 55.0, 1e-9);
    EXPECT_NEAR(*a.night.laeq, 50.0, 1e-9);
    EXPECT_EQ(a.night.lengthSeconds, 7 * 3600);
    EXPECT_EQ(a.night.coveredSeconds, 7 * 3600);
    EXPECT_DOUBLE_EQ(a.NightHours(), 7.0);
    ASSERT_TRUE(a.lden);
    EXPECT_NEAR(*a.lden, 60.0, 1e-9);  // 60, 55 + 5, 50 + 10
    // Ldn: day 10:00-22:00 (9 h at 60, 3 h at 55), night 22:00-07:00 (1 h at 55, 7 h at 50), 8 real hours.
    EXPECT_EQ(a.ldnNight.lengthSeconds, 8 * 3600);
    std::vector<double> ld(9, 60.0), ln(7, 50.0);
    ld.insert(ld.end(), 3, 55.0);
    ln.push_back(55.0);
    ASSERT_TRUE(a.ldn);
    EXPECT_NEAR(*a.ldn, LdnOf(EnergeticMean(ld), EnergeticMean(ln)), 1e-9);

    // The 29th: the hour the clock skipped has no figure; the day to 18:30, no evening, so no Lden;
    // the night from 23:30 (7,5 of 8 hours); Ldn has both its periods.
    EXPECT_FALSE(b.hourly[2].laeq);
    EXPECT_EQ(b.hourly[2].lengthSeconds, 0);
    EXPECT_EQ(b.hourly[3].coveredSeconds, 3600);
    EXPECT_EQ(b.day.coveredSeconds, 11 * 3600 + 1800);
    EXPECT_FALSE(b.evening.laeq);
    EXPECT_EQ(b.evening.coveredSeconds, 0);
    EXPECT_EQ(b.evening.lengthSeconds, 4 * 3600);
    EXPECT_FALSE(b.lden);
    EXPECT_EQ(b.night.coveredSeconds, 7 * 3600 + 1800);
    EXPECT_DOUBLE_EQ(b.NightHours(), 8.0);
    EXPECT_TRUE(b.ldn);
    EXPECT_FALSE(b.hourly[20].laeq);
    EXPECT_NEAR(*b.hourly[18].laeq, 60.0, 1e-9);
    EXPECT_EQ(b.hourly[18].coveredSeconds, 1800);

    // The 30th: the day's morning only.
    EXPECT_EQ(c.day.coveredSeconds, 5 * 3600);
    EXPECT_NEAR(c.day.Coverage(), 5.0 / 12.0, 1e-12);
    EXPECT_FALSE(c.evening.laeq);
    EXPECT_FALSE(c.night.laeq);
    EXPECT_FALSE(c.lden);
    EXPECT_FALSE(c.ldn);
    EXPECT_FALSE(c.hourly[12].laeq);
    EXPECT_TRUE(c.hourly[11].laeq);

    // Every reading is in exactly one date's 24 hours.
    std::int64_t hourly = 0;
    for (const DayFigures& d : days)
        for (const PeriodFigure& h : d.hourly) hourly += h.coveredSeconds;
    EXPECT_EQ(hourly, Epoch(berlin, d29, 18, 30) - Epoch(berlin, d28, 10) + Epoch(berlin, d30, 12) -
                          Epoch(berlin, d29, 23, 30));
}

TEST(DayFigures, TheClockGoingBackMakesANightOfNineHours) {
    const QTimeZone berlin("Europe/Berlin");
    const QDate d24(2026, 10, 24), d25(2026, 10, 25);
    DayStatistics stats({}, berlin);
    Feed(stats, berlin, Epoch(berlin, d24, 22), Epoch(berlin, d25, 8), [](int) { return 500; });
    const auto night = stats.Day(d24);
    ASSERT_TRUE(night);
    EXPECT_EQ(night->night.lengthSeconds, 9 * 3600);
    EXPECT_EQ(night->night.coveredSeconds, 9 * 3600);
    EXPECT_DOUBLE_EQ(night->NightHours(), 9.0);
    EXPECT_EQ(night->ldnNight.lengthSeconds, 10 * 3600);
    // The hour shown twice holds both.
    const auto morning = stats.Day(d25);
    ASSERT_TRUE(morning);
    EXPECT_EQ(morning->hourly[2].lengthSeconds, 7200);
    EXPECT_EQ(morning->hourly[2].coveredSeconds, 7200);
    EXPECT_EQ(morning->hourly[1].coveredSeconds, 3600);
}

TEST(DayFigures, TheNightBelongsToTheDateItStartsOn) {
    const QDate d17(2026, 5, 17), d18(2026, 5, 18);
    DayStatistics stats({}, kUtc);
    Feed(stats, kUtc, Epoch(kUtc, d17, 23), Epoch(kUtc, d18, 7), [](int h) { return h == 23 ? 450 : 400; });
    const std::vector<DayFigures> days = stats.Days();
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].date, d17);
    ASSERT_TRUE(days[0].night.laeq);
    EXPECT_NEAR(*days[0].night.laeq, EnergeticMean({45, 40, 40, 40, 40, 40, 40, 40}), 1e-9);
    EXPECT_FALSE(days[0].day.laeq);
    EXPECT_FALSE(days[0].lden);
    // The 18th's small hours are listed with it, hour by hour, and give it no period figure.
    EXPECT_EQ(days[1].date, d18);
    EXPECT_FALSE(days[1].HasAnyPeriodReading());
    EXPECT_TRUE(days[1].hourly[0].laeq);
    EXPECT_TRUE(days[1].hourly[6].laeq);
    EXPECT_FALSE(days[1].hourly[7].laeq);
}

TEST(DayFigures, EachSecondOnceAndOnlyAWeightedReadings) {
    const QDate d(2026, 5, 17);
    DayStatistics stats({}, kUtc);
    const std::int64_t from = Epoch(kUtc, d, 8);
    for (std::int64_t t = from; t < from + 600; ++t) {
        Reading r;
        r.epochSeconds = t;
        r.tenths = 700;
        EXPECT_TRUE(stats.Add(r));
        r.tenths = 900;  // the same second again: skipped
        EXPECT_FALSE(stats.Add(r));
    }
    // Ten minutes of C-weighted readings, then the clock set back over them.
    for (std::int64_t t = from + 600; t < from + 1200; ++t) {
        Reading r;
        r.epochSeconds = t;
        r.tenths = 950;
        r.weighting = Weighting::C;
        stats.Add(r);
    }
    Reading back;
    back.epochSeconds = from + 100;
    back.tenths = 1000;
    EXPECT_FALSE(stats.Add(back));
    EXPECT_EQ(stats.RepeatedReadings(), 601);
    const auto day = stats.Day(d);
    ASSERT_TRUE(day);
    EXPECT_EQ(day->day.coveredSeconds, 600);
    EXPECT_NEAR(*day->day.laeq, 70.0, 1e-9);
    EXPECT_EQ(day->cWeightedSeconds, 600);
    EXPECT_EQ(day->wholeDate.coveredSeconds, 600);
}

TEST(DayFigures, ReadingsBeyondTheRangeMakeBounds) {
    const QDate d(2026, 5, 17);
    DayStatistics stats({}, kUtc);
    const auto add = [&](std::int64_t t, RangeEnd end) {
        Reading r;
        r.epochSeconds = t;
        r.tenths = 600;
        r.rangeEnd = end;
        stats.Add(r);
    };
    add(Epoch(kUtc, d, 8), RangeEnd::Over);
    add(Epoch(kUtc, d, 20), RangeEnd::Inside);
    add(Epoch(kUtc, d, 23, 30), RangeEnd::Inside);
    auto day = stats.Day(d);
    ASSERT_TRUE(day && day->lden);
    EXPECT_EQ(day->day.bound, Bound::AtLeast);
    EXPECT_EQ(day->evening.bound, Bound::Exact);
    EXPECT_EQ(day->ldenBound, Bound::AtLeast);
    EXPECT_EQ(day->hourly[8].bound, Bound::AtLeast);
    add(Epoch(kUtc, d.addDays(1), 1), RangeEnd::Under);
    day = stats.Day(d);
    EXPECT_EQ(day->night.bound, Bound::AtMost);
    EXPECT_EQ(day->ldenBound, Bound::Either);
    EXPECT_EQ(day->ldnBound, Bound::Either);
}

// A program running for weeks takes each date once its night is over.
TEST(DayFigures, DatesAreTakenOnceTheirPeriodsEnded) {
    const QDate d1(2026, 5, 17), d2(2026, 5, 18), d3(2026, 5, 19);
    DayStatistics stats({}, kUtc);
    const auto local = [&](QDate d, int h) { return Epoch(kUtc, d, h); };
    Feed(stats, kUtc, local(d1, 12), local(d2, 6), [](int) { return 600; });
    EXPECT_TRUE(stats.TakeEnded(local(d2, 6)).empty());
    // The meter stops at 06:00; the interval under way (05:00) is in the figures when taken.
    const std::vector<DayFigures> taken = stats.TakeEnded(local(d2, 7));
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].date, d1);
    EXPECT_EQ(taken[0].night.coveredSeconds, 7 * 3600);
    EXPECT_TRUE(stats.TakeEnded(local(d2, 8)).empty());
    // Readings go on; the date taken is not listed again, the next one has its small hours.
    Feed(stats, kUtc, local(d2, 9), local(d3, 9), [](int) { return 600; });
    const std::vector<DayFigures> days = stats.Days();
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].date, d2);
    EXPECT_EQ(days[0].hourly[5].coveredSeconds, 3600);
    EXPECT_EQ(days[0].day.coveredSeconds, 10 * 3600);
    const std::vector<DayFigures> next = stats.TakeEnded(local(d3, 7) + 1);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].date, d2);
    EXPECT_EQ(stats.Days().front().date, d3);
}

}  // namespace
}  // namespace noisestats
