// SPDX-License-Identifier: GPL-3.0-or-later
// The InfluxDB destination against a real influxd (tests/support/influx_server.h):
// every row arrives once with its figures, an outage drains afterwards, a
// resend writes nothing twice, refused credentials are told, a refused line
// is set aside without holding up the rest, a body too large is split.
#include "noise/day_csv.h"
#include "publishing/influx_destination.h"
#include "publishing/result_json.h"
#include "publishing/spool.h"
#include "tests/publishing/test_clock.h"
#include "tests/support/influx_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace publishing;
using testsupport::InfluxServer;
using testsupport::WaitFor;

namespace {

const QString kDb = QStringLiteral("noise");

// `count` clock-aligned 1-minute intervals of A readings from kStart on.
constexpr qint64 kStart = 1765400400;
std::vector<noisestats::PeriodResult> Intervals(int count) {
    noisestats::NoiseStatistics stats(noisestats::IntervalLength::Minutes1);
    for (qint64 s = 0; s <= qint64(count) * 60; ++s) {
        noisestats::Reading r;
        r.epochSeconds = kStart + s;
        r.utcOffsetSeconds = 3600;
        r.tenths = 450 + int((s * 37) % 300);
        r.timeWeighting = noisestats::TimeWeighting::Slow;
        stats.Add(r);
    }
    return stats.ClosedIntervals();
}

class InfluxTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        spool_ = Spool::Open(dir_.filePath("spool.sqlite"), {"influxdb"}, 30, &error);
        ASSERT_TRUE(spool_) << error.toStdString();
    }
    void StartServer() {
        QString error;
        ASSERT_TRUE(server_.Start(&error)) << error.toStdString();
        ASSERT_TRUE(server_.Execute("CREATE DATABASE " + kDb));
    }
    InfluxSettings Settings() const {
        InfluxSettings s;
        s.url = server_.Url();
        s.database = kDb;
        s.station = "yard";
        s.firstRetryMs = 20;
        s.longestRetryMs = 200;
        s.slowRetryMs = 300;
        s.answerTimeoutMs = 5000;
        return s;
    }
    std::vector<qint64> AddIntervals(const std::vector<noisestats::PeriodResult>& intervals, const QString& meter = "m1") {
        std::vector<qint64> ids;
        for (const auto& p : intervals) {
            ids.push_back(spool_->Add("interval", meter, IntervalKey(meter, p), p.startEpoch + p.lengthSeconds, IntervalJson(p)));
            EXPECT_GT(ids.back(), 0);
        }
        return ids;
    }
    bool Drained(InfluxDestination& d, int ms = 30000) { return WaitFor([&] { return d.State().backlog == 0; }, ms); }
    qint64 Points(const QString& where = "true") {
        return server_.Count(kDb, "SELECT count(leq) FROM noise_interval WHERE " + where);
    }

    QTemporaryDir dir_;
    TestClock clock_{kStart + 3600};
    InfluxServer server_;
    std::unique_ptr<Spool> spool_;
};

TEST_F(InfluxTest, EveryIntervalArrivesOnceWithItsFigures) {
    StartServer();
    const auto intervals = Intervals(30);
    AddIntervals(intervals);
    InfluxSettings s = Settings();
    s.batchRows = 7;  // several batches
    InfluxDestination influx(s, *spool_);
    influx.Start();
    ASSERT_TRUE(Drained(influx)) << influx.State().problem.toStdString();
    EXPECT_TRUE(influx.State().connected);
    EXPECT_TRUE(influx.State().lastSuccess.isValid());
    EXPECT_EQ(Points(), 30);
    const QJsonArray values = QJsonDocument::fromJson(server_.Query(kDb,
        "SELECT leq, lmax, lmin, l10, l50, l90, lae, covered, missing, seq FROM noise_interval "
        "WHERE meter='m1' AND station='yard' AND weighting='A' AND interval='1min'"))
        .object().value("results").toArray().at(0).toObject().value("series").toArray().at(0).toObject()
        .value("values").toArray();
    ASSERT_EQ(values.size(), 30);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        const QJsonArray v = values.at(i).toArray();
        const QJsonObject o = IntervalJson(intervals[i]);
        EXPECT_EQ(v.at(0).toInteger(), intervals[i].startEpoch + 60) << "stamped with the interval's end";
        const char* keys[] = {"laeq", "lamax", "lamin", "la10", "la50", "la90", "lae"};
        for (int k = 0; k < 7; ++k) EXPECT_DOUBLE_EQ(v.at(1 + k).toDouble(), o.value(keys[k]).toDouble()) << keys[k];
        EXPECT_EQ(v.at(8).toInteger(), 60);
        EXPECT_EQ(v.at(9).toInteger(), 0);
        EXPECT_EQ(v.at(10).toInteger(), i + 1) << "the sequence";
    }
}

