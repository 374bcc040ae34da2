// SPDX-License-Identifier: GPL-3.0-or-later
#include "publishing/mqtt_topics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace publishing {

QString StationTopic(const MqttSettings& settings, const StationFacts& facts, const QString& kind) {
    return settings.prefix + QLatin1Char('/') + facts.station + QLatin1Char('/') + kind;
}

QString MeterTopic(const MqttSettings& settings, const StationFacts& facts, const QString& meter, const QString& kind) {
    return settings.prefix + QLatin1Char('/') + facts.station + QLatin1Char('/') + meter + QLatin1Char('/') + kind;
}

QString DiscoveryId(const QString& text) {
    QString id;
    id.reserve(text.size());
    for (const QChar c : text) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('-');
        id += plain ? c : QLatin1Char('_');
    }
    return id;
}

namespace {

// A Jinja string literal: the names are validated letters, digits, '-', '_'
// and '.', but a quote must never end the literal early.
QString TemplateText(QString text) {
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

struct Common {
    QString node;
    QJsonObject device;
    QJsonArray availability;
};

Common CommonParts(const MqttSettings& settings, const StationFacts& facts, const QString& meter) {
    Common c;
    c.node = DiscoveryId(settings.prefix + QLatin1Char('_') + facts.station + QLatin1Char('_') + meter);
    c.device = QJsonObject{{QStringLiteral("identifiers"), QJsonArray{c.node}},
                           {QStringLiteral("name"), facts.station + QLatin1Char(' ') + meter},
                           {QStringLiteral("sw_version"), facts.version}};
    if (!facts.model.isEmpty()) c.device.insert(QStringLiteral("model"), facts.model);
    for (const QString& topic : {StationTopic(settings, facts, QStringLiteral("status")),
                                 MeterTopic(settings, facts, meter, QStringLiteral("status"))})
        c.availability.append(QJsonObject{{QStringLiteral("topic"), topic}});
    return c;
}

QJsonObject Entity(const Common& c, const QString& objectId, const QString& name, const QString& stateTopic,
                   const QString& valueTemplate) {
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("unique_id"), c.node + QLatin1Char('_') + objectId},
                       {QStringLiteral("object_id"), c.node + QLatin1Char('_') + objectId},
                       {QStringLiteral("state_topic"), stateTopic},
                       {QStringLiteral("value_template"), valueTemplate},
                       {QStringLiteral("availability"), c.availability},
                       {QStringLiteral("availability_mode"), QStringLiteral("all")},
                       {QStringLiteral("payload_available"), QLatin1String(OnlinePayload)},
                       {QStringLiteral("payload_not_available"), QLatin1String(OfflinePayload)},
                       {QStringLiteral("device"), c.device}};
}

QJsonObject LevelSensor(QJsonObject entity, const char* unit) {
    entity.insert(QStringLiteral("device_class"), QStringLiteral("sound_pressure"));
    entity.insert(QStringLiteral("unit_of_measurement"), QLatin1String(unit));
    entity.insert(QStringLiteral("state_class"), QStringLiteral("measurement"));
    return entity;
}

RetainedMessage Config(const char* component, const Common& c, const QString& objectId, const QJsonObject& body) {
    return {QStringLiteral("homeassistant/%1/%2/%3/config").arg(QLatin1String(component), c.node, objectId),
            QJsonDocument(body).toJson(QJsonDocument::Compact)};
}

}  // namespace

std::vector<RetainedMessage> DiscoveryConfigs(const MqttSettings& settings, const StationFacts& facts,
                                              const QString& meter) {
    const Common c = CommonParts(settings, facts, meter);
    std::vector<RetainedMessage> configs;
    // The live level's weighting follows the meter's switch, so its unit is
    // plain dB (the device class allows dB and dBA only).
    configs.push_back(Config("sensor", c, QStringLiteral("level"),
                             LevelSensor(Entity(c, QStringLiteral("level"), QStringLiteral("Level"),
                                                MeterTopic(settings, facts, meter, QStringLiteral("live")),
                                                QStringLiteral("{{ value_json.level }}")),
                                         "dB")));
    // Every interval length shares one topic: each sensor takes the messages
    // of its own length and keeps its state on the others.
    const QString intervalTopic = MeterTopic(settings, facts, meter, QStringLiteral("interval"));
    for (const int minutes : facts.intervalMinutes) {
        for (const auto& [field, label] : {std::pair{"laeq", "LAeq"}, std::pair{"lamax", "LAmax"}, std::pair{"la90", "LA90"}}) {
            const QString objectId = QStringLiteral("%1_%2min").arg(QLatin1String(field)).arg(minutes);
            const QString tmpl = QStringLiteral("{{ value_json.%1 if value_json.length == %2 else this.state }}")
                                     .arg(QLatin1String(field)).arg(minutes);
            configs.push_back(Config("sensor", c, objectId,
                                     LevelSensor(Entity(c, objectId, QStringLiteral("%1 %2 min").arg(QLatin1String(label)).arg(minutes),
                                                        intervalTopic, tmpl),
                                                 "dBA")));
        }
    }
    const QString alarmTopic = MeterTopic(settings, facts, meter, QStringLiteral("alarm"));
    for (const AlarmFact& alarm : facts.alarms) {
        const QString objectId = QStringLiteral("alarm_") + DiscoveryId(alarm.name);
        const QString tmpl =
            QStringLiteral("{% if value_json.rule == %1 %}{{ 'on' if value_json.event == 'start' else 'off' }}"
                           "{% else %}{{ this.state }}{% endif %}")
                .arg(TemplateText(alarm.name));
        QJsonObject sensor = Entity(c, objectId, QStringLiteral("Alarm ") + alarm.name, alarmTopic, tmpl);
        sensor.insert(QStringLiteral("device_class"), QStringLiteral("sound"));
        sensor.insert(QStringLiteral("payload_on"), QStringLiteral("on"));
        sensor.insert(QStringLiteral("payload_off"), QStringLiteral("off"));
        configs.push_back(Config("binary_sensor", c, objectId, sensor));
    }
    return configs;
}

}  // namespace publishing
