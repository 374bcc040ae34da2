// SPDX-License-Identifier: GPL-3.0-or-later
// The spool: commit order, sequences, keys, deliveries per destination,
// rows set aside, the days' bound, and kill -9 in the middle of commits.
#include "publishing/spool.h"
#include "tests/publishing/test_clock.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <set>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using publishing::Spool;
using publishing::SpoolRow;

namespace {

const QStringList kBoth{QStringLiteral("mqtt"), QStringLiteral("influxdb")};
constexpr qint64 kDay = 86400;
constexpr qint64 kT0 = 1765400000;

QJsonObject Body(double laeq) { return QJsonObject{{QStringLiteral("laeq"), laeq}}; }

std::vector<qint64> Ids(const std::vector<SpoolRow>& rows) {
    std::vector<qint64> ids;
    for (const SpoolRow& r : rows) ids.push_back(r.id);
    return ids;
}

class SpoolTest : public ::testing::Test {
protected:
    std::unique_ptr<Spool> OpenSpool(const QStringList& destinations = kBoth, int days = 30) {
        QString error;
        auto spool = Spool::Open(Path(), destinations, days, &error);
        EXPECT_TRUE(spool) << error.toStdString();
        return spool;
    }
    QString Path() const { return dir_.filePath(QStringLiteral("spool.sqlite")); }
    QTemporaryDir dir_;
    TestClock clock_{kT0};
};

TEST_F(SpoolTest, RowsComeOldestFirstWithGaplessSequencesPerMeterAndKind) {
    auto spool = OpenSpool();
    ASSERT_TRUE(spool);
    struct Case { const char* kind; const char* meter; qint64 expectedSeq; };
    const Case cases[] = {{"interval", "garden", 1}, {"interval", "street", 1}, {"alarm", "garden", 1},
                          {"interval", "garden", 2}, {"interval", "garden", 3}, {"alarm", "garden", 2}};
    std::vector<qint64> ids;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const qint64 id = spool->Add(cases[i].kind, cases[i].meter, QStringLiteral("k%1").arg(i), kT0 + i, Body(50 + i));
        ASSERT_GT(id, 0) << spool->LastError().toStdString();
        ids.push_back(id);
    }
    const auto rows = spool->Pending(QStringLiteral("mqtt"), 100);
    ASSERT_EQ(rows.size(), std::size(cases));
    EXPECT_EQ(Ids(rows), ids);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].kind, QLatin1String(cases[i].kind));
        EXPECT_EQ(rows[i].meter, QLatin1String(cases[i].meter));
        EXPECT_EQ(rows[i].sequence, cases[i].expectedSeq);
        EXPECT_EQ(rows[i].time, kT0 + qint64(i));
        const QJsonObject body = QJsonDocument::fromJson(rows[i].payload).object();
        EXPECT_EQ(body.value(QStringLiteral("seq")).toInteger(), cases[i].expectedSeq);
        EXPECT_DOUBLE_EQ(body.value(QStringLiteral("laeq")).toDouble(), 50.0 + double(i));
        EXPECT_FALSE(rows[i].payload.contains('\n')) << "compact JSON";
    }
    EXPECT_EQ(spool->Pending(QStringLiteral("influxdb"), 2).size(), 2u) << "the limit holds";
}

TEST_F(SpoolTest, AResultDerivedAgainAddsNothingAndSequencesGoOnAfterReopening) {
    {
        auto spool = OpenSpool();
        ASSERT_TRUE(spool);
        const qint64 first = spool->Add("interval", "garden", "garden|900|1", kT0, Body(50));
        const qint64 second = spool->Add("interval", "garden", "garden|900|2", kT0 + 900, Body(51));
        ASSERT_GT(second, first);
        EXPECT_EQ(spool->Add("interval", "garden", "garden|900|1", kT0, Body(99)), first);
        ASSERT_TRUE(spool->Delivered("mqtt", {first}));
        ASSERT_TRUE(spool->Delivered("influxdb", {first}));
        // Delivered everywhere, the row's key still keeps it from coming back.
        EXPECT_EQ(spool->Add("interval", "garden", "garden|900|1", kT0, Body(99)), first);
        EXPECT_EQ(spool->Backlog("mqtt"), 1);
    }
    auto spool = OpenSpool();
    ASSERT_TRUE(spool);
    EXPECT_EQ(spool->Add("interval", "garden", "garden|900|2", kT0 + 900, Body(51)), 2);
    const qint64 third = spool->Add("interval", "garden", "garden|900|3", kT0 + 1800, Body(52));
    ASSERT_GT(third, 2);
    const auto rows = spool->Pending("mqtt", 10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].sequence, 2);
    EXPECT_EQ(rows[1].sequence, 3);
    EXPECT_EQ(QJsonDocument::fromJson(rows[0].payload).object().value("laeq").toDouble(), 51.0);
}

