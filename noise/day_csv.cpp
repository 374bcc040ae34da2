// SPDX-License-Identifier: GPL-3.0-or-later
#include "noise/day_csv.h"
#include <cmath>

namespace noisestats {

namespace {

QString Level(const std::optional<double>& db) { return db ? QString::number(*db, 'f', 1) : QString(); }
QString Percent(const PeriodFigure& f) {
    return f.lengthSeconds > 0 ? QString::number(100.0 * f.Coverage(), 'f', 1) : QString();
}
QString Hours(double h) {
    return std::abs(h - std::round(h)) < 1e-9 ? QString::number(std::lround(h)) : QString::number(h, 'f', 2);
}

bool WriteLine(QIODevice& out, const QStringList& fields) {
    // No cell of this table holds a comma, quote or line break: nothing to quote.
    const QByteArray line = fields.join(u',').toUtf8() + "\r\n";
    return out.write(line) == line.size();
}

}  // namespace

QStringList DayCsvHeader() {
    QStringList h{QStringLiteral("Date"),
                  QStringLiteral("Lday"),
                  QStringLiteral("Levening"),
                  QStringLiteral("Lnight"),
                  QStringLiteral("Lden"),
                  QStringLiteral("Ldn"),
                  QStringLiteral("Day coverage (%)"),
                  QStringLiteral("Evening coverage (%)"),
                  QStringLiteral("Night coverage (%)"),
                  QStringLiteral("Night length (h)"),
                  QStringLiteral("Ldn day coverage (%)"),
                  QStringLiteral("Ldn night coverage (%)")};
    for (int hour = 0; hour < 24; ++hour) h << QStringLiteral("LAeq %1").arg(hour, 2, 10, QChar(u'0'));
    h << QStringLiteral("At range end");
    return h;
}

QStringList DayCsvRow(const DayFigures& d) {
    QStringList row{d.date.toString(Qt::ISODate), Level(d.day.laeq),     Level(d.evening.laeq),
                    Level(d.night.laeq),          Level(d.lden),         Level(d.ldn),
                    Percent(d.day),               Percent(d.evening),    Percent(d.night),
                    Hours(d.NightHours()),        Percent(d.ldnDay),     Percent(d.ldnNight)};
    bool bound = d.ldenBound != Bound::Exact || d.ldnBound != Bound::Exact;
    for (const PeriodFigure* f : {&d.day, &d.evening, &d.night, &d.ldnDay, &d.ldnNight})
        bound = bound || (f->laeq && f->bound != Bound::Exact);
    for (const PeriodFigure& f : d.hourly) {
        row << Level(f.laeq);
        bound = bound || (f.laeq && f.bound != Bound::Exact);
    }
    row << (bound ? QStringLiteral("yes") : QStringLiteral("no"));
    return row;
}

bool WriteDayCsv(QIODevice& out, const std::vector<DayFigures>& days) {
    if (!WriteLine(out, DayCsvHeader())) return false;
    for (const DayFigures& d : days)
        if (!WriteLine(out, DayCsvRow(d))) return false;
    return true;
}

}  // namespace noisestats
