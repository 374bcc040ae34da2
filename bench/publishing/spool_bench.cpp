// SPDX-License-Identifier: GPL-3.0-or-later
// What committing one interval result to the spool costs with the
// durability that losing nothing needs (WAL, synchronous=FULL: on disk when
// Add returns), wall time since most of it is waiting for the disk. Beside
// it in the same run: a plain append of the same bytes followed by
// fdatasync (the least a durable commit can cost), and the same row
// inserted by SQLite in WAL mode with synchronous=OFF (a commit without
// durability). The files are in a temporary folder on the disk (not tmpfs).
#include "noise/noise_statistics.h"
#include "publishing/result_json.h"
#include "publishing/spool.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// One closed 1-minute interval, as the station commits one.
noisestats::PeriodResult AnInterval(qint64 start) {
    noisestats::NoiseStatistics stats(noisestats::IntervalLength::Minutes1);
    for (qint64 s = 0; s <= 60; ++s) {
        noisestats::Reading r;
        r.epochSeconds = start + s;
        r.utcOffsetSeconds = 3600;
        r.tenths = 450 + int((s * 37) % 300);
        stats.Add(r);
    }
    return stats.ClosedIntervals().front();
}

struct Payload {
    qint64 start = QDateTime::currentSecsSinceEpoch() / 60 * 60 - 86400;
    noisestats::PeriodResult interval = AnInterval(start);
    QJsonObject json = publishing::IntervalJson(interval);
    QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Compact);
};

const Payload& ThePayload() {
    static const Payload payload;
    return payload;
}

void BM_SpoolCommit(benchmark::State& state) {
    const Payload& p = ThePayload();
    QTemporaryDir dir;
    QString error;
    auto spool = publishing::Spool::Open(dir.filePath(QStringLiteral("spool.sqlite")),
                                         {QStringLiteral("mqtt"), QStringLiteral("influxdb")}, 30, &error);
    if (!spool) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    qint64 n = 0;
    for (auto _ : state) {
        // A new key each time (the same one would be found and not added).
        const QString key = QStringLiteral("m1/interval/1/%1").arg(p.start + n);
        if (spool->Add(QStringLiteral("interval"), QStringLiteral("m1"), key, p.start + 60 + n % 3600, p.json) <= 0) {
            state.SkipWithError(qPrintable(spool->LastError()));
            break;
        }
        ++n;
    }
}
BENCHMARK(BM_SpoolCommit)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly()->Unit(benchmark::kMicrosecond);

void BM_BaselineAppendFdatasync(benchmark::State& state) {
    const Payload& p = ThePayload();
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("append.jsonl")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) {
        state.SkipWithError("can't open the file");
        return;
    }
    const QByteArray line = p.bytes + '\n';
    for (auto _ : state) {
        if (::write(fd, line.constData(), size_t(line.size())) != line.size() || ::fdatasync(fd) != 0) {
            state.SkipWithError("write or fdatasync failed");
            break;
        }
    }
    ::close(fd);
}
BENCHMARK(BM_BaselineAppendFdatasync)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly()->Unit(benchmark::kMicrosecond);

void BM_BaselineSqliteSynchronousOff(benchmark::State& state) {
    const Payload& p = ThePayload();
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_open(dir.filePath(QStringLiteral("off.sqlite")).toUtf8().constData(), &db);
    const bool ok = sqlite3_exec(db,
                                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
                                 "CREATE TABLE results(id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT, meter TEXT,"
                                 " key TEXT UNIQUE, seq INTEGER, time INTEGER, payload BLOB)",
                                 nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    if (!ok || sqlite3_prepare_v2(db, "INSERT INTO results(kind, meter, key, seq, time, payload) VALUES('interval', 'm1', ?1, ?2, ?3, ?4)",
                                  -1, &insert, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close(db);
        return;
    }
    qint64 n = 0;
    for (auto _ : state) {
        const QByteArray key = QStringLiteral("m1/interval/1/%1").arg(p.start + n).toUtf8();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(insert, 1, key.constData(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, n + 1);
        sqlite3_bind_int64(insert, 3, p.start + 60 + n);
        sqlite3_bind_blob(insert, 4, p.bytes.constData(), int(p.bytes.size()), SQLITE_TRANSIENT);
        const bool done = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
        if (!done || sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
        ++n;
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}
BENCHMARK(BM_BaselineSqliteSynchronousOff)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
