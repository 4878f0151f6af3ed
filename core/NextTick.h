// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Clock.h"
#include "core/SchedulerTick.h"

#include <QString>
#include <cstdint>

// When the next tick can do anything: fire an event or roll the day over. Every tick
// before it would find nothing due and the same date, so the timer may sleep until then.
struct TNextTick
{
    enum TReason {
        Due,          // something is due or catching up: the next second, as always
        NewDate,      // the date differs from the last tick's: the next second rolls over
        Event,        // the earliest second an event falls due
        Midnight,     // nothing due before the day rolls over
        OffsetChange, // the local time jumps (daylight saving) before any of those
    };
    TReason Reason = Midnight;
    // From the clock's now to the tick, at least 1.
    int64_t InMSecs = 0;
    // The tick's local time of day on today's scale (a day or more: tomorrow).
    int64_t LocalMSecs = 0;
    // For Event and Due: the event that decided.
    const TAlarm *Alarm = nullptr;

    QString Describe() const;
};

// Ticks run TickOffsetMSecs after each whole second of the local clock. Reads the list
// through the tick's host, as the tick does; changes nothing.
TNextTick NextTick(const TTickHost &Host, TDateTime LastTickDate, const TClock &Clock, int64_t TickOffsetMSecs);
