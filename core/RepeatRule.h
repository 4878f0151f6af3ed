// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Days since 1899-12-30; the fraction is the time of day (1/86400 is a second).
using TDateTime = double;

// On which days an event fires: every day (the default), on chosen weekdays, or on one
// date. A "once" event is a dated one, on the next date its time comes.
struct TRepeatRule
{
    enum TKind : uint8_t
    {
        EveryDay,
        OnDays,
        OnDate,
    };
    // Bit 0 is Monday, bit 6 Sunday.
    static constexpr uint8_t Monday = 0x01, Tuesday = 0x02, Wednesday = 0x04, Thursday = 0x08, Friday = 0x10,
                             Saturday = 0x20, Sunday = 0x40;
    static constexpr uint8_t AllDays = 0x7f;

    TKind Kind = EveryDay;
    uint8_t Days = 0; // OnDays
    int32_t Date = 0; // OnDate: whole days since 1899-12-30

    static TRepeatRule Daily() { return {}; }
    static TRepeatRule Weekly(uint8_t Days) { return {OnDays, uint8_t(Days & AllDays), 0}; }
    static TRepeatRule Dated(int32_t Date) { return {OnDate, 0, Date}; }

    // Whether the event is armed on Date (a whole day; any fraction is ignored). A dated
    // rule falls only on its date; what a day after it means is the scheduler's concern.
    bool FallsOn(TDateTime Date) const;
    bool IsDaily() const { return Kind == EveryDay; }

    bool operator==(const TRepeatRule &) const = default;
};

// 0 for Monday .. 6 for Sunday. 1899-12-30 was a Saturday.
int DayOfWeek(TDateTime Date);
// The whole day of a date-time value (rounded down, also before 1899-12-30).
int32_t WholeDay(TDateTime Date);
