// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program an alarm runs at its start and at its end ([alarm.NAME] exec):
// started without a shell and without arguments, its facts in the
// environment (QUORVANE_EVENT, QUORVANE_ALARM, QUORVANE_START, ... listed in
// the man page), so no value of a reading or a name can become a command.
//
// It never holds up the recording: the program runs beside the station, its
// output goes to the station's standard error (the journal), a failure to
// start or an exit other than 0 is told in the log, and a program still
// running after RunLimitMs is killed and told. One run at a time, in the
// order of the events, so a script always hears an alarm's start before its
// end; events that come while it runs wait (at most MaxWaiting of them; one
// beyond that is told and skipped).
#include "noise/alarm_rule.h"
#include "station/station_log.h"

#include <QObject>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

class QProcess;

namespace station {

// What the program is told of one alarm event.
struct AlarmEventFacts {
    QString station;
    QString meter;
    QString port;
    QString alarm;  // the rule's name
    noisestats::AlarmSettings rule;
    bool start = true;
    // The start: the alarm's first second and the reading that confirmed it.
    std::int64_t startEpoch = 0;
    std::int32_t utcOffsetSeconds = 0;
    std::int64_t confirmedEpoch = 0;
    int levelTenths = 0;
    // The end (start == false): the alarm as listed in the alarms file.
    noisestats::AlarmRow row;
};

// The environment the program gets for these facts (only the QUORVANE_
// variables; the station's own environment is kept beside them).
std::vector<std::pair<QString, QString>> AlarmEnvironment(const AlarmEventFacts& facts);

class AlarmProgram : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxWaiting = 64;
    static constexpr int StopLimitMs = 5000;
    static constexpr int RunLimitMs = 60000;

    AlarmProgram(QString program, StationLog& log, QObject* parent = nullptr);
    ~AlarmProgram() override;

    const QString& Program() const { return program_; }
    void Run(const AlarmEventFacts& facts);
    // Runs started and not yet finished, and events waiting for them.
    bool Running() const { return running_ != nullptr; }
    int Waiting() const { return int(waiting_.size()); }

private:
    struct Event {
        QString what;  // for the log
        std::vector<std::pair<QString, QString>> environment;
    };
    void StartNext();
    void Finished(QProcess* process, const QString& what);

    QString program_;
    StationLog& log_;
    std::unique_ptr<QProcess> running_;
    std::deque<Event> waiting_;
};

}  // namespace station
