// SPDX-License-Identifier: GPL-3.0-or-later
// Draining a day's backlog to InfluxDB: two meters' 1-minute interval
// results of a whole day (2,880 rows) waiting in the spool, sent by the
// InfluxDB destination to a real influxd on loopback until the spool holds
// none (wall time, from Start to the last row delivered; the goal is at most
// 3 s). Beside it in the same run: the same lines posted straight to the
// same server in batches of the same size, without spool or destination,
// so the ratio shows what the destination adds to the server's own work.
// Each repetition starts with the day's spool copied anew and the database
// made again; the points written are counted afterwards.
#include "noise/noise_statistics.h"
#include "publishing/influx_destination.h"
#include "publishing/influx_lines.h"
#include "publishing/result_json.h"
#include "publishing/spool.h"
#include "tests/support/influx_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

constexpr int kMeters = 2;
constexpr int kBatchRows = 2000;  // the destination's default
const QString kDb = QStringLiteral("noise");
const QString kStation = QStringLiteral("bench");

struct Day {
    testsupport::InfluxServer server;
    QTemporaryDir folder;
    QString spoolFile;
    std::vector<QByteArray> batches;  // the lines of the same rows, kBatchRows rows each
    int rows = 0;

    Day() {
        QString error;
        if (!server.Start(&error)) Exit(error);
        // Yesterday, so the spool's 30 days keep it.
        const qint64 dayStart = QDateTime::currentSecsSinceEpoch() / 86400 * 86400 - 86400;
        noisestats::NoiseStatistics stats(noisestats::IntervalLength::Minutes1);
        for (qint64 s = 0; s <= 86400; ++s) {
            noisestats::Reading r;
            r.epochSeconds = dayStart + s;
            r.tenths = 400 + int((s * 37) % 400);
            stats.Add(r);
        }
        const std::vector<noisestats::PeriodResult> intervals = stats.ClosedIntervals();
        spoolFile = folder.filePath(QStringLiteral("day.sqlite"));
        {
            auto spool = publishing::Spool::Open(spoolFile, {QStringLiteral("influxdb")}, 30, &error);
            if (!spool) Exit(error);
            for (int m = 1; m <= kMeters; ++m) {
                const QString meter = QStringLiteral("m%1").arg(m);
                for (const noisestats::PeriodResult& p : intervals)
                    if (spool->Add(QStringLiteral("interval"), meter, publishing::IntervalKey(meter, p),
                                   p.startEpoch + p.lengthSeconds, publishing::IntervalJson(p)) <= 0)
                        Exit(spool->LastError());
            }
            // Oldest first, as the destination sends them.
            const std::vector<publishing::SpoolRow> pending = spool->Pending(QStringLiteral("influxdb"), 1 << 20);
            rows = int(pending.size());
            for (std::size_t i = 0; i < pending.size(); ++i) {
                if (i % kBatchRows == 0) batches.emplace_back();
                QString why;
                batches.back() += publishing::InfluxLines(pending[i], kStation, &why);
                if (!why.isEmpty()) Exit(why);
            }
        }
        std::fprintf(stderr, "a day of %d meters: %d rows in the spool, %zu batches\n", kMeters, rows, batches.size());
    }

    [[noreturn]] static void Exit(const QString& why) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        std::exit(1);
    }

    bool FreshDatabase() const {
        return server.Execute(QStringLiteral("DROP DATABASE ") + kDb) && server.Execute(QStringLiteral("CREATE DATABASE ") + kDb);
    }
    qint64 Points() const { return server.Count(kDb, QStringLiteral("SELECT count(leq) FROM noise_interval")); }
};

Day& TheDay() {
    static Day day;
    return day;
}

void BM_DrainADayToInflux(benchmark::State& state) {
    Day& day = TheDay();
    for (auto _ : state) {
        const QString file = day.folder.filePath(QStringLiteral("run.sqlite"));
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(file + suffix);
        QString error;
        if (!QFile::copy(day.spoolFile, file) || !day.FreshDatabase()) {
            state.SkipWithError("no fresh spool or database");
            break;
        }
        auto spool = publishing::Spool::Open(file, {QStringLiteral("influxdb")}, 30, &error);
        if (!spool || spool->Backlog(QStringLiteral("influxdb")) != day.rows) {
            state.SkipWithError("the day's spool did not open whole");
            break;
        }
        publishing::InfluxSettings settings;
        settings.url = day.server.Url();
        settings.database = kDb;
        settings.station = kStation;
        publishing::InfluxDestination influx(settings, *spool);
        QElapsedTimer clock;
        clock.start();
        influx.Start();
        const bool drained = testsupport::WaitFor([&] { return spool->Backlog(QStringLiteral("influxdb")) == 0; }, 120000);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        influx.Stop();
        if (!drained) {
            state.SkipWithError(qPrintable(QStringLiteral("not drained: ") + influx.State().problem));
            break;
        }
        if (day.Points() != day.rows) {
            state.SkipWithError("the database does not hold every row once");
            break;
        }
    }
    state.counters["rows"] = day.rows;
}
BENCHMARK(BM_DrainADayToInflux)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);

void BM_BaselinePostTheSameLines(benchmark::State& state) {
    Day& day = TheDay();
    QNetworkAccessManager net;
    const QUrl url(day.server.Url() + QStringLiteral("/write?db=%1&precision=s").arg(kDb));
    for (auto _ : state) {
        if (!day.FreshDatabase()) {
            state.SkipWithError("no fresh database");
            break;
        }
        QElapsedTimer clock;
        clock.start();
        bool ok = true;
        for (const QByteArray& body : day.batches) {
            QNetworkRequest request(url);
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/plain; charset=utf-8"));
            QNetworkReply* reply = net.post(request, body);
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            if (!reply->isFinished()) loop.exec();
            ok = ok && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 204;
            reply->deleteLater();
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (!ok || day.Points() != day.rows) {
            state.SkipWithError("the server did not take every line");
            break;
        }
    }
}
BENCHMARK(BM_BaselinePostTheSameLines)->UseManualTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
