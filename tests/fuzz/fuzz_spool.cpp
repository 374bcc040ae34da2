// SPDX-License-Identifier: GPL-3.0-or-later
// The station's spool as a disk, a crash or another program may leave the
// file at its place (spool_input.h: the file, and optionally its
// write-ahead log): opening it and reading what waits for each destination
// must not crash or hang, and a file the spool refuses is left exactly as
// it was, since it may hold someone else's data.
#include "publishing/spool.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/spool_input.h"

#include <QFile>
#include <sqlite3.h>

namespace {

const QStringList kDestinations{QStringLiteral("mqtt"), QStringLiteral("influxdb")};

// The file's bytes; `exists` says whether it is there at all.
QByteArray Contents(const QString& path, bool* exists) {
    QFile file(path);
    *exists = file.exists();
    if (!*exists) return {};
    if (!file.open(QIODevice::ReadOnly)) fuzz::Fail("can't read back a scratch file");
    return file.readAll();
}

void CheckPending(const publishing::Spool& spool, const QString& destination, bool sound) {
    const std::vector<publishing::SpoolRow> all = spool.Pending(destination, 100000);
    const std::vector<publishing::SpoolRow> first = spool.Pending(destination, 3);
    if (first.size() > 3) fuzz::Fail("more pending rows than asked for");
    // Oldest first: a short read is the start of a long one.
    if (spool.Backlog(destination) < 0 || spool.SetAsideCount(destination) < 0) fuzz::Fail("a negative count");
    if (!sound) return;
    if (first.size() > all.size()) fuzz::Fail("a short read longer than a long one");
    for (std::size_t i = 0; i < first.size(); ++i)
        if (first[i].id != all[i].id || first[i].payload != all[i].payload) fuzz::Fail("pending rows in another order");
    for (std::size_t i = 1; i < all.size(); ++i)
        if (all[i].id < all[i - 1].id) fuzz::Fail("pending rows not oldest first");
}

// A damage inside a b-tree (keys out of order) passes the quick check the
// spool makes at its opening and reads back in the wrong order; only the
// full check sees it. Such a file proves nothing about the order.
bool SoundThroughout(const QString& path) {
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK && sqlite3_step(check) == SQLITE_ROW)
            ok = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
        sqlite3_finalize(check);
    }
    sqlite3_close(db);
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::SpoolInput input =
        fuzz::SplitSpoolInput(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const QString path = fuzz::ScratchFolder() + QStringLiteral("/spool.sqlite");
    const QString wal = path + QStringLiteral("-wal");
    for (const QString& p : {path, wal, path + QStringLiteral("-shm"), path + QStringLiteral("-journal")}) QFile::remove(p);
    fuzz::WriteBytes(path, reinterpret_cast<const std::uint8_t*>(input.database.constData()), std::size_t(input.database.size()));
    if (input.hasWal)
        fuzz::WriteBytes(wal, reinterpret_cast<const std::uint8_t*>(input.wal.constData()), std::size_t(input.wal.size()));

    QString error;
    std::unique_ptr<publishing::Spool> spool = publishing::Spool::Open(path, kDestinations, 30, &error);
    if (!spool) {
        if (error.isEmpty()) fuzz::Fail("a spool refused without a reason");
        bool exists = false;
        if (Contents(path, &exists) != input.database || !exists) fuzz::Fail("a refused file was changed");
        const QByteArray walAfter = Contents(wal, &exists);
        if (input.hasWal ? (!exists || walAfter != input.wal) : !walAfter.isEmpty())
            fuzz::Fail("the write-ahead log of a refused file was changed");
        return 0;
    }
    // Taken: a new file, or an SQLite database that no other program has
    // named as its own (its application id, bytes 68 to 71 of the header,
    // unless a log beside it may name it anew).
    if (!input.database.isEmpty() && !input.database.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        fuzz::Fail("a file that is no database taken as a spool");
    if (!input.hasWal && input.database.size() >= 72) {
        const QByteArray id = input.database.mid(68, 4);
        if (id != QByteArray(4, '\0') && id != QByteArrayLiteral("QVSP")) fuzz::Fail("another program's database taken as a spool");
    }
    const bool sound = SoundThroughout(path);
    for (const QString& destination : kDestinations) CheckPending(*spool, destination, sound);
    CheckPending(*spool, QStringLiteral("elsewhere"), sound);
    if (spool->Dropped() < 0) fuzz::Fail("a negative count of dropped rows");
    return 0;
}
