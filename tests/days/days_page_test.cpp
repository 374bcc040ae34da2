// SPDX-License-Identifier: GPL-3.0-or-later
// The statistics window's "Days" page over a readings session: the day and
// hourly tables, another period set, the exposure texts, the CSV export.
#include "noise/day_csv.h"
#include "noise/day_figures.h"
#include "noise/labels.h"
#include "noise_windows/F_statistics.h"
#include "noise_windows/days_panel.h"
#include "platform/testing/seam_doubles.h"
#include "reading/readings_session.h"
#include "sim/metersim.h"
#include "statistics/noise_stream.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

constexpr std::uint32_t SlowBit = 1u << 14;
std::uint32_t Word(int tenths, int range = 6) { return std::uint32_t(tenths - 300) | (std::uint32_t(range) << 10) | SlowBit; }

// Far from any change of daylight saving, in the machine's own zone.
const QDate Day(2026, 6, 10);

class DaysPage : public testing::Test {
protected:
    void SetUp() override {
        metersim_reset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        seams.time.Set(QDateTime(Day, QTime(12, 0)));
        stream = std::make_unique<noisestats::NoiseStream>(session);
        window = std::make_unique<TFormNoiseStatistics>(*stream);
        page = window->DaysPage;
    }
    void TearDown() override {
        window.reset();
        stream.reset();
        QLocale::setDefault(QLocale::c());
    }
    // Live readings at `tenths` from the 10th 18:00 to the 11th 08:00.
    void RecordEveningAndNight(int tenths) {
        const QDateTime t0(Day, QTime(18, 0));
        for (int i = 0; i < 14 * 3600; ++i) {
            const QDateTime now = t0.addSecs(i);
            session.AppendLive(Word(tenths), reading::ClockTexts::From(now), now);
        }
        QCoreApplication::processEvents();
    }
    QString Cell(QTableWidget* t, int row, int column) {
        const QTableWidgetItem* item = t->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }

    platform::testing::SeamDoubles seams;
    reading::ReadingsSession session;
    std::unique_ptr<noisestats::NoiseStream> stream;
    std::unique_ptr<TFormNoiseStatistics> window;
    noisestats::DaysPanel* page = nullptr;
};

TEST_F(DaysPage, ShowsTheDatesTheirHoursAndTheExposure) {
    ASSERT_NE(window->Tabs->indexOf(page), -1);
    EXPECT_EQ(window->Tabs->tabText(window->Tabs->indexOf(page)), QStringLiteral("Days"));
    EXPECT_FALSE(page->ButtonExportCsv->isEnabled());
    RecordEveningAndNight(700);
    ASSERT_EQ(page->DayTable->rowCount(), 2);
    // The 10th: an hour of its day (1 of 12), its evening and its night whole; Lden of 70 dB throughout.
    const QStringList tenth{"2026-06-10", "70,0", "70,0", "70,0", noisestats::LevelText(noisestats::LdenOf(70, 70, 70)),
                            noisestats::LevelText(noisestats::LdnOf(70, 70)), "8,3 %", "100,0 %", "100,0 %", "8",
                            "26,7 %", "100,0 %"};
    for (int c = 0; c < int(tenth.size()); ++c) EXPECT_EQ(Cell(page->DayTable, 0, c), tenth[c]) << "column " << c;
    // The 11th: an hour of its day, no evening, so no Lden.
    EXPECT_EQ(Cell(page->DayTable, 1, 0), "2026-06-11");
    EXPECT_EQ(Cell(page->DayTable, 1, 1), "70,0");
    EXPECT_EQ(Cell(page->DayTable, 1, 4), "");
    // Hours: the 10th from 18:00, the 11th to 08:00.
    EXPECT_EQ(Cell(page->HourTable, 0, 1 + 17), "");
    EXPECT_EQ(Cell(page->HourTable, 0, 1 + 18), "70,0");
    EXPECT_EQ(Cell(page->HourTable, 1, 1 + 7), "70,0");
    EXPECT_EQ(Cell(page->HourTable, 1, 1 + 8), "");

    // 6 h measured on the 10th at 70 dB(A): LEX,8h 68,8; 8 h on the 11th: 70,0.
    const QString exposure = page->Exposure->text();
    EXPECT_TRUE(exposure.contains(QStringLiteral("2026-06-10: LEX,8h 68,8 dB(A)"))) << exposure.toStdString();
    EXPECT_TRUE(exposure.contains(QStringLiteral("2026-06-11: LEX,8h 70,0 dB(A)"))) << exposure.toStdString();
    EXPECT_TRUE(exposure.contains(QStringLiteral("below the lower action value")));
    EXPECT_TRUE(exposure.contains(QStringLiteral("Week from 2026-06-08 (2 working days): LEX,w")));
    EXPECT_TRUE(exposure.contains(QStringLiteral("LCpeak: not available")));
    // A working day of 10 hours set: Te is 10 h, 70 dB(A) over it gives 71,0.
    page->WorkingDayHours->setValue(10);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->Exposure->text().contains(QStringLiteral("2026-06-11: LEX,8h 71,0 dB(A) (LAeq 70,0 dB over 8:00 measured, Te 10:00)")))
        << page->Exposure->text().toStdString();
}

