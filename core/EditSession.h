// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AlarmPool.h"
#include "core/KsCommon.h"
#include "core/Struct.h"

#include <QString>
#include <memory>

// The event list as the edit session and the event dialog change it: the main window's
// list control, which keeps its scroll range with every insert and removal.
class TEventListControl
{
public:
    virtual ~TEventListControl();
    // Null while the control holds no list.
    virtual TAlarmList *ItemList() const = 0;
    // Takes the list over and frees the one held (not its items).
    virtual void SetItemList(TAlarmList *List) = 0;
    // Ordered insert; without a list nothing happens and -1 comes back.
    virtual int32_t AddItem(TAlarm *Alarm) = 0;
    // Raises the list index error for an index outside the list.
    virtual void DeleteItem(int32_t Index) = 0;
    // The focused row; it may lie past the last event.
    virtual int32_t FocusedIndex() const = 0;
    // Marks the rows for a later paint, or paints them now.
    virtual void InvalidateItems() = 0;
    virtual void RepaintItems() = 0;
};

// The event dialog's fields as they stand when the user presses OK.
struct TEventFields
{
    QString TimeText;
    QString Message;
    bool Silent = false;
    bool TillClosed = false;
    bool Disabled = false;
    // The user clicked "Disable" while the dialog was open.
    bool DisabledChanged = false;
    bool Persistent = false;
    bool Periodic = false;
    QString PeriodText;
    // The Repeat row: every day, on days, on a date; Once takes the next date its time
    // comes (Rule is then not read).
    TRepeatRule Rule;
    bool Once = false;
};

// What an OK in the event dialog comes to.
struct TEventVerdict
{
    enum TOutcome
    {
        Accepted,
        BadTime,   // the time text is not a time of day: Message says so, the time field is focused
        BadPeriod, // the period text is not a time: the period field is enabled and focused
        NoPeriod,  // periodic with a period of 00:00:00: the period field is focused
        TimeTaken, // another event holds the time: Message says so, the time field is focused
        NoDays,    // on days, with no day ticked: Message says so, the days are focused
        PastDate,  // on a date whose moment has passed: Message says so, the date is focused
    };
    enum TPlacement
    {
        StaysPut, // the time did not change
        Insert,   // a new event goes into the list
        Move,     // the time changed: sorted again
    };

    TOutcome Outcome = Accepted;
    // Accepted: the event as it is to be, and where it goes.
    TAlarm Event;
    TPlacement Placement = StaysPut;
    // Shown to the user for a refusal that needs words; empty otherwise.
    QString Message;
};

// The dialog's acceptance rules. Everything is worked out on a copy, so a refusal leaves
// Event untouched. Event is the event edited (a new one has Pending); List, which may be
// null, is looked into for another event at the same time; Now is the time of day and
// Today the date.
TEventVerdict checkEventEdit(const TAlarm &Event, const TEventFields &Fields, TDateTime Now,
                             const TAlarmList *List, TDateTime Today);
// Writes an accepted verdict into Event and puts Event where it belongs in the list.
void applyEventEdit(TEventListControl &List, TAlarm &Event, const TEventVerdict &Verdict);

// The main window's edit session over the event list and the event pool. It begins when
// the window is shown and ends with OK or Cancel; its state is the NewInSession bits of
// the events and DeletedAlarms.
class TEditSession
{
public:
    TEditSession(TEventListControl &List, TAlarmPool &Pool);
    TEditSession(const TEditSession &) = delete;
    TEditSession &operator=(const TEditSession &) = delete;

    // The event the event dialog edits; set by New and Edit while the dialog is open.
    TAlarm *EditedAlarm = nullptr;
    // Events deleted in the session, in the order of deletion; null when none.
    std::unique_ptr<TList<TAlarm>> DeletedAlarms;

    // New: a fresh event for the dialog (the control gets a list first if it has none).
    TAlarm *beginNew();
    // The dialog opened by beginNew has closed; an event it did not place is given up.
    void endNew(bool Accepted);
    // Edit: the focused event, read with the list's index check.
    TAlarm *beginEdit();
    void endEdit();
    // Delete: the focused event leaves the list into DeletedAlarms (not destroyed).
    void deleteFocused();
    // OK: the session's changes stay; its deleted events go. True when the events changed
    // since the last OK (an event accepted new, deleted, or edited), so that they are
    // saved at once.
    bool accept();
    // Cancel: the session's new events go and its deleted ones come back. A deleted event
    // whose time an edited event took meanwhile comes back at the next free second.
    void cancel();
    // Frees retired events nothing refers to any more (only with no modal window open).
    void collectRetired();

private:
    TAlarm *focused() const;

    TEventListControl &m_list;
    TAlarmPool &m_pool;
    // What the event dialog opened by beginEdit started from.
    TAlarm m_beforeEdit;
    // Events added or deleted in this session; edits, which Cancel keeps, since the last OK.
    bool m_addedOrDeleted = false;
    bool m_edited = false;
};
