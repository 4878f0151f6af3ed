// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/KsCommon.h"
#include "core/RepeatRule.h"
#include "core/Struct.h"

#include <QString>

// How an event's rule (every day, weekdays, one date) turns into its state for a day:
// armed, resting (the rule leaves the day out) or late (a dated event whose moment went
// by unseen). The scheduler tick, the settings loader and the event dialog use these.

// The rule as the settings file stores it: "Mon,Tue,Wed" (days in week order) or
// "2027-01-15"; empty for every day.
QString FormatRepeatRule(const TRepeatRule &Rule);
// Three-letter English day names joined by commas, or an ISO date; any letter case,
// blanks around the parts allowed. False (Rule untouched) for anything else.
bool ParseRepeatRule(const QString &Text, TRepeatRule &Rule);

// The short form the list shows after the time: "Mo–Fr", "Sa Su", "Mo We–Fr", "15 Jan"
// (the year too when the date is not within the coming year); empty for every day.
QString RepeatShortText(const TRepeatRule &Rule, TDateTime Today);

// The date of a "once" event: today while Time is still ahead of Now, else tomorrow.
int32_t OnceDate(TDateTime Time, TDateTime Today, TDateTime Now);

// A date in the user's locale, with a four-digit year: 24/12/2026.
QString FormatLocaleDate(int32_t Date);
// The late event's note under its message: "Was due at 07:30:00 on 24/12/2026".
QString LateNote(const TAlarm &Alarm);
// What the alarm's box shows for Alarm: its message, and the late note when it is late.
QString BoxText(const TAlarm &Alarm);

// At start, after the event line has been read (Next = Time, DoneToday once Now has
// reached Time): a day the rule leaves out rests; a dated event whose moment has passed
// (the program was not running) is late: due at once.
void ArmAtStart(TAlarm &Alarm, TDateTime Today, TDateTime Now);

// After an edit in the event dialog (Next and DoneToday already set as for a daily
// event): the rule decides whether today is one of its days. Late is cleared.
void ArmAfterEdit(TAlarm &Alarm, TDateTime Today);

// The change of day to Today (LastDate: the day the ticks saw until now), for one event:
// DoneToday cleared and Next := Time as for every event, then the rule's say. InBox: the
// event's box is still open. Returns false when the event is to leave the list now: a
// periodic dated event whose day is over.
bool ArmForNewDay(TAlarm &Alarm, TDateTime Today, TDateTime LastDate, bool InBox);

// After an event's box is answered on Today: a dated event leaves the list once it has
// fired for its day (any non-periodic or late one; a periodic one once its day is over).
bool SpentAfterBox(const TAlarm &Alarm, TDateTime Today);

// A one-off event at Date + Time (snooze, a quick alarm), not yet in any list: Time,
// Next, a dated rule and its state for Today and Now. Flags and Message are the caller's.
// Date + Time must not lie before Now (it would be late at once).
void MakeOneOff(TAlarm &Alarm, int32_t Date, TDateTime Time, TDateTime Today, TDateTime Now);

// The next firing of any event in List: which event, on which day, at which time of day.
struct TNextFiring
{
    const TAlarm *Alarm = nullptr; // null: nothing will fire (empty list, every event spent)
    int32_t Date = 0;              // whole days since 1899-12-30
    TDateTime Time = 0;            // time of day of that firing (a periodic event's Next)
    bool DueNow = false;           // due or late already: fires at the next tick
};
// Reads the list as the tick would walk it on Today at Now; changes nothing.
TNextFiring NextFiring(const TAlarmList *List, TDateTime Today, TDateTime Now);
// The next firing of one event, as above; Alarm is null when it will not fire again.
TNextFiring NextFiringOf(const TAlarm &Alarm, TDateTime Today, TDateTime Now);
