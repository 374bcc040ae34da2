// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The day figures as CSV, in the interval CSV's dialect (RFC 4180, CRLF,
// UTF-8, "." decimals, one header row), one row per date:
//
//   Date                      2026-03-28 (the local date; its night runs into the next date)
//   Lday, Levening, Lnight    LAeq of the periods, dB, one decimal
//   Lden, Ldn                 dB, one decimal
//   Day coverage (%), Evening coverage (%), Night coverage (%)
//                             seconds with a reading against the period's real length, one decimal
//   Night length (h)          real hours of Lden's night: 8, or 7 or 9 when the clock changes
//   Ldn day coverage (%), Ldn night coverage (%)
//   LAeq 00 .. LAeq 23        the hourly LAeq of the date's clock hours
//   At range end              "yes" when readings beyond their range make a figure of the row a bound
//
// A figure not given (no reading in the period, Lden without one of its
// periods) leaves its cell empty.
#include "noise/day_figures.h"
#include <QIODevice>
#include <QStringList>
#include <vector>

namespace noisestats {

QStringList DayCsvHeader();
// The cells of one row, as written.
QStringList DayCsvRow(const DayFigures& day);
// Header and rows. False when the device refuses a write.
bool WriteDayCsv(QIODevice& out, const std::vector<DayFigures>& days);

}  // namespace noisestats
