// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Clock.h"

#include <cmath>

// Simulated local time: a date and a time of day in seconds, moved by hand.
class TFakeClock : public TClock
{
public:
    TDateTime Date = 46000; // some day in 2025
    double Seconds = 0;     // time of day, may be fractional

    TDateTime CurrentDate() const override { return Date; }
    TDateTime CurrentTimeOfDay() const override { return Seconds / 86400.0; }
    mutable int ZoneChanges = 0;
    void ZoneChanged() const override { ++ZoneChanges; }

    void Set(int H, int M, int S, int Ms = 0) { Seconds = H * 3600 + M * 60 + S + Ms / 1000.0; }
    // Moves on by Secs, rolling the date over at midnight.
    void Advance(double Secs)
    {
        Seconds += Secs;
        while (Seconds >= 86400) {
            Seconds -= 86400;
            Date += 1;
        }
        while (Seconds < 0) {
            Seconds += 86400;
            Date -= 1;
        }
    }
};

inline TDateTime Hms(int H, int M, int S = 0)
{
    return (H * 3600 + M * 60 + S) / 86400.0;
}
