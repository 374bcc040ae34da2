// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test's own subscriber: what arrives at the broker on a topic filter,
// in the order it arrives. A persistent session (QoS 1, clean session off)
// so messages published while it reconnects to a restarted broker still
// reach it. Runs on libmosquitto's own thread; read it from any thread.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

struct mosquitto;

namespace testsupport {

struct HeardMessage {
    QString topic;
    QByteArray payload;
    bool retained = false;
};

class MqttListener {
public:
    // Connects (anonymous, plain TCP) and subscribes; Ok() says whether it did within 5 s.
    MqttListener(int port, const QString& filter, const QString& clientId = QStringLiteral("test-listener"));
    ~MqttListener();
    bool Ok() const { return subscribed_; }

    std::vector<HeardMessage> Heard() const;
    std::vector<HeardMessage> HeardOn(const QString& topic) const;
    void Forget();
    // Publishes one message (QoS 1) and waits for its PUBACK (at most 5 s).
    bool Publish(const QString& topic, const QByteArray& payload, bool retain = false);

private:
    mosquitto* client_ = nullptr;
    QString filter_;
    mutable std::mutex mutex_;
    // Waits on a condition, not in sleeps: a test in the simulated meter's
    // virtual time has its sleeps return at once.
    std::condition_variable changed_;
    std::vector<HeardMessage> heard_;
    std::atomic<bool> subscribed_{false};
    std::atomic<int> acks_{0};
};

}  // namespace testsupport
