// SPDX-License-Identifier: GPL-3.0-or-later
#include "publishing/mqtt_destination.h"

#include "platform/clock.h"
#include "publishing/mqtt_topics.h"
#include "publishing/spool.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace publishing {

MqttDestination::MqttDestination(const MqttSettings& settings, const StationFacts& facts, Spool& spool, QObject* parent)
    : Destination(parent), settings_(settings), facts_(facts), spool_(spool) {
    for (const QString& meter : facts_.meters) Know(meter);
    infoTimer_.setInterval(InfoEveryMs);
    connect(&infoTimer_, &QTimer::timeout, this, &MqttDestination::RefreshInfo);
}

MqttDestination::~MqttDestination() { Stop(); }

void MqttDestination::Start() {
    if (client_ || stopped_) return;
    client_ = std::make_unique<MqttClient>(
        settings_, MqttClient::Will{StationTopic(settings_, facts_, QStringLiteral("status")), QByteArray(OfflinePayload)});
    connect(client_.get(), &MqttClient::Happened, this, &MqttDestination::OnEvent);
    client_->Start();
    infoTimer_.start();
}

void MqttDestination::Wake() { Fill(); }

void MqttDestination::Know(const QString& meter) {
    if (meters_.contains(meter)) return;
    meters_.append(meter);
    liveTopics_.insert(meter, MeterTopic(settings_, facts_, meter, QStringLiteral("live")).toUtf8());
}

void MqttDestination::Live(const QString& meter, const QJsonObject& value) {
    Know(meter);
    if (!connected_) return;  // a live value is of its second only: not kept
    if (!announced_.contains(meter)) Announce(meter);
    int mid = 0;
    client_->Publish(connection_, QString::fromUtf8(liveTopics_.value(meter)), QJsonDocument(value).toJson(QJsonDocument::Compact),
                     0, false, &mid);
}

bool MqttDestination::PublishRetained(const QString& topic, const QByteArray& payload) {
    int mid = 0;
    return client_->Publish(connection_, topic, payload, 1, true, &mid);
}

void MqttDestination::Announce(const QString& meter) {
    Know(meter);
    announced_.insert(meter);
    PublishRetained(MeterTopic(settings_, facts_, meter, QStringLiteral("status")), QByteArray(OnlinePayload));
    const QByteArray info = InfoPayload(meter);
    if (PublishRetained(MeterTopic(settings_, facts_, meter, QStringLiteral("info")), info)) infoSent_.insert(meter, info);
    if (settings_.homeAssistantDiscovery)
        for (const RetainedMessage& config : DiscoveryConfigs(settings_, facts_, meter)) PublishRetained(config.topic, config.payload);
}

void MqttDestination::OnEvent(const MqttEvent& event) {
    if (stopped_) return;
    switch (event.kind) {
    case MqttEvent::Kind::Connected: OnConnected(event.connection); break;
    case MqttEvent::Kind::Refused:
    case MqttEvent::Kind::Failed:
    case MqttEvent::Kind::Lost: OnDown(event); break;
    case MqttEvent::Kind::Acked: {
        if (event.connection != connection_) break;
        lastSuccess_ = platform::LocalNow();
        const auto it = inFlight_.find(event.mid);
        if (it == inFlight_.end()) break;
        acked_.push_back(it->second);
        inFlight_.erase(it);
        // The PUBACKs of a burst come as a row of events: one spool
        // transaction for all that are queued, then the window refills.
        if (!flushQueued_) {
            flushQueued_ = true;
            QTimer::singleShot(0, this, [this] {
                flushQueued_ = false;
                FlushAcks();
            });
        }
        break;
    }
    case MqttEvent::Kind::Message:
        // Home Assistant restarted: it has forgotten the configs unless the
        // broker kept them, so they go again.
        if (event.connection == connection_ && settings_.homeAssistantDiscovery &&
            event.text == QLatin1String(HomeAssistantStatusTopic) && event.payload == OnlinePayload) {
            for (const QString& meter : meters_)
                if (announced_.contains(meter))
                    for (const RetainedMessage& config : DiscoveryConfigs(settings_, facts_, meter))
                        PublishRetained(config.topic, config.payload);
        }
        break;
    }
}

void MqttDestination::OnConnected(quint64 connection) {
    connection_ = connection;
    connected_ = true;
    lastSuccess_ = platform::LocalNow();
    if (!problem_.isEmpty()) qInfo().noquote() << QStringLiteral("mqtt: connected to %1 again").arg(settings_.Address());
    else qInfo().noquote() << QStringLiteral("mqtt: connected to %1").arg(settings_.Address());
    problem_.clear();
    inFlight_.clear();
    inFlightRows_.clear();
    announced_.clear();
    infoSent_.clear();
    PublishRetained(StationTopic(settings_, facts_, QStringLiteral("status")), QByteArray(OnlinePayload));
    if (settings_.homeAssistantDiscovery) client_->Subscribe(connection_, QString::fromLatin1(HomeAssistantStatusTopic), 1);
    for (const SpoolRow& row : spool_.Pending(Name(), Window)) Know(row.meter);
    for (const QString& meter : meters_) Announce(meter);
    Fill();
    emit StateChanged();
}

