// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "Days" page of the statistics window: per local date the LAeq of the
// day, evening and night, Lden and Ldn with each period's coverage; the
// hourly LAeq; the workplace exposure (LEX,8h per date, LEX,w per week,
// against the action and limit values); "Export CSV" of the day CSV
// (noise/day_csv.h: both tables in one file).
//
// It follows the stream's readings as they are fed (a live tick's one, an
// opened file's in batches) into a DayStatistics of its own, so a recording
// costs constant time a reading; a restart of the feed, or other periods,
// computes it again from the stream's readings. The tables are redrawn at
// most once per pass of the event loop.
#include "noise/day_figures.h"
#include "noise/day_periods.h"

#include <QWidget>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace noisestats {

class NoiseStream;

class DaysPanel : public QWidget {
    Q_OBJECT
public:
    explicit DaysPanel(NoiseStream& stream, QWidget* parent = nullptr);
    ~DaysPanel() override;

    // The Lden periods of the chooser, in its order (Ldn is always 07-22).
    static std::vector<DayPeriods> PeriodChoices();
    void SetPeriods(const DayPeriods& periods);
    const DayPeriods& Periods() const { return periods_; }
    std::vector<DayFigures> Days() const { return days_->Days(); }

    void Refresh();
    // Asks for a file name through the save dialog and writes the day CSV there.
    void ExportCsvClick();

    QComboBox* PeriodChooser;
    QSpinBox* WorkingDayHours;  // 0: Te is the measured time
    QPushButton* ButtonExportCsv;
    QTableWidget* DayTable;
    QTableWidget* HourTable;
    QLabel* Exposure;

private:
    void Recompute();
    void Fed(const std::vector<Reading>& readings);
    void ScheduleRefresh();
    void ShowExposure(const std::vector<DayFigures>& days);

    NoiseStream& stream_;
    DayPeriods periods_;
    std::unique_ptr<DayStatistics> days_;
    QTimer* refresh_;
};

}  // namespace noisestats
