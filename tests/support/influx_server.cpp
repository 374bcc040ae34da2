// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/influx_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QThread>
#include <QUrlQuery>

namespace testsupport {
namespace {

// One HTTP exchange, waited for; status 0 when no answer came.
std::pair<int, QByteArray> Exchange(const QUrl& url, const QByteArray* postBody, int timeoutMs = 10000) {
    QNetworkAccessManager net;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    QNetworkReply* reply = postBody ? net.post(request, *postBody) : net.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    delete reply;
    return {status, body};
}

}  // namespace

bool WaitFor(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

InfluxServer::InfluxServer() = default;

InfluxServer::~InfluxServer() { Kill(); }

bool InfluxServer::Start(QString* error, int waitMs) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("influxd"));
    if (program.isEmpty()) {
        *error = QStringLiteral("influxd is not installed (Debian package influxdb, listed in scripts/deps)");
        return false;
    }
    if (!dir_.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    if (!httpPort_) {
        httpPort_ = FreeLoopbackPort();
        rpcPort_ = FreeLoopbackPort();
    }
    const QString d = dir_.path();
    QFile config(d + QStringLiteral("/influxdb.conf"));
    if (!config.open(QIODevice::WriteOnly)) {
        *error = config.errorString();
        return false;
    }
    config.write(QStringLiteral("reporting-disabled = true\n"
                                "bind-address = \"127.0.0.1:%1\"\n"
                                "[meta]\n  dir = \"%3/meta\"\n"
                                "[data]\n  dir = \"%3/data\"\n  wal-dir = \"%3/wal\"\n  query-log-enabled = false\n"
                                "[http]\n  bind-address = \"127.0.0.1:%2\"\n  log-enabled = false\n  auth-enabled = %4\n%5"
                                "[monitor]\n  store-enabled = false\n")
                     .arg(rpcPort_).arg(httpPort_).arg(d)
                     .arg(auth_ ? QStringLiteral("true") : QStringLiteral("false"))
                     .arg(maxBody_ ? QStringLiteral("  max-body-size = %1\n").arg(maxBody_) : QString())
                     .toUtf8());
    config.close();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    process_->setStandardOutputFile(d + QStringLiteral("/influxd.log"), QIODevice::Append);
    process_->start(program, {QStringLiteral("-config"), config.fileName()});
    if (!process_->waitForStarted(10000)) {
        *error = QStringLiteral("influxd did not start: %1").arg(process_->errorString());
        return false;
    }
    const QUrl ping(Url() + QStringLiteral("/ping"));
    const bool up = WaitFor([&] { return !Running() || Exchange(ping, nullptr, 1000).first == 204; }, waitMs);
    if (!up || !Running()) {
        QFile log(d + QStringLiteral("/influxd.log"));
        log.open(QIODevice::ReadOnly);
        *error = QStringLiteral("influxd did not answer /ping: %1").arg(QString::fromUtf8(log.readAll().right(2000)));
        Kill();
        return false;
    }
    // With authentication on, the first user may be made without credentials.
    if (auth_ && !Execute(QStringLiteral("CREATE USER %1 WITH PASSWORD '%2' WITH ALL PRIVILEGES").arg(AdminUser(), AdminPassword()))) {
        *error = QStringLiteral("influxd: the admin user could not be made");
        return false;
    }
    return true;
}

void InfluxServer::Kill() {
    if (!process_) return;
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(10000);
    }
    process_.reset();
}

bool InfluxServer::Running() const { return process_ && process_->state() == QProcess::Running; }

QString InfluxServer::Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(httpPort_); }

QByteArray InfluxServer::Query(const QString& database, const QString& q) const {
    QUrl url(Url() + QStringLiteral("/query"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("db"), database);
    query.addQueryItem(QStringLiteral("q"), q);
    query.addQueryItem(QStringLiteral("epoch"), QStringLiteral("s"));
    if (auth_) {
        query.addQueryItem(QStringLiteral("u"), AdminUser());
        query.addQueryItem(QStringLiteral("p"), AdminPassword());
    }
    url.setQuery(query);
    const auto [status, body] = Exchange(url, nullptr);
    return status == 200 ? body : QByteArray();
}

bool InfluxServer::Execute(const QString& q) const {
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("q"), q);
    QUrl url(Url() + QStringLiteral("/query"));
    if (auth_) url.setQuery(QStringLiteral("u=%1&p=%2").arg(AdminUser(), AdminPassword()));
    const QByteArray body = form.toString(QUrl::FullyEncoded).toUtf8();
    const auto [status, answer] = Exchange(url, &body);
    return status == 200 && !answer.contains("\"error\"");
}

qint64 InfluxServer::Count(const QString& database, const QString& q) const {
    const QJsonObject answer = QJsonDocument::fromJson(Query(database, q)).object();
    const QJsonArray series =
        answer.value("results").toArray().at(0).toObject().value("series").toArray();
    if (series.isEmpty()) return answer.isEmpty() ? -1 : 0;
    return series.at(0).toObject().value("values").toArray().at(0).toArray().at(1).toInteger(-1);
}

}  // namespace testsupport
