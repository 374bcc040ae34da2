// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A place the station's results go (the broker, the database): it takes
// them from the spool, oldest first, and tells the spool once the place
// has them. The station makes one per configured place and drives them all
// alike; each keeps its own connection, backoff and state.
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>

namespace publishing {

struct DestinationState {
    bool connected = false;
    QDateTime lastSuccess;   // the last time the place took something
    QString problem;         // what went wrong last, empty while all is well
    qint64 backlog = 0;      // rows of the spool it does not have yet
};

class Destination : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString Name() const = 0;     // the spool's destination key: "mqtt", "influxdb"
    virtual void Start() = 0;             // connect; send what the spool holds
    virtual void Wake() = 0;              // new rows are in the spool
    virtual void Live(const QString& meter, const QJsonObject& value) { Q_UNUSED(meter) Q_UNUSED(value) }  // once a second, not spooled
    virtual void Stop() = 0;              // last state out (MQTT: "offline"), within a short bounded time
    virtual DestinationState State() const = 0;
signals:
    void StateChanged();
};

}  // namespace publishing
