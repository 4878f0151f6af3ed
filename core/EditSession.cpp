// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/EditSession.h"

#include "core/DayTime.h"
#include "core/Errors.h"
#include "core/Repeat.h"

TEventListControl::~TEventListControl() = default;

namespace {

// The event other than Self that already sits at Time in List, or null.
const TAlarm *EventAtTime(const TAlarmList *List, TDateTime Time, const TAlarm *Self)
{
    if (!List)
        return nullptr;
    TAlarm Probe;
    Probe.Time = Time;
    int32_t Position = 0;
    if (!List->FindPosition(&Probe, Position))
        return nullptr;
    const TAlarm *Found = List->Get(Position);
    return Found == Self ? nullptr : Found;
}

void SetBit(TAlarm &E, uint16_t Bit, bool On)
{
    E.Flags = On ? uint16_t(E.Flags | Bit) : uint16_t(E.Flags & ~Bit);
}

// The rule decides whether today is one of the event's days. On a day it rests, a time
// already passed does not mark it done: only the user's Disable does.
void ArmForToday(TAlarm &E, bool UsersTick, TDateTime Today)
{
    ArmAfterEdit(E, Today);
    if (E.RestsToday && !UsersTick)
        E.Flags &= static_cast<uint16_t>(~TAlarm::DoneToday);
}

} // namespace

TEventVerdict checkEventEdit(const TAlarm &Event, const TEventFields &Fields, TDateTime Now,
                             const TAlarmList *List, TDateTime Today)
{
    TEventVerdict V;
    TAlarm &Edited = V.Event;
    Edited = Event;
    Edited.Message = Fields.Message;
    SetBit(Edited, TAlarm::Silent, Fields.Silent);
    SetBit(Edited, TAlarm::TillClosed, Fields.TillClosed);
    SetBit(Edited, TAlarm::DoneToday, Fields.Disabled);
    SetBit(Edited, TAlarm::Persistent, Fields.Persistent);
    SetBit(Edited, TAlarm::Periodic, Fields.Periodic);

    const bool Pending = Event.Flags & TAlarm::Pending;
    // A time that is not a time of day is refused with words: kept silently, a new event
    // would land at 00:00:00 and an edited one keep a time the user just changed.
    try {
        Edited.Time = ParseTimeText(Fields.TimeText);
    } catch (const EConvertError &) {
        V.Outcome = TEventVerdict::BadTime;
        V.Message = QStringLiteral("%1 is not a time of day: use 00:00:00 to 23:59:59")
                        .arg(Fields.TimeText.left(8).trimmed());
        return V;
    }
    // The period is read even when the event is not periodic.
    try {
        Edited.SetPeriodText(Fields.PeriodText);
    } catch (const EConvertError &) {
        V.Outcome = TEventVerdict::BadPeriod;
        return V;
    }
    const bool Periodic = Edited.Flags & TAlarm::Periodic;
    // A period of at least a second also bounds the search for Next below.
    if (Periodic && Edited.Period == 0) {
        V.Outcome = TEventVerdict::NoPeriod;
        return V;
    }
    // All seven days are every day: no rule is kept for them.
    TRepeatRule Rule = Fields.Once ? TRepeatRule::Dated(OnceDate(Edited.Time, Today, Now)) : Fields.Rule;
    if (Rule.Kind == TRepeatRule::OnDays && Rule.Days == TRepeatRule::AllDays)
        Rule = TRepeatRule::Daily();
    if (Rule.Kind == TRepeatRule::OnDays && Rule.Days == 0) {
        V.Outcome = TEventVerdict::NoDays;
        V.Message = QStringLiteral("Tick at least one day on which the event is to fire.");
        return V;
    }
    if (Rule.Kind == TRepeatRule::OnDate &&
        (Rule.Date < WholeDay(Today) || (Rule.Date == WholeDay(Today) && Now > Edited.Time))) {
        V.Outcome = TEventVerdict::PastDate;
        V.Message = Rule.Date < WholeDay(Today)
                        ? QStringLiteral("%1 is in the past: choose today or a later date.")
                              .arg(FormatLocaleDate(Rule.Date))
                        : QStringLiteral("%1 today has passed: choose a later time or another date.")
                              .arg(FormatTimeText(Edited.Time));
        return V;
    }
    Edited.Rule = Rule;
    // The list holds one event per time: an event put at a taken time would be lost.
    if ((Pending || Edited.Time != Event.Time) && EventAtTime(List, Edited.Time, &Event)) {
        V.Outcome = TEventVerdict::TimeTaken;
        V.Message = QStringLiteral("An event already exists at %1.").arg(FormatTimeText(Edited.Time));
        return V;
    }

    // "Disable" ticked only because the old time had passed: the user never chose it, so
    // a time moved to later today makes the event fire today. A tick the user set, or
    // one a firing left, stays.
    const bool TickedByTime = Fields.Disabled && !Fields.DisabledChanged && (Event.Flags & TAlarm::DoneToday) &&
                              Event.DoneByTime;
    if (TickedByTime && Now < Edited.Time)
        Edited.Flags &= ~TAlarm::DoneToday;
    const bool UsersTick = Fields.Disabled && !TickedByTime;
    // Last, on every way to acceptance: the rule decides whether today is one of the
    // event's days.
    const auto MarkDoneByTime = [&] {
        ArmForToday(Edited, UsersTick, Today);
        Edited.DoneByTime = (Edited.Flags & TAlarm::DoneToday) && !UsersTick;
    };

    if (Edited.Flags & TAlarm::DoneToday)
        Edited.Next = Edited.Time;
    if (Pending) {
        Edited.Flags &= ~TAlarm::Pending;
        V.Placement = TEventVerdict::Insert;
        // A new periodic event is armed as an edited one is, unless the user disabled it.
        if (Periodic && !(Edited.Flags & TAlarm::DoneToday)) {
            Edited.Next = NextPeriodicStep(Edited, Now);
            MarkDoneByTime();
            return V;
        }
        Edited.Next = Edited.Time;
        if (Now > Edited.Time)
            Edited.Flags |= TAlarm::DoneToday;
        MarkDoneByTime();
        return V;
    }
    if (!Periodic) {
        if (Now > Edited.Time)
            Edited.Flags |= TAlarm::DoneToday;
        Edited.Next = Edited.Time;
    } else {
        Edited.Next = NextPeriodicStep(Edited, Now);
    }
    MarkDoneByTime();
    V.Placement = Edited.Time != Event.Time ? TEventVerdict::Move : TEventVerdict::StaysPut;
    return V;
}