void MqttDestination::OnDown(const MqttEvent& event) {
    if (event.connection < connection_) return;  // an attempt already superseded
    const bool wasConnected = connected_;
    connected_ = false;
    // What was in flight went with the connection; the spool still has it.
    inFlight_.clear();
    inFlightRows_.clear();
    announced_.clear();
    Tell(event.text + QStringLiteral("; trying again in %1 s").arg((event.retryMs + 999) / 1000));
    if (wasConnected || event.kind != MqttEvent::Kind::Lost) emit StateChanged();
}

void MqttDestination::Tell(const QString& problem) {
    // Each attempt fails the same way while a broker is down: the log says
    // it once, and again when the reason changes.
    QString reason = problem.section(QStringLiteral("; trying again"), 0, 0);
    if (reason != problem_.section(QStringLiteral("; trying again"), 0, 0)) qWarning().noquote() << QStringLiteral("mqtt: ") + problem;
    problem_ = problem;
}

void MqttDestination::Fill() {
    if (!connected_ || stopped_) return;
    const int room = Window - int(inFlight_.size());
    if (room <= 0) return;
    const std::vector<SpoolRow> rows = spool_.Pending(Name(), int(inFlight_.size()) + room);
    for (const SpoolRow& row : rows) {
        if (inFlightRows_.count(row.id)) continue;
        if (!announced_.contains(row.meter)) Announce(row.meter);
        int mid = 0;
        if (!client_->Publish(connection_, MeterTopic(settings_, facts_, row.meter, row.kind), row.payload, 1, false, &mid))
            break;  // the connection is going; its loss will be told
        inFlight_[mid] = row.id;
        inFlightRows_.insert(row.id);
    }
}

void MqttDestination::FlushAcks() {
    if (acked_.empty()) return;
    std::vector<qint64> ids;
    ids.swap(acked_);
    if (!spool_.Delivered(Name(), ids))
        qWarning().noquote() << QStringLiteral("mqtt: the spool did not take the delivery of %1 results (%2); they will be sent again")
                                    .arg(ids.size())
                                    .arg(spool_.LastError());
    for (const qint64 id : ids) inFlightRows_.erase(id);
    Fill();
    emit StateChanged();
}

void MqttDestination::RefreshInfo() {
    if (!connected_) return;
    for (const QString& meter : meters_) {
        if (!announced_.contains(meter)) continue;
        const QByteArray info = InfoPayload(meter);
        if (infoSent_.value(meter) == info) continue;
        if (PublishRetained(MeterTopic(settings_, facts_, meter, QStringLiteral("info")), info)) infoSent_.insert(meter, info);
    }
}

QByteArray MqttDestination::InfoPayload(const QString& meter) const {
    QJsonArray intervals;
    for (const int minutes : facts_.intervalMinutes) intervals.append(minutes);
    QJsonArray alarms;
    for (const AlarmFact& alarm : facts_.alarms)
        alarms.append(QJsonObject{{QStringLiteral("name"), alarm.name}, {QStringLiteral("rule"), alarm.rule}});
    QJsonObject backlog, lastSuccess;
    auto add = [&](const QString& name, const DestinationState& state) {
        backlog.insert(name, state.backlog);
        lastSuccess.insert(name, state.lastSuccess.isValid() ? QJsonValue(state.lastSuccess.toString(Qt::ISODate)) : QJsonValue());
    };
    add(Name(), State());
    for (const Destination* other : others_) add(other->Name(), other->State());
    QJsonObject info{{QStringLiteral("station"), facts_.station},
                     {QStringLiteral("meter"), meter},
                     {QStringLiteral("model"), facts_.model},
                     {QStringLiteral("version"), facts_.version},
                     {QStringLiteral("intervals"), intervals},
                     {QStringLiteral("alarms"), alarms},
                     {QStringLiteral("backlog"), backlog},
                     {QStringLiteral("last_success"), lastSuccess},
                     {QStringLiteral("dropped"), spool_.Dropped()}};
    return QJsonDocument(info).toJson(QJsonDocument::Compact);
}

DestinationState MqttDestination::State() const {
    DestinationState state;
    state.connected = connected_;
    state.lastSuccess = lastSuccess_;
    state.problem = problem_;
    state.backlog = spool_.Backlog(Name());
    return state;
}

void MqttDestination::Stop() {
    if (stopped_) return;
    stopped_ = true;
    infoTimer_.stop();
    if (!client_) return;
    if (connected_) {
        // The last state goes out retained and acknowledged, so the broker
        // keeps "offline" and not the will's stand-in of a lost connection.
        std::vector<int> mids;
        auto offline = [&](const QString& topic) {
            int mid = 0;
            if (client_->Publish(connection_, topic, QByteArray(OfflinePayload), 1, true, &mid)) mids.push_back(mid);
        };
        for (const QString& meter : meters_)
            if (announced_.contains(meter)) offline(MeterTopic(settings_, facts_, meter, QStringLiteral("status")));
        offline(StationTopic(settings_, facts_, QStringLiteral("status")));
        client_->WaitAcked(connection_, mids, StopWaitMs);
        // PUBACKs that came while waiting: the queued events will not be
        // handled any more, so they are taken here (else they go again).
        for (const int mid : client_->AckedSoFar(connection_)) {
            const auto it = inFlight_.find(mid);
            if (it == inFlight_.end()) continue;
            acked_.push_back(it->second);
            inFlight_.erase(it);
        }
        FlushAcks();
    }
    client_->Stop(1000);
    connected_ = false;
}

}  // namespace publishing
