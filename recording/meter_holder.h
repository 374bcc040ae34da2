// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The meter's lock (device/meter_lock.h) as the desktop program keeps it:
// taken when it opens a meter and held while it uses it, so the station
// leaves that meter alone; a meter whose lock another program holds (the
// station recording it) is left alone here, and the strip says so instead
// of fighting for it. The meter is named by its USB port from sysfs; the
// folders are the system's unless the environment names others
// (QUORVANE_SYSFS_ROOT, QUORVANE_LOCK_DIR, as for the station), which is
// how tests and the demo give their own.
#include "device/meter_lock.h"

#include <QString>
#include <optional>

namespace recording {

inline constexpr const char* DesktopProgramName = "quorvane";

class MeterClaim {
public:
    // The meter on this bus and device (libusb 0.1's names) is about to be
    // opened: its lock is taken, or kept when this claim has it already.
    // Returns who holds it when another program does (the meter must then
    // not be opened). A meter without a port path, or a lock that can't be
    // tried at all (no lock folder can be made), is opened as it always
    // was: the lock only keeps two programs of ours apart.
    std::optional<device::MeterLockHolder> Claim(const char* busDirname, const char* deviceFilename);
    // The meter is no longer in use (none found, unplugged): the lock goes.
    void Release() { lock_.Release(); }
    bool Held() const { return lock_.Held(); }

private:
    device::MeterLock lock_;
};

// The strip's text while it is held: "The station is recording this meter
// (quorvane-station, pid 4711): Quorvane leaves it alone while it does."
QString MeterHeldText(const device::MeterLockHolder& holder);

}  // namespace recording
