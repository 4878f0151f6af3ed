// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AlarmSignal.h"

// A signal timer on simulated milliseconds, with the real one's rule: enabling a running
// timer, or giving it the interval it has, keeps its rhythm.
class TFakeSignalTimer : public TSignalTimer
{
public:
    int Interval = 1000;
    bool Active = false;
    int StartedAt = 0; // the simulated moment the current rhythm began
    int Starts = 0;    // times the rhythm was (re)started
    const int *Now = nullptr;

    void SetInterval(int Ms) override
    {
        if (Ms == Interval)
            return;
        Interval = Ms;
        if (Active)
            Restart();
    }
    void SetEnabled(bool Value) override
    {
        if (Value == Active)
            return;
        Active = Value;
        if (Active)
            Restart();
    }
    bool Enabled() const override { return Active; }

    // Whether the timer fires at the simulated moment Ms.
    bool Due(int Ms) const
    {
        return Active && Interval > 0 && Ms > StartedAt && (Ms - StartedAt) % Interval == 0;
    }

private:
    void Restart()
    {
        StartedAt = Now ? *Now : 0;
        ++Starts;
    }
};
