// SPDX-License-Identifier: GPL-3.0-or-later
#include "noise/exposure.h"
#include <cmath>

namespace noisestats {

double Lex8h(double laeq, std::int64_t teSeconds) {
    return laeq + 10.0 * std::log10(double(teSeconds) / double(kReferenceDaySeconds));
}

std::optional<double> LexWeekly(const std::vector<double>& dailyLex8h) {
    if (dailyLex8h.empty()) return std::nullopt;
    double sum = 0;
    for (double lex : dailyLex8h) sum += std::pow(10.0, lex / 10.0);
    return 10.0 * std::log10(sum / 5.0);
}

ExposureBand BandOf(double lex) {
    const long tenths = std::lround(lex * 10.0);
    if (tenths > std::lround(kExposureLimitValue * 10)) return ExposureBand::AboveLimitValue;
    if (tenths >= std::lround(kUpperActionValue * 10)) return ExposureBand::UpperActionValue;
    if (tenths >= std::lround(kLowerActionValue * 10)) return ExposureBand::LowerActionValue;
    return ExposureBand::BelowActionValues;
}

QString BandText(ExposureBand band) {
    switch (band) {
    case ExposureBand::BelowActionValues: return QStringLiteral("below the lower action value (80 dB(A))");
    case ExposureBand::LowerActionValue: return QStringLiteral("lower action value (80 dB(A)) reached");
    case ExposureBand::UpperActionValue: return QStringLiteral("upper action value (85 dB(A)) reached");
    case ExposureBand::AboveLimitValue:
        return QStringLiteral("above the exposure limit value (87 dB(A)) unless hearing protection lowers it");
    }
    return {};
}

QString PeakLevelNotAvailableText() {
    return QStringLiteral("LCpeak: not available. The meter gives once-a-second FAST or SLOW readings, not peak "
                          "levels, so the peak action values (135, 137 and 140 dB(C)) cannot be checked.");
}

std::vector<DailyExposure> DailyExposures(const std::vector<DayFigures>& days,
                                          std::optional<std::int64_t> workingDaySeconds) {
    std::vector<DailyExposure> out;
    for (const DayFigures& d : days) {
        if (!d.wholeDate.laeq) continue;
        DailyExposure e;
        e.date = d.date;
        e.laeq = *d.wholeDate.laeq;
        e.measuredSeconds = d.wholeDate.coveredSeconds;
        e.teSeconds = workingDaySeconds && *workingDaySeconds > 0 ? *workingDaySeconds : e.measuredSeconds;
        e.lex8h = Lex8h(e.laeq, e.teSeconds);
        e.bound = d.wholeDate.bound;
        e.band = BandOf(e.lex8h);
        out.push_back(e);
    }
    return out;
}

std::vector<WeeklyExposure> WeeklyExposures(const std::vector<DailyExposure>& daily) {
    std::vector<WeeklyExposure> out;
    std::vector<double> lex;
    const auto close = [&] {
        if (lex.empty()) return;
        out.back().lexWeekly = *LexWeekly(lex);
        out.back().band = BandOf(out.back().lexWeekly);
        lex.clear();
    };
    for (const DailyExposure& e : daily) {
        const QDate monday = e.date.addDays(1 - e.date.dayOfWeek());
        if (out.empty() || out.back().monday != monday) {
            close();
            out.push_back(WeeklyExposure{monday});
        }
        ++out.back().workingDays;
        out.back().bound = CombinedBound(out.back().bound, e.bound);
        lex.push_back(e.lex8h);
    }
    close();
    return out;
}

}  // namespace noisestats
