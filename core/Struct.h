// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RepeatRule.h"

#include <QString>
#include <cstdint>

// Days since 1899-12-30; the fraction is the time of day (1/86400 is a second).
using TDateTime = double;

class TAlarm
{
public:
    // Flag bits of Flags. 0x02 and the high byte are never used.
    static constexpr uint16_t Pending = 0x01;
    static constexpr uint16_t Silent = 0x04;
    static constexpr uint16_t TillClosed = 0x08;
    static constexpr uint16_t DoneToday = 0x10;
    static constexpr uint16_t NewInSession = 0x20;
    static constexpr uint16_t Persistent = 0x40;
    static constexpr uint16_t Periodic = 0x80;

    TAlarm() = default;
    virtual ~TAlarm() = default;
    TAlarm(const TAlarm &) = default;
    TAlarm &operator=(const TAlarm &) = default;

    TDateTime Time = 0;   // time of day, the sort key
    TDateTime Next = 0;   // next due moment on today's scale; may pass 1.0
    uint16_t Flags = Pending | NewInSession;
    TDateTime Period = 0; // repeat interval
    QString Message;
    // DoneToday was set only because Time had already passed when the event was loaded
    // or accepted, not by the user's "Disable" nor by a firing. Not stored.
    bool DoneByTime = false;
    // Comment lines that stood above the event's line in the settings file, written
    // above it again.
    QString Comment;
    // The days it fires on; every day unless set.
    TRepeatRule Rule;
    // Worked out from Rule at start and at every change of day, never stored: the rule
    // leaves today out (the user's Disable is DoneToday), and a dated event's moment went
    // by unseen (the program was not running, the machine slept), so it is due at once
    // and its box says when it was due.
    bool RestsToday = false;
    bool Late = false;

    virtual bool IsDue(TDateTime Moment) const { return Next <= Moment; }

    // Unreadable text keeps the old Time and is not reported.
    void SetTimeText(const QString &Text);
    QString GetTimeText() const;
    // Unreadable text keeps the old Period and raises EConvertError.
    void SetPeriodText(const QString &Text);
    QString GetPeriodText() const;
};

// A periodic event's next due moment: its time when that is still to come, otherwise the
// first of Time + Period, Time + 2 x Period, ... after Now (which may pass midnight).
// A period of less than a millisecond gives Time.
TDateTime NextPeriodicStep(const TAlarm &E, TDateTime Now);

// The sorted list's compare callback for events: the sign of A.Time - B.Time.
int32_t CompareAlarmTimes(const TAlarm *A, const TAlarm *B);

// "hh:mm:ss" of the time-of-day part of Value (rounded to the millisecond first).
QString FormatTimeText(TDateTime Value);
// Parses a time of day by the rules of the event dialogs and the settings file;
// raises EConvertError("'<first 8 characters>' is not a valid time").
TDateTime ParseTimeText(const QString &Text);
