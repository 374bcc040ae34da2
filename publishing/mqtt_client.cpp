// SPDX-License-Identifier: GPL-3.0-or-later
#include "publishing/mqtt_client.h"

#include <mosquitto.h>

#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>

namespace publishing {

namespace {

void InitLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString RefusalText(int code) {
    switch (code) {
    case 1: return QStringLiteral("the broker does not speak this protocol version (MQTT 3.1.1)");
    case 2: return QStringLiteral("the broker refused the client id");
    case 3: return QStringLiteral("the broker is not available");
    case 4: return QStringLiteral("wrong username or password");
    case 5: return QStringLiteral("not authorised: wrong username or password, or this client is not allowed");
    default: return QStringLiteral("refused (code %1)").arg(code);
    }
}

QString FailureText(int rc, int savedErrno, const QString& logged) {
    QString text;
    switch (rc) {
    case MOSQ_ERR_ERRNO: text = QString::fromLocal8Bit(std::strerror(savedErrno)); break;
    case MOSQ_ERR_EAI: text = QStringLiteral("the host name was not found"); break;
    case MOSQ_ERR_TLS: text = QStringLiteral("TLS failed"); break;
    case MOSQ_ERR_CONN_LOST: text = QStringLiteral("the connection was lost"); break;
    default: text = QString::fromUtf8(mosquitto_strerror(rc)); break;
    }
    if (!logged.isEmpty()) text += QStringLiteral(" (") + logged + QLatin1Char(')');
    return text;
}

}  // namespace

struct MqttClient::Core {
    MqttSettings settings;
    Will will;

    // Who hears the events; cleared when the owner stops listening.
    std::mutex postMutex;
    QPointer<QObject> owner;
    std::function<void(const MqttEvent&)> deliver;

    // The client of the current attempt: publishers hold it while they use
    // it, the thread while it replaces or destroys it. libmosquitto's
    // callbacks never take it, so no lock order can cross.
    std::mutex instanceMutex;
    mosquitto* instance = nullptr;

    // What the callbacks report.
    std::mutex stateMutex;
    std::condition_variable changed;
    bool stopping = false;
    bool finished = false;
    quint64 connection = 0;
    bool connected = false;
    bool refused = false;
    std::set<int> acked;
    QString logged;  // libmosquitto's last error line of this attempt (TLS says why here)
    std::optional<MqttEvent> firstOutcome;

    void Post(const MqttEvent& event) {
        {
            std::lock_guard lock(stateMutex);
            if (!firstOutcome && (event.kind == MqttEvent::Kind::Connected || event.kind == MqttEvent::Kind::Refused ||
                                  event.kind == MqttEvent::Kind::Failed))
                firstOutcome = event;
        }
        changed.notify_all();
        std::lock_guard lock(postMutex);
        if (!owner) return;
        auto deliverTo = deliver;
        QMetaObject::invokeMethod(owner.data(), [deliverTo, event] { deliverTo(event); }, Qt::QueuedConnection);
    }

    quint64 Current() {
        std::lock_guard lock(stateMutex);
        return connection;
    }

