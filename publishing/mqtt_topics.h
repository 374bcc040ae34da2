// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the station publishes and what Home Assistant is told about it:
//   PREFIX/STATION/status            "online", "offline" (the connection's last will)
//   PREFIX/STATION/METER/status      "online", "offline" (retained)
//   PREFIX/STATION/METER/info        retained: what the meter records, the backlog
//   PREFIX/STATION/METER/live        QoS 0, once a second
//   PREFIX/STATION/METER/interval    QoS 1, one message per interval result
//   PREFIX/STATION/METER/alarm       QoS 1, an alarm's start and its end
// One connection carries every meter, and a connection has one last will, so
// the will goes to the station's status; Home Assistant's entities need both
// the station's and their meter's status "online" to be available.
#include "publishing/mqtt_settings.h"
#include "publishing/station_facts.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace publishing {

inline constexpr const char* OnlinePayload = "online";
inline constexpr const char* OfflinePayload = "offline";
inline constexpr const char* HomeAssistantStatusTopic = "homeassistant/status";

QString StationTopic(const MqttSettings& settings, const StationFacts& facts, const QString& kind);
QString MeterTopic(const MqttSettings& settings, const StationFacts& facts, const QString& meter, const QString& kind);

struct RetainedMessage {
    QString topic;
    QByteArray payload;
};

// The discovery configs of one meter: its live level, per interval length the
// interval's LAeq, LAmax and LA90, and per alarm rule a binary sensor.
std::vector<RetainedMessage> DiscoveryConfigs(const MqttSettings& settings, const StationFacts& facts,
                                              const QString& meter);

// A topic level or id Home Assistant takes: letters, digits, '_' and '-'.
QString DiscoveryId(const QString& text);

}  // namespace publishing
