// SPDX-License-Identifier: GPL-3.0-or-later
// The published bodies carry the engine's figures as the CSVs show them.
#include "publishing/result_json.h"

#include "noise/interval_csv.h"

#include <QBuffer>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using namespace noisestats;

// One 15-minute interval of A and C readings, one of them over the range.
PeriodResult FifteenMinutes() {
    NoiseStatistics stats(IntervalLength::Minutes15);
    const qint64 start = 1765400400;  // 2025-12-10T21:00:00Z, a whole quarter
    for (int s = 0; s < 900; ++s) {
        if (s >= 600 && s < 620) continue;  // 20 s missing
        Reading r;
        r.epochSeconds = start + s;
        r.utcOffsetSeconds = 3600;
        r.tenths = 500 + (s * 7) % 250;
        r.timeWeighting = TimeWeighting::Slow;
        r.weighting = s % 2 ? Weighting::A : Weighting::C;
        r.rangeEnd = s == 100 ? RangeEnd::Over : RangeEnd::Inside;
        stats.Add(r);
    }
    Reading next;
    next.epochSeconds = start + 900;
    next.utcOffsetSeconds = 3600;
    next.tenths = 500;
    stats.Add(next);
    EXPECT_EQ(stats.ClosedIntervals().size(), 1u);
    return stats.ClosedIntervals().at(0);
}

TEST(ResultJson, AnIntervalCarriesTheFiguresOfItsCsvRow) {
    const PeriodResult p = FifteenMinutes();
    const QJsonObject o = publishing::IntervalJson(p);
    QBuffer csv;
    csv.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteIntervalCsvRows(csv, {p}));
    const QStringList cells = QString::fromUtf8(csv.data()).trimmed().split(u',');
    ASSERT_GE(cells.size(), 4 + 9 + 9 + 4);
    // The CSV's columns: start, end, covered, missing, then per weighting
    // Leq, max, min, L10, L50, L90, SEL, time weighting, at range end; then the dose.
    EXPECT_EQ(o.value("start").toString(), cells[0]);
    EXPECT_EQ(o.value("end").toString(), cells[1]);
    EXPECT_EQ(o.value("covered").toInteger(), cells[2].toLongLong());
    EXPECT_EQ(o.value("missing").toInteger(), cells[3].toLongLong());
    EXPECT_EQ(o.value("missing").toInteger(), 20);
    const char* figures[] = {"eq", "max", "min", "10", "50", "90", "e"};
    for (int w = 0; w < 2; ++w) {
        const QString prefix = w == 0 ? "la" : "lc";
        for (int i = 0; i < 7; ++i) {
            SCOPED_TRACE((prefix + figures[i]).toStdString());
            const QJsonValue v = o.value(prefix + figures[i]);
            ASSERT_TRUE(v.isDouble());
            EXPECT_EQ(QString::number(v.toDouble(), 'f', 1), cells[4 + w * 9 + i]);
            // Published with one decimal: nothing beyond what the CSV shows.
            EXPECT_EQ(v.toDouble(), cells[4 + w * 9 + i].toDouble());
        }
    }
    EXPECT_EQ(o.value("length").toInteger(), 15);
    EXPECT_EQ(o.value("end_epoch").toInteger() - o.value("start_epoch").toInteger(), 900);
    EXPECT_TRUE(o.value("at_range_end").toBool());
    EXPECT_FALSE(o.value("a_at_range_end").toBool());
    EXPECT_TRUE(o.value("c_at_range_end").toBool());
    EXPECT_EQ(o.value("a_time_weighting").toString(), cells[4 + 7]);
    EXPECT_EQ(QString::number(o.value("dose").toObject().value("osha").toDouble(), 'f', 2), cells[4 + 18]);
    EXPECT_EQ(QString::number(o.value("dose").toObject().value("niosh").toDouble(), 'f', 2), cells[4 + 20]);
}

TEST(ResultJson, AWeightingAbsentFromAnIntervalLeavesItsFiguresOut) {
    PeriodResult p = FifteenMinutes();
    p.c.reset();
    const QJsonObject o = publishing::IntervalJson(p);
    EXPECT_TRUE(o.contains("laeq"));
    for (const char* k : {"lceq", "lcmax", "lc90", "c_time_weighting"}) EXPECT_FALSE(o.contains(k)) << k;
    p.a.reset();
    p.c = FifteenMinutes().c;
    const QJsonObject c = publishing::IntervalJson(p);
    EXPECT_FALSE(c.contains("laeq"));
    EXPECT_FALSE(c.contains("dose")) << "a dose only for A-weighted readings";
}

TEST(ResultJson, AlarmStartAndEndAndTheirKeys) {
    AlarmSettings s;
    s.thresholdTenths = 700;
    s.minimumSeconds = 30;
    AlarmRow row;
    row.startEpoch = 1765400400;
    row.utcOffsetSeconds = 3600;
    row.endEpoch = row.startEpoch + 95;
    row.readings = 95;
    row.peakTenths = 812;
    row.leqDb = 74.26;
    row.end = AlarmEnd::Gap;
    const QJsonObject start = publishing::AlarmStartJson("loud", s, row.startEpoch, row.utcOffsetSeconds);
    EXPECT_EQ(start.value("event").toString(), "start");
    EXPECT_EQ(start.value("rule").toString(), "loud");
    EXPECT_EQ(start.value("start").toString(), "2025-12-10T22:00:00+01:00");
    EXPECT_FALSE(start.contains("peak"));
    const QJsonObject end = publishing::AlarmEndJson("loud", s, row);
    EXPECT_EQ(end.value("event").toString(), "end");
    EXPECT_EQ(end.value("end").toString(), "2025-12-10T22:01:35+01:00");
    EXPECT_EQ(end.value("duration").toInteger(), 95);
    EXPECT_DOUBLE_EQ(end.value("peak").toDouble(), 81.2);
    EXPECT_DOUBLE_EQ(end.value("leq").toDouble(), 74.3);
    EXPECT_EQ(end.value("ended").toString(), "gap");
    EXPECT_NE(publishing::AlarmKey("m", "loud", row.startEpoch, false), publishing::AlarmKey("m", "loud", row.startEpoch, true));
    EXPECT_NE(publishing::AlarmKey("m", "loud", row.startEpoch, false), publishing::AlarmKey("n", "loud", row.startEpoch, false));
    // An end derived again is the same result; a later end of the same alarm
    // (it ran on after a stop and a restart) is another.
    EXPECT_EQ(publishing::AlarmKey("m", "loud", row.startEpoch, true, row.endEpoch),
              publishing::AlarmKey("m", "loud", row.startEpoch, true, row.endEpoch));
    EXPECT_NE(publishing::AlarmKey("m", "loud", row.startEpoch, true, row.endEpoch),
              publishing::AlarmKey("m", "loud", row.startEpoch, true, row.endEpoch + 60));
}

}  // namespace
