// SPDX-License-Identifier: GPL-3.0-or-later
// The MQTT destination against a real mosquitto: the spool's rows arrive
// once, in order, on their topics, and leave the queue only on PUBACK; a
// broker killed mid-run and started again; a refused login; TLS; Home
// Assistant's discovery; the last state at a stop.
#include "publishing/mqtt_destination.h"
#include "publishing/mqtt_topics.h"
#include "publishing/spool.h"
#include "tests/support/mqtt_broker.h"
#include "tests/support/mqtt_listener.h"
#include "tests/support/test_certificates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>

namespace {

using namespace publishing;
using testsupport::HeardMessage;
using testsupport::MqttBroker;
using testsupport::MqttListener;

// The spool keeps the days before the clock's now: results of the last hours.
const qint64 kT0 = QDateTime::currentSecsSinceEpoch() / 60 * 60 - 86400;

// Runs the event loop (the destination lives on it) until done or the time is up.
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
    for (int waited = 0; waited < timeoutMs; waited += 5) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (done()) return true;
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    return done();
}

std::vector<qint64> Sequences(const std::vector<HeardMessage>& messages) {
    std::vector<qint64> seqs;
    for (const HeardMessage& m : messages) seqs.push_back(QJsonDocument::fromJson(m.payload).object().value("seq").toInteger());
    return seqs;
}

// Distinct sequence numbers in the order they first arrived.
std::vector<qint64> FirstArrivals(const std::vector<HeardMessage>& messages) {
    std::vector<qint64> order;
    QSet<qint64> seen;
    for (const qint64 seq : Sequences(messages))
        if (!seen.contains(seq)) {
            seen.insert(seq);
            order.push_back(seq);
        }
    return order;
}

std::vector<qint64> OneTo(qint64 n) {
    std::vector<qint64> v;
    for (qint64 i = 1; i <= n; ++i) v.push_back(i);
    return v;
}

class MqttDestinationTest : public testing::Test {
protected:
    void SetUp() override {
        QString error;
        spool_ = Spool::Open(folder_.filePath("spool.sqlite"), {QStringLiteral("mqtt")}, 30, &error);
        ASSERT_TRUE(spool_) << error.toStdString();
        facts_.station = QStringLiteral("yard");
        facts_.model = QStringLiteral("SL-1");
        facts_.version = QStringLiteral("0.1.0");
        facts_.intervalMinutes = {1, 15};
        facts_.alarms = {{QStringLiteral("loud"), QStringLiteral("LA >= 70.0 dB for 60 s")}};
    }

    MqttSettings SettingsFor(const MqttBroker& broker) const {
        MqttSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = broker.Port();
        s.clientId = QStringLiteral("quorvane-yard");
        s.reconnectFirstMs = 100;
        s.reconnectLastMs = 400;
        return s;
    }

    // One interval result of meter m1 per call, a minute apart.
    qint64 AddInterval(double laeq) {
        const qint64 start = kT0 + 60 * added_++;
        return spool_->Add(QStringLiteral("interval"), QStringLiteral("m1"), QStringLiteral("interval|m1|60|%1").arg(start), start + 60,
                           QJsonObject{{"start_epoch", start}, {"end_epoch", start + 60}, {"length", 1}, {"laeq", laeq}});
    }

    QString Topic(const char* tail) const { return QStringLiteral("quorvane/yard/") + QLatin1String(tail); }

    QTemporaryDir folder_;
    std::unique_ptr<Spool> spool_;
    StationFacts facts_;
    int added_ = 0;
};

