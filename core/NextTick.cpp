// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NextTick.h"

#include "core/DayTime.h"

#include <algorithm>

using DayTime::ceilDiv;
using DayTime::floorDiv;

TNextTick NextTick(const TTickHost &Host, TDateTime LastTickDate, const TClock &Clock, int64_t TickOffsetMSecs)
{
    const int64_t Now = DayTime::toMSecs(Clock.CurrentTimeOfDay());
    const int64_t NextSecond = floorDiv(Now - TickOffsetMSecs, 1000) * 1000 + 1000;

    TNextTick R;
    R.Reason = TNextTick::Midnight;
    R.LocalMSecs = DayTime::MSecsPerDay;
    if (Clock.CurrentDate() != LastTickDate) {
        R.Reason = TNextTick::NewDate;
        R.LocalMSecs = NextSecond;
    } else {
        for (int32_t I = 0; I < Host.EventCount(); ++I) {
            const TAlarm *E = Host.EventAt(I);
            // Done, disabled, or a day its rule leaves out: nothing before the roll-over.
            if ((E->Flags & TAlarm::DoneToday) || E->RestsToday)
                continue;
            // The first whole second whose tick sees the event due, by the tick's own test.
            int64_t At = ceilDiv(DayTime::toMSecs(E->Next) - TickOffsetMSecs, 1000) * 1000;
            if (At < DayTime::MSecsPerDay && !E->IsDue(DayTime::fromMSecs(At + TickOffsetMSecs)))
                At += 1000;
            if (At < NextSecond) {
                // Due already: ticks go on once a second (catch-up, stacking boxes).
                R.Reason = TNextTick::Due;
                R.LocalMSecs = NextSecond;
                R.Alarm = E;
                break;
            }
            if (At < R.LocalMSecs) {
                R.Reason = TNextTick::Event;
                R.LocalMSecs = At;
                R.Alarm = E;
            }
        }
    }
    R.InMSecs = std::max<int64_t>(R.LocalMSecs + TickOffsetMSecs - Now, 1);

    // Past a change of the local offset the local times above mean other moments: wake
    // there (a whole second too) and work it out again.
    const int64_t ToChange = Clock.MSecsToOffsetChange();
    if (ToChange >= 0 && ToChange + TickOffsetMSecs < R.InMSecs) {
        R.Reason = TNextTick::OffsetChange;
        R.InMSecs = std::max<int64_t>(ToChange + TickOffsetMSecs, 1);
        R.LocalMSecs = Now + ToChange;
        R.Alarm = nullptr;
    }
    return R;
}

QString TNextTick::Describe() const
{
    switch (Reason) {
    case Due:
        return QStringLiteral("due");
    case NewDate:
        return QStringLiteral("new date");
    case Event:
        return QStringLiteral("event");
    case Midnight:
        return QStringLiteral("midnight");
    case OffsetChange:
        return QStringLiteral("offset change");
    }
    return {};
}
