// SPDX-License-Identifier: GPL-3.0-or-later
#include "publishing/influx_lines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

namespace publishing {
namespace {

QString Number(double v) { return QString::number(v, 'g', 10); }

// Fields of a point in a fixed order; a missing number is skipped.
class Point {
public:
    Point(const QString& measurement, const QString& station, const QString& meter) {
        head_ = measurement;
        Tag(QStringLiteral("meter"), meter);
        Tag(QStringLiteral("station"), station);
    }
    void Tag(const QString& key, const QString& value) {
        // The line protocol has no empty tag values; a tag without one is left out.
        if (!value.isEmpty()) tags_.append({key, value});
    }
    void Real(const QString& key, const QJsonValue& v) {
        if (v.isDouble() && std::isfinite(v.toDouble())) fields_ << key + u'=' + Number(v.toDouble());
    }
    void Integer(const QString& key, const QJsonValue& v) {
        if (v.isDouble()) fields_ << key + u'=' + QString::number(v.toInteger()) + u'i';
    }
    void Bool(const QString& key, const QJsonValue& v) {
        if (v.isBool()) fields_ << key + u'=' + (v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    }
    void Text(const QString& key, const QJsonValue& v) {
        if (v.isString()) fields_ << key + u'=' + QuoteField(v.toString());
    }
    bool HasFields() const { return !fields_.isEmpty(); }
    QByteArray Line(qint64 time) {
        // Tags sorted by key, as the server stores them.
        std::sort(tags_.begin(), tags_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QString line = head_;
        for (const auto& [k, v] : tags_) line += u',' + EscapeTag(k) + u'=' + EscapeTag(v);
        line += u' ' + fields_.join(u',') + u' ' + QString::number(time) + u'\n';
        return line.toUtf8();
    }

private:
    QString head_;
    QList<std::pair<QString, QString>> tags_;
    QStringList fields_;
};

QByteArray IntervalLines(const SpoolRow& row, const QJsonObject& o, const QString& station, QString* why) {
    QByteArray lines;
    const qint64 length = o.value(QStringLiteral("length")).toInteger();
    for (const QString w : {QStringLiteral("a"), QStringLiteral("c")}) {
        const QString p = QStringLiteral("l") + w;
        if (!o.contains(p + QStringLiteral("eq"))) continue;
        Point point(QStringLiteral("noise_interval"), station, row.meter);
        point.Tag(QStringLiteral("weighting"), w.toUpper());
        point.Tag(QStringLiteral("interval"), QStringLiteral("%1min").arg(length));
        for (const char* f : {"eq", "max", "min", "10", "50", "90"})
            point.Real(QStringLiteral("l") + QLatin1String(f), o.value(p + QLatin1String(f)));
        point.Real(QStringLiteral("lae"), o.value(p + QStringLiteral("e")));
        point.Integer(QStringLiteral("covered"), o.value(QStringLiteral("covered")));
        point.Integer(QStringLiteral("missing"), o.value(QStringLiteral("missing")));
        point.Integer(QStringLiteral("seq"), o.value(QStringLiteral("seq")));
        point.Bool(QStringLiteral("at_range_end"), o.value(w + QStringLiteral("_at_range_end")));
        point.Text(QStringLiteral("time_weighting"), o.value(w + QStringLiteral("_time_weighting")));
        if (w == QLatin1String("a")) {
            const QJsonObject dose = o.value(QStringLiteral("dose")).toObject();
            point.Real(QStringLiteral("dose_osha"), dose.value(QStringLiteral("osha")));
            point.Real(QStringLiteral("dose_niosh"), dose.value(QStringLiteral("niosh")));
        }
        if (!o.value(p + QStringLiteral("eq")).isDouble()) {
            *why = QStringLiteral("its L%1eq is not a number").arg(w.toUpper());
            return {};
        }
        lines += point.Line(row.time);
    }
    if (lines.isEmpty()) *why = QStringLiteral("an interval without figures");
    return lines;
}

QByteArray AlarmLines(const SpoolRow& row, const QJsonObject& o, const QString& station, QString* why) {
    const QString event = o.value(QStringLiteral("event")).toString();
    if (event != QLatin1String("start") && event != QLatin1String("end")) {
        *why = QStringLiteral("an alarm that neither starts nor ends");
        return {};
    }
    Point point(QStringLiteral("noise_alarm"), station, row.meter);
    point.Tag(QStringLiteral("rule"), o.value(QStringLiteral("rule")).toString());
    point.Tag(QStringLiteral("weighting"), o.value(QStringLiteral("weighting")).toString());
    point.Tag(QStringLiteral("event"), event);
    point.Integer(QStringLiteral("seq"), o.value(QStringLiteral("seq")));
    point.Integer(QStringLiteral("start_epoch"), o.value(QStringLiteral("start_epoch")));
    point.Integer(QStringLiteral("duration"), o.value(QStringLiteral("duration")));
    point.Integer(QStringLiteral("readings"), o.value(QStringLiteral("readings")));
    point.Real(QStringLiteral("peak"), o.value(QStringLiteral("peak")));
    point.Real(QStringLiteral("leq"), o.value(QStringLiteral("leq")));
    point.Text(QStringLiteral("ended"), o.value(QStringLiteral("ended")));
    point.Text(QStringLiteral("rule_text"), o.value(QStringLiteral("rule_text")));
    if (!point.HasFields()) {
        *why = QStringLiteral("an alarm without figures");
        return {};
    }
    return point.Line(row.time);
}

QByteArray DayLines(const SpoolRow& row, const QJsonObject& o, const QString& station, QString* why) {
    Point point(QStringLiteral("noise_day"), station, row.meter);
    point.Tag(QStringLiteral("weighting"), QStringLiteral("A"));
    for (const char* f : {"lday", "levening", "lnight", "lden", "ld", "ln", "ldn", "day_coverage", "evening_coverage",
                          "night_coverage", "ld_coverage", "ln_coverage", "night_hours"})
        point.Real(QLatin1String(f), o.value(QLatin1String(f)));
    const QJsonArray hourly = o.value(QStringLiteral("hourly")).toArray();
    for (qsizetype h = 0; h < hourly.size() && h < 24; ++h)
        point.Real(QStringLiteral("laeq_%1").arg(h, 2, 10, QLatin1Char('0')), hourly[h]);
    point.Integer(QStringLiteral("seq"), o.value(QStringLiteral("seq")));
    point.Bool(QStringLiteral("at_range_end"), o.value(QStringLiteral("at_range_end")));
    if (!o.value(QStringLiteral("start_epoch")).isDouble()) {
        *why = QStringLiteral("a day without its date");
        return {};
    }
    // Stamped with the date's start, so a date is one point per meter
    // whenever it is sent.
    return point.Line(o.value(QStringLiteral("start_epoch")).toInteger());
}

}  // namespace

QString EscapeTag(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        // A line break would end the line and the protocol has no escape for it: a space stands in.
        if (c == u'\n' || c == u'\r') c = u' ';
        if (c == u',' || c == u'=' || c == u' ') out += u'\\';
        out += c;
    }
    return out;
}

QString QuoteField(const QString& s) {
    QString out = QStringLiteral("\"");
    for (QChar c : s) {
        if (c == u'"' || c == u'\\') out += u'\\';
        out += c;
    }
    return out + u'"';
}

QByteArray InfluxLines(const SpoolRow& row, const QString& station, QString* why) {
    QString ignored;
    if (!why) why = &ignored;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(row.payload, &error);
    if (!doc.isObject()) {
        *why = QStringLiteral("not a JSON object (%1)").arg(error.errorString());
        return {};
    }
    if (row.meter.isEmpty()) {
        *why = QStringLiteral("no meter");
        return {};
    }
    if (row.kind == QLatin1String("interval")) return IntervalLines(row, doc.object(), station, why);
    if (row.kind == QLatin1String("alarm")) return AlarmLines(row, doc.object(), station, why);
    if (row.kind == QLatin1String("day")) return DayLines(row, doc.object(), station, why);
    *why = QStringLiteral("a result of an unknown kind \"%1\"").arg(row.kind);
    return {};
}

QByteArray InfluxLiveLine(const QString& station, const QString& meter, const QJsonObject& value) {
    Point point(QStringLiteral("noise_live"), station, meter);
    point.Tag(QStringLiteral("weighting"), value.value(QStringLiteral("weighting")).toString());
    point.Tag(QStringLiteral("time_weighting"), value.value(QStringLiteral("time_weighting")).toString());
    point.Real(QStringLiteral("level"), value.value(QStringLiteral("level")));
    if (!point.HasFields()) return {};
    return point.Line(value.value(QStringLiteral("time")).toInteger());
}

}  // namespace publishing