TEST_F(InfluxTest, AnOutageDrainsAfterwardsAndAResendWritesNothingTwice) {
    // The server is down: nothing answers on its port.
    const auto intervals = Intervals(40);
    AddIntervals(std::vector(intervals.begin(), intervals.begin() + 25));
    InfluxSettings s = Settings();
    s.url = QStringLiteral("http://127.0.0.1:%1").arg(server_.Port() ? server_.Port() : testsupport::FreeLoopbackPort());
    InfluxDestination early(s, *spool_);
    early.Start();
    ASSERT_TRUE(WaitFor([&] { return !early.State().problem.isEmpty(); }, 5000));
    EXPECT_TRUE(early.State().problem.contains("no answer")) << early.State().problem.toStdString();
    EXPECT_FALSE(early.State().connected);
    EXPECT_EQ(early.State().backlog, 25);
    early.Stop();

    StartServer();
    InfluxDestination influx(Settings(), *spool_);
    influx.Start();
    // More come while it drains.
    AddIntervals(std::vector(intervals.begin() + 25, intervals.end()));
    influx.Wake();
    ASSERT_TRUE(Drained(influx)) << influx.State().problem.toStdString();
    EXPECT_EQ(Points(), 40);

    // The answers were lost (a kill before the spool heard of them): the
    // same rows go again, from a spool that still holds them.
    QTemporaryDir other;
    QString error;
    auto again = Spool::Open(other.filePath("spool.sqlite"), {"influxdb"}, 30, &error);
    ASSERT_TRUE(again);
    for (const auto& p : intervals)
        ASSERT_GT(again->Add("interval", "m1", IntervalKey("m1", p), p.startEpoch + 60, IntervalJson(p)), 0);
    InfluxDestination resend(Settings(), *again);
    resend.Start();
    ASSERT_TRUE(Drained(resend)) << resend.State().problem.toStdString();
    EXPECT_EQ(Points(), 40) << "nothing doubled";
}

TEST_F(InfluxTest, AWrongPasswordIsToldAndTriedAgainSlowly) {
    server_.SetAuth(true);
    StartServer();
    ASSERT_TRUE(server_.Execute("CREATE USER station WITH PASSWORD 'right'"));
    ASSERT_TRUE(server_.Execute("GRANT WRITE ON " + kDb + " TO station"));
    AddIntervals(Intervals(3));
    InfluxSettings s = Settings();
    s.username = "station";
    s.password = "wrong";
    InfluxDestination influx(s, *spool_);
    influx.Start();
    ASSERT_TRUE(WaitFor([&] { return !influx.State().problem.isEmpty(); }, 10000));
    const QString problem = influx.State().problem;
    EXPECT_TRUE(problem.contains("refused the credentials")) << problem.toStdString();
    EXPECT_TRUE(problem.contains("401")) << problem.toStdString();
    EXPECT_GT(influx.RetryInMs(), 100) << "tried again slowly";
    EXPECT_EQ(influx.State().backlog, 3) << "nothing lost";
    EXPECT_TRUE(ProbeInflux(s, 5000).contains("credentials refused")) << ProbeInflux(s, 5000).toStdString();
    s.password = "right";
    EXPECT_TRUE(ProbeInflux(s, 5000).startsWith("ok")) << ProbeInflux(s, 5000).toStdString();
    InfluxDestination right(s, *spool_);
    right.Start();
    ASSERT_TRUE(Drained(right)) << right.State().problem.toStdString();
    EXPECT_EQ(Points(), 3);
}

