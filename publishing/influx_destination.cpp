// SPDX-License-Identifier: GPL-3.0-or-later
#include "publishing/influx_destination.h"

#include "platform/clock.h"
#include "publishing/influx_lines.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QUrlQuery>

namespace publishing {
namespace {

constexpr int kLiveLinesKept = 600;   // ten minutes of one meter; later ones wait for room
constexpr int kLiveEveryMs = 10000;
constexpr int kLongestRetryAfterMs = 3600 * 1000;

QUrl WriteUrl(const InfluxSettings& s) {
    QUrl url(s.url);
    QString path = url.path();
    if (path.endsWith(u'/')) path.chop(1);
    QUrlQuery query;
    if (s.v2) {
        url.setPath(path + QStringLiteral("/api/v2/write"));
        query.addQueryItem(QStringLiteral("org"), s.org);
        query.addQueryItem(QStringLiteral("bucket"), s.bucket);
    } else {
        url.setPath(path + QStringLiteral("/write"));
        query.addQueryItem(QStringLiteral("db"), s.database);
    }
    query.addQueryItem(QStringLiteral("precision"), QStringLiteral("s"));
    url.setQuery(query);
    return url;
}

QNetworkRequest MakeRequest(const InfluxSettings& s) {
    QNetworkRequest request(WriteUrl(s));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/plain; charset=utf-8"));
    if (s.v2)
        request.setRawHeader("Authorization", "Token " + s.token.toUtf8());
    else if (!s.username.isEmpty())
        request.setRawHeader("Authorization", "Basic " + (s.username + u':' + s.password).toUtf8().toBase64());
    request.setTransferTimeout(s.answerTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return request;
}

// The server's own words: {"error":"..."} (1.x), {"message":"..."} (2.x), or the text.
QString ServerSays(const QByteArray& body) {
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    for (const char* key : {"error", "message"})
        if (o.value(QLatin1String(key)).isString()) return o.value(QLatin1String(key)).toString();
    return QString::fromUtf8(body.left(300)).trimmed();
}

// Retry-After: seconds, or an HTTP date. -1 when absent or unreadable.
int RetryAfterMs(const QNetworkReply* reply) {
    const QByteArray value = reply->rawHeader("Retry-After").trimmed();
    if (value.isEmpty()) return -1;
    bool ok = false;
    const qint64 seconds = value.toLongLong(&ok);
    qint64 ms = -1;
    if (ok) {
        ms = seconds * 1000;
    } else {
        const QDateTime when = QDateTime::fromString(QString::fromLatin1(value), Qt::RFC2822Date);
        if (when.isValid()) ms = platform::LocalNow().msecsTo(when);
    }
    if (ms < 0) return ok ? 0 : -1;
    return int(std::min<qint64>(ms, kLongestRetryAfterMs));
}

QString Described(int status, const QString& says) {
    return says.isEmpty() ? QStringLiteral("HTTP %1").arg(status) : QStringLiteral("HTTP %1: %2").arg(status).arg(says);
}

}  // namespace

InfluxDestination::InfluxDestination(const InfluxSettings& settings, Spool& spool, QObject* parent)
    : Destination(parent), settings_(settings), spool_(spool) {
    settings_.batchRows = std::max(1, settings_.batchRows);
    limit_ = settings_.batchRows;
    retry_.setSingleShot(true);
    connect(&retry_, &QTimer::timeout, this, &InfluxDestination::Send);
    // Redirects are not followed: a write is never sent somewhere not configured.
    net_.setAutoDeleteReplies(false);
}

InfluxDestination::~InfluxDestination() { Stop(); }

void InfluxDestination::Start() {
    running_ = true;
    state_.backlog = spool_.Backlog(Name());
    Send();
}

void InfluxDestination::Wake() {
    // A wait that only gathers live values does not hold up a result.
    if (running_ && !inFlight_ && (!retry_.isActive() || liveWait_)) Send();
}

void InfluxDestination::Live(const QString& meter, const QJsonObject& value) {
    if (!settings_.live || !running_ || liveCount_ >= kLiveLinesKept) return;
    const QByteArray line = InfluxLiveLine(settings_.station, meter, value);
    if (line.isEmpty()) return;
    liveLines_ += line;
    ++liveCount_;
    if (!inFlight_ && !retry_.isActive()) {
        retry_.start(kLiveEveryMs);
        liveWait_ = true;
    }
}

void InfluxDestination::Stop() {
    running_ = false;
    retry_.stop();
    if (inFlight_) {
        QNetworkReply* reply = inFlight_;
        inFlight_ = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    inFlightIds_.clear();
}

DestinationState InfluxDestination::State() const {
    DestinationState s = state_;
    s.backlog = spool_.Backlog(Name());
    return s;
}

void InfluxDestination::Send() {
    if (!running_ || inFlight_) return;
    retry_.stop();
    liveWait_ = false;
    QByteArray body;
    std::vector<qint64> ids;
    for (;;) {
        const std::vector<SpoolRow> rows = spool_.Pending(Name(), limit_);
        if (rows.empty()) break;
        for (const SpoolRow& row : rows) {
            QString why;
            const QByteArray lines = InfluxLines(row, settings_.station, &why);
            if (lines.isEmpty()) {
                // A row no line can be made of would block the queue for good.
                spool_.SetAside(Name(), row.id, why);
                Problem(QStringLiteral("a spooled %1 of meter %2 (sequence %3) set aside: %4")
                            .arg(row.kind, row.meter).arg(row.sequence).arg(why));
                continue;
            }
            body += lines;
            ids.push_back(row.id);
        }
        if (!ids.empty()) break;
    }
    inFlightLive_ = ids.empty();
    if (inFlightLive_) {
        if (liveLines_.isEmpty()) return;
        body = liveLines_;
        liveLines_.clear();
        liveCount_ = 0;
    }
    inFlightIds_ = std::move(ids);
    inFlight_ = net_.post(MakeRequest(settings_), body);
    connect(inFlight_, &QNetworkReply::finished, this, [this, reply = inFlight_.data()] { Answered(reply); });
}

void InfluxDestination::Answered(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply != inFlight_) return;
    inFlight_ = nullptr;
    const std::vector<qint64> ids = std::move(inFlightIds_);
    inFlightIds_.clear();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString says = ServerSays(reply->readAll());
    const int batch = int(ids.size());

    if (status >= 200 && status < 300) {
        if (!ids.empty() && !spool_.Delivered(Name(), ids))
            Problem(QStringLiteral("the spool can't mark rows delivered: %1").arg(spool_.LastError()));
        failures_ = 0;
        limit_ = std::min(settings_.batchRows, limit_ * 2);
        state_.connected = true;
        state_.lastSuccess = platform::LocalNow();
        if (!state_.problem.isEmpty() && !state_.problem.contains(QLatin1String("set aside"))) state_.problem.clear();
        emit StateChanged();
        Send();
        return;
    }
    if (inFlightLive_) {
        // Live values are not kept: what the server does not take is gone.
        if (status == 0) state_.connected = false;
        RetryLater(Backoff(), QStringLiteral("live values not written: %1")
                                  .arg(status ? Described(status, says) : reply->errorString()));
        return;
    }
    if (status == 0) {
        state_.connected = false;
        RetryLater(Backoff(), QStringLiteral("no answer from %1: %2").arg(settings_.url, reply->errorString()));
        return;
    }
    state_.connected = true;
    if (status == 400 || status == 422) {
        if (batch > 1) {
            limit_ = std::max(1, batch / 2);
            Send();
            return;
        }
        spool_.SetAside(Name(), ids.front(), Described(status, says));
        Problem(QStringLiteral("the database refused a line (%1): set aside, the rest goes on").arg(Described(status, says)));
        Send();
        return;
    }
    if (status == 413) {
        if (batch > 1) {
            limit_ = std::max(1, batch / 2);
            Send();
            return;
        }
        spool_.SetAside(Name(), ids.front(), Described(status, says));
        Problem(QStringLiteral("one row is too large for the database (%1): set aside").arg(Described(status, says)));
        Send();
        return;
    }
    if (status == 401 || status == 403) {
        RetryLater(settings_.slowRetryMs,
                   QStringLiteral("the database refused the credentials (%1): check username and password (or token)")
                       .arg(Described(status, says)));
        return;
    }
    if (status == 404) {
        RetryLater(settings_.slowRetryMs, QStringLiteral("the database or bucket was not found (%1)").arg(Described(status, says)));
        return;
    }
    const int after = (status == 429 || status == 503) ? RetryAfterMs(reply) : -1;
    RetryLater(after >= 0 ? std::max(after, 1) : Backoff(),
               QStringLiteral("the database can't take writes now (%1)").arg(Described(status, says)));
}

int InfluxDestination::Backoff() {
    const qint64 wait = qint64(settings_.firstRetryMs) << std::min(failures_, 20);
    ++failures_;
    return int(std::min<qint64>(wait, settings_.longestRetryMs));
}

void InfluxDestination::RetryLater(int ms, const QString& problem) {
    Problem(problem);
    liveWait_ = false;
    if (running_) retry_.start(ms);
}

void InfluxDestination::Problem(const QString& text) {
    state_.problem = text;
    emit StateChanged();
}


QString ProbeInflux(const InfluxSettings& settings, int timeoutMs) {
    QNetworkAccessManager net;
    InfluxSettings s = settings;
    s.answerTimeoutMs = timeoutMs;
    QNetworkReply* reply = net.post(MakeRequest(s), QByteArray());
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    if (!reply->isFinished()) wait.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString says = ServerSays(reply->readAll());
    const QString error = reply->errorString();
    delete reply;
    if (status == 0) return QStringLiteral("no answer from %1: %2").arg(settings.url, error);
    if (status >= 200 && status < 300) return QStringLiteral("ok (HTTP %1)").arg(status);
    if (status == 401 || status == 403) return QStringLiteral("credentials refused (%1)").arg(Described(status, says));
    if (status == 404) return QStringLiteral("database not found (%1)").arg(Described(status, says));
    // A write of no points may be refused as such by some servers while the
    // credentials and the database are right: that much is known.
    if (status == 400) return QStringLiteral("answers, but refuses an empty write (%1)").arg(Described(status, says));
    return QStringLiteral("answered %1").arg(Described(status, says));
}

}  // namespace publishing
