// SPDX-License-Identifier: GPL-3.0-or-later
// quorvane-station as a program, publishing to a real mosquitto and a real
// influxd on loopback ports: --check-config tries each destination and says
// what it got; the station killed -9 while it sends, then started again,
// loses nothing and writes nothing twice into InfluxDB.
#include "reading/record_file.h"
#include "station/day_files.h"
#include "tests/station/notify_socket.h"
#include "tests/station/sysfs_meter.h"
#include "tests/support/influx_server.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/mqtt_listener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>

#include <signal.h>

#include <functional>
#include <map>
#include <set>

namespace {

using testsupport::InfluxServer;
using testsupport::MqttBroker;
using testsupport::MqttListener;

const QString Program = QStringLiteral(QV_STATION_PROGRAM);
const QString Db = QStringLiteral("noise");

class PublishingProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("locks")));
        env.insert(QStringLiteral("QUORVANE_SYSFS_ROOT"), Path("sys"));
        env.insert(QStringLiteral("QUORVANE_LOCK_DIR"), Path("locks"));
        env.remove(QStringLiteral("NOTIFY_SOCKET"));
        env.remove(QStringLiteral("WATCHDOG_USEC"));
    }
    void TearDown() override {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    void Write(const char* name, const QByteArray& text) const {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    static QByteArray MqttSection(int port, const QByteArray& login = {}) {
        return "[mqtt]\nhost = 127.0.0.1\nport = " + QByteArray::number(port) + "\n" + login;
    }
    static QByteArray InfluxSection(int port, const QString& database = Db) {
        return "[influxdb]\nurl = http://127.0.0.1:" + QByteArray::number(port) + "\ndatabase = " + database.toUtf8() + "\n";
    }

    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QProcess process;
};

// What --check-config says of each destination, as it finds it: a good
// configuration all the same (exit 0), each destination's answer in words.
TEST_F(PublishingProgram, CheckConfigTriesEachDestinationAndSaysWhatItGot) {
    MqttBroker open;
    MqttBroker locked(testsupport::LoginOptions(QStringLiteral("station"), QStringLiteral("right-secret")));
    InfluxServer influx;
    QString error;
    ASSERT_TRUE(open.Start(&error)) << error.toStdString();
    ASSERT_TRUE(locked.Start(&error)) << error.toStdString();
    ASSERT_TRUE(influx.Start(&error)) << error.toStdString();
    ASSERT_TRUE(influx.Execute("CREATE DATABASE " + Db));
    const int nobody = testsupport::FreeLoopbackPort();  // nothing listens there

    struct Case {
        const char* name;
        QByteArray sections;
        QString mqttSays, influxSays;
    };
    const QString lockedAt = QStringLiteral("127.0.0.1:%1").arg(locked.Port());
    const Case cases[] = {
        {"both there", MqttSection(open.Port()) + InfluxSection(influx.Port()),
         QStringLiteral("Tried mqtt 127.0.0.1:%1: connected to 127.0.0.1:%1\n").arg(open.Port()),
         QStringLiteral("Tried influxdb http://127.0.0.1:%1: ok (HTTP 204)\n").arg(influx.Port())},
        {"wrong password, no such database",
         MqttSection(locked.Port(), "username = station\npassword = wrong\n") + InfluxSection(influx.Port(), "elsewhere"),
         QStringLiteral("Tried mqtt %1: the broker at %1 refused the connection: not authorised: wrong username or "
                        "password, or this client is not allowed\n").arg(lockedAt),
         QStringLiteral("Tried influxdb http://127.0.0.1:%1: database not found (HTTP 404: ").arg(influx.Port())},
        {"nobody listening", MqttSection(nobody) + InfluxSection(nobody),
         QStringLiteral("Tried mqtt 127.0.0.1:%1: no connection to 127.0.0.1:%1: Connection refused\n").arg(nobody),
         QStringLiteral("Tried influxdb http://127.0.0.1:%1: no answer from http://127.0.0.1:%1: Connection refused").arg(nobody)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("station.conf", "[station]\nname = garden\ndata = " + Path("data").toUtf8() + "\n" + c.sections);
        process.setProcessEnvironment(env);
        process.start(Program, {QStringLiteral("--check-config"), QStringLiteral("--config"), Path("station.conf")});
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains(c.mqttSays)) << c.mqttSays.toStdString() << "\nin:\n" << out.toStdString();
        EXPECT_TRUE(out.contains(c.influxSays)) << c.influxSays.toStdString() << "\nin:\n" << out.toStdString();
        // The broker's tried first, as the summary lists it.
        EXPECT_LT(out.indexOf(QStringLiteral("Tried mqtt")), out.indexOf(QStringLiteral("Tried influxdb")));
    }
    EXPECT_FALSE(QFileInfo::exists(Path("data"))) << "a check writes nothing";
    // A try writes nothing: the database has no results.
    EXPECT_LE(influx.Count(Db, QStringLiteral("SELECT count(*) FROM noise_interval")), 0);
}

// The day's record file a station killed at noon would have left: every
// second from midnight to 11:59:59, so a start has 720 one-minute and 12
// hourly results to derive, commit and send at once.
QString WriteMorning(const QString& folder, const QTimeZone& zone, QDate day) {
    const station::DayFiles files{folder, QStringLiteral("garden"), QStringLiteral("1-1"), day};
    const QString path = files.NewRecordFile(QDateTime(day, QTime(0, 0), zone));
    QByteArray bytes;
    for (std::uint32_t s = 0; s < 12 * 3600; ++s) {
        const std::uint32_t code = 150 + (s * 37) % 300;  // 45.0 to 74.9 dB
        const std::uint32_t word = code | (1u << 10) | (1u << 14) | ((s % 60) << 15) | ((s / 60 % 60) << 21) | ((s / 3600) << 27);
        for (int b = 0; b < 4; ++b) bytes += char((word >> (8 * b)) & 0xFF);
    }
    QDir().mkpath(folder);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
    return path;
}

// A zone in which it is noon now (its hour, give or take the minutes), so
// the morning before is in the past whenever the test runs.
QString NoonZone() {
    const int offset = 12 - QDateTime::currentDateTimeUtc().time().hour();
    if (offset == 0) return QStringLiteral("Etc/GMT");
    // The Etc zones' signs are POSIX's: Etc/GMT-5 is five hours ahead of UTC.
    return offset > 0 ? QStringLiteral("Etc/GMT-%1").arg(offset) : QStringLiteral("Etc/GMT+%1").arg(-offset);
}

class KilledWhileSending : public PublishingProgram {
protected:
    void StartStation() {
        log.clear();
        socket->Drain();
        socket->received.clear();  // what this run says, not the last one
        process.setProcessEnvironment(env);
        process.start(Program, {QStringLiteral("--config"), Path("station.conf")});
        ASSERT_TRUE(process.waitForStarted());
    }
    bool WaitFor(const std::function<bool()>& condition, int ms = 60000) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < ms) {
            process.waitForReadyRead(10);
            log += QString::fromUtf8(process.readAllStandardError());
            socket->Drain();
            QCoreApplication::processEvents();
            if (condition()) return true;
            if (process.state() == QProcess::NotRunning) return condition();
        }
        return false;
    }
    void Kill() {
        ::kill(pid_t(process.processId()), SIGKILL);
        ASSERT_TRUE(process.waitForFinished(20000));
        ASSERT_EQ(process.exitStatus(), QProcess::CrashExit);
    }
    // The newest STATUS line.
    QString Status() const {
        for (auto it = socket->received.rbegin(); it != socket->received.rend(); ++it)
            if (it->rfind("STATUS=", 0) == 0) return QString::fromStdString(it->substr(7));
        return {};
    }
    std::optional<NotifySocket> socket;
    QString log;
};