TEST_F(SpoolTest, ARowLeavesEachDestinationOnlyWhenThatOneHasIt) {
    auto spool = OpenSpool();
    ASSERT_TRUE(spool);
    std::vector<qint64> ids;
    for (int i = 0; i < 4; ++i) ids.push_back(spool->Add("interval", "garden", QString::number(i), kT0 + i, Body(i)));
    ASSERT_TRUE(spool->Delivered("mqtt", {ids[0], ids[2]}));
    EXPECT_EQ(Ids(spool->Pending("mqtt", 10)), (std::vector<qint64>{ids[1], ids[3]}));
    EXPECT_EQ(Ids(spool->Pending("influxdb", 10)), ids) << "the other destination still lacks them all";
    EXPECT_EQ(spool->Backlog("mqtt"), 2);
    EXPECT_EQ(spool->Backlog("influxdb"), 4);
    // Said twice (a second PUBACK after a resend) or for a row it never had: no harm.
    EXPECT_TRUE(spool->Delivered("mqtt", {ids[0], 12345}));
    EXPECT_EQ(spool->Backlog("mqtt"), 2);
    ASSERT_TRUE(spool->Delivered("influxdb", ids));
    EXPECT_EQ(spool->Backlog("influxdb"), 0);
    EXPECT_EQ(Ids(spool->Pending("mqtt", 10)), (std::vector<qint64>{ids[1], ids[3]}));
}

TEST_F(SpoolTest, ARowSetAsideIsNotOfferedAgainAndDoesNotHoldUpTheRest) {
    auto spool = OpenSpool();
    ASSERT_TRUE(spool);
    std::vector<qint64> ids;
    for (int i = 0; i < 3; ++i) ids.push_back(spool->Add("interval", "garden", QString::number(i), kT0 + i, Body(i)));
    ASSERT_TRUE(spool->SetAside("influxdb", ids[0], "400: unable to parse"));
    EXPECT_EQ(Ids(spool->Pending("influxdb", 10)), (std::vector<qint64>{ids[1], ids[2]}));
    EXPECT_EQ(spool->Backlog("influxdb"), 2);
    EXPECT_EQ(spool->SetAsideCount("influxdb"), 1);
    EXPECT_EQ(spool->Pending("mqtt", 10).size(), 3u) << "set aside for one destination only";
    spool.reset();
    spool = OpenSpool();
    EXPECT_EQ(spool->SetAsideCount("influxdb"), 1) << "kept across a restart";
    EXPECT_EQ(spool->Backlog("influxdb"), 2);
}

TEST_F(SpoolTest, AFullSpoolDropsTheOldestRowsAndCountsThoseNotYetDelivered) {
    auto spool = OpenSpool(kBoth, 2);
    ASSERT_TRUE(spool);
    // One row every half day for two days; the first two delivered everywhere.
    std::vector<qint64> ids;
    for (int i = 0; i < 5; ++i) {
        clock_.Set(kT0 + i * kDay / 2);
        ids.push_back(spool->Add("interval", "garden", QString::number(i), kT0 + i * kDay / 2, Body(i)));
    }
    ASSERT_TRUE(spool->Delivered("mqtt", {ids[0], ids[1]}));
    ASSERT_TRUE(spool->Delivered("influxdb", {ids[0], ids[1], ids[2]}));
    EXPECT_EQ(spool->Dropped(), 0);
    // Two days after row 3: rows 0..2 are older than the bound. Row 2 was still
    // owed to mqtt, so it counts; rows 0 and 1 had been delivered everywhere.
    clock_.Set(kT0 + 3 * kDay / 2 + 2 * kDay);
    const qint64 late = spool->Add("interval", "garden", "late", kT0 + 3 * kDay / 2 + 2 * kDay, Body(9));
    ASSERT_GT(late, 0);
    EXPECT_EQ(spool->Dropped(), 1);
    EXPECT_EQ(Ids(spool->Pending("mqtt", 10)), (std::vector<qint64>{ids[3], ids[4], late}));
    EXPECT_EQ(Ids(spool->Pending("influxdb", 10)), (std::vector<qint64>{ids[3], ids[4], late}));
    // A result older than the bound is refused without error.
    EXPECT_EQ(spool->Add("interval", "garden", "old", kT0, Body(1)), 0);
    EXPECT_EQ(spool->Backlog("mqtt"), 3);
    spool.reset();
    spool = OpenSpool(kBoth, 2);
    EXPECT_EQ(spool->Dropped(), 1) << "the count is kept in the file";
}

