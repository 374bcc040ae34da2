// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/alarm_program.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>

namespace station {

namespace {

// Machine texts: "." decimals whatever the locale, ISO 8601 times with the
// UTC offset of the reading, so a script can parse them as they are.
QString Tenths(int tenths) { return QString::number(tenths / 10.0, 'f', 1); }

QString LocalTime(std::int64_t epoch, std::int32_t offset) {
    return QDateTime::fromSecsSinceEpoch(epoch, QTimeZone(offset)).toString(Qt::ISODate);
}

QString EndToken(noisestats::AlarmEnd end) {
    switch (end) {
    case noisestats::AlarmEnd::Released: return QStringLiteral("released");
    case noisestats::AlarmEnd::Gap: return QStringLiteral("gap");
    case noisestats::AlarmEnd::EndOfData: return QStringLiteral("end-of-data");
    case noisestats::AlarmEnd::Stopped: return QStringLiteral("stopped");
    }
    return {};
}

}  // namespace

std::vector<std::pair<QString, QString>> AlarmEnvironment(const AlarmEventFacts& f) {
    const noisestats::AlarmSettings& r = f.rule;
    const bool leq = r.mode == noisestats::AlarmMode::SlidingLeq;
    std::vector<std::pair<QString, QString>> env = {
        {QStringLiteral("QUORVANE_EVENT"), f.start ? QStringLiteral("start") : QStringLiteral("end")},
        {QStringLiteral("QUORVANE_STATION"), f.station},
        {QStringLiteral("QUORVANE_METER"), f.meter},
        {QStringLiteral("QUORVANE_PORT"), f.port},
        {QStringLiteral("QUORVANE_ALARM"), f.alarm},
        {QStringLiteral("QUORVANE_WEIGHTING"), r.weighting == noisestats::Weighting::A ? QStringLiteral("A") : QStringLiteral("C")},
        {QStringLiteral("QUORVANE_WATCH"), leq ? QStringLiteral("leq") : QStringLiteral("level")},
        {QStringLiteral("QUORVANE_THRESHOLD"), Tenths(r.thresholdTenths)},
        {QStringLiteral("QUORVANE_HYSTERESIS"), Tenths(r.hysteresisTenths)},
        {QStringLiteral("QUORVANE_MINIMUM"), QString::number(r.minimumSeconds)},
    };
    if (leq) env.emplace_back(QStringLiteral("QUORVANE_WINDOW"), QString::number(r.windowSeconds));
    const std::int64_t start = f.start ? f.startEpoch : f.row.startEpoch;
    const std::int32_t offset = f.start ? f.utcOffsetSeconds : f.row.utcOffsetSeconds;
    env.emplace_back(QStringLiteral("QUORVANE_START"), LocalTime(start, offset));
    env.emplace_back(QStringLiteral("QUORVANE_START_EPOCH"), QString::number(start));
    if (f.start) {
        env.emplace_back(QStringLiteral("QUORVANE_TIME"), LocalTime(f.confirmedEpoch, offset));
        env.emplace_back(QStringLiteral("QUORVANE_LEVEL"), Tenths(f.levelTenths));
    } else {
        env.emplace_back(QStringLiteral("QUORVANE_END"), LocalTime(f.row.endEpoch, offset));
        env.emplace_back(QStringLiteral("QUORVANE_END_EPOCH"), QString::number(f.row.endEpoch));
        env.emplace_back(QStringLiteral("QUORVANE_DURATION"), QString::number(f.row.DurationSeconds()));
        env.emplace_back(QStringLiteral("QUORVANE_READINGS"), QString::number(f.row.readings));
        env.emplace_back(QStringLiteral("QUORVANE_PEAK"), Tenths(f.row.peakTenths));
        env.emplace_back(QStringLiteral("QUORVANE_LEQ"), QString::number(f.row.leqDb, 'f', 1));
        env.emplace_back(QStringLiteral("QUORVANE_ENDED"), EndToken(f.row.end));
    }
    return env;
}

AlarmProgram::AlarmProgram(QString program, StationLog& log, QObject* parent)
    : QObject(parent), program_(std::move(program)), log_(log) {}

AlarmProgram::~AlarmProgram() {
    // The station stops: the run going and the events waiting still get
    // their turn, within StopLimitMs in all (the service manager waits
    // longer than that for a stop), so a script hears of the end of an
    // alarm it heard start. What is left then is ended, and told: nothing
    // the station started outlives it unseen.
    QDeadlineTimer deadline(StopLimitMs);
    while (running_) {
        QProcess* p = running_.get();
        p->disconnect(this);
        if (!p->waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            log_.Warning(QStringLiteral("%1: killed, the station stops").arg(program_));
            p->kill();
            p->waitForFinished(1000);
            break;
        }
        Finished(p, QStringLiteral("%1 (at the stop)").arg(program_));
        if (deadline.hasExpired()) break;
    }
    running_.reset();
    if (!waiting_.empty())
        log_.Warning(QStringLiteral("%1: %2 alarm events not run: the station stopped").arg(program_).arg(waiting_.size()));
}

void AlarmProgram::Run(const AlarmEventFacts& facts) {
    const QString what = QStringLiteral("meter %1: alarm %2: %3 (%4)")
                             .arg(facts.meter, facts.alarm, program_,
                                  facts.start ? QStringLiteral("start") : QStringLiteral("end"));
    if (Waiting() >= MaxWaiting) {
        log_.Warning(what + QStringLiteral(" not run: %1 earlier events still wait for it").arg(Waiting()));
        return;
    }
    waiting_.push_back({what, AlarmEnvironment(facts)});
    if (!running_) StartNext();
}

void AlarmProgram::StartNext() {
    while (!running_ && !waiting_.empty()) {
        Event event = std::move(waiting_.front());
        waiting_.pop_front();
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : event.environment) env.insert(name, value);
        process->setProcessEnvironment(env);
        process->setProgram(program_);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->setStandardInputFile(QProcess::nullDevice());
        QProcess* p = process.get();
        const QString what = event.what;
        connect(p, &QProcess::finished, this, [this, p, what] { Finished(p, what); });
        auto* limit = new QTimer(p);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, this, [this, p, what] {
            log_.Warning(what + QStringLiteral(" still ran after %1 s and was killed").arg(RunLimitMs / 1000));
            p->kill();
        });
        p->start();
        if (!p->waitForStarted(5000)) {
            log_.Warning(what + QStringLiteral(" could not be started: %1").arg(p->errorString()));
            continue;  // the next event gets its try
        }
        limit->start(RunLimitMs);
        running_ = std::move(process);
    }
}

void AlarmProgram::Finished(QProcess* process, const QString& what) {
    if (process != running_.get()) return;
    if (process->exitStatus() == QProcess::CrashExit)
        log_.Warning(what + QStringLiteral(" ended by a signal"));
    else if (process->exitCode() != 0)
        log_.Warning(what + QStringLiteral(" exited with status %1").arg(process->exitCode()));
    running_.release()->deleteLater();
    StartNext();
}

}  // namespace station
