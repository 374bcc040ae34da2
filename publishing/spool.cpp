// SPDX-License-Identifier: GPL-3.0-or-later
#include "publishing/spool.h"

#include "platform/clock.h"

#include <QFile>
#include <QJsonDocument>
#include <sqlite3.h>

namespace publishing {
namespace {

// 'QVSP': tells our spool from any other SQLite file left at its place.
constexpr int kApplicationId = 0x51565350;
constexpr int kSchemaVersion = 1;
constexpr qint64 kDaySeconds = 86400;

// One prepared statement, finalised however the caller leaves.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return ok_; }
    Statement& Bind(int i, qint64 v) { ok_ = ok_ && sqlite3_bind_int64(stmt_, i, v) == SQLITE_OK; return *this; }
    Statement& Bind(int i, const QString& v) {
        const QByteArray utf8 = v.toUtf8();
        ok_ = ok_ && sqlite3_bind_text(stmt_, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    Statement& BindBlob(int i, const QByteArray& v) {
        ok_ = ok_ && sqlite3_bind_blob(stmt_, i, v.constData(), int(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code (also when a bind failed).
    int Step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    bool Run() { return Step() == SQLITE_DONE; }
    qint64 Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    QString Text(int col) const {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col)),
                                 sqlite3_column_bytes(stmt_, col));
    }
    QByteArray Blob(int col) const {
        const void* p = sqlite3_column_blob(stmt_, col);
        return p ? QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, col)) : QByteArray();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};

// A transaction that rolls back unless committed.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) { ok_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK; }
    ~Transaction() { if (ok_ && !done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
    bool Ok() const { return ok_; }
    bool Commit() { done_ = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK; return done_; }

private:
    sqlite3* db_;
    bool ok_ = false, done_ = false;
};

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS results(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  meter TEXT NOT NULL,
  key TEXT NOT NULL UNIQUE,
  seq INTEGER NOT NULL,
  time INTEGER NOT NULL,
  payload BLOB);
CREATE INDEX IF NOT EXISTS results_time ON results(time);
CREATE TABLE IF NOT EXISTS queue(
  destination TEXT NOT NULL,
  result INTEGER NOT NULL REFERENCES results(id) ON DELETE CASCADE,
  aside TEXT,
  PRIMARY KEY(destination, result)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS queue_result ON queue(result);
CREATE TABLE IF NOT EXISTS sequences(
  meter TEXT NOT NULL, kind TEXT NOT NULL, last INTEGER NOT NULL,
  PRIMARY KEY(meter, kind)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
)sql";

}  // namespace

Spool::~Spool() {
    if (db_) sqlite3_close_v2(db_);
}

bool Spool::Exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    lastError_ = QString::fromUtf8(message ? message : sqlite3_errmsg(db_));
    sqlite3_free(message);
    return false;
}

bool Spool::Fail(const QString& what) {
    lastError_ = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db_)));
    return false;
}

