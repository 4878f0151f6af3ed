// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/SchedulerTick.h"

#include "core/DayTime.h"
#include "core/Repeat.h"
#include "core/Snooze.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <algorithm>

TSchedulerTick::TSchedulerTick(TTickHost &Host, const TClock &Clock) : m_host(Host), m_clock(Clock) {}

void TSchedulerTick::TimerTimer()
{
    const TDateTime Today = m_clock.CurrentDate();
    const uint64_t RollOversBefore = m_rollOvers;

    // From the latest time down. Boxes opened here run nested ticks that may shorten the
    // list, so the count is read again before every step.
    for (int32_t I = m_host.EventCount() - 1; I >= 0; --I) {
        const int32_t Count = m_host.EventCount();
        if (Count == 0)
            break;
        if (I >= Count)
            I = Count - 1;
        TAlarm *E = m_host.EventAt(I);
        const TDateTime Now = m_clock.CurrentTimeOfDay();
        if (!E->IsDue(Now) || (E->Flags & TAlarm::DoneToday) || E->RestsToday)
            continue;
        Fire(E);
    }

    // A tick nested in one of this tick's boxes has rolled the day over since Today was
    // read: it read a newer date, and this one must neither re-arm a second time nor put
    // LastTickDate back to the stale date.
    if (Today != LastTickDate && m_rollOvers == RollOversBefore)
        RollOver(Today);
}

void TSchedulerTick::RollOver(TDateTime Today)
{
    // Every event is re-armed; its rule says whether today is one of its days. A
    // periodic dated event whose day is over leaves the list.
    for (int32_t I = 0; I < m_host.EventCount();) {
        TAlarm *E = m_host.EventAt(I);
        E->DoneByTime = false;
        const bool InBox = std::find(m_inBox.begin(), m_inBox.end(), E) != m_inBox.end();
        if (!ArmForNewDay(*E, Today, LastTickDate, InBox) && m_host.RemoveEvent(E))
            continue;
        ++I;
    }
    // Rows resting yesterday may not rest today, and the other way round.
    m_host.RepaintList();
    LastTickDate = Today;
    ++m_rollOvers;
}

int TSchedulerTick::ZoneChanged()
{
    if (m_clock.CurrentDate() != LastTickDate)
        return 0;
    const TDateTime Now = m_clock.CurrentTimeOfDay();
    int Changed = 0;
    for (int32_t I = 0; I < m_host.EventCount(); ++I) {
        TAlarm *E = m_host.EventAt(I);
        // A late event is due at once in any zone.
        if (E->Late)
            continue;
        const TDateTime Before = E->Next;
        const uint16_t FlagsBefore = E->Flags;
        if ((E->Flags & TAlarm::DoneToday) && E->DoneByTime && Now < E->Time) {
            E->Flags &= static_cast<uint16_t>(~TAlarm::DoneToday);
            E->DoneByTime = false;
            E->Next = E->Time;
        } else if ((E->Flags & TAlarm::Periodic) && !(E->Flags & TAlarm::DoneToday)) {
            E->Next = NextPeriodicStep(*E, Now);
        }
        if (E->Next != Before || E->Flags != FlagsBefore) {
            ++Changed;
            qCInfo(lcTick).noquote() << "new time zone: event" << E->GetTimeText() << "next due at"
                                     << FormatTimeText(E->Next)
                                     << ((E->Flags & TAlarm::DoneToday) ? "(done today)" : "");
        }
    }
    return Changed;
}

void TSchedulerTick::Fire(TAlarm *E)
{
    // Mark before the box opens, so that nested ticks do not fire it again.
    // A periodic event with no period (only a hand-edited file holds one) would be due
    // on every tick and stack a box a second; it fires once a day instead.
    // The sum is kept on whole milliseconds, so that a day of additions does not drift
    // off the second the user set.
    // A late event fires once, whatever its period.
    if ((E->Flags & TAlarm::Periodic) && E->Period > 0 && !E->Late)
        E->Next = DayTime::addPeriod(E->Next, E->Period);
    else
        E->Flags |= TAlarm::DoneToday;
    E->DoneByTime = false;

    const QString Text = BoxText(*E);
    const uint16_t Flags = E->Flags;
    const int32_t SnoozeLength = m_host.SnoozeMinutes();
    TTickHost::TBoxAnswer Answer = TTickHost::TBoxAnswer::Ok;
    qCInfo(lcTick).noquote() << "fire" << E->GetTimeText() << "at"
                             << QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    if (!(Flags & TAlarm::Silent))
        m_host.StartSignal();
    m_host.SetTillClosed(Flags & TAlarm::TillClosed);
    {
        // A roll-over inside the box must not arm E again for a day it has had.
        m_inBox.push_back(E);
        struct TLeave
        {
            std::vector<const TAlarm *> &InBox;
            ~TLeave() { InBox.pop_back(); }
        } Leave{m_inBox};
        Answer = m_host.AskMessageBox(Text, SnoozeLength);
    }
    m_host.StopSignal();
    // The copy takes the event's message as it is now; the event itself goes on as for OK.
    if (Answer == TTickHost::TBoxAnswer::Snooze)
        Snooze(*E, SnoozeLength);

    // The flags read after the box: the event dialog may have changed them meanwhile.
    // A dated event goes once it has fired for its day, like a one-off reminder.
    if (!(E->Flags & (TAlarm::Persistent | TAlarm::Periodic)) || SpentAfterBox(*E, m_clock.CurrentDate())) {
        if (m_host.RemoveEvent(E))
            m_host.RepaintList();
    }
}

void TSchedulerTick::Snooze(const TAlarm &Fired, int32_t Minutes)
{
    const TDateTime Today = m_clock.CurrentDate();
    const TDateTime Now = m_clock.CurrentTimeOfDay();
    const int64_t Seconds = int64_t(Minutes) * 60;
    const auto Taken = [this](TDateTime Time) {
        for (int32_t I = 0; I < m_host.EventCount(); ++I)
            if (m_host.EventAt(I)->Time == Time)
                return true;
        return false;
    };
    const TOneOffPlace Place = PlaceOneOff(Taken, Today, Now, Seconds);
    if (!Place.Found) {
        m_host.SnoozeRefused(NoFreeSecondMessage(Place.Time) + QStringLiteral(" The alarm is not snoozed."));
        return;
    }
    TAlarm Copy;
    MakeSnoozed(Fired, Place, Today, Now, Copy);
    qCInfo(lcTick).noquote() << "snoozed" << Fired.GetTimeText() << "for" << Minutes << "min: again at"
                             << Copy.GetTimeText();
    m_host.AddSnoozed(Copy);
}
