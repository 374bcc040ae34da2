// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A meter plugged in at a USB port, as sysfs shows it under a test's own
// root (QUORVANE_SYSFS_ROOT): the simulated meter numbers bus b's first
// device b + 1.
#include <QDir>
#include <QFile>
#include <QString>

#include <utility>

namespace testsupport {

inline bool PlugMeterInSysfs(const QString& root, const char* port, int bus, int device) {
    const QString folder = root + QStringLiteral("/bus/usb/devices/") + QLatin1String(port);
    if (!QDir().mkpath(folder)) return false;
    const std::pair<const char*, QByteArray> attributes[] = {
        {"busnum", QByteArray::number(bus)}, {"devnum", QByteArray::number(device)},
        {"idVendor", "16c0"}, {"idProduct", "05dc"}};
    for (const auto& [name, value] : attributes) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(name));
        if (!f.open(QIODevice::WriteOnly) || f.write(value + '\n') < 0) return false;
    }
    return true;
}

}  // namespace testsupport
