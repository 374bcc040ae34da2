// SPDX-License-Identifier: GPL-3.0-or-later
// The day figures as CSV: header, cells, empty cells, refused writes.
#include "day_readings.h"
#include "noise/day_csv.h"
#include <QBuffer>
#include <gtest/gtest.h>

namespace noisestats {
namespace {

using testing::Epoch;
using testing::Feed;

TEST(DayCsv, HeaderNamesTheColumns) {
    const QStringList h = DayCsvHeader();
    ASSERT_EQ(h.size(), 12 + 24 + 1);
    EXPECT_EQ(h.mid(0, 6), (QStringList{"Date", "Lday", "Levening", "Lnight", "Lden", "Ldn"}));
    EXPECT_EQ(h[6], "Day coverage (%)");
    EXPECT_EQ(h[9], "Night length (h)");
    EXPECT_EQ(h[12], "LAeq 00");
    EXPECT_EQ(h[35], "LAeq 23");
    EXPECT_EQ(h.back(), "At range end");
}

// A whole day at 60/55/50 dB, and the next date with its morning only.
TEST(DayCsv, RowsWithFiguresAndEmptyCells) {
    const QTimeZone utc = QTimeZone::utc();
    const QDate d(2026, 6, 10);
    DayStatistics stats({}, utc);
    Feed(stats, utc, Epoch(utc, d, 0), Epoch(utc, d.addDays(1), 10),
         [](int h) { return h >= 7 && h < 19 ? 600 : h >= 19 && h < 23 ? 550 : 500; });
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(WriteDayCsv(buffer, stats.Days()));
    const QStringList lines = QString::fromUtf8(buffer.data()).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5);  // header, the 9th (its small hours), the 10th, the 11th, and "" after the last CRLF
    EXPECT_EQ(lines.back(), "");
    const QStringList ninth = lines[1].split(u',');
    const QStringList tenth = lines[2].split(u',');
    const QStringList eleventh = lines[3].split(u',');
    ASSERT_EQ(tenth.size(), 37);
    EXPECT_EQ(tenth.mid(0, 12), (QStringList{"2026-06-10", "60.0", "55.0", "50.0", "60.0", "60.0", "100.0", "100.0",
                                             "100.0", "8", "100.0", "100.0"}))
        << lines[2].toStdString();  // Ldn: 10·lg((12·10^6 + 3·10^5.5 + 10^6.5 + 8·10^6) / 24) = 60.02
    EXPECT_EQ(tenth[12], "50.0");
    EXPECT_EQ(tenth[12 + 19], "55.0");
    EXPECT_EQ(tenth.back(), "no");
    // The 9th has only its night's end, 00:00 to 07:00 of the 10th: no Lday, no Lden.
    EXPECT_EQ(ninth[0], "2026-06-09");
    EXPECT_EQ(ninth.mid(1, 5), (QStringList{"", "", "50.0", "", ""}));
    EXPECT_EQ(ninth[8], "87.5");  // 7 of 8 hours
    EXPECT_EQ(ninth[12], "");     // no reading on the 9th itself
    EXPECT_EQ(eleventh[0], "2026-06-11");
    EXPECT_EQ(eleventh[6], "25.0");  // 07:00-10:00 of 12 hours
    EXPECT_EQ(eleventh[12 + 9], "60.0");
    EXPECT_EQ(eleventh[12 + 10], "");
}

TEST(DayCsv, AWriteRefusedIsTold) {
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(WriteDayCsv(readOnly, {}));
}

}  // namespace
}  // namespace noisestats