TEST_F(DaysPage, AnotherPeriodSetRecomputesTheDays) {
    RecordEveningAndNight(650);
    const auto choices = noisestats::DaysPanel::PeriodChoices();
    const auto shifted = std::find(choices.begin(), choices.end(), noisestats::DayPeriods::Lden(6));
    ASSERT_NE(shifted, choices.end());
    page->PeriodChooser->setCurrentIndex(int(shifted - choices.begin()));
    EXPECT_EQ(page->Periods(), noisestats::DayPeriods::Lden(6));
    // 06-18-22: the 10th's day ends at 18:00, before the readings; the 11th's runs 06:00-08:00.
    ASSERT_EQ(page->DayTable->rowCount(), 2);
    EXPECT_EQ(Cell(page->DayTable, 0, 1), "");
    EXPECT_EQ(Cell(page->DayTable, 0, 2), "65,0");
    EXPECT_EQ(Cell(page->DayTable, 1, 1), "65,0");
    EXPECT_EQ(Cell(page->DayTable, 1, 6), "16,7 %");
    // Readings that come on are added to the days as they are.
    const QDateTime later(Day.addDays(1), QTime(8, 0));
    for (int i = 0; i < 3600; ++i)
        session.AppendLive(Word(650), reading::ClockTexts::From(later.addSecs(i)), later.addSecs(i));
    QCoreApplication::processEvents();
    EXPECT_EQ(Cell(page->DayTable, 1, 6), "25,0 %");
}

TEST_F(DaysPage, ExportsTheDayCsvOrSaysWhyNot) {
    RecordEveningAndNight(700);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("days"));
    seams.fileDialogs.answers.push_back({true, path, 1});
    page->ButtonExportCsv->click();
    ASSERT_EQ(seams.fileDialogs.asked.size(), 1u);
    EXPECT_TRUE(seams.fileDialogs.asked[0].save);
    EXPECT_TRUE(seams.messages.shown.empty());
    QFile f(path + QStringLiteral(".csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QBuffer expected;
    expected.open(QIODevice::WriteOnly);
    noisestats::WriteDayCsv(expected, page->Days());
    const QByteArray written = f.readAll();
    EXPECT_EQ(written, expected.data());
    EXPECT_TRUE(written.startsWith("Date,Lday,Levening,Lnight,Lden,Ldn,"));
    EXPECT_EQ(written.count("\r\n"), 3);

    seams.fileDialogs.answers.push_back({true, dir.filePath(QStringLiteral("no such folder/x.csv")), 1});
    page->ButtonExportCsv->click();
    ASSERT_EQ(seams.messages.shown.size(), 1u);
    EXPECT_TRUE(seams.messages.shown[0].text.contains(QStringLiteral("could not be written")));
}

}  // namespace
