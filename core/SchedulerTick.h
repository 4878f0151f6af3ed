// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Clock.h"
#include "core/Log.h"
#include "core/Struct.h"

#include <QString>
#include <cstdint>
#include <vector>

// What the tick needs of the window that hosts it: the event list and the alarm signal.
class TTickHost
{
public:
    virtual ~TTickHost() = default;
    // Read afresh at every use: a nested tick may have changed the list.
    virtual int32_t EventCount() const = 0;
    // With the list's index check.
    virtual TAlarm *EventAt(int32_t Index) const = 0;
    // Removes the event by identity and hands it to its owner; false when it is no longer listed.
    virtual bool RemoveEvent(TAlarm *Alarm) = 0;
    virtual void RepaintList() = 0;
    virtual void StartSignal() = 0;
    virtual void SetTillClosed(bool TillClosed) = 0;
    virtual void StopSignal() = 0;
    // The alarm's message box; returns when the user has answered it. Further ticks
    // run inside it.
    virtual void ShowMessageBox(const QString &Text) = 0;

    // How the user answered the alarm's box.
    enum class TBoxAnswer
    {
        Ok,
        Snooze,
    };
    // The box with a second button that snoozes for SnoozeMinutes, when that is not 0.
    // Hosts without snooze show the one-button box.
    virtual TBoxAnswer AskMessageBox(const QString &Text, int32_t SnoozeMinutes)
    {
        (void)SnoozeMinutes;
        ShowMessageBox(Text);
        return TBoxAnswer::Ok;
    }
    // The snooze length the user chose, in minutes; 0 is off.
    virtual int32_t SnoozeMinutes() const { return 0; }
    // A snoozed copy of an answered event, to be added to the list as a new event.
    virtual void AddSnoozed(const TAlarm &Copy) { (void)Copy; }
    // No second near the snooze time was free: Why says so; the user is told.
    virtual void SnoozeRefused(const QString &Why) { (void)Why; }
};

// The once-a-second walk that fires due events, and the day roll-over.
class TSchedulerTick
{
public:
    TSchedulerTick(TTickHost &Host, const TClock &Clock);

    // The date seen by the last tick; set to today when the main window is created.
    TDateTime LastTickDate = 0;

    void TimerTimer();

    // The local time jumped because the time zone changed, the date staying (a new date
    // is the next tick's roll-over). Each event is armed for its local time in the new
    // zone: one marked done only because its time had passed (DoneByTime) fires today
    // when that time lies ahead again; a periodic one goes on from its first step after
    // now. A firing and the user's "Disable" stay. Returns how many events changed.
    int ZoneChanged();

private:
    void Fire(TAlarm *E);
    void Snooze(const TAlarm &Fired, int32_t Minutes);

    void RollOver(TDateTime Today);

    TTickHost &m_host;
    const TClock &m_clock;
    uint64_t m_rollOvers = 0;
    // The events whose boxes are open, innermost last.
    std::vector<const TAlarm *> m_inBox;
};
