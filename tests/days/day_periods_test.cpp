// SPDX-License-Identifier: GPL-3.0-or-later
// The periods as settings: presets, hours, the text a user types.
#include "noise/day_periods.h"
#include <gtest/gtest.h>

namespace noisestats {
namespace {

TEST(DayPeriods, PresetsGiveTheirHours) {
    struct Case {
        const char* name;
        DayPeriods periods;
        int day, evening, night;
        const char* text;
    };
    const Case cases[] = {
        {"EU default", DayPeriods{}, 12, 4, 8, "07-19-23, Ldn 07-22"},
        {"day from 06", DayPeriods::Lden(6), 12, 4, 8, "06-18-22, Ldn 07-22"},
        {"evening shortened by one hour", DayPeriods::Lden(7, 3), 13, 3, 8, "07-20-23, Ldn 07-22"},
        {"evening shortened by two hours", DayPeriods::Lden(7, 2), 14, 2, 8, "07-21-23, Ldn 07-22"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.periods.DayHours(), c.day);
        EXPECT_EQ(c.periods.EveningHours(), c.evening);
        EXPECT_EQ(c.periods.NightHours(), c.night);
        EXPECT_EQ(c.periods.DayHours() + c.periods.EveningHours() + c.periods.NightHours(), 24);
        EXPECT_EQ(c.periods.Text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(c.periods.Problem().isEmpty());
    }
    // Ldn (US): 15 hours of day, 9 of night.
    EXPECT_EQ(DayPeriods{}.LdnDayHours(), 15);
    EXPECT_EQ(DayPeriods{}.LdnNightHours(), 9);
}

TEST(DayPeriods, ParsesWhatAUserTypes) {
    struct Case {
        const char* text;
        int day, evening, night, ldnDay, ldnNight;
    };
    const Case cases[] = {
        {"07-19-23", 7, 19, 23, 7, 22},
        {"06-18-22", 6, 18, 22, 7, 22},
        {"7-20-23", 7, 20, 23, 7, 22},
        {"06:00-18:00-22:00", 6, 18, 22, 7, 22},
        {" 07-19-23 , 06-21 ", 7, 19, 23, 6, 21},
        {"00-12-16,01-23", 0, 12, 16, 1, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        const auto p = ParseDayPeriods(QString::fromUtf8(c.text), &error);
        ASSERT_TRUE(p) << error.toStdString();
        EXPECT_EQ(p->dayStart, c.day);
        EXPECT_EQ(p->eveningStart, c.evening);
        EXPECT_EQ(p->nightStart, c.night);
        EXPECT_EQ(p->ldnDayStart, c.ldnDay);
        EXPECT_EQ(p->ldnNightStart, c.ldnNight);
        // What Text() gives reads back to the same periods.
        EXPECT_EQ(ParseDayPeriods(p->Text().replace(QStringLiteral(", Ldn "), QStringLiteral(","))), p);
    }
}

TEST(DayPeriods, RefusesTextThatIsNoSetOfPeriods) {
    struct Case {
        const char* text;
        const char* errorHolds;
    };
    const Case cases[] = {
        {"", "three starting hours"},
        {"07-19", "three starting hours"},
        {"07-19-23-01", "three starting hours"},
        {"07-19-24", "three starting hours"},
        {"7a-19-23", "three starting hours"},
        {"-1-19-23", "three starting hours"},
        {"19-07-23", "in that order"},
        {"07-19-19", "in that order"},
        {"07-19-23,22-07", "Ldn's day must start before its night"},
        {"07-19-23,07", "two starting hours"},
        {"07-19-23,07-22,1", "at most"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        EXPECT_FALSE(ParseDayPeriods(QString::fromUtf8(c.text), &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorHolds))) << error.toStdString();
    }
}

}  // namespace
}  // namespace noisestats