void applyEventEdit(TEventListControl &List, TAlarm &Event, const TEventVerdict &Verdict)
{
    if (Verdict.Outcome != TEventVerdict::Accepted)
        return;
    Event = Verdict.Event;
    switch (Verdict.Placement) {
    case TEventVerdict::StaysPut:
        return;
    case TEventVerdict::Insert:
        // The main window gives the control a list before New; without one the event
        // would be dropped.
        if (!List.ItemList())
            List.SetItemList(new TAlarmList(CompareAlarmTimes));
        List.AddItem(&Event);
        break;
    case TEventVerdict::Move:
        // An event that fired and left the list while the dialog was open goes back in
        // through the control, so that its scroll range grows with it.
        if (TAlarmList *L = List.ItemList(); L && L->Remove(&Event) >= 0)
            L->AddSorted(&Event);
        else
            List.AddItem(&Event);
        break;
    }
    List.RepaintItems();
}

TEditSession::TEditSession(TEventListControl &List, TAlarmPool &Pool) : m_list(List), m_pool(Pool) {}

TAlarm *TEditSession::focused() const
{
    const int32_t Index = m_list.FocusedIndex();
    const TAlarmList *L = m_list.ItemList();
    if (!L)
        throw EListError(Index);
    return L->Get(Index);
}

TAlarm *TEditSession::beginNew()
{
    if (!m_list.ItemList())
        m_list.SetItemList(new TAlarmList(CompareAlarmTimes));
    EditedAlarm = m_pool.Create();
    return EditedAlarm;
}

