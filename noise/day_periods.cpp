// SPDX-License-Identifier: GPL-3.0-or-later
#include "noise/day_periods.h"
#include <QStringList>
#include <vector>

namespace noisestats {

namespace {

QString Hour(int h) { return QStringLiteral("%1").arg(h, 2, 10, QChar(u'0')); }

// "07" or "7" or "07:00"; -1 when it is none of those.
int ReadHour(QString part) {
    part = part.trimmed();
    if (part.endsWith(QStringLiteral(":00"))) part.chop(3);
    if (part.isEmpty() || part.size() > 2) return -1;
    bool ok = false;
    const int h = part.toInt(&ok);
    return ok && h >= 0 && h <= 23 && part.front().isDigit() ? h : -1;
}

bool ReadHours(const QString& text, int count, std::vector<int>& hours) {
    const QStringList parts = text.split(u'-');
    if (parts.size() != count) return false;
    for (const QString& p : parts) {
        const int h = ReadHour(p);
        if (h < 0) return false;
        hours.push_back(h);
    }
    return true;
}

}  // namespace

QString DayPeriods::Text() const {
    return Hour(dayStart) + u'-' + Hour(eveningStart) + u'-' + Hour(nightStart) + QStringLiteral(", Ldn ") +
           Hour(ldnDayStart) + u'-' + Hour(ldnNightStart);
}

QString DayPeriods::Problem() const {
    const auto inDay = [](int h) { return h >= 0 && h <= 23; };
    if (!inDay(dayStart) || !inDay(eveningStart) || !inDay(nightStart) || !inDay(ldnDayStart) ||
        !inDay(ldnNightStart))
        return QStringLiteral("the hours must lie between 00 and 23");
    if (!(dayStart < eveningStart && eveningStart < nightStart))
        return QStringLiteral("the day, the evening and the night must start in that order within one day");
    if (!(ldnDayStart < ldnNightStart))
        return QStringLiteral("Ldn's day must start before its night within one day");
    return {};
}

DayPeriods DayPeriods::Lden(int dayStart, int eveningHours) {
    DayPeriods p;
    p.dayStart = dayStart;
    p.nightStart = dayStart + 16;
    p.eveningStart = p.nightStart - eveningHours;
    return p;
}

std::optional<DayPeriods> ParseDayPeriods(const QString& text, QString* error) {
    const auto fail = [&](const QString& why) -> std::optional<DayPeriods> {
        if (error) *error = why;
        return std::nullopt;
    };
    const QStringList sets = text.split(u',');
    if (sets.size() > 2) return fail(QStringLiteral("give the Lden periods (\"07-19-23\") and at most the Ldn ones (\",07-22\")"));
    std::vector<int> den, dn;
    if (!ReadHours(sets[0], 3, den))
        return fail(QStringLiteral("\"%1\" is not three starting hours like \"07-19-23\"").arg(sets[0].trimmed()));
    if (sets.size() == 2 && !ReadHours(sets[1], 2, dn))
        return fail(QStringLiteral("\"%1\" is not two starting hours like \"07-22\"").arg(sets[1].trimmed()));
    DayPeriods p;
    p.dayStart = den[0];
    p.eveningStart = den[1];
    p.nightStart = den[2];
    if (!dn.empty()) {
        p.ldnDayStart = dn[0];
        p.ldnNightStart = dn[1];
    }
    if (const QString why = p.Problem(); !why.isEmpty()) return fail(why);
    return p;
}

}  // namespace noisestats