TEST_F(MqttDestinationTest, EveryRowArrivesOnceInOrderAndLeavesTheQueueOnItsAck) {
    MqttBroker broker;
    QString error;
    ASSERT_TRUE(broker.Start(&error)) << error.toStdString();
    MqttListener listener(broker.Port(), QStringLiteral("quorvane/#"));
    ASSERT_TRUE(listener.Ok());

    for (int i = 0; i < 3; ++i) ASSERT_GT(AddInterval(50 + i), 0);  // waiting before the start
    ASSERT_GT(spool_->Add("alarm", "m1", "alarm|m1|loud|1|start", kT0 + 30,
                          QJsonObject{{"event", "start"}, {"rule", "loud"}, {"start_epoch", kT0 + 30}}),
              0);
    MqttDestination destination(SettingsFor(broker), facts_, *spool_);
    destination.Start();
    // More than the window, added while it sends.
    for (int i = 3; i < 250; ++i) {
        ASSERT_GT(AddInterval(40 + (i % 30)), 0);
        destination.Wake();
        if (i % 50 == 0) QCoreApplication::processEvents();
    }
    const QString intervals = Topic("m1/interval");
    ASSERT_TRUE(RunUntil([&] { return listener.HeardOn(intervals).size() >= 250 && destination.State().backlog == 0; }))
        << listener.HeardOn(intervals).size() << " heard, backlog " << destination.State().backlog;
    RunUntil([] { return false; }, 300);  // nothing more comes
    const auto heard = listener.HeardOn(intervals);
    EXPECT_EQ(Sequences(heard), OneTo(250));
    // The body as the spool holds it, not retained.
    const std::vector<SpoolRow> none = spool_->Pending("mqtt", 10);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(QJsonDocument::fromJson(heard[0].payload).object().value("laeq").toDouble(), 50.0);
    EXPECT_FALSE(heard[0].retained);
    const auto alarms = listener.HeardOn(Topic("m1/alarm"));
    ASSERT_EQ(alarms.size(), 1u);
    EXPECT_EQ(QJsonDocument::fromJson(alarms[0].payload).object().value("rule").toString(), "loud");

    EXPECT_TRUE(destination.State().connected);
    EXPECT_TRUE(destination.State().lastSuccess.isValid());
    EXPECT_TRUE(destination.State().problem.isEmpty());

    // Live values go with QoS 0 while connected, as given.
    destination.Live("m1", QJsonObject{{"level", 61.2}, {"weighting", "A"}, {"time_weighting", "FAST"}, {"time", kT0}});
    ASSERT_TRUE(RunUntil([&] { return !listener.HeardOn(Topic("m1/live")).empty(); }));
    EXPECT_EQ(QJsonDocument::fromJson(listener.HeardOn(Topic("m1/live"))[0].payload).object().value("level").toDouble(), 61.2);

    // A late subscriber gets the retained state: online, and what the meter records.
    MqttListener late(broker.Port(), QStringLiteral("quorvane/#"), QStringLiteral("late"));
    ASSERT_TRUE(late.Ok());
    ASSERT_TRUE(RunUntil([&] { return late.HeardOn(Topic("status")).size() == 1 && late.HeardOn(Topic("m1/info")).size() == 1; }));
    EXPECT_EQ(late.HeardOn(Topic("status"))[0].payload, "online");
    EXPECT_TRUE(late.HeardOn(Topic("status"))[0].retained);
    EXPECT_EQ(late.HeardOn(Topic("m1/status"))[0].payload, "online");
    const QJsonObject info = QJsonDocument::fromJson(late.HeardOn(Topic("m1/info"))[0].payload).object();
    EXPECT_EQ(info.value("model").toString(), "SL-1");
    EXPECT_EQ(info.value("version").toString(), "0.1.0");
    EXPECT_EQ(info.value("intervals").toArray(), (QJsonArray{1, 15}));
    EXPECT_EQ(info.value("alarms").toArray()[0].toObject().value("name").toString(), "loud");
    EXPECT_TRUE(info.value("backlog").toObject().contains("mqtt"));
    EXPECT_TRUE(late.HeardOn(intervals).empty());  // results are not retained

    // At a stop the last state goes out retained: a subscriber after it sees "offline".
    destination.Stop();
    MqttListener after(broker.Port(), QStringLiteral("quorvane/#"), QStringLiteral("after"));
    ASSERT_TRUE(after.Ok());
    ASSERT_TRUE(RunUntil([&] { return !after.HeardOn(Topic("status")).empty() && !after.HeardOn(Topic("m1/status")).empty(); }));
    EXPECT_EQ(after.HeardOn(Topic("status"))[0].payload, "offline");
    EXPECT_EQ(after.HeardOn(Topic("m1/status"))[0].payload, "offline");
}

