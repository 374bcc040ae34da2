// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `--check-config`'s one try at the broker: connect (TLS and login as
// set), say what came of it, disconnect. Publishes nothing, and uses a
// client id of its own so a station already running keeps its connection.
#include "publishing/mqtt_settings.h"

#include <QString>

namespace publishing {

// "connected to HOST:PORT (TLS, user NAME)" or what went wrong, in words.
// Waits at most timeoutMs.
QString ProbeMqtt(const MqttSettings& settings, int timeoutMs);

}  // namespace publishing