void TEditSession::endNew(bool Accepted)
{
    // Not accepted: the event never entered the list.
    if (EditedAlarm && (!Accepted || (EditedAlarm->Flags & TAlarm::Pending)))
        m_pool.Retire(EditedAlarm);
    else if (EditedAlarm)
        m_addedOrDeleted = true;
    EditedAlarm = nullptr;
}

TAlarm *TEditSession::beginEdit()
{
    EditedAlarm = focused();
    m_beforeEdit = *EditedAlarm;
    return EditedAlarm;
}

void TEditSession::endEdit()
{
    // What the file keeps of an event; a tick may change the rest while the dialog is open.
    constexpr uint16_t Stored = TAlarm::Silent | TAlarm::TillClosed | TAlarm::Persistent | TAlarm::Periodic;
    // An event that fired and left the list while the dialog was open may be freed by now;
    // one the dialog put back is in the list again.
    const TAlarmList *L = m_list.ItemList();
    if (const TAlarm *E = EditedAlarm; E && L && L->IndexOf(E) >= 0)
        m_edited = m_edited || E->Time != m_beforeEdit.Time || E->Message != m_beforeEdit.Message ||
                   E->Period != m_beforeEdit.Period || (E->Flags & Stored) != (m_beforeEdit.Flags & Stored);
    EditedAlarm = nullptr;
}

void TEditSession::deleteFocused()
{
    TAlarm *E = focused();
    m_list.DeleteItem(m_list.FocusedIndex());
    if (!DeletedAlarms)
        DeletedAlarms = std::make_unique<TList<TAlarm>>();
    DeletedAlarms->Add(E);
    m_addedOrDeleted = true;
    m_list.InvalidateItems();
}

bool TEditSession::accept()
{
    const bool Changed = m_addedOrDeleted || m_edited;
    m_addedOrDeleted = m_edited = false;
    if (TAlarmList *L = m_list.ItemList()) {
        for (int32_t I = L->Count() - 1; I >= 0; --I) {
            TAlarm *E = L->Get(I);
            E->Flags &= static_cast<uint16_t>(~(TAlarm::Pending | TAlarm::NewInSession));
        }
    }
    if (DeletedAlarms) {
        for (int32_t I = 0; I < DeletedAlarms->Count(); ++I)
            m_pool.Retire(DeletedAlarms->Get(I));
        DeletedAlarms.reset();
    }
    return Changed;
}

void TEditSession::cancel()
{
    m_addedOrDeleted = false;
    // The session's new events go first, so that a restored event whose time a new
    // event took gets its place back instead of being refused.
    if (TAlarmList *L = m_list.ItemList()) {
        for (int32_t I = L->Count() - 1; I >= 0; --I) {
            TAlarm *E = L->Get(I);
            if (E->Flags & TAlarm::NewInSession) {
                m_list.DeleteItem(I);
                m_pool.Retire(E);
            }
        }
    }
    if (DeletedAlarms) {
        for (int32_t I = DeletedAlarms->Count() - 1; I >= 0; --I) {
            TAlarm *E = DeletedAlarms->Get(I);
            if (E->Flags & TAlarm::NewInSession) {
                m_pool.Retire(E); // created and deleted in this session: gone either way
                continue;
            }
            int32_t Position = 0;
            // An event edited onto the deleted one's time keeps it; the restored event
            // takes the next free second rather than being lost.
            while (m_list.ItemList()->FindPosition(E, Position)) {
                E->Time = DayTime::fromSecs((DayTime::toSecs(E->Time) + 1) % DayTime::SecsPerDay);
                E->Next = E->Time;
            }
            m_list.AddItem(E);
        }
        DeletedAlarms.reset();
    }
    m_list.InvalidateItems();
}

void TEditSession::collectRetired()
{
    // Collect runs only with no modal window open, so the event dialog is closed by then:
    // the event it edited is in use only if it is back in the list.
    m_pool.Collect([this](const TAlarm *A) {
        const TAlarmList *L = m_list.ItemList();
        return (L && L->IndexOf(A) >= 0) || (DeletedAlarms && DeletedAlarms->IndexOf(A) >= 0);
    });
}
