// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Workplace noise exposure from the day figures: the daily exposure LEX,8h
// and the weekly LEX,w, compared with the action and limit values of the EU
// rules on workers' exposure to noise.
//
//   LEX,8h = LAeq,Te + 10·lg(Te / 8 h)
//   LEX,w  = 10·lg( (1/5) · Σ 10^(LEX,8h,i / 10) )   over the working days i of a week
//
// Te is the time measured on the date (its A-weighted seconds), or the
// working day the user sets, the measured LAeq standing for all of it. A
// week is Monday to Sunday; each date of it with readings is a working day.
//
// The peak action values (135, 137, 140 dB(C) LCpeak) cannot be checked:
// the meter gives once-a-second FAST or SLOW readings, never a peak level.
#include "noise/day_figures.h"
#include <QDate>
#include <QString>
#include <optional>
#include <vector>

namespace noisestats {

constexpr double kLowerActionValue = 80.0;    // dB(A), LEX,8h
constexpr double kUpperActionValue = 85.0;    // dB(A)
constexpr double kExposureLimitValue = 87.0;  // dB(A), at the ear, hearing protection counted
constexpr std::int64_t kReferenceDaySeconds = 8 * 3600;

double Lex8h(double laeq, std::int64_t teSeconds);
// Nothing for no day.
std::optional<double> LexWeekly(const std::vector<double>& dailyLex8h);

// Where an exposure stands: the action values are reached at or above
// them, the limit exceeded above it. The figure is compared as shown, at one
// decimal, so "85,0" is never told below 85 dB(A).
enum class ExposureBand { BelowActionValues, LowerActionValue, UpperActionValue, AboveLimitValue };
ExposureBand BandOf(double lex);
// "below the lower action value (80 dB(A))", "lower action value (80 dB(A)) reached", ...
QString BandText(ExposureBand band);
// Said wherever exposure figures are shown, in place of an LCpeak.
QString PeakLevelNotAvailableText();

struct DailyExposure {
    QDate date;
    double laeq = 0;               // over the measured seconds of the date
    std::int64_t measuredSeconds = 0;
    std::int64_t teSeconds = 0;    // the measured time, or the working day set
    double lex8h = 0;
    Bound bound = Bound::Exact;    // of the LAeq, so of the LEX,8h
    ExposureBand band = ExposureBand::BelowActionValues;
};

struct WeeklyExposure {
    QDate monday;                  // the week's first day
    int workingDays = 0;           // dates of the week with readings
    double lexWeekly = 0;
    Bound bound = Bound::Exact;
    ExposureBand band = ExposureBand::BelowActionValues;
};

// One entry per date with A-weighted readings. `workingDaySeconds`: the
// working day the user sets as Te; without it, Te is the measured time.
std::vector<DailyExposure> DailyExposures(const std::vector<DayFigures>& days,
                                          std::optional<std::int64_t> workingDaySeconds = std::nullopt);
// One entry per week with a daily exposure, in order.
std::vector<WeeklyExposure> WeeklyExposures(const std::vector<DailyExposure>& daily);

}  // namespace noisestats