TEST_F(KilledWhileSending, RestartedItLosesNothingAndWritesNothingTwice) {
    MqttBroker broker;
    InfluxServer influx;
    QString error;
    ASSERT_TRUE(broker.Start(&error)) << error.toStdString();
    ASSERT_TRUE(influx.Start(&error)) << error.toStdString();
    ASSERT_TRUE(influx.Execute("CREATE DATABASE " + Db));
    MqttListener listener(broker.Port(), QStringLiteral("quorvane/garden/1-1/interval"));
    ASSERT_TRUE(listener.Ok());

    const QString zoneId = NoonZone();
    const QTimeZone zone(zoneId.toUtf8());
    ASSERT_TRUE(zone.isValid()) << zoneId.toStdString();
    const QDate today = QDateTime::currentDateTimeUtc().toTimeZone(zone).date();
    ASSERT_FALSE(WriteMorning(Path("data"), zone, today).isEmpty());

    ASSERT_TRUE(testsupport::PlugMeterInSysfs(Path("sys"), "1-1", 1, 2));
    Write("meter.conf", "devices = meter\nsetup_byte = 0x14\n");
    env.insert(QStringLiteral("TZ"), zoneId);
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QV_METERSIM_LIBRARY));
    env.insert(QStringLiteral("METERSIM_CONFIG"), Path("meter.conf"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0:detect_leaks=0"));
    socket.emplace(Path("notify").toStdString());
    env.insert(QStringLiteral("NOTIFY_SOCKET"), QString::fromStdString(socket->Path()));
    Write("station.conf", "[station]\nname = garden\ndata = " + Path("data").toUtf8() + "\nintervals = 1, 60\n" +
                              MqttSection(broker.Port()) + InfluxSection(influx.Port()));

    // Killed while the morning's results go out: some at the broker, not all.
    StartStation();
    ASSERT_TRUE(WaitFor([&] { return listener.Heard().size() >= 50; })) << log.toStdString();
    Kill();
    const std::size_t firstRun = listener.Heard().size();
    EXPECT_LT(firstRun, 732u) << "killed after everything was sent";

    // Started again, killed again as soon as it sends once more.
    StartStation();
    ASSERT_TRUE(WaitFor([&] { return log.contains(QStringLiteral("carrying on in")) && listener.Heard().size() > firstRun; }))
        << log.toStdString();
    Kill();

    // Started a third time: it sends what the spool still holds. Stopped
    // once both backlogs are empty, away from a minute's end (when a
    // result closes), so nothing is left unsent at the stop.
    StartStation();
    // The STATUS lines from the carrying on, which commits what the day's
    // record file gives, and not those before it.
    std::size_t carriedOnAt = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            if (!carriedOnAt && log.contains(QStringLiteral("carrying on in"))) carriedOnAt = socket->received.size() + 1;
            if (!carriedOnAt || socket->received.size() < carriedOnAt) return false;
            const int second = QTime::currentTime().second();
            const QString status = Status();
            return second >= 3 && second <= 50 && status.contains(QStringLiteral("mqtt backlog 0,")) &&
                   status.contains(QStringLiteral("influxdb backlog 0,"));
        },
        120000))
        << Status().toStdString() << "\n" << log.toStdString();
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0);

    // Every closed interval of the CSVs (all but the one the stop cut short)
    // once in InfluxDB, stamped with its own end.
    const station::DayFiles files{Path("data"), QStringLiteral("garden"), QStringLiteral("1-1"), today};
    std::size_t published = 0;
    for (const int minutes : {1, 60}) {
        SCOPED_TRACE(minutes);
        QFile csv(files.IntervalFile(minutes));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly))
            << csv.fileName().toStdString() << " among " << QDir(Path("data")).entryList().join(' ').toStdString() << "\n"
            << log.toStdString();
        QList<QByteArray> rows = csv.readAll().trimmed().split('\n');
        rows.removeFirst();   // the header
        rows.removeLast();    // cut short by the stop
        ASSERT_GE(rows.size(), minutes == 1 ? 720 : 12);
        published += std::size_t(rows.size());
        EXPECT_EQ(influx.Count(Db, QStringLiteral("SELECT count(leq) FROM noise_interval WHERE interval='%1min'").arg(minutes)),
                  qint64(rows.size()));
        const qint64 lastEnd = QDateTime::fromString(QString::fromUtf8(rows.last().split(',').value(1)), Qt::ISODate).toSecsSinceEpoch();
        EXPECT_EQ(influx.Count(Db, QStringLiteral("SELECT count(leq) FROM noise_interval WHERE interval='%1min' AND time = %2s")
                                       .arg(minutes).arg(lastEnd)),
                  1);
    }
    // MQTT: every sequence number from 1 on arrived; one sent again after a
    // kill (its PUBACK not yet in the spool) carries the same body.
    // (The broker may still be passing the last ones on.)
    auto distinct = [&] {
        std::set<qint64> seqs;
        for (const testsupport::HeardMessage& m : listener.Heard())
            seqs.insert(QJsonDocument::fromJson(m.payload).object().value("seq").toInteger());
        return seqs.size();
    };
    testsupport::WaitFor([&] { return distinct() >= published; }, 15000);
    std::map<qint64, QByteArray> bySequence;
    for (const testsupport::HeardMessage& m : listener.Heard()) {
        const qint64 seq = QJsonDocument::fromJson(m.payload).object().value("seq").toInteger();
        const auto [it, added] = bySequence.emplace(seq, m.payload);
        if (!added) {
            EXPECT_EQ(it->second, m.payload) << "seq " << seq;
        }
    }
    ASSERT_EQ(bySequence.size(), published);
    EXPECT_EQ(bySequence.begin()->first, 1);
    EXPECT_EQ(bySequence.rbegin()->first, qint64(published));
}

}  // namespace
