// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Clock.h"

#include <cstdint>

// The system's local date and time. The offset from UTC is worked out at most once a
// second, so that reading the time of day for every event of a tick stays cheap while
// clock changes, suspends and daylight-saving changes are still seen within a second.
class TSystemClock : public TClock
{
public:
    TDateTime CurrentDate() const override;
    TDateTime CurrentTimeOfDay() const override;
    // From the time zone's own table of transitions.
    int64_t MSecsToOffsetChange() const override;
    // tzset(): localtime_r alone never reads the zone again.
    void ZoneChanged() const override;

    // Local milliseconds since the Unix epoch.
    int64_t LocalMSecs() const;

private:
    mutable int64_t m_validFrom = 1;
    mutable int64_t m_validUntil = 0;
    mutable int64_t m_offsetMSecs = 0;
    // The next offset change as worked out at m_changeFrom (UTC ms); none: INT64_MAX.
    mutable int64_t m_changeFrom = 1;
    mutable int64_t m_changeAt = 0;
};
