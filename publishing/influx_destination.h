// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The InfluxDB destination: the spool's rows as line protocol over HTTP
// (Qt Network), in batches, oldest first, one request at a time.
//
// The answers:
//   2xx             the batch is written: its rows are delivered, the next goes at once;
//   400             a line the server refuses: the batch is halved until the one
//                   row is found, which is set aside (logged through the state's
//                   problem) and never blocks the rest;
//   401, 403, 404   told (credentials, database) and tried again slowly;
//   413             the batch is halved (a single row still too large is set aside);
//   429, 503, 5xx   tried again after a wait that doubles, or after Retry-After;
//   no answer       (refused, cut, timed out) the same waits.
// A batch sent again after a lost answer writes the same points with the
// same timestamps, which the server overwrites: nothing is written twice.
#include "publishing/destination.h"
#include "publishing/influx_settings.h"
#include "publishing/spool.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

class QNetworkReply;

namespace publishing {

class InfluxDestination final : public Destination {
    Q_OBJECT
public:
    InfluxDestination(const InfluxSettings& settings, Spool& spool, QObject* parent = nullptr);
    ~InfluxDestination() override;

    QString Name() const override { return QStringLiteral("influxdb"); }
    void Start() override;
    void Wake() override;
    void Live(const QString& meter, const QJsonObject& value) override;
    void Stop() override;
    DestinationState State() const override;

    // The wait before the next try, when one is pending (tests, status).
    int RetryInMs() const { return retry_.isActive() ? retry_.remainingTime() : -1; }

private:
    void Send();
    void Answered(QNetworkReply* reply);
    void RetryLater(int ms, const QString& problem);
    void Problem(const QString& text);
    int Backoff();

    InfluxSettings settings_;
    Spool& spool_;
    QNetworkAccessManager net_;
    QPointer<QNetworkReply> inFlight_;
    std::vector<qint64> inFlightIds_;
    bool inFlightLive_ = false;
    QTimer retry_;
    bool liveWait_ = false;  // retry_ only gathers live values: a result need not wait for it
    bool running_ = false;
    int limit_ = 0;         // rows per batch now (halved after 400 or 413)
    int failures_ = 0;      // in a row, for the doubling wait
    QByteArray liveLines_;  // live values waiting for the next request
    int liveCount_ = 0;
    DestinationState state_;
};

// Tries the server once (a write of no points, which needs the same rights
// as a real one) and says what it got: "ok (HTTP 204)" or what failed.
QString ProbeInflux(const InfluxSettings& settings, int timeoutMs);

}  // namespace publishing
