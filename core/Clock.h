// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Struct.h"

#include <cstdint>

// The date and time the logic sees. The platform reads the system's local time;
// tests move simulated time by hand.
class TClock
{
public:
    virtual ~TClock() = default;
    // Today as a whole number of days since 1899-12-30 (local time).
    virtual TDateTime CurrentDate() const = 0;
    // The local time of day as a fraction of a day, millisecond resolution.
    // Called for every event of every tick, so it must be cheap.
    virtual TDateTime CurrentTimeOfDay() const = 0;
    // Milliseconds until the local offset from UTC next changes (daylight saving), or -1
    // when it does not within any span the scheduler sleeps.
    virtual int64_t MSecsToOffsetChange() const { return -1; }
    // The system's time zone changed: read it again, and forget what was worked out from
    // the old one.
    virtual void ZoneChanged() const {}
};
