// SPDX-License-Identifier: GPL-3.0-or-later
#include "noise_windows/days_panel.h"

#include "noise/day_csv.h"
#include "noise/exposure.h"
#include "noise/labels.h"
#include "platform/file_dialogs.h"
#include "platform/messages.h"
#include "statistics/noise_stream.h"
#include "statistics/session_feed.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace noisestats {

namespace {

QString LevelCell(const std::optional<double>& db, Bound bound) {
    return db ? BoundMark(bound) + LevelText(*db) : QString();
}
QString CoverageCell(const PeriodFigure& f) {
    return f.lengthSeconds > 0 ? CommaDecimal(100.0 * f.Coverage(), 1) + QStringLiteral(" %") : QString();
}
QString HoursText(double h) {
    return std::abs(h - std::round(h)) < 1e-9 ? QString::number(std::lround(h)) : CommaDecimal(h, 2);
}
QString DurationText(std::int64_t seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QChar(u'0'));
}

QTableWidget* Table(QWidget* parent, const QStringList& titles) {
    auto* t = new QTableWidget(0, int(titles.size()), parent);
    t->setHorizontalHeaderLabels(titles);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(20);
    return t;
}

void SetCell(QTableWidget* t, int row, int column, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(column == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
    t->setItem(row, column, item);
}

}  // namespace

std::vector<DayPeriods> DaysPanel::PeriodChoices() {
    return {DayPeriods{}, DayPeriods::Lden(6), DayPeriods::Lden(8), DayPeriods::Lden(7, 3), DayPeriods::Lden(7, 2),
            DayPeriods::Lden(6, 3), DayPeriods::Lden(6, 2)};
}

DaysPanel::DaysPanel(NoiseStream& stream, QWidget* parent)
    : QWidget(parent), stream_(stream), refresh_(new QTimer(this)) {
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Day, evening, night from:"), this));
    PeriodChooser = new QComboBox(this);
    for (const DayPeriods& p : PeriodChoices()) PeriodChooser->addItem(p.Text());
    top->addWidget(PeriodChooser);
    top->addWidget(new QLabel(QStringLiteral("Working day for LEX,8h:"), this));
    WorkingDayHours = new QSpinBox(this);
    WorkingDayHours->setRange(0, 24);
    WorkingDayHours->setSuffix(QStringLiteral(" h"));
    WorkingDayHours->setSpecialValueText(QStringLiteral("the time measured"));
    top->addWidget(WorkingDayHours);
    top->addStretch(1);
    ButtonExportCsv = new QPushButton(QStringLiteral("Export CSV"), this);
    top->addWidget(ButtonExportCsv);
    layout->addLayout(top);

    DayTable = Table(this, {QStringLiteral("Date"), QStringLiteral("Lday (dB)"), QStringLiteral("Levening (dB)"),
                            QStringLiteral("Lnight (dB)"), QStringLiteral("Lden (dB)"), QStringLiteral("Ldn (dB)"),
                            QStringLiteral("Day covered"), QStringLiteral("Evening covered"),
                            QStringLiteral("Night covered"), QStringLiteral("Night (h)"),
                            QStringLiteral("Ldn day covered"), QStringLiteral("Ldn night covered")});
    layout->addWidget(DayTable, 1);
    QStringList hours{QStringLiteral("Date")};
    for (int h = 0; h < 24; ++h) hours << QStringLiteral("%1").arg(h, 2, 10, QChar(u'0'));
    HourTable = Table(this, hours);
    layout->addWidget(new QLabel(QStringLiteral("Hourly LAeq (dB), by the hour of the clock:"), this));
    layout->addWidget(HourTable, 1);
    Exposure = new QLabel(this);
    Exposure->setWordWrap(true);
    Exposure->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Exposure);

    refresh_->setSingleShot(true);
    refresh_->setInterval(0);
    connect(refresh_, &QTimer::timeout, this, &DaysPanel::Refresh);
    connect(PeriodChooser, &QComboBox::currentIndexChanged, this, [this](int i) {
        const auto choices = PeriodChoices();
        if (i >= 0 && i < int(choices.size())) SetPeriods(choices[std::size_t(i)]);
    });
    connect(WorkingDayHours, &QSpinBox::valueChanged, this, &DaysPanel::ScheduleRefresh);
    connect(ButtonExportCsv, &QPushButton::clicked, this, &DaysPanel::ExportCsvClick);
    connect(&stream_.Feed(), &SessionFeed::ReadingsFed, this,
            [this](const std::vector<Reading>& readings, bool) { Fed(readings); });
    connect(&stream_.Feed(), &SessionFeed::Restarted, this, [this] {
        // The readings that follow are all there are.
        days_ = std::make_unique<DayStatistics>(periods_, stream_.Feed().Zone());
        ScheduleRefresh();
    });
    Recompute();
}

