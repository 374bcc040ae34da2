// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real mosquitto broker for a test: on a free loopback port, its
// configuration, persistence and log in a temporary folder. Killed (SIGKILL)
// and started again on the same port, it keeps its persistent sessions as
// far as it saved them (every second). A missing mosquitto is a failure,
// never a skip: Start says so.
#include "tests/support/loopback_port.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

struct BrokerOptions {
    QString username, password;  // a password file with this one user; anonymous refused
    // TLS on the listener: the broker's CA, certificate and key; with
    // requireCertificate a client must show one the CA signed.
    QString caFile, certFile, keyFile;
    bool requireCertificate = false;
};

// A broker that takes only this user with this password.
BrokerOptions LoginOptions(const QString& username, const QString& password);

class MqttBroker {
public:
    explicit MqttBroker(BrokerOptions options = {});
    ~MqttBroker();

    // Starts it and waits until it takes connections; false and *error says why.
    bool Start(QString* error);
    void Kill();       // SIGKILL, as a crash or a power cut
    void Stop();       // SIGTERM, as a restart of the broker's service: it saves its state first
    // Has the broker write its in-memory state (sessions, subscriptions,
    // queued messages) to its persistence file now (SIGUSR1), and waits
    // until it has: what a kill afterwards keeps does not hang on the
    // once-a-second autosave having come round on a loaded machine.
    bool Save(int timeoutMs = 10000);
    bool Running() const;
    int Port() const { return port_; }
    // With TLS, a second listener without it, for the test's own subscriber.
    int PlainPort() const { return plainPort_ ? plainPort_ : port_; }
    QString Folder() const { return dir_.path(); }
    QString Log() const;  // its log file so far, for failure messages

private:
    BrokerOptions options_;
    QTemporaryDir dir_;
    int port_ = 0;
    int plainPort_ = 0;
    std::unique_ptr<QProcess> process_;
};

// A program of a Debian package the tests need, looked up in PATH and the
// sbin folders; empty when it is not installed.
QString FindServerProgram(const QString& name);


// Runs a program to its end (at most 30 s); false and *error with its output when it fails.
bool RunProgram(const QString& program, const QStringList& arguments, QString* error);

}  // namespace testsupport
