// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clock the spool's bound of days counts from, set by the test; the
// system clock comes back when it goes.
#include "platform/clock.h"

class TestClock final : public platform::Clock {
public:
    explicit TestClock(qint64 epoch) : now_(epoch) { platform::SetClock(this); }
    ~TestClock() override { platform::SetClock(nullptr); }
    QDateTime Now() const override { return QDateTime::fromSecsSinceEpoch(now_); }
    void Set(qint64 epoch) { now_ = epoch; }

private:
    qint64 now_;
};
