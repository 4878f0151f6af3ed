// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AlarmPool.h"
#include "core/EditSession.h"

#include <QString>
#include <optional>

// The lengths the quick alarms offer, in minutes.
inline constexpr int QuickAlarmMinutes[] = {5, 10, 15, 30, 60};
// The message of a quick alarm made without one.
QString QuickAlarmDefaultMessage();

// "15" (minutes), "1:30" (hours and minutes), or the command line's forms ("10m", "1h30m",
// "90s", "1:30:00"): seconds, or nothing when unreadable or not between a second and a day.
std::optional<qint64> ParseQuickAlarmLength(const QString &Text);

struct TQuickAlarm
{
    TAlarm *Alarm = nullptr; // in the list; null when refused
    QString Refusal;         // why, when refused
};

// A one-off, persistent event Seconds after Now (the next whole second from now on), with
// Message and the Silent flag, added to Events. The list holds one event per time of
// day: a taken second gives way to the next free one within a minute, else a refusal.
// Not part of an edit session: Cancel in the main window leaves it.
TQuickAlarm MakeQuickAlarm(TEventListControl &Events, TAlarmPool &Pool, qint64 Seconds,
                           const QString &Message, bool Silent, TDateTime Today, TDateTime Now);