TEST_F(MqttDestinationTest, BrokerKilledMidRunAndStartedAgainGetsEveryResultInOrder) {
    MqttBroker broker;
    QString error;
    ASSERT_TRUE(broker.Start(&error)) << error.toStdString();
    MqttListener listener(broker.Port(), QStringLiteral("quorvane/yard/m1/interval"));
    ASSERT_TRUE(listener.Ok());
    MqttDestination destination(SettingsFor(broker), facts_, *spool_);
    destination.Start();
    ASSERT_TRUE(RunUntil([&] { return destination.State().connected; }));
    // The listener's session on the broker's disk, so the broker knows it after the kill.
    ASSERT_TRUE(broker.Save()) << broker.Log().toStdString();

    // Enough that the kill comes while results are in flight.
    const int before = 2000, during = 100, total = before + during;
    for (int i = 0; i < before; ++i) ASSERT_GT(AddInterval(50), 0);
    destination.Wake();
    ASSERT_TRUE(RunUntil([&] { return listener.Heard().size() >= 60; }));
    broker.Kill();
    ASSERT_TRUE(RunUntil([&] { return !destination.State().connected; }));
    EXPECT_FALSE(destination.State().problem.isEmpty());
    // What the broker had not acknowledged is still in the spool. What it
    // had (a PUBACK came) but not yet passed on or saved (it saves once a
    // second) a kill -9 of the broker itself loses: that much is the
    // broker's, not the station's, and no resend can bring it back.
    const std::vector<SpoolRow> unacknowledged = spool_->Pending("mqtt", total);
    ASSERT_FALSE(unacknowledged.empty()) << "killed after everything was acknowledged";
    const qint64 firstUnacknowledged = unacknowledged.front().sequence;
    // Results of the outage wait in the spool.
    for (int i = 0; i < during; ++i) ASSERT_GT(AddInterval(60), 0);
    destination.Wake();
    RunUntil([] { return false; }, 1500);
    const qint64 waiting = destination.State().backlog;
    EXPECT_GE(waiting, during);
    EXPECT_EQ(waiting, spool_->Backlog("mqtt"));

    ASSERT_TRUE(broker.Start(&error)) << error.toStdString();
    ASSERT_TRUE(RunUntil([&] { return destination.State().backlog == 0; }, 30000)) << destination.State().backlog;
    auto heardFromTheKillOn = [&] {
        QSet<qint64> seqs;
        for (const qint64 seq : Sequences(listener.Heard()))
            if (seq >= firstUnacknowledged) seqs.insert(seq);
        return seqs.size();
    };
    ASSERT_TRUE(RunUntil([&] { return heardFromTheKillOn() == total - firstUnacknowledged + 1; }, 15000))
        << listener.Heard().size();
    RunUntil([] { return false; }, 300);
    // Every result the broker had not acknowledged at the kill, and every
    // one after, in order; one sent again after a lost PUBACK comes right
    // after the ones before it and is told by its seq.
    const std::vector<qint64> arrived = FirstArrivals(listener.Heard());
    EXPECT_TRUE(std::is_sorted(arrived.begin(), arrived.end()));
    const std::vector<qint64> all = OneTo(total);
    std::vector<qint64> missing;
    std::set_difference(all.begin(), all.end(), arrived.begin(), arrived.end(), std::back_inserter(missing));
    for (const qint64 seq : missing) EXPECT_LT(seq, firstUnacknowledged) << "lost after the kill, though never acknowledged";
    // Sent again: what was in flight at the kill (by the station), what the
    // broker had in flight to the listener at its last save (by the broker).
    EXPECT_LE(listener.Heard().size(), std::size_t(total + 2 * MqttDestination::Window));
    EXPECT_TRUE(destination.State().connected);
    EXPECT_TRUE(destination.State().problem.isEmpty());
}

