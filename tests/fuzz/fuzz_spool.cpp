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

void CheckPending(const publishing::Spool& spool, const QString& destination) {
    const std::vector<publishing::SpoolRow> all = spool.Pending(destination, 100000);
    const std::vector<publishing::SpoolRow> first = spool.Pending(destination, 3);
    if (first.size() > 3) fuzz::Fail("more pending rows than asked for");
    // Oldest first: a short read is the start of a long one.
    if (first.size() > all.size()) fuzz::Fail("a short read longer than a long one");
    for (std::size_t i = 0; i < first.size(); ++i)
        if (first[i].id != all[i].id || first[i].payload != all[i].payload) fuzz::Fail("pending rows in another order");
    for (std::size_t i = 1; i < all.size(); ++i)
        if (all[i].id < all[i - 1].id) fuzz::Fail("pending rows not oldest first");
    if (spool.Backlog(destination) < 0 || spool.SetAsideCount(destination) < 0) fuzz::Fail("a negative count");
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
    // Taken: a new file, or an SQLite database.
    if (!input.database.isEmpty() && !input.database.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        fuzz::Fail("a file that is no database taken as a spool");
    for (const QString& destination : kDestinations) CheckPending(*spool, destination);
    CheckPending(*spool, QStringLiteral("elsewhere"));
    if (spool->Dropped() < 0) fuzz::Fail("a negative count of dropped rows");
    return 0;
}
