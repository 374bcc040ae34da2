// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the station reaches its MQTT broker: the [mqtt] keys of the station's
// file (the station fills this from its checked settings), and the pace of
// reconnecting, which tests shorten.
#include <QString>

namespace publishing {

struct MqttSettings {
    QString host;
    int port = 1883;
    QString username, password;        // no login without a username
    QString tlsCa, tlsCert, tlsKey;    // TLS when tlsCa is set; a client certificate needs cert and key
    QString clientId;
    QString prefix = QStringLiteral("quorvane");
    bool homeAssistantDiscovery = false;
    int keepAliveSeconds = 30;
    // Waits between attempts to connect: from the first, doubled after each
    // failure up to the last; a refused login waits the longest at once.
    int reconnectFirstMs = 1000;
    int reconnectLastMs = 60000;
    bool Tls() const { return !tlsCa.isEmpty(); }
    QString Address() const { return QStringLiteral("%1:%2").arg(host).arg(port); }
};

}  // namespace publishing
