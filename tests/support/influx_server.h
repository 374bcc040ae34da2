// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real InfluxDB 1.x server (Debian's influxd) for a test: its data in a
// temporary folder, its HTTP and RPC ports free loopback ports. Start fails
// (and says why) when influxd is missing: a test never skips for that.
// Kill() stops it at once (SIGKILL), Start() brings it back on the same
// ports with the same data.
#include "tests/support/loopback_port.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace testsupport {

class InfluxServer {
public:
    InfluxServer();
    ~InfluxServer();

    // Starts the server and waits until it answers /ping (at most `waitMs`).
    bool Start(QString* error, int waitMs = 30000);
    // Before Start: HTTP authentication on, the largest request body taken (0: the default).
    void SetAuth(bool on) { auth_ = on; }
    void SetMaxBodyBytes(int bytes) { maxBody_ = bytes; }
    void Kill();
    bool Running() const;

    QString Url() const;
    // The user every right is given to when authentication is on.
    static QString AdminUser() { return QStringLiteral("admin"); }
    static QString AdminPassword() { return QStringLiteral("right-password"); }    // "http://127.0.0.1:PORT"
    int Port() const { return httpPort_; }

    // A query's answer (GET /query, epoch=s): the JSON text, empty on failure.
    QByteArray Query(const QString& database, const QString& q) const;
    // POST /query (CREATE DATABASE ...). True on HTTP 200 without an error.
    bool Execute(const QString& q) const;
    // The one number of a "SELECT count(...)" answer; -1 when none.
    qint64 Count(const QString& database, const QString& q) const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    int httpPort_ = 0, rpcPort_ = 0;
    bool auth_ = false;
    int maxBody_ = 0;
};


// Waits on the Qt event loop until `done` holds or `ms` pass; the result of `done`.
bool WaitFor(const std::function<bool()>& done, int ms);

}  // namespace testsupport