TEST_F(SpoolTest, TheBoundKeepsRowsWithinTheDays) {
    auto spool = OpenSpool(kBoth, 1);
    ASSERT_TRUE(spool);
    // Hourly rows over 30 hours: the last 25 (a day back from the newest, inclusive) stay.
    for (int h = 0; h < 30; ++h) {
        clock_.Set(kT0 + h * 3600);
        ASSERT_GT(spool->Add("interval", "m", QString::number(h), kT0 + h * 3600, Body(h)), 0);
    }
    const auto rows = spool->Pending("mqtt", 100);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows.front().time, kT0 + 5 * 3600);
    EXPECT_EQ(spool->Dropped(), 5);
    // A result stamped far ahead (a wrong clock) pushes nothing out.
    ASSERT_GT(spool->Add("interval", "m", "ahead", kT0 + 400 * kDay, Body(1)), 0);
    EXPECT_EQ(spool->Backlog("mqtt"), 26);
    EXPECT_EQ(spool->Dropped(), 5);
}

TEST_F(SpoolTest, OpeningSomethingElseIsRefusedAndLeavesItAlone) {
    // Another program's SQLite file, made by SQLite itself.
    const QString foreign = dir_.filePath("foreign.sqlite");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(foreign.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes(x); INSERT INTO notes VALUES(1)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    const QString text = dir_.filePath("station.conf");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[station]\nname=garden\n");
    }
    struct Case { QString path; const char* why; };
    for (const Case& c : {Case{foreign, "not a spool"}, Case{text, "not a database"}}) {
        SCOPED_TRACE(c.why);
        QFile before(c.path);
        ASSERT_TRUE(before.open(QIODevice::ReadOnly));
        const QByteArray bytes = before.readAll();
        before.close();
        QString error;
        EXPECT_FALSE(Spool::Open(c.path, kBoth, 30, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.why))) << error.toStdString();
        EXPECT_TRUE(error.contains(c.path)) << "says which file";
        QFile after(c.path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes) << "the file is not written over";
    }
}

// Commits in a child process, killed with SIGKILL at some point while it
// commits; every row it was told committed must be there, whole, and the
// spool must go on working.
TEST_F(SpoolTest, KillNineWhileCommittingLosesNoCommittedRowAndTearsNone) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            QString error;
            auto spool = Spool::Open(Path(), kBoth, 30, &error);
            if (!spool) _exit(3);
            for (int i = 0;; ++i) {
                const QString key = QStringLiteral("r%1-%2").arg(round).arg(i);
                QJsonObject body = Body(40 + i % 50);
                body.insert("filler", QString(200 + i % 300, QChar(u'x')));
                const qint64 id = spool->Add("interval", "garden", key, kT0 + round * 100000 + i, body);
                if (id <= 0) _exit(4);
                if (i % 3 == 0) spool->Delivered("mqtt", {id});
                // Told only once Add has returned: these must survive.
                if (write(fds[1], &id, sizeof id) != sizeof id) _exit(5);
            }
        }
        close(fds[1]);
        // Killed after a different number of commits each round, while it goes on committing.
        std::vector<qint64> told;
        qint64 id;
        while (int(told.size()) < 3 + round * 17 && read(fds[0], &id, sizeof id) == sizeof id) told.push_back(id);
        usleep(round * 1500);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);
        while (read(fds[0], &id, sizeof id) == sizeof id) told.push_back(id);
        close(fds[0]);
        ASSERT_FALSE(told.empty()) << "nothing committed before the kill";

        auto spool = OpenSpool();
        ASSERT_TRUE(spool);
        const auto rows = spool->Pending("influxdb", 1000000);
        std::set<qint64> present;
        qint64 lastSeq = 0;
        for (const SpoolRow& r : rows) {
            present.insert(r.id);
            QJsonParseError e;
            const QJsonObject body = QJsonDocument::fromJson(r.payload, &e).object();
            ASSERT_EQ(e.error, QJsonParseError::NoError) << "torn row " << r.id;
            EXPECT_EQ(body.value("seq").toInteger(), r.sequence);
            EXPECT_EQ(r.sequence, lastSeq + 1) << "sequence without gaps";
            lastSeq = r.sequence;
        }
        for (qint64 t : told) EXPECT_TRUE(present.count(t)) << "committed row " << t << " lost";
        EXPECT_GT(spool->Add("interval", "garden", QStringLiteral("after%1").arg(round), kT0 + round * 100000 + 99999,
                             Body(1)), 0);
    }
}

}  // namespace