    mosquitto* NewClient(quint64 number) {
        mosquitto* m = mosquitto_new(settings.clientId.isEmpty() ? nullptr : settings.clientId.toUtf8().constData(), true, this);
        if (!m) return nullptr;
        mosquitto_threaded_set(m, true);
        mosquitto_int_option(m, MOSQ_OPT_TCP_NODELAY, 1);
        mosquitto_max_inflight_messages_set(m, 200);
        if (!will.topic.isEmpty())
            mosquitto_will_set(m, will.topic.toUtf8().constData(), int(will.payload.size()), will.payload.constData(), 1, true);
        if (!settings.username.isEmpty())
            mosquitto_username_pw_set(m, settings.username.toUtf8().constData(),
                                      settings.password.isEmpty() ? nullptr : settings.password.toUtf8().constData());
        mosquitto_connect_callback_set(m, [](mosquitto*, void* self, int code) {
            auto* core = static_cast<Core*>(self);
            MqttEvent event;
            {
                std::lock_guard lock(core->stateMutex);
                event.connection = core->connection;
                if (code == 0) core->connected = true;
                else core->refused = true;
            }
            event.kind = code == 0 ? MqttEvent::Kind::Connected : MqttEvent::Kind::Refused;
            if (code != 0) {
                event.text = QStringLiteral("the broker at %1 refused the connection: %2").arg(core->settings.Address(), RefusalText(code));
                event.retryMs = core->settings.reconnectLastMs;
            }
            core->Post(event);
        });
        mosquitto_publish_callback_set(m, [](mosquitto*, void* self, int mid) {
            auto* core = static_cast<Core*>(self);
            MqttEvent event;
            event.kind = MqttEvent::Kind::Acked;
            event.mid = mid;
            {
                std::lock_guard lock(core->stateMutex);
                core->acked.insert(mid);
                event.connection = core->connection;
            }
            core->Post(event);
        });
        mosquitto_message_callback_set(m, [](mosquitto*, void* self, const mosquitto_message* message) {
            auto* core = static_cast<Core*>(self);
            MqttEvent event;
            event.kind = MqttEvent::Kind::Message;
            event.connection = core->Current();
            event.text = QString::fromUtf8(message->topic);
            event.payload = QByteArray(static_cast<const char*>(message->payload), message->payloadlen);
            core->Post(event);
        });
        mosquitto_log_callback_set(m, [](mosquitto*, void* self, int level, const char* text) {
            if (!(level & MOSQ_LOG_ERR)) return;
            auto* core = static_cast<Core*>(self);
            std::lock_guard lock(core->stateMutex);
            core->logged = QString::fromUtf8(text);
        });
        if (settings.Tls()) {
            const int rc = mosquitto_tls_set(m, settings.tlsCa.toUtf8().constData(), nullptr,
                                             settings.tlsCert.isEmpty() ? nullptr : settings.tlsCert.toUtf8().constData(),
                                             settings.tlsKey.isEmpty() ? nullptr : settings.tlsKey.toUtf8().constData(), nullptr);
            if (rc != MOSQ_ERR_SUCCESS) {
                std::lock_guard lock(stateMutex);
                logged = QStringLiteral("the certificate files were not taken: %1").arg(QString::fromUtf8(mosquitto_strerror(rc)));
                mosquitto_destroy(m);
                return nullptr;
            }
        }
        (void)number;
        return m;
    }

