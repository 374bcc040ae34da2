// SPDX-License-Identifier: GPL-3.0-or-later
#include "publishing/result_json.h"

#include <QDateTime>
#include <QJsonArray>

#include "noise/alarm_watch.h"
#include "noise/dose.h"
#include "noise/interval_csv.h"
#include "noise/labels.h"

#include <QJsonValue>

namespace publishing {
namespace {

using noisestats::LevelSummary;

// The CSV's one decimal, as a number: 65.25 is published as the 65.3 the CSV shows.
double OneDecimal(double v) { return QString::number(v, 'f', 1).toDouble(); }
double Tenths(int tenths) { return tenths / 10.0; }

void AddLevels(QJsonObject& o, const QString& w, const LevelSummary& s) {
    const QString p = QStringLiteral("l") + w;
    o.insert(p + QStringLiteral("eq"), OneDecimal(s.leq));
    o.insert(p + QStringLiteral("max"), Tenths(s.maxTenths));
    o.insert(p + QStringLiteral("min"), Tenths(s.minTenths));
    o.insert(p + QStringLiteral("10"), Tenths(s.l10Tenths));
    o.insert(p + QStringLiteral("50"), Tenths(s.l50Tenths));
    o.insert(p + QStringLiteral("90"), Tenths(s.l90Tenths));
    o.insert(p + QStringLiteral("e"), OneDecimal(s.sel));
    o.insert(w + QStringLiteral("_time_weighting"), noisestats::ResponsesText(s.responses));
    o.insert(w + QStringLiteral("_at_range_end"), s.BeyondRange());
}

QJsonObject Dose(const LevelSummary& a) {
    QJsonObject d;
    const auto add = [&](const QString& name, const noisestats::DoseCriterion& c, double percent) {
        const noisestats::DoseReport r = noisestats::ReportDose(c, percent, a.readings);
        d.insert(name, QString::number(r.dosePercent, 'f', 2).toDouble());
        if (r.twa) d.insert(name + QStringLiteral("_twa"), OneDecimal(*r.twa));
    };
    add(QStringLiteral("osha"), noisestats::kOsha, a.oshaDosePercent);
    add(QStringLiteral("niosh"), noisestats::kNiosh, a.nioshDosePercent);
    return d;
}

QString WeightingLetter(noisestats::Weighting w) { return w == noisestats::Weighting::A ? QStringLiteral("A") : QStringLiteral("C"); }

}  // namespace

QJsonObject IntervalJson(const noisestats::PeriodResult& p) {
    QJsonObject o;
    const qint64 end = p.startEpoch + p.lengthSeconds;
    o.insert(QStringLiteral("start"), noisestats::IsoLocalDateTime(p.startEpoch, p.utcOffsetSeconds));
    o.insert(QStringLiteral("end"), noisestats::IsoLocalDateTime(end, p.utcOffsetSeconds));
    o.insert(QStringLiteral("start_epoch"), qint64(p.startEpoch));
    o.insert(QStringLiteral("end_epoch"), end);
    o.insert(QStringLiteral("length"), qint64(p.lengthSeconds / 60));
    o.insert(QStringLiteral("covered"), qint64(p.coveredSeconds));
    o.insert(QStringLiteral("missing"), qint64(p.missingSeconds));
    bool beyond = false;
    if (p.a) {
        AddLevels(o, QStringLiteral("a"), *p.a);
        o.insert(QStringLiteral("dose"), Dose(*p.a));
        beyond = beyond || p.a->BeyondRange();
    }
    if (p.c) {
        AddLevels(o, QStringLiteral("c"), *p.c);
        beyond = beyond || p.c->BeyondRange();
    }
    o.insert(QStringLiteral("at_range_end"), beyond);
    return o;
}

QString IntervalKey(const QString& meter, const noisestats::PeriodResult& p) {
    return QStringLiteral("interval|%1|%2|%3").arg(meter).arg(p.lengthSeconds).arg(p.startEpoch);
}

QJsonObject AlarmStartJson(const QString& rule, const noisestats::AlarmSettings& settings, qint64 startEpoch,
                           qint32 utcOffsetSeconds) {
    QJsonObject o;
    o.insert(QStringLiteral("event"), QStringLiteral("start"));
    o.insert(QStringLiteral("rule"), rule);
    o.insert(QStringLiteral("rule_text"), noisestats::AlarmRuleText(settings));
    o.insert(QStringLiteral("weighting"), WeightingLetter(settings.weighting));
    o.insert(QStringLiteral("start"), noisestats::IsoLocalDateTime(startEpoch, utcOffsetSeconds));
    o.insert(QStringLiteral("start_epoch"), startEpoch);
    return o;
}

QJsonObject AlarmEndJson(const QString& rule, const noisestats::AlarmSettings& settings,
                         const noisestats::AlarmRow& row) {
    QJsonObject o = AlarmStartJson(rule, settings, row.startEpoch, row.utcOffsetSeconds);
    o.insert(QStringLiteral("event"), QStringLiteral("end"));
    o.insert(QStringLiteral("weighting"), WeightingLetter(row.weighting));
    o.insert(QStringLiteral("end"), noisestats::IsoLocalDateTime(row.endEpoch, row.utcOffsetSeconds));
    o.insert(QStringLiteral("end_epoch"), qint64(row.endEpoch));
    o.insert(QStringLiteral("duration"), qint64(row.DurationSeconds()));
    o.insert(QStringLiteral("readings"), qint64(row.readings));
    o.insert(QStringLiteral("peak"), Tenths(row.peakTenths));
    o.insert(QStringLiteral("leq"), OneDecimal(row.leqDb));
    o.insert(QStringLiteral("ended"), AlarmEndName(row.end));
    return o;
}

QString AlarmKey(const QString& meter, const QString& rule, qint64 startEpoch, bool end, qint64 endEpoch) {
    const QString key = QStringLiteral("alarm|%1|%2|%3|%4").arg(meter, rule).arg(startEpoch).arg(end ? "end" : "start");
    return end ? key + QStringLiteral("|%1").arg(endEpoch) : key;
}

QString AlarmEndName(noisestats::AlarmEnd end) {
    switch (end) {
    case noisestats::AlarmEnd::Released: return QStringLiteral("released");
    case noisestats::AlarmEnd::Gap: return QStringLiteral("gap");
    case noisestats::AlarmEnd::EndOfData: return QStringLiteral("still on");
    case noisestats::AlarmEnd::Stopped: return QStringLiteral("recording stopped");
    }
    return {};
}

QJsonObject DayJson(const noisestats::DayFigures& day, const QTimeZone& zone) {
    QJsonObject o;
    o.insert(QStringLiteral("date"), day.date.toString(Qt::ISODate));
    o.insert(QStringLiteral("start_epoch"), QDateTime(day.date, QTime(0, 0), zone).toSecsSinceEpoch());
    const auto level = [&](const char* name, const std::optional<double>& db) {
        if (db) o.insert(QLatin1String(name), OneDecimal(*db));
    };
    const auto coverage = [&](const char* name, const noisestats::PeriodFigure& f) {
        if (f.lengthSeconds > 0) o.insert(QLatin1String(name), OneDecimal(100.0 * f.Coverage()));
    };
    level("lday", day.day.laeq);
    level("levening", day.evening.laeq);
    level("lnight", day.night.laeq);
    level("lden", day.lden);
    level("ld", day.ldnDay.laeq);
    level("ln", day.ldnNight.laeq);
    level("ldn", day.ldn);
    coverage("day_coverage", day.day);
    coverage("evening_coverage", day.evening);
    coverage("night_coverage", day.night);
    coverage("ld_coverage", day.ldnDay);
    coverage("ln_coverage", day.ldnNight);
    o.insert(QStringLiteral("night_hours"), day.NightHours());
    QJsonArray hourly;
    bool bound = day.ldenBound != noisestats::Bound::Exact || day.ldnBound != noisestats::Bound::Exact;
    for (const noisestats::PeriodFigure& h : day.hourly) {
        hourly.append(h.laeq ? QJsonValue(OneDecimal(*h.laeq)) : QJsonValue(QJsonValue::Null));
        bound = bound || h.bound != noisestats::Bound::Exact;
    }
    for (const noisestats::PeriodFigure* f : {&day.day, &day.evening, &day.night, &day.ldnDay, &day.ldnNight})
        bound = bound || f->bound != noisestats::Bound::Exact;
    o.insert(QStringLiteral("hourly"), hourly);
    o.insert(QStringLiteral("at_range_end"), bound);
    return o;
}

QString DayKey(const QString& meter, QDate date) {
    return QStringLiteral("day|%1|%2").arg(meter, date.toString(Qt::ISODate));
}

}  // namespace publishing
