// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/KsCommon.h"
#include "core/Struct.h"

#include <QString>
#include <cstdint>
#include <functional>

// Snooze, and where the one-off events made from now (snooze, quick alarms) land: dated at
// their moment, so that they survive a restart and show in the list like every dated event.

// The lengths the Options menu offers, in minutes; 0 is off.
inline constexpr int32_t SnoozeMenuMinutes[] = {5, 10, 15, 30, 60};
// A length read from the settings file is used as it stands within this.
inline constexpr int32_t SnoozeMaxMinutes = 1440;
inline bool IsSnoozeLength(int32_t Minutes)
{
    return Minutes >= 1 && Minutes <= SnoozeMaxMinutes;
}

// "Snooze 10 min": the box's button (with "&" before it) and the notification's action.
QString SnoozeCaption(int32_t Minutes);

// Where a one-off event Seconds after Now lands: that many seconds after the next whole
// second (so that "in 5 minutes" is never a little less), or the first free second after it
// within a minute, since the list keeps one event
// per time of day. Found is false when each of those 60 seconds is taken; Date and Time
// are then the first of them.
struct TOneOffPlace
{
    bool Found = false;
    int32_t Date = 0;   // whole days since 1899-12-30
    TDateTime Time = 0; // time of day, on a whole second
};
// Taken tells whether an event holds a time of day.
TOneOffPlace PlaceOneOff(const std::function<bool(TDateTime)> &Taken, TDateTime Today, TDateTime Now,
                         int64_t Seconds);
TOneOffPlace PlaceOneOff(const TAlarmList *List, TDateTime Today, TDateTime Now, int64_t Seconds);

// The refusal when no second is free, naming the first one tried.
QString NoFreeSecondMessage(TDateTime Time);

// The copy a snooze makes of the event whose box was answered: its message and sound
// flags (silent, till closed), Persistent, dated at Place. The fired event itself is not
// touched: its own time never changes.
void MakeSnoozed(const TAlarm &Fired, const TOneOffPlace &Place, TDateTime Today, TDateTime Now, TAlarm &Copy);

