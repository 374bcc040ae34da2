// SPDX-License-Identifier: GPL-3.0-or-later
// Workplace exposure: LEX,8h per date, LEX,w per week, the action and limit values.
#include "day_readings.h"
#include "noise/exposure.h"
#include <gtest/gtest.h>

namespace noisestats {
namespace {

using testing::Epoch;
using testing::Feed;

TEST(Exposure, WorkedValues) {
    EXPECT_NEAR(Lex8h(88.0, 4 * 3600), 84.99, 0.005);
    EXPECT_NEAR(Lex8h(85.0, 8 * 3600), 85.0, 1e-12);
    const auto week = LexWeekly({85, 85, 85, 85, 90});
    ASSERT_TRUE(week);
    EXPECT_NEAR(*week, 86.56, 0.005);
    // Fewer working days still count over five: two days of 85 dB(A).
    EXPECT_NEAR(*LexWeekly({85, 85}), 85.0 + 10 * std::log10(2.0 / 5.0), 1e-9);
    EXPECT_FALSE(LexWeekly({}));
}

TEST(Exposure, ComparedAsShownWithTheActionAndLimitValues) {
    struct Case {
        double lex;
        ExposureBand band;
    };
    const Case cases[] = {
        {60.0, ExposureBand::BelowActionValues},
        {79.94, ExposureBand::BelowActionValues},
        {79.95, ExposureBand::LowerActionValue},  // shown as 80,0
        {84.99, ExposureBand::UpperActionValue},  // shown as 85,0
        {86.0, ExposureBand::UpperActionValue},
        {87.0, ExposureBand::UpperActionValue},   // at the limit, not above it
        {87.04, ExposureBand::UpperActionValue},
        {87.05, ExposureBand::AboveLimitValue},
        {110.0, ExposureBand::AboveLimitValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lex);
        EXPECT_EQ(BandOf(c.lex), c.band);
        EXPECT_FALSE(BandText(c.band).isEmpty());
    }
    EXPECT_TRUE(PeakLevelNotAvailableText().contains(QStringLiteral("LCpeak: not available")));
}

// Two dates of the same week, 88 dB(A) for 4 hours and 82 dB(A) for 8, and
// a date of the next week; Te the measured time, then a 10-hour working day.
TEST(Exposure, DailyAndWeeklyFromTheDayFigures) {
    const QTimeZone utc = QTimeZone::utc();
    const QDate wed(2026, 6, 10), thu(2026, 6, 11), mon(2026, 6, 15);
    DayStatistics stats({}, utc);
    Feed(stats, utc, Epoch(utc, wed, 8), Epoch(utc, wed, 12), [](int) { return 880; });
    Feed(stats, utc, Epoch(utc, thu, 8), Epoch(utc, thu, 16), [](int) { return 820; });
    Feed(stats, utc, Epoch(utc, mon, 8), Epoch(utc, mon, 9), [](int) { return 900; });
    const std::vector<DayFigures> days = stats.Days();

    const std::vector<DailyExposure> measured = DailyExposures(days);
    ASSERT_EQ(measured.size(), 3u);
    EXPECT_EQ(measured[0].date, wed);
    EXPECT_EQ(measured[0].teSeconds, 4 * 3600);
    EXPECT_NEAR(measured[0].lex8h, 84.99, 0.005);
    EXPECT_EQ(measured[0].band, ExposureBand::UpperActionValue);
    EXPECT_NEAR(measured[1].lex8h, 82.0, 1e-9);
    EXPECT_EQ(measured[1].band, ExposureBand::LowerActionValue);
    EXPECT_NEAR(measured[2].lex8h, 90.0 + 10 * std::log10(1.0 / 8.0), 1e-9);

    const std::vector<WeeklyExposure> weeks = WeeklyExposures(measured);
    ASSERT_EQ(weeks.size(), 2u);
    EXPECT_EQ(weeks[0].monday, QDate(2026, 6, 8));
    EXPECT_EQ(weeks[0].workingDays, 2);
    EXPECT_NEAR(weeks[0].lexWeekly, *LexWeekly({measured[0].lex8h, measured[1].lex8h}), 1e-12);
    EXPECT_EQ(weeks[1].monday, mon);
    EXPECT_EQ(weeks[1].workingDays, 1);

    const std::vector<DailyExposure> workingDay = DailyExposures(days, 10 * 3600);
    EXPECT_EQ(workingDay[0].teSeconds, 10 * 3600);
    EXPECT_EQ(workingDay[0].measuredSeconds, 4 * 3600);
    EXPECT_NEAR(workingDay[0].lex8h, 88.0 + 10 * std::log10(10.0 / 8.0), 1e-9);
    EXPECT_EQ(workingDay[0].band, ExposureBand::AboveLimitValue);
}

}  // namespace
}  // namespace noisestats