// A broker restarted (stopped as its service stops, which saves what it
// acknowledged): nothing at all is lost, the sequence is complete and in
// order, the results of the outage included.
TEST_F(MqttDestinationTest, BrokerRestartedMidRunGetsTheWholeSequenceInOrder) {
    MqttBroker broker;
    QString error;
    ASSERT_TRUE(broker.Start(&error)) << error.toStdString();
    MqttListener listener(broker.Port(), QStringLiteral("quorvane/yard/m1/interval"));
    ASSERT_TRUE(listener.Ok());
    MqttDestination destination(SettingsFor(broker), facts_, *spool_);
    destination.Start();
    ASSERT_TRUE(RunUntil([&] { return destination.State().connected; }));
    ASSERT_TRUE(broker.Save()) << broker.Log().toStdString();

    const int before = 2000, during = 100, total = before + during;
    for (int i = 0; i < before; ++i) ASSERT_GT(AddInterval(50), 0);
    destination.Wake();
    ASSERT_TRUE(RunUntil([&] { return listener.Heard().size() >= 60; }));
    broker.Stop();
    ASSERT_TRUE(RunUntil([&] { return !destination.State().connected; }));
    for (int i = 0; i < during; ++i) ASSERT_GT(AddInterval(60), 0);
    destination.Wake();
    RunUntil([] { return false; }, 1500);
    EXPECT_GE(destination.State().backlog, during);

    ASSERT_TRUE(broker.Start(&error)) << error.toStdString();
    ASSERT_TRUE(RunUntil([&] { return destination.State().backlog == 0; }, 30000)) << destination.State().backlog;
    ASSERT_TRUE(RunUntil([&] { return FirstArrivals(listener.Heard()).size() == std::size_t(total); }, 15000))
        << listener.Heard().size();
    const std::vector<qint64> arrived = FirstArrivals(listener.Heard());
    EXPECT_EQ(arrived, OneTo(total)) << "every result once at least, in order, none missing";
}

TEST_F(MqttDestinationTest, RefusedLoginIsToldOnceAndNothingLeavesTheSpool) {
    MqttBroker broker(testsupport::LoginOptions(QStringLiteral("station"), QStringLiteral("right-secret")));
    QString error;
    ASSERT_TRUE(broker.Start(&error)) << error.toStdString();
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg) warnings << text;
    });
    for (int i = 0; i < 5; ++i) ASSERT_GT(AddInterval(50), 0);
    MqttSettings settings = SettingsFor(broker);
    settings.username = QStringLiteral("station");
    settings.password = QStringLiteral("wrong");
    MqttDestination destination(settings, facts_, *spool_);
    destination.Start();
    ASSERT_TRUE(RunUntil([&] { return !destination.State().problem.isEmpty(); }));
    RunUntil([] { return false; }, 1500);  // several attempts at the longest wait
    qInstallMessageHandler(previous);
    const DestinationState state = destination.State();
    EXPECT_FALSE(state.connected);
    EXPECT_TRUE(state.problem.contains(QStringLiteral("refused the connection: not authorised: wrong username or password")))
        << state.problem.toStdString();
    EXPECT_EQ(state.backlog, 5);
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("mqtt: the broker at 127.0.0.1:%1 refused").arg(broker.Port())))
        << warnings[0].toStdString();
}