std::unique_ptr<Spool> Spool::Open(const QString& path, const QStringList& destinations, int keepDays, QString* error) {
    std::unique_ptr<Spool> spool(new Spool);
    spool->path_ = path;
    spool->destinations_ = destinations;
    spool->keepDays_ = keepDays > 0 ? keepDays : 1;
    auto fail = [&](const QString& why) -> std::unique_ptr<Spool> {
        if (error) *error = QStringLiteral("%1: %2").arg(path, why);
        return nullptr;
    };
    // SQLite takes a short file, or one of zeros, for an empty database and
    // would write a new spool over it: only a missing or empty file is new.
    {
        QFile file(path);
        if (file.exists() && file.size() > 0) {
            if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
            if (file.read(16) != QByteArrayLiteral("SQLite format 3\0"))
                return fail(QStringLiteral("not a database, so no spool of this program"));
        }
    }
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &spool->db_,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK)
        return fail(spool->db_ ? QString::fromUtf8(sqlite3_errmsg(spool->db_)) : QStringLiteral("out of memory"));
    sqlite3_extended_result_codes(spool->db_, 1);
    sqlite3_busy_timeout(spool->db_, 5000);
    // Until the file is known as a sound spool of ours, nothing is written
    // to it, and closing must not copy its write-ahead log into it (SQLite
    // does that when the last connection closes): a file refused is left as
    // it was, be it another program's or a damaged one.
    sqlite3_db_config(spool->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Reading the header first tells a file that is no database at all.
    qint64 appId = 0, tables = 0;
    {
        Statement s(spool->db_, "PRAGMA application_id");
        if (s.Step() != SQLITE_ROW) return fail(QString::fromUtf8(sqlite3_errmsg(spool->db_)));
        appId = s.Int(0);
    }
    {
        Statement s(spool->db_, "SELECT count(*) FROM sqlite_master");
        if (s.Step() != SQLITE_ROW) return fail(QString::fromUtf8(sqlite3_errmsg(spool->db_)));
        tables = s.Int(0);
    }
    // An empty database that another program has named is its, not ours.
    if ((tables > 0 || appId != 0) && appId != kApplicationId) return fail(QStringLiteral("not a spool of this program"));
    if (tables > 0) {
        Statement s(spool->db_, "PRAGMA user_version");
        if (s.Step() != SQLITE_ROW) return fail(QString::fromUtf8(sqlite3_errmsg(spool->db_)));
        if (s.Int(0) > kSchemaVersion) return fail(QStringLiteral("written by a newer version of the program"));
    }
    // A file cut short or damaged on disk is told here rather than at the first send.
    {
        Statement s(spool->db_, "PRAGMA quick_check");
        if (s.Step() != SQLITE_ROW) return fail(QString::fromUtf8(sqlite3_errmsg(spool->db_)));
        if (s.Text(0) != QLatin1String("ok")) return fail(QStringLiteral("damaged: ") + s.Text(0));
    }
    {
        Statement s(spool->db_, "PRAGMA journal_mode=WAL");
        if (s.Step() != SQLITE_ROW || s.Text(0).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            return fail(QStringLiteral("the write-ahead log can't be used here"));
    }
    if (!spool->Exec("PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;"))
        return fail(spool->lastError_);
    if (tables == 0) {
        const QByteArray ids = QStringLiteral("PRAGMA application_id=%1; PRAGMA user_version=%2;")
                                   .arg(kApplicationId).arg(kSchemaVersion).toUtf8();
        if (!spool->Exec(ids.constData())) return fail(spool->lastError_);
    }
    if (!spool->Exec(kSchema)) return fail(spool->lastError_);
    sqlite3_db_config(spool->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return spool;
}

qint64 Spool::Counter(const char* name) const {
    Statement s(db_, "SELECT value FROM counters WHERE name=?1");
    s.Bind(1, QString::fromLatin1(name));
    return s.Step() == SQLITE_ROW ? s.Int(0) : 0;
}

bool Spool::AddToCounter(const char* name, qint64 by) {
    Statement s(db_, "INSERT INTO counters(name, value) VALUES(?1, ?2) "
                     "ON CONFLICT(name) DO UPDATE SET value = value + ?2");
    return s.Bind(1, QString::fromLatin1(name)).Bind(2, by).Run();
}

bool Spool::Prune(qint64 now) {
    const qint64 cutoff = now - keepDays_ * kDaySeconds;
    Statement lacking(db_, "SELECT count(DISTINCT q.result) FROM results r JOIN queue q ON q.result = r.id "
                           "WHERE r.time < ?1 AND q.aside IS NULL");
    if (lacking.Bind(1, cutoff).Step() != SQLITE_ROW) return Fail(QStringLiteral("counting old rows"));
    const qint64 dropped = lacking.Int(0);
    if (dropped > 0 && !AddToCounter("dropped", dropped)) return Fail(QStringLiteral("counting dropped rows"));
    Statement remove(db_, "DELETE FROM results WHERE time < ?1");
    if (!remove.Bind(1, cutoff).Run()) return Fail(QStringLiteral("dropping old rows"));
    return true;
}

qint64 Spool::Add(const QString& kind, const QString& meter, const QString& key, qint64 time, const QJsonObject& payload) {
    Transaction tx(db_);
    if (!tx.Ok()) { Fail(QStringLiteral("starting a commit")); return -1; }
    {
        Statement known(db_, "SELECT id FROM results WHERE key=?1");
        const int rc = known.Bind(1, key).Step();
        if (rc == SQLITE_ROW) return known.Int(0);
        if (rc != SQLITE_DONE) { Fail(QStringLiteral("looking up a result")); return -1; }
    }
    // Days back from the clock's now: a result stamped wrongly far ahead
    // would otherwise push every other row out.
    const qint64 now = platform::LocalNow().toSecsSinceEpoch();
    if (time < now - keepDays_ * kDaySeconds) return 0;
    qint64 sequence = 1;
    {
        Statement s(db_, "SELECT last FROM sequences WHERE meter=?1 AND kind=?2");
        const int rc = s.Bind(1, meter).Bind(2, kind).Step();
        if (rc == SQLITE_ROW) sequence = s.Int(0) + 1;
        else if (rc != SQLITE_DONE) { Fail(QStringLiteral("reading a sequence")); return -1; }
    }
    QJsonObject body = payload;
    body.insert(QStringLiteral("seq"), sequence);
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    qint64 id = 0;
    {
        Statement s(db_, "INSERT INTO results(kind, meter, key, seq, time, payload) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        if (!s.Bind(1, kind).Bind(2, meter).Bind(3, key).Bind(4, sequence).Bind(5, time).BindBlob(6, json).Run()) {
            Fail(QStringLiteral("adding a result"));
            return -1;
        }
        id = sqlite3_last_insert_rowid(db_);
    }
    {
        Statement s(db_, "INSERT INTO sequences(meter, kind, last) VALUES(?1, ?2, ?3) "
                         "ON CONFLICT(meter, kind) DO UPDATE SET last = ?3");
        if (!s.Bind(1, meter).Bind(2, kind).Bind(3, sequence).Run()) { Fail(QStringLiteral("keeping a sequence")); return -1; }
    }
    for (const QString& destination : destinations_) {
        Statement s(db_, "INSERT INTO queue(destination, result) VALUES(?1, ?2)");
        if (!s.Bind(1, destination).Bind(2, id).Run()) { Fail(QStringLiteral("queueing a result")); return -1; }
    }
    if (!Prune(now)) return -1;
    if (!tx.Commit()) { Fail(QStringLiteral("committing a result")); return -1; }
    return id;
}

std::vector<SpoolRow> Spool::Pending(const QString& destination, int limit) const {
    std::vector<SpoolRow> rows;
    Statement s(db_, "SELECT r.id, r.kind, r.meter, r.seq, r.time, r.payload FROM queue q "
                     "JOIN results r ON r.id = q.result WHERE q.destination=?1 AND q.aside IS NULL "
                     "ORDER BY q.result LIMIT ?2");
    s.Bind(1, destination).Bind(2, qint64(std::max(limit, 0)));
    int rc;
    while ((rc = s.Step()) == SQLITE_ROW)
        rows.push_back({s.Int(0), s.Text(1), s.Text(2), s.Int(3), s.Int(4), s.Blob(5)});
    if (rc != SQLITE_DONE)
        lastError_ = QStringLiteral("reading pending rows: %1").arg(QString::fromUtf8(sqlite3_errmsg(db_)));
    return rows;
}

bool Spool::Delivered(const QString& destination, const std::vector<qint64>& ids) {
    Transaction tx(db_);
    if (!tx.Ok()) return Fail(QStringLiteral("starting a commit"));
    // The payload is not needed once every destination has the row; the row
    // itself stays for its days, so the result's key keeps it from coming again.
    for (qint64 id : ids) {
        Statement d(db_, "DELETE FROM queue WHERE destination=?1 AND result=?2");
        if (!d.Bind(1, destination).Bind(2, id).Run()) return Fail(QStringLiteral("marking a row delivered"));
        Statement e(db_, "UPDATE results SET payload=NULL WHERE id=?1 AND NOT EXISTS (SELECT 1 FROM queue WHERE result=?1)");
        if (!e.Bind(1, id).Run()) return Fail(QStringLiteral("emptying a delivered row"));
    }
    return tx.Commit() || Fail(QStringLiteral("committing deliveries"));
}

bool Spool::SetAside(const QString& destination, qint64 id, const QString& why) {
    Statement s(db_, "UPDATE queue SET aside=?3 WHERE destination=?1 AND result=?2 AND aside IS NULL");
    if (!s.Bind(1, destination).Bind(2, id).Bind(3, why.isEmpty() ? QStringLiteral("set aside") : why).Run())
        return Fail(QStringLiteral("setting a row aside"));
    return true;
}

qint64 Spool::Backlog(const QString& destination) const {
    Statement s(db_, "SELECT count(*) FROM queue WHERE destination=?1 AND aside IS NULL");
    return s.Bind(1, destination).Step() == SQLITE_ROW ? s.Int(0) : 0;
}

qint64 Spool::SetAsideCount(const QString& destination) const {
    Statement s(db_, "SELECT count(*) FROM queue WHERE destination=?1 AND aside IS NOT NULL");
    return s.Bind(1, destination).Step() == SQLITE_ROW ? s.Int(0) : 0;
}

qint64 Spool::Dropped() const { return Counter("dropped"); }

QString Spool::LastError() const { return lastError_; }

}  // namespace publishing
