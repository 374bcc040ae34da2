// SPDX-License-Identifier: GPL-3.0-or-later
#include "publishing/mqtt_probe.h"

#include "publishing/mqtt_client.h"

namespace publishing {

QString ProbeMqtt(const MqttSettings& settings, int timeoutMs) {
    MqttSettings once = settings;
    once.clientId = (settings.clientId.isEmpty() ? QStringLiteral("quorvane") : settings.clientId) + QStringLiteral("-check");
    once.reconnectFirstMs = once.reconnectLastMs = timeoutMs;  // one attempt within the wait
    MqttClient client(once, {});
    client.Start();
    const std::optional<MqttEvent> outcome = client.WaitFirstOutcome(timeoutMs);
    client.Stop(1000);
    if (!outcome) return QStringLiteral("no answer from %1 within %2 s").arg(settings.Address()).arg((timeoutMs + 999) / 1000);
    if (outcome->kind != MqttEvent::Kind::Connected) return outcome->text;
    QStringList how;
    if (settings.Tls()) how << (settings.tlsCert.isEmpty() ? QStringLiteral("TLS") : QStringLiteral("TLS with a client certificate"));
    if (!settings.username.isEmpty()) how << QStringLiteral("user ") + settings.username;
    return QStringLiteral("connected to %1").arg(settings.Address()) +
           (how.isEmpty() ? QString() : QStringLiteral(" (") + how.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

}  // namespace publishing
