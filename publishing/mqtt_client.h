// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One MQTT connection through libmosquitto, on a thread of its own, so a
// slow name lookup, connect or TLS handshake never holds the station's event
// loop. What happens arrives as events on the owner's (main) thread, queued.
//
// Each attempt to connect is a fresh libmosquitto client with a number of its
// own: when a connection is lost, whatever it had not had acknowledged is
// forgotten with it, and the caller sends again from its spool. So libmosquitto
// never holds a message of its own that would be sent a second time.
#include "publishing/mqtt_settings.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace publishing {

struct MqttEvent {
    enum class Kind {
        Connected,  // the broker accepted the connection
        Refused,    // the broker answered the connect with a refusal (login, client id)
        Failed,     // no connection came about (no route, no listener, TLS)
        Lost,       // an accepted connection ended
        Acked,      // the broker's PUBACK for a QoS 1 message (mid)
        Message,    // a message of a subscription (text is the topic)
    };
    Kind kind = Kind::Failed;
    quint64 connection = 0;  // the attempt it belongs to
    int mid = 0;
    QString text;            // why (Refused, Failed, Lost) or the topic (Message)
    QByteArray payload;
    int retryMs = 0;         // Refused, Failed, Lost: the wait before the next attempt
};

class MqttClient : public QObject {
    Q_OBJECT
public:
    struct Will {
        QString topic;  // empty: none
        QByteArray payload;
    };
    MqttClient(const MqttSettings& settings, const Will& will, QObject* parent = nullptr);
    ~MqttClient() override;

    // Starts connecting, and reconnecting after each loss, with the settings' backoff.
    void Start();
    // On that connection only: false when it is not (or no longer) the one up,
    // or libmosquitto refused the message; then nothing was queued.
    bool Publish(quint64 connection, const QString& topic, const QByteArray& payload, int qos, bool retain, int* mid);
    bool Subscribe(quint64 connection, const QString& topic, int qos);
    // Waits at most timeoutMs for the PUBACKs of these messages; false when
    // they did not all come (or the connection went).
    bool WaitAcked(quint64 connection, const std::vector<int>& mids, int timeoutMs);
    // Waits at most timeoutMs for the first attempt's outcome (Connected,
    // Refused or Failed); none when it did not come in time.
    std::optional<MqttEvent> WaitFirstOutcome(int timeoutMs);
    // The messages of that connection the broker has acknowledged so far
    // (for a stop, which does not wait for the queued events).
    std::vector<int> AckedSoFar(quint64 connection) const;
    // Disconnects cleanly (no last will) and ends the thread, waiting at most
    // timeoutMs; a thread still stuck in a connect then ends on its own later.
    void Stop(int timeoutMs);

signals:
    void Happened(const publishing::MqttEvent& event);

private:
    struct Core;
    std::shared_ptr<Core> core_;
    std::thread thread_;
};

}  // namespace publishing
