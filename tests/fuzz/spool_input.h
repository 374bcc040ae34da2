// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How one input of fuzz_spool holds a spool as a crash leaves it: the bytes
// of the database file, then optionally this mark and the bytes of its
// write-ahead log (the "-wal" file beside it, where commits not yet copied
// into the file wait).
#include <QByteArray>

namespace fuzz {

inline QByteArray SpoolWalMark() { return QByteArrayLiteral("\n--spool-wal--\n"); }

struct SpoolInput {
    QByteArray database;
    QByteArray wal;
    bool hasWal = false;
};

inline SpoolInput SplitSpoolInput(const QByteArray& bytes) {
    const qsizetype at = bytes.indexOf(SpoolWalMark());
    if (at < 0) return {bytes, {}, false};
    return {bytes.left(at), bytes.mid(at + SpoolWalMark().size()), true};
}

}  // namespace fuzz