    // The thread: one attempt after another until told to stop.
    void Run() {
        int wait = settings.reconnectFirstMs;
        quint64 number = 0;
        for (;;) {
            {
                std::lock_guard lock(stateMutex);
                if (stopping) break;
                connection = ++number;
                connected = refused = false;
                acked.clear();
                logged.clear();
            }
            mosquitto* m = NewClient(number);
            bool wasConnected = false;
            QString why;
            if (!m) {
                std::lock_guard lock(stateMutex);
                why = logged.isEmpty() ? QStringLiteral("no MQTT client could be made") : logged;
            } else {
                {
                    std::lock_guard lock(instanceMutex);
                    instance = m;
                }
                int rc = mosquitto_connect(m, settings.host.toUtf8().constData(), settings.port, settings.keepAliveSeconds);
                int savedErrno = errno;
                if (rc == MOSQ_ERR_SUCCESS) {
                    for (;;) {
                        rc = mosquitto_loop(m, 100, 1);
                        savedErrno = errno;
                        if (rc != MOSQ_ERR_SUCCESS) break;
                        std::lock_guard lock(stateMutex);
                        if (stopping) break;
                    }
                    // A clean stop: let the DISCONNECT go out (Stop queued it).
                    for (int round = 0; rc == MOSQ_ERR_SUCCESS && round < 10; ++round) rc = mosquitto_loop(m, 50, 1);
                }
                {
                    std::lock_guard lock(stateMutex);
                    wasConnected = connected;
                    connected = false;
                    why = FailureText(rc, savedErrno, logged);
                }
                {
                    std::lock_guard lock(instanceMutex);
                    instance = nullptr;
                }
                mosquitto_destroy(m);
            }
            bool refusedNow = false;
            {
                std::lock_guard lock(stateMutex);
                if (stopping) break;
                refusedNow = refused;
            }
            if (wasConnected) wait = settings.reconnectFirstMs;
            if (refusedNow) wait = settings.reconnectLastMs;
            if (!refusedNow) {  // a refusal was told with its reason already
                MqttEvent event;
                event.kind = wasConnected ? MqttEvent::Kind::Lost : MqttEvent::Kind::Failed;
                event.connection = number;
                event.text = (wasConnected ? QStringLiteral("the connection to %1 ended: %2")
                                           : QStringLiteral("no connection to %1: %2"))
                                 .arg(settings.Address(), why);
                event.retryMs = wait;
                Post(event);
            }
            std::unique_lock lock(stateMutex);
            changed.wait_for(lock, std::chrono::milliseconds(wait), [this] { return stopping; });
            if (stopping) break;
            wait = std::min(wait * 2, settings.reconnectLastMs);
        }
        std::lock_guard lock(stateMutex);
        finished = true;
        changed.notify_all();
    }
};

MqttClient::MqttClient(const MqttSettings& settings, const Will& will, QObject* parent)
    : QObject(parent), core_(std::make_shared<Core>()) {
    InitLibraryOnce();
    core_->settings = settings;
    core_->will = will;
    core_->owner = this;
    core_->deliver = [this](const MqttEvent& event) { emit Happened(event); };
}

MqttClient::~MqttClient() { Stop(1000); }

void MqttClient::Start() {
    if (thread_.joinable()) return;
    std::shared_ptr<Core> core = core_;
    thread_ = std::thread([core] { core->Run(); });
}

bool MqttClient::Publish(quint64 connection, const QString& topic, const QByteArray& payload, int qos, bool retain, int* mid) {
    {
        std::lock_guard lock(core_->stateMutex);
        if (core_->connection != connection || !core_->connected || core_->stopping) return false;
    }
    std::lock_guard lock(core_->instanceMutex);
    if (!core_->instance) return false;
    int id = 0;
    const int rc = mosquitto_publish(core_->instance, &id, topic.toUtf8().constData(), int(payload.size()), payload.constData(), qos,
                                     retain);
    // A QoS 1 message that met a connection just lost is still queued in the
    // client that is about to go; it goes with it, and the event of the loss
    // tells the caller to send again.
    if (rc != MOSQ_ERR_SUCCESS && !(qos > 0 && (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST))) return false;
    if (mid) *mid = id;
    return true;
}

bool MqttClient::Subscribe(quint64 connection, const QString& topic, int qos) {
    {
        std::lock_guard lock(core_->stateMutex);
        if (core_->connection != connection || !core_->connected) return false;
    }
    std::lock_guard lock(core_->instanceMutex);
    return core_->instance && mosquitto_subscribe(core_->instance, nullptr, topic.toUtf8().constData(), qos) == MOSQ_ERR_SUCCESS;
}

bool MqttClient::WaitAcked(quint64 connection, const std::vector<int>& mids, int timeoutMs) {
    std::unique_lock lock(core_->stateMutex);
    return core_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        if (core_->connection != connection || !core_->connected) return true;
        return std::all_of(mids.begin(), mids.end(), [&](int mid) { return core_->acked.count(mid) > 0; });
    }) && core_->connection == connection &&
           std::all_of(mids.begin(), mids.end(), [&](int mid) { return core_->acked.count(mid) > 0; });
}

std::optional<MqttEvent> MqttClient::WaitFirstOutcome(int timeoutMs) {
    std::unique_lock lock(core_->stateMutex);
    core_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return core_->firstOutcome.has_value(); });
    return core_->firstOutcome;
}

std::vector<int> MqttClient::AckedSoFar(quint64 connection) const {
    std::lock_guard lock(core_->stateMutex);
    if (core_->connection != connection) return {};
    return {core_->acked.begin(), core_->acked.end()};
}

void MqttClient::Stop(int timeoutMs) {
    {
        std::lock_guard lock(core_->postMutex);
        core_->owner = nullptr;
    }
    {
        std::lock_guard lock(core_->stateMutex);
        core_->stopping = true;
    }
    {
        std::lock_guard lock(core_->instanceMutex);
        if (core_->instance) mosquitto_disconnect(core_->instance);
    }
    core_->changed.notify_all();
    if (!thread_.joinable()) return;
    std::unique_lock lock(core_->stateMutex);
    const bool ended = core_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return core_->finished; });
    lock.unlock();
    // The thread owns a share of the core, so one left in a blocking connect
    // may finish after this object is gone.
    if (ended) thread_.join();
    else thread_.detach();
}

}  // namespace publishing
