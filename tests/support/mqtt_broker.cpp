// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/mqtt_broker.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

QString FindServerProgram(const QString& name) {
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty()) path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
    return path;
}

bool RunProgram(const QString& program, const QStringList& arguments, QString* error) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (error)
            *error = QStringLiteral("%1 %2 failed: %3 %4")
                         .arg(program, arguments.join(QLatin1Char(' ')), process.errorString(), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

BrokerOptions LoginOptions(const QString& username, const QString& password) {
    BrokerOptions options;
    options.username = username;
    options.password = password;
    return options;
}

MqttBroker::MqttBroker(BrokerOptions options) : options_(std::move(options)) {}

MqttBroker::~MqttBroker() { Kill(); }

bool MqttBroker::Running() const { return process_ && process_->state() != QProcess::NotRunning; }

QString MqttBroker::Log() const {
    QFile file(dir_.filePath(QStringLiteral("broker.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

bool MqttBroker::Start(QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QString program = FindServerProgram(QStringLiteral("mosquitto"));
    if (program.isEmpty()) return fail(QStringLiteral("mosquitto is not installed (Debian package mosquitto, see scripts/deps)"));
    if (!dir_.isValid()) return fail(QStringLiteral("no temporary folder"));
    if (Running()) return true;
    if (port_ == 0) port_ = FreeLoopbackPort();
    if (port_ == 0) return fail(QStringLiteral("no free loopback port"));

    QStringList conf{QStringLiteral("listener %1 127.0.0.1").arg(port_),
                     QStringLiteral("persistence true"),
                     QStringLiteral("persistence_location %1/").arg(dir_.path()),
                     QStringLiteral("autosave_interval 1"),
                     // A test's subscriber may fall behind a burst, or be away while
                     // the broker restarts: by default the broker drops what is
                     // queued for one client beyond 1000 messages.
                     QStringLiteral("max_queued_messages 0"),
                     QStringLiteral("log_dest file %1").arg(dir_.filePath(QStringLiteral("broker.log"))),
                     QStringLiteral("log_type all")};
    // As root the broker drops to user mosquitto unless told otherwise, and
    // that user may not write to the test's folder.
    if (geteuid() == 0) conf << QStringLiteral("user root");
    if (!options_.username.isEmpty()) {
        const QString passwords = dir_.filePath(QStringLiteral("passwords"));
        if (!QFile::exists(passwords)) {
            const QString tool = FindServerProgram(QStringLiteral("mosquitto_passwd"));
            if (tool.isEmpty()) return fail(QStringLiteral("mosquitto_passwd is not installed (Debian package mosquitto)"));
            QString why;
            if (!RunProgram(tool, {QStringLiteral("-b"), QStringLiteral("-c"), passwords, options_.username, options_.password}, &why))
                return fail(why);
        }
        conf << QStringLiteral("allow_anonymous false") << QStringLiteral("password_file %1").arg(passwords);
    } else {
        conf << QStringLiteral("allow_anonymous true");
    }
    // The TLS settings belong to the listener line above them.
    if (!options_.certFile.isEmpty()) {
        if (plainPort_ == 0) plainPort_ = FreeLoopbackPort();
        conf.insert(1, QStringLiteral("cafile %1").arg(options_.caFile));
        conf.insert(2, QStringLiteral("certfile %1").arg(options_.certFile));
        conf.insert(3, QStringLiteral("keyfile %1").arg(options_.keyFile));
        conf.insert(4, QStringLiteral("require_certificate %1").arg(options_.requireCertificate ? "true" : "false"));
        conf.insert(5, QStringLiteral("listener %1 127.0.0.1").arg(plainPort_));
    }
    QFile file(dir_.filePath(QStringLiteral("mosquitto.conf")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write((conf.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0)
        return fail(QStringLiteral("the broker's configuration could not be written"));
    file.close();

    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->start(program, {QStringLiteral("-c"), file.fileName()});
    if (!process_->waitForStarted(5000)) return fail(QStringLiteral("mosquitto did not start: ") + process_->errorString());
    for (int i = 0; i < 200; ++i) {
        if (!Running())
            return fail(QStringLiteral("mosquitto ended at once: %1 %2").arg(QString::fromLocal8Bit(process_->readAll()), Log()));
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(port_));
        if (probe.waitForConnected(100)) return true;
        QThread::msleep(25);
    }
    return fail(QStringLiteral("mosquitto took no connection on port %1 within 10 s: %2").arg(port_).arg(Log()));
}

namespace {

// The persistence file's modification time in nanoseconds; 0 when there is none.
qint64 ModifiedNs(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace

bool MqttBroker::Save(int timeoutMs) {
    if (!Running()) return false;
    const QString file = dir_.filePath(QStringLiteral("mosquitto.db"));
    const qint64 before = ModifiedNs(file);
    if (::kill(pid_t(process_->processId()), SIGUSR1) != 0) return false;
    QDeadlineTimer deadline(timeoutMs);
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    while (!deadline.hasExpired()) {
        const qint64 now = ModifiedNs(file);
        if (now != 0 && now != before) {
            // Written, and given a moment to be complete (it is renamed into place whole).
            never.wait_for(lock, std::chrono::milliseconds(50));
            return true;
        }
        // Waits on a condition, not in a sleep: a test in the simulated
        // meter's virtual time has its sleeps return at once.
        never.wait_for(lock, std::chrono::milliseconds(10));
    }
    return false;
}

void MqttBroker::Kill() {
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();  // SIGKILL
        process_->waitForFinished(5000);
    }
    process_.reset();
}

void MqttBroker::Stop() {
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();  // SIGTERM
        if (!process_->waitForFinished(10000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

}  // namespace testsupport