TEST_F(InfluxTest, ARefusedLineIsSetAsideAndTheRestGoesOn) {
    StartServer();
    const auto intervals = Intervals(20);
    AddIntervals(std::vector(intervals.begin(), intervals.begin() + 13));
    // A time the server can't store (beyond its nanosecond range): 400.
    QJsonObject bad = IntervalJson(intervals[13]);
    const qint64 badId = spool_->Add("interval", "m1", "bad", 99999999999LL, bad);
    ASSERT_GT(badId, 0);
    AddIntervals(std::vector(intervals.begin() + 14, intervals.end()));
    InfluxSettings s = Settings();
    s.batchRows = 8;
    InfluxDestination influx(s, *spool_);
    influx.Start();
    ASSERT_TRUE(Drained(influx)) << influx.State().problem.toStdString();
    EXPECT_EQ(spool_->SetAsideCount("influxdb"), 1);
    EXPECT_TRUE(influx.State().problem.contains("refused a line")) << influx.State().problem.toStdString();
    EXPECT_TRUE(influx.State().problem.contains("400")) << influx.State().problem.toStdString();
    EXPECT_EQ(Points(), 19);
    // Rows that make no line at all are set aside before a request.
    ASSERT_GT(spool_->Add("interval", "m1", "empty", kStart + 99999, QJsonObject{{"length", 1}}), 0);
    influx.Wake();
    ASSERT_TRUE(Drained(influx));
    EXPECT_EQ(spool_->SetAsideCount("influxdb"), 2);
}

TEST_F(InfluxTest, ABodyTooLargeIsSentInSmallerBatches) {
    server_.SetMaxBodyBytes(3000);
    StartServer();
    AddIntervals(Intervals(60));
    InfluxDestination influx(Settings(), *spool_);
    influx.Start();
    ASSERT_TRUE(Drained(influx)) << influx.State().problem.toStdString();
    EXPECT_EQ(Points(), 60);
    EXPECT_EQ(spool_->SetAsideCount("influxdb"), 0);
}

}  // namespace

namespace {

// A date's day figures reach the database as one point of the figures its
// day-figures CSV row shows, stamped with the date's start.
TEST_F(InfluxTest, ADatesDayFiguresArriveAsOnePointWithTheFiguresOfItsCsvRow) {
    StartServer();
    const QTimeZone zone(3600);
    const QDate date(2025, 12, 10);
    noisestats::DayStatistics days({}, zone);
    const qint64 from = QDateTime(date, QTime(0, 0), zone).toSecsSinceEpoch();
    for (qint64 s = 0; s < 32 * 3600; ++s) {
        if (s >= 3 * 3600 && s < 4 * 3600) continue;  // an hour without readings
        noisestats::Reading r;
        r.epochSeconds = from + s;
        r.utcOffsetSeconds = 3600;
        r.tenths = 400 + int((s / 60 * 13) % 400);
        days.Add(r);
    }
    const auto figures = days.Day(date);
    ASSERT_TRUE(figures && figures->lden);
    ASSERT_GT(spool_->Add("day", "m1", DayKey("m1", date), from + 86400, DayJson(*figures, zone)), 0);
    // The same date again (a restart) is the same result: nothing more.
    ASSERT_GT(spool_->Add("day", "m1", DayKey("m1", date), from + 86400, DayJson(*figures, zone)), 0);
    EXPECT_EQ(spool_->Backlog("influxdb"), 1);

    InfluxDestination influx(Settings(), *spool_);
    influx.Start();
    ASSERT_TRUE(Drained(influx)) << influx.State().problem.toStdString();
    const QJsonArray values = QJsonDocument::fromJson(server_.Query(kDb,
        "SELECT lday, levening, lnight, lden, ldn, laeq_02, laeq_03, night_coverage FROM noise_day "
        "WHERE meter='m1' AND station='yard' AND weighting='A'"))
        .object().value("results").toArray().at(0).toObject().value("series").toArray().at(0).toObject()
        .value("values").toArray();
    ASSERT_EQ(values.size(), 1);
    const QJsonArray v = values.at(0).toArray();
    const QStringList csv = noisestats::DayCsvRow(*figures);
    const QStringList header = noisestats::DayCsvHeader();
    const auto cell = [&](const QString& name) { return csv.at(header.indexOf(name)).toDouble(); };
    EXPECT_EQ(v.at(0).toInteger(), from);
    EXPECT_DOUBLE_EQ(v.at(1).toDouble(), cell("Lday"));
    EXPECT_DOUBLE_EQ(v.at(2).toDouble(), cell("Levening"));
    EXPECT_DOUBLE_EQ(v.at(3).toDouble(), cell("Lnight"));
    EXPECT_DOUBLE_EQ(v.at(4).toDouble(), cell("Lden"));
    EXPECT_DOUBLE_EQ(v.at(5).toDouble(), cell("Ldn"));
    EXPECT_DOUBLE_EQ(v.at(6).toDouble(), cell("LAeq 02"));
    EXPECT_TRUE(v.at(7).isNull()) << "no readings in hour 03: no figure";
    EXPECT_DOUBLE_EQ(v.at(8).toDouble(), cell("Night coverage (%)"));
}

}  // namespace
