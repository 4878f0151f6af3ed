// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Events.h"
#include "core/AlarmPool.h"
#include "core/KsCommon.h"
#include "core/SchedulerTick.h"
#include "support/FakeClock.h"

#include <QStringList>
#include <functional>
#include <map>
#include <vector>

// A tick host over a real sorted list and event pool, whose message boxes stay open for
// a scripted number of simulated seconds while nested ticks run inside them, one a
// second, as the real event loop does. Boxes return last-opened first, as nested loops do.
class TFakeTickHost : public TTickHost
{
public:
    TFakeClock Clock;
    TAlarmPool Pool;
    TAlarmList List{CompareAlarmTimes};
    TSchedulerTick Tick{*this, Clock};

    // How long the box for a message stays open, in seconds (default: closed at once).
    std::map<QString, int> OpenFor;
    // Called once per simulated second inside an open box, before the nested tick.
    std::function<void()> InsideBox;

    QStringList Shown;   // messages in the order their boxes opened
    std::vector<double> ShownAt; // the simulated moment each box opened
    QStringList Closed;  // messages in the order their boxes returned
    QStringList Removed; // messages of removed events
    std::vector<bool> TillClosedSet;
    // Snooze: its length, and the messages whose boxes the user answers with Snooze.
    int32_t Snooze = 0;
    QStringList SnoozedWith;
    QStringList Refusals;
    int Starts = 0, Stops = 0, Repaints = 0;
    int Depth = 0, MaxDepth = 0;

    TFakeTickHost() { Tick.LastTickDate = Clock.Date; }
    ~TFakeTickHost() override = default;

    TAlarm *Add(int H, int M, int S, uint16_t Flags, const QString &Message, double PeriodSecs = 0)
    {
        TAlarm *A = MakeEvent(Pool, Hms(H, M, S), Flags, Message, PeriodSecs / 86400.0);
        List.AddSorted(A);
        return A;
    }

    // One top-level tick, then the pool is collected as the main window does.
    void RunTick()
    {
        Tick.TimerTimer();
        Pool.Collect([this](const TAlarm *A) { return List.IndexOf(A) >= 0; });
    }

    // Advances simulated time second by second, ticking at each whole second.
    void RunFor(int Seconds)
    {
        for (int I = 0; I < Seconds; ++I) {
            Clock.Advance(1);
            RunTick();
        }
    }

    double Now() const { return Clock.Date * 86400.0 + Clock.Seconds; }

    QStringList Messages() const
    {
        QStringList L;
        for (int32_t I = 0; I < List.Count(); ++I)
            L << List.Get(I)->Message;
        return L;
    }

    int32_t EventCount() const override { return List.Count(); }
    TAlarm *EventAt(int32_t Index) const override { return List.Get(Index); }
    bool RemoveEvent(TAlarm *Alarm) override
    {
        const int32_t Index = List.IndexOf(Alarm);
        if (Index < 0)
            return false;
        List.Delete(Index);
        Removed << Alarm->Message;
        Pool.Retire(Alarm);
        return true;
    }
    void RepaintList() override { ++Repaints; }
    void StartSignal() override { ++Starts; }
    void SetTillClosed(bool TillClosed) override { TillClosedSet.push_back(TillClosed); }
    void StopSignal() override { ++Stops; }
    void ShowMessageBox(const QString &Text) override
    {
        TModalScope Modal(Pool);
        Shown << Text;
        ShownAt.push_back(Now());
        MaxDepth = std::max(MaxDepth, ++Depth);
        auto It = OpenFor.find(Text);
        // The user answers at a fixed moment; a box above it delays only its return.
        // Counted in seconds lived, so that a clock set meanwhile does not move it.
        const int64_t CloseAt = m_secondsInBoxes + (It == OpenFor.end() ? 0 : It->second);
        while (m_secondsInBoxes < CloseAt) {
            Clock.Advance(1);
            ++m_secondsInBoxes;
            if (InsideBox)
                InsideBox();
            Tick.TimerTimer();
        }
        --Depth;
        Closed << Text;
    }

    TBoxAnswer AskMessageBox(const QString &Text, int32_t SnoozeMinutes) override
    {
        ShowMessageBox(Text);
        return SnoozeMinutes > 0 && SnoozedWith.contains(Text) ? TBoxAnswer::Snooze : TBoxAnswer::Ok;
    }
    int32_t SnoozeMinutes() const override { return Snooze; }
    void AddSnoozed(const TAlarm &Copy) override
    {
        TAlarm *A = Pool.Create();
        *A = Copy;
        List.AddSorted(A);
    }
    void SnoozeRefused(const QString &Why) override { Refusals << Why; }

private:
    int64_t m_secondsInBoxes = 0;
};
