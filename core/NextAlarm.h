// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/SchedulerTick.h"

#include <QString>

// The event that fires next, as the notification icon's tip names it.
struct TNextAlarm
{
    const TAlarm *Alarm = nullptr; // none: no event will fire
    int DaysAhead = 0;             // 0 today, 1 tomorrow, ...
    TDateTime Time = 0;            // the time of day it fires at on that day
};

// Reads the list through the tick's host, as the tick does: today by each event's Next
// and DoneToday, later days by each event's own time once midnight has re-armed it.
// Today is the date of the tick's last roll-over.
TNextAlarm NextAlarm(const TTickHost &Host, TDateTime Today);

// "Kestrun", then "Next: 07:30:00 Wake up" today, "Next: Mon 07:30:00 Wake up" within a
// week, "Next: 15 Jan 09:00:00 ..." further on, or "No alarm set". Plain text.
QString NextAlarmToolTip(const TNextAlarm &Next, TDateTime Today);

// Messages longer than this are cut in the tip, which is no place for a paragraph.
inline constexpr int ToolTipMessageLength = 64;
