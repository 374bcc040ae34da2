// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The MQTT broker as a destination of the spool (mqtt_topics.h lists the
// topics). Interval results and alarms go out with QoS 1, oldest first, a
// window of them in flight; a row leaves the spool's queue for "mqtt" only
// with the broker's PUBACK. A lost connection forgets what was in flight
// and sends it again from the spool after the reconnect, so nothing is lost
// (a message whose PUBACK was lost arrives twice: subscribers can tell by
// its "seq").
//
// Driven from the main thread (the spool is used there only); the client's
// thread hands its events over queued (mqtt_client.h).
#include "publishing/destination.h"
#include "publishing/mqtt_client.h"
#include "publishing/mqtt_settings.h"
#include "publishing/station_facts.h"

#include <QHash>
#include <QSet>
#include <QTimer>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace publishing {

class Spool;

class MqttDestination : public Destination {
    Q_OBJECT
public:
    static constexpr int Window = 100;         // spooled messages in flight at once
    static constexpr int StopWaitMs = 2000;    // for the "offline" messages' PUBACKs
    static constexpr int InfoEveryMs = 15000;  // the retained info, when it changed

    MqttDestination(const MqttSettings& settings, const StationFacts& facts, Spool& spool, QObject* parent = nullptr);
    ~MqttDestination() override;

    QString Name() const override { return QStringLiteral("mqtt"); }
    void Start() override;
    void Wake() override;
    void Live(const QString& meter, const QJsonObject& value) override;
    void Stop() override;
    DestinationState State() const override;

    // The other destinations whose backlog and last success the info topic
    // shows beside this one's. Not owned; they outlive this one.
    void ShowInInfo(const std::vector<const Destination*>& others) { others_ = others; }

    // The retained info of one meter as it would be published now.
    QByteArray InfoPayload(const QString& meter) const;

private:
    void OnEvent(const MqttEvent& event);
    void OnConnected(quint64 connection);
    void OnDown(const MqttEvent& event);
    void Announce(const QString& meter);
    void Know(const QString& meter);
    bool PublishRetained(const QString& topic, const QByteArray& payload);
    void Fill();
    void FlushAcks();
    void RefreshInfo();
    void Tell(const QString& problem);

    MqttSettings settings_;
    StationFacts facts_;
    Spool& spool_;
    std::unique_ptr<MqttClient> client_;
    quint64 connection_ = 0;
    bool connected_ = false;
    bool stopped_ = false;
    std::map<int, qint64> inFlight_;  // message id → spool row id
    std::set<qint64> inFlightRows_;
    std::vector<qint64> acked_;
    QStringList meters_;               // every meter heard of, in that order
    QSet<QString> announced_;          // on the current connection
    QHash<QString, QByteArray> infoSent_;
    QHash<QString, QByteArray> liveTopics_;
    QDateTime lastSuccess_;
    QString problem_;
    QTimer infoTimer_;
    bool flushQueued_ = false;
    std::vector<const Destination*> others_;
};

}  // namespace publishing