TEST_F(MqttDestinationTest, TlsWithTheTestsOwnCertificateAuthority) {
    testsupport::TestCertificates certs;
    QString error;
    ASSERT_TRUE(testsupport::MakeTestCertificates(folder_.path(), &certs, &error)) << error.toStdString();
    MqttBroker broker(testsupport::TlsOptions(certs, true));
    ASSERT_TRUE(broker.Start(&error)) << error.toStdString();
    MqttListener listener(broker.PlainPort(), QStringLiteral("quorvane/#"));
    ASSERT_TRUE(listener.Ok());
    for (int i = 0; i < 20; ++i) ASSERT_GT(AddInterval(50), 0);
    MqttSettings settings = SettingsFor(broker);
    settings.tlsCa = certs.caCert;
    settings.tlsCert = certs.clientCert;
    settings.tlsKey = certs.clientKey;
    MqttDestination destination(settings, facts_, *spool_);
    destination.Start();
    ASSERT_TRUE(RunUntil([&] { return destination.State().backlog == 0; })) << destination.State().problem.toStdString();
    EXPECT_EQ(Sequences(listener.HeardOn(Topic("m1/interval"))), OneTo(20));
}

TEST_F(MqttDestinationTest, DiscoveryConfigsRetainedAndSentAgainWhenHomeAssistantComesOnline) {
    MqttBroker broker;
    QString error;
    ASSERT_TRUE(broker.Start(&error)) << error.toStdString();
    MqttListener listener(broker.Port(), QStringLiteral("homeassistant/+/+/+/config"));
    ASSERT_TRUE(listener.Ok());
    MqttSettings settings = SettingsFor(broker);
    settings.homeAssistantDiscovery = true;
    facts_.meters = {QStringLiteral("1-1.2")};
    MqttDestination destination(settings, facts_, *spool_);
    destination.Start();
    // The live level, LAeq, LAmax and LA90 per interval length, a binary sensor per alarm rule.
    const size_t expected = 1 + 3 * facts_.intervalMinutes.size() + facts_.alarms.size();
    ASSERT_TRUE(RunUntil([&] { return listener.Heard().size() >= expected; }));
    RunUntil([] { return false; }, 200);
    const auto configs = listener.Heard();
    ASSERT_EQ(configs.size(), expected);
    QSet<QString> ids;
    for (const HeardMessage& m : configs) {
        const QJsonObject c = QJsonDocument::fromJson(m.payload).object();
        ASSERT_FALSE(c.isEmpty()) << m.topic.toStdString();
        ids.insert(c.value("unique_id").toString());
        EXPECT_TRUE(c.value("state_topic").toString().startsWith("quorvane/yard/1-1.2/")) << m.topic.toStdString();
        EXPECT_EQ(c.value("availability").toArray().size(), 2);
        EXPECT_EQ(c.value("device").toObject().value("model").toString(), "SL-1");
        if (m.topic.startsWith("homeassistant/sensor/")) {
            EXPECT_EQ(c.value("device_class").toString(), "sound_pressure");
            EXPECT_TRUE(QSet<QString>({"dB", "dBA"}).contains(c.value("unit_of_measurement").toString()));
        } else {
            EXPECT_TRUE(m.topic.startsWith("homeassistant/binary_sensor/quorvane_yard_1-1_2/alarm_loud/")) << m.topic.toStdString();
            EXPECT_EQ(c.value("state_topic").toString(), "quorvane/yard/1-1.2/alarm");
        }
    }
    EXPECT_EQ(ids.size(), int(expected));
    EXPECT_TRUE(ids.contains("quorvane_yard_1-1_2_laeq_15min"));
    // Retained: a subscriber after them has them at once.
    MqttListener late(broker.Port(), QStringLiteral("homeassistant/+/+/+/config"), QStringLiteral("late"));
    ASSERT_TRUE(RunUntil([&] { return late.Heard().size() == expected; }));
    EXPECT_TRUE(late.Heard()[0].retained);

    listener.Forget();
    ASSERT_TRUE(late.Publish(QString::fromLatin1(HomeAssistantStatusTopic), "online"));
    ASSERT_TRUE(RunUntil([&] { return listener.Heard().size() >= expected; }));
    listener.Forget();
    ASSERT_TRUE(late.Publish(QString::fromLatin1(HomeAssistantStatusTopic), "offline"));
    RunUntil([] { return false; }, 500);
    EXPECT_TRUE(listener.Heard().empty());
}

}  // namespace
