// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Struct.h"

#include <cmath>
#include <cstdint>

// Times of day and periods are fractions of a day, which whole seconds and milliseconds
// are not exactly. Every rule that counts, compares or adds them goes through whole
// milliseconds (or seconds), rounded, never truncated: a parsed 07:05:00 lies a hair
// below its millisecond.
namespace DayTime {

inline constexpr int64_t SecsPerDay = 86'400;
inline constexpr int64_t MSecsPerDay = 86'400'000;

inline int64_t toMSecs(TDateTime Value)
{
    return std::llround(Value * MSecsPerDay);
}

inline TDateTime fromMSecs(int64_t MSecs)
{
    return TDateTime(MSecs) / MSecsPerDay;
}

inline int64_t toSecs(TDateTime Value)
{
    return std::llround(Value * SecsPerDay);
}

inline TDateTime fromSecs(int64_t Secs)
{
    return TDateTime(Secs) / SecsPerDay;
}

// Division rounded towards minus infinity: moments before a boundary (negative
// offsets, times before the epoch) fall into the unit they lie in.
inline constexpr int64_t floorDiv(int64_t A, int64_t B)
{
    const int64_t Q = A / B;
    return (A % B != 0 && ((A < 0) != (B < 0))) ? Q - 1 : Q;
}

inline constexpr int64_t ceilDiv(int64_t A, int64_t B)
{
    return -floorDiv(-A, B);
}

// Moment moved on by Period, on whole milliseconds, so that a day of additions does not
// drift off the second the user set.
inline TDateTime addPeriod(TDateTime Moment, TDateTime Period)
{
    return fromMSecs(toMSecs(Moment + Period));
}

} // namespace DayTime
