// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The periods of a day for community noise figures, as settings: where the
// day, the evening and the night of Lden start, and the day and the night of
// Ldn, as whole hours of the local clock.
//
// Lden: day, evening, night in that order within one date; the night runs
// from its start to the next day's start on the following date, and belongs
// to the date it starts on. Default 07-19-23 (day 12 h, evening 4 h, night
// 8 h). Other sets shift the day's start (06-18-22) or shorten the evening
// by one or two hours, lengthening the day (07-20-23, 07-21-23).
// Ldn: day and night, default 07-22 (day 15 h, night 9 h).
//
// The Lden and Ldn formulas weight the periods by their nominal hours
// (12, 4, 8 by default) out of 24, also on a day the clock changes; the real
// length of such a night (7 or 9 hours) is stated beside the figures.
#include <QString>
#include <optional>

namespace noisestats {

struct DayPeriods {
    int dayStart = 7, eveningStart = 19, nightStart = 23;  // Lden
    int ldnDayStart = 7, ldnNightStart = 22;               // Ldn

    int DayHours() const { return eveningStart - dayStart; }
    int EveningHours() const { return nightStart - eveningStart; }
    int NightHours() const { return 24 - nightStart + dayStart; }
    int LdnDayHours() const { return ldnNightStart - ldnDayStart; }
    int LdnNightHours() const { return 24 - ldnNightStart + ldnDayStart; }
    // The hour of the next date at which every period of a date has ended.
    int LastPeriodEndHour() const { return dayStart > ldnDayStart ? dayStart : ldnDayStart; }

    // "07-19-23, Ldn 07-22"
    QString Text() const;
    // Empty when the hours make a set of periods; else what is wrong.
    QString Problem() const;

    // Day from `dayStart`, evening of `eveningHours` (4, or 3 or 2 where it
    // is shortened), night of 8 hours; Ldn stays 07-22.
    static DayPeriods Lden(int dayStart, int eveningHours = 4);

    friend bool operator==(const DayPeriods&, const DayPeriods&) = default;
};

// Reads "07-19-23" (the starts of Lden's day, evening and night; Ldn keeps
// 07-22), or that followed by "," and Ldn's "07-22" ("06-18-22,07-22").
// Hours are 0..23, one or two digits, "07:00" also reads. Nothing and an
// error text when the text is no set of periods.
std::optional<DayPeriods> ParseDayPeriods(const QString& text, QString* error = nullptr);

}  // namespace noisestats
