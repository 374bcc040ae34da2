// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the published data says about the station itself: its name, the
// meter model and the program, what it computes. The station fills it from
// its settings.
#include <QString>
#include <QStringList>
#include <vector>

namespace publishing {

struct AlarmFact {
    QString name;   // the rule's name, as in the alarm messages
    QString rule;   // what it watches, in words ("LAeq,5min >= 70.0 dB for 60 s")
};

struct StationFacts {
    QString station;                  // topic level and tag
    QString model;                    // the meter model
    QString version;                  // the program's version
    std::vector<int> intervalMinutes;
    std::vector<AlarmFact> alarms;
    QStringList meters;               // meters named in the settings; others are announced when first heard of
};

}  // namespace publishing
