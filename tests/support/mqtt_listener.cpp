// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/mqtt_listener.h"

#include <mosquitto.h>

#include <QThread>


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
        static_cast<MqttListener*>(self)->subscribed_ = true;
    });
    mosquitto_message_callback_set(client_, [](mosquitto*, void* self, const mosquitto_message* m) {
        auto* listener = static_cast<MqttListener*>(self);
        std::lock_guard lock(listener->mutex_);
        listener->heard_.push_back({QString::fromUtf8(m->topic),
                                    QByteArray(static_cast<const char*>(m->payload), m->payloadlen), m->retain});
    });
    mosquitto_publish_callback_set(client_, [](mosquitto*, void* self, int) { ++static_cast<MqttListener*>(self)->acks_; });
    if (mosquitto_connect(client_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) return;
    mosquitto_loop_start(client_);
    for (int i = 0; i < 500 && !subscribed_; ++i) QThread::msleep(10);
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
    for (int i = 0; i < 500 && acks_ == before; ++i) QThread::msleep(10);
    return acks_ != before;
}

void MqttListener::Forget() {
    std::lock_guard lock(mutex_);
    heard_.clear();
}

}  // namespace testsupport
