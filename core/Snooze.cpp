// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Snooze.h"

#include "core/DayTime.h"
#include "core/Repeat.h"


QString SnoozeCaption(int32_t Minutes)
{
    return QStringLiteral("Snooze %1 min").arg(Minutes);
}

TOneOffPlace PlaceOneOff(const std::function<bool(TDateTime)> &Taken, TDateTime Today, TDateTime Now,
                         int64_t Seconds)
{
    const int64_t Start = DayTime::ceilDiv(DayTime::toMSecs(WholeDay(Today) + Now), 1000) + Seconds;
    const auto At = [](int64_t S) {
        TOneOffPlace Place;
        Place.Date = static_cast<int32_t>(DayTime::floorDiv(S, DayTime::SecsPerDay));
        Place.Time = DayTime::fromSecs(S - int64_t(Place.Date) * DayTime::SecsPerDay);
        return Place;
    };
    for (int64_t S = Start; S < Start + 60; ++S) {
        TOneOffPlace Place = At(S);
        if (!Taken || !Taken(Place.Time)) {
            Place.Found = true;
            return Place;
        }
    }
    return At(Start);
}

TOneOffPlace PlaceOneOff(const TAlarmList *List, TDateTime Today, TDateTime Now, int64_t Seconds)
{
    return PlaceOneOff(
        [List](TDateTime Time) {
            TAlarm Probe;
            Probe.Time = Time;
            int32_t Position = 0;
            return List && List->FindPosition(&Probe, Position);
        },
        Today, Now, Seconds);
}

QString NoFreeSecondMessage(TDateTime Time)
{
    return QStringLiteral("No free second within a minute of %1: every one holds an event.").arg(FormatTimeText(Time));
}


void MakeSnoozed(const TAlarm &Fired, const TOneOffPlace &Place, TDateTime Today, TDateTime Now, TAlarm &Copy)
{
    Copy.Message = Fired.Message;
    Copy.Flags = static_cast<uint16_t>(TAlarm::Persistent | (Fired.Flags & (TAlarm::Silent | TAlarm::TillClosed)));
    Copy.Period = 0;
    Copy.Comment.clear();
    MakeOneOff(Copy, Place.Date, Place.Time, Today, Now);
}