DaysPanel::~DaysPanel() = default;

void DaysPanel::SetPeriods(const DayPeriods& periods) {
    if (periods == periods_ && days_) return;
    periods_ = periods;
    Recompute();
}

void DaysPanel::Recompute() {
    days_ = std::make_unique<DayStatistics>(periods_, stream_.Feed().Zone());
    for (const Reading& r : stream_.Feed().AllReadings()) days_->Add(r);
    Refresh();
}

void DaysPanel::Fed(const std::vector<Reading>& readings) {
    for (const Reading& r : readings) days_->Add(r);
    ScheduleRefresh();
}

void DaysPanel::ScheduleRefresh() {
    if (!refresh_->isActive()) refresh_->start();
}

void DaysPanel::Refresh() {
    refresh_->stop();
    const std::vector<DayFigures> days = days_->Days();
    DayTable->setRowCount(int(days.size()));
    HourTable->setRowCount(int(days.size()));
    for (int r = 0; r < int(days.size()); ++r) {
        const DayFigures& d = days[std::size_t(r)];
        const QString date = d.date.toString(Qt::ISODate);
        const QStringList cells{date,
                                LevelCell(d.day.laeq, d.day.bound),
                                LevelCell(d.evening.laeq, d.evening.bound),
                                LevelCell(d.night.laeq, d.night.bound),
                                LevelCell(d.lden, d.ldenBound),
                                LevelCell(d.ldn, d.ldnBound),
                                CoverageCell(d.day),
                                CoverageCell(d.evening),
                                CoverageCell(d.night),
                                HoursText(d.NightHours()),
                                CoverageCell(d.ldnDay),
                                CoverageCell(d.ldnNight)};
        for (int c = 0; c < int(cells.size()); ++c) SetCell(DayTable, r, c, cells[c]);
        SetCell(HourTable, r, 0, date);
        for (int h = 0; h < 24; ++h) SetCell(HourTable, r, h + 1, LevelCell(d.hourly[h].laeq, d.hourly[h].bound));
    }
    ShowExposure(days);
    ButtonExportCsv->setEnabled(!days.empty());
}

void DaysPanel::ShowExposure(const std::vector<DayFigures>& days) {
    const int hours = WorkingDayHours->value();
    const auto daily = DailyExposures(days, hours > 0 ? std::optional<std::int64_t>(hours * 3600) : std::nullopt);
    QStringList lines;
    bool clockChanged = false;
    for (const DayFigures& d : days)
        if (d.night.lengthSeconds > 0 && d.night.lengthSeconds != std::int64_t(periods_.NightHours()) * 3600)
            clockChanged = true;
    if (clockChanged)
        lines << QStringLiteral("A night the clock changed in lasted 7 or 9 hours: see \"Night (h)\".");
    if (daily.empty()) {
        lines << QStringLiteral("Exposure: no A-weighted readings.");
    } else {
        for (const DailyExposure& e : daily)
            lines << QStringLiteral("%1: LEX,8h %2 dB(A) (LAeq %3 dB over %4 measured, Te %5): %6")
                         .arg(e.date.toString(Qt::ISODate), BoundMark(e.bound) + LevelText(e.lex8h),
                              LevelText(e.laeq), DurationText(e.measuredSeconds), DurationText(e.teSeconds),
                              BandText(e.band));
        for (const WeeklyExposure& w : WeeklyExposures(daily))
            lines << QStringLiteral("Week from %1 (%2 working days): LEX,w %3 dB(A): %4")
                         .arg(w.monday.toString(Qt::ISODate))
                         .arg(w.workingDays)
                         .arg(BoundMark(w.bound) + LevelText(w.lexWeekly), BandText(w.band));
    }
    lines << PeakLevelNotAvailableText();
    Exposure->setText(lines.join(u'\n'));
}

void DaysPanel::ExportCsvClick() {
    platform::FileDialogRequest request;
    request.save = true;
    request.filter = QStringLiteral("CSV file [*.csv]|*.csv");
    request.proposedName = QStringLiteral("day figures.csv");
    request.owner = this;
    const platform::FileDialogAnswer answer = platform::AskForFile(request);
    if (!answer.accepted || answer.path.isEmpty()) return;
    QString path = answer.path;
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
    // Replaces the target only when the whole table is written.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && WriteDayCsv(file, days_->Days()) && file.commit()) return;
    platform::ShowBox(this, QStringLiteral("Noise statistics"),
                      QStringLiteral("The file %1 could not be written: %2").arg(path, file.errorString()),
                      platform::MessageIcon::Error);
}

}  // namespace noisestats
