// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// InfluxDB line protocol for the spool's rows, with second timestamps
// (precision=s). A point is known by its measurement, tags and timestamp,
// so a row sent again after a lost answer overwrites itself: nothing is
// written twice.
//
//   noise_interval  tags station, meter, weighting (A or C), interval ("15min");
//                   fields leq, lmax, lmin, l10, l50, l90, lae, covered, missing,
//                   seq, at_range_end, time_weighting, and for A dose_osha, dose_niosh;
//                   one point per weighting, stamped with the interval's end.
//   noise_alarm     tags station, meter, rule, weighting, event (start, end);
//                   fields seq, start_epoch, and at the end duration, readings,
//                   peak, leq, ended; stamped with the start or the end.
//   noise_live      tags station, meter, weighting, time_weighting; field level.
#include "publishing/spool.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace publishing {

// The lines of one row, each ended by '\n'. Empty, and *why says what is
// wrong, for a row that holds no result (not JSON, a figure missing).
QByteArray InfluxLines(const SpoolRow& row, const QString& station, QString* why);

// One live value ({"level":..,"weighting":"A","time_weighting":"FAST","time":epoch}).
QByteArray InfluxLiveLine(const QString& station, const QString& meter, const QJsonObject& value);

// Escapes of the line protocol: tag keys and values (',', '=', ' '),
// measurements (',', ' '), string field values ('"', '\').
QString EscapeTag(const QString& s);
QString QuoteField(const QString& s);

}  // namespace publishing
