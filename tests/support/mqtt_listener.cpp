// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/mqtt_listener.h"

#include <mosquitto.h>

#include <chrono>


namespace testsupport {


MqttListener::MqttListener(int port, const QString& filter, const QString& clientId) : filter_(filter) {
    mosquitto_lib_init();
    client_ = mosquitto_new(clientId.toUtf8().constData(), false, this);
    if (!client_) return;
    mosquitto_reconnect_delay_set(client_, 1, 1, false);
    mosquitto_connect_callback_set(client_, [](mosquitto* m, void* self, int rc) {
        if (rc == 0) mosquitto_subscribe(m, nullptr, static_cast<MqttListener*>(self)->filter_.toUtf8().constData(), 1);
    });
    mosquitto_subscribe_callback_set(client_, [](mosquitto*, void* self, int, int, const int*) {
        auto* listener = static_cast<MqttListener*>(self);
        std::lock_guard lock(listener->mutex_);
        listener->subscribed_ = true;
        listener->changed_.notify_all();
    });
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* m) {
        auto* listener = static_cast<MqttListener*>(self);
        std::lock_guard lock(listener->mutex_);
        listener->heard_.push_back({QString::fromUtf8(m->topic),
                                    QByteArray(static_cast<const char*>(m->payload), m->payloadlen), m->retain});
    });
    mosquitto_publish_callback_set(client_, [](mosquitto*, void* self, int) {
        auto* listener = static_cast<MqttListener*>(self);
        std::lock_guard lock(listener->mutex_);
        ++listener->acks_;
        listener->changed_.notify_all();
    });
    if (mosquitto_connect(client_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) return;
    mosquitto_loop_start(client_);
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(5), [this] { return subscribed_.load(); });
}

MqttListener::~MqttListener() {
    if (!client_) return;
    mosquitto_disconnect(client_);
    mosquitto_loop_stop(client_, true);
    mosquitto_destroy(client_);
}

std::vector<HeardMessage> MqttListener::Heard() const {
    std::lock_guard lock(mutex_);
    return heard_;
}

std::vector<HeardMessage> MqttListener::HeardOn(const QString& topic) const {
    std::lock_guard lock(mutex_);
    std::vector<HeardMessage> on;
    for (const HeardMessage& m : heard_)
        if (m.topic == topic) on.push_back(m);
    return on;
}

bool MqttListener::Publish(const QString& topic, const QByteArray& payload, bool retain) {
    const int before = acks_;
    if (mosquitto_publish(client_, nullptr, topic.toUtf8().constData(), int(payload.size()), payload.constData(), 1, retain) !=
        MOSQ_ERR_SUCCESS)
        return false;
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return acks_ != before; });
}

void MqttListener::Forget() {
    std::lock_guard lock(mutex_);
    heard_.clear();
}

}  // namespace testsupport
