// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The spool: every result the station publishes, on disk before it is sent,
// kept for each destination until that destination has it.
//
// An SQLite file in WAL mode with synchronous=FULL: a row is on disk when
// Add returns, and neither kill -9 nor a power cut loses a committed row or
// leaves half of one. Rows are handed out oldest first (commit order) and
// leave a destination's queue only when it says it has them (the broker's
// PUBACK, the database's 204), or when it sets one aside (a row it will
// never take, say a line the database refuses).
//
// The spool holds at most `keepDays` days, counted back from the clock's
// now (platform/clock.h) at each commit: older rows are dropped, and those
// some destination still lacked are counted (Dropped). A result's key stays known as long as its
// row is kept, so a result derived again after a restart adds nothing.
//
// Used from one thread (the station's event loop).
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QByteArray>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace publishing {

struct SpoolRow {
    qint64 id = 0;          // commit order
    QString kind;           // "interval", "alarm" (and later "day")
    QString meter;          // the meter's name
    qint64 sequence = 0;    // per meter and kind, from 1, without gaps, kept across restarts
    qint64 time = 0;        // epoch seconds the result is stamped with (interval end, alarm start or end)
    QByteArray payload;     // compact JSON object: the MQTT message body as published, "seq" included;
                            // InfluxDB lines are built from it
};

class Spool {
public:
    ~Spool();
    Spool(const Spool&) = delete;
    Spool& operator=(const Spool&) = delete;

    // Opens or creates the spool (WAL, synchronous=FULL), keeping rows for
    // these destinations ("mqtt", "influxdb"). Null, and *error says why,
    // when the file can't be opened or is not a spool.
    static std::unique_ptr<Spool> Open(const QString& path, const QStringList& destinations, int keepDays, QString* error);

    // Commits one result before it returns. key is unique per result (meter,
    // kind, interval length, start): a result derived again (after a restart)
    // adds nothing and returns the id it has. Adds "seq" to the JSON object.
    // 0 for a result older than the days kept (nothing is added); -1 on a
    // failure (LastError()).
    qint64 Add(const QString& kind, const QString& meter, const QString& key, qint64 time, const QJsonObject& payload);

    // Oldest first, not set aside; at most `limit` rows.
    std::vector<SpoolRow> Pending(const QString& destination, int limit) const;
    // The destination has these rows; a row goes once every destination has it.
    bool Delivered(const QString& destination, const std::vector<qint64>& ids);
    // Never offered again to this destination; counted (SetAside(destination)).
    bool SetAside(const QString& destination, qint64 id, const QString& why);

    qint64 Backlog(const QString& destination) const;  // rows it lacks, not set aside
    qint64 SetAsideCount(const QString& destination) const;
    qint64 Dropped() const;   // rows dropped by the days' bound before every destination had them
    QString LastError() const;
    QString Path() const { return path_; }
    const QStringList& Destinations() const { return destinations_; }

private:
    Spool() = default;
    bool Exec(const char* sql);
    bool Fail(const QString& what);
    bool Prune(qint64 now);
    qint64 Counter(const char* name) const;
    bool AddToCounter(const char* name, qint64 by);

    sqlite3* db_ = nullptr;
    QString path_;
    QStringList destinations_;
    int keepDays_ = 30;
    mutable QString lastError_;
};

}  // namespace publishing
