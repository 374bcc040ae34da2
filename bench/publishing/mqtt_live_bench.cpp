// SPDX-License-Identifier: GPL-3.0-or-later
// The CPU per reading that the live topic adds: one live value handed to the
// MQTT destination (JSON, topic, libmosquitto's queue and its thread's
// write to a real mosquitto on loopback), process CPU so the client's
// thread counts; beside it in the same run, building the live value alone,
// which the station does for every reading anyway. The broker's own CPU
// (another process) is not counted.
#include "publishing/mqtt_destination.h"
#include "publishing/spool.h"
#include "tests/support/mqtt_broker.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

QJsonObject LiveValue(qint64 t, int tenths) {
    return QJsonObject{{QStringLiteral("level"), tenths / 10.0},
                       {QStringLiteral("weighting"), QStringLiteral("A")},
                       {QStringLiteral("time_weighting"), QStringLiteral("FAST")},
                       {QStringLiteral("time"), t}};
}

struct Setup {
    testsupport::MqttBroker broker;
    QTemporaryDir folder;
    std::unique_ptr<publishing::Spool> spool;
    std::unique_ptr<publishing::MqttDestination> destination;

    Setup() {
        QString error;
        if (!broker.Start(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            std::exit(1);
        }
        spool = publishing::Spool::Open(folder.filePath(QStringLiteral("spool.sqlite")), {QStringLiteral("mqtt")}, 30, &error);
        publishing::MqttSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = broker.Port();
        settings.clientId = QStringLiteral("bench");
        publishing::StationFacts facts;
        facts.station = QStringLiteral("bench");
        facts.intervalMinutes = {1, 15, 60};
        destination = std::make_unique<publishing::MqttDestination>(settings, facts, *spool);
        destination->Start();
        for (int i = 0; i < 1000 && !destination->State().connected; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        if (!destination->State().connected) {
            std::fprintf(stderr, "no connection to the bench's broker\n");
            std::exit(1);
        }
        destination->Live(QStringLiteral("m1"), LiveValue(0, 0));  // its announcement out of the way
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_LiveValueBuiltOnly(benchmark::State& state) {
    qint64 t = 1796000000;
    for (auto _ : state) {
        ++t;
        QJsonObject value = LiveValue(t, int(t % 900));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_LiveValueBuiltOnly)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();

void BM_LiveValuePublished(benchmark::State& state) {
    Setup& setup = Shared();
    qint64 t = 1796000000;
    int n = 0;
    for (auto _ : state) {
        ++t;
        setup.destination->Live(QStringLiteral("m1"), LiveValue(t, int(t % 900)));
        // The station's event loop runs between readings; let the queued
        // events (none for QoS 0) and timers go now and then.
        if (++n % 1000 == 0) QCoreApplication::processEvents();
    }
    // The client's thread writes what is queued; wait for it to drain so its
    // CPU falls in this run.
    QThread::msleep(50);
}
BENCHMARK(BM_LiveValuePublished)->MeasureProcessCPUTime()->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Shared().destination->Stop();
    benchmark::Shutdown();
    return 0;
}
