// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/SystemClock.h"

#include "core/DayTime.h"

#include <QDateTime>
#include <QTimeZone>
#include <ctime>
#include <time.h>

namespace {
using DayTime::MSecsPerDay;
constexpr int64_t UnixEpochDays = 25569; // 1970-01-01 counted from 1899-12-30
using DayTime::floorDiv;
} // namespace

int64_t TSystemClock::LocalMSecs() const
{
    timespec Ts{};
    clock_gettime(CLOCK_REALTIME, &Ts);
    const int64_t Utc = int64_t(Ts.tv_sec) * 1000 + Ts.tv_nsec / 1000000;
    if (Utc < m_validFrom || Utc >= m_validUntil) {
        const time_t Secs = Ts.tv_sec;
        tm Local{};
        localtime_r(&Secs, &Local);
        m_offsetMSecs = int64_t(Local.tm_gmtoff) * 1000;
        m_validFrom = floorDiv(Utc, 1000) * 1000;
        m_validUntil = m_validFrom + 1000;
    }
    return Utc + m_offsetMSecs;
}

TDateTime TSystemClock::CurrentDate() const
{
    return static_cast<TDateTime>(floorDiv(LocalMSecs(), MSecsPerDay) + UnixEpochDays);
}

TDateTime TSystemClock::CurrentTimeOfDay() const
{
    const int64_t Local = LocalMSecs();
    return DayTime::fromMSecs(Local - floorDiv(Local, MSecsPerDay) * MSecsPerDay);
}

int64_t TSystemClock::MSecsToOffsetChange() const
{
    timespec Ts{};
    clock_gettime(CLOCK_REALTIME, &Ts);
    const int64_t Utc = int64_t(Ts.tv_sec) * 1000 + Ts.tv_nsec / 1000000;
    // Worked out again once passed, or when the clock was set back before it was.
    if (Utc >= m_changeAt || Utc < m_changeFrom) {
        const QTimeZone::OffsetData Next = QTimeZone::systemTimeZone().nextTransition(
            QDateTime::fromMSecsSinceEpoch(Utc, QTimeZone::utc()));
        m_changeFrom = Utc;
        m_changeAt = Next.atUtc.isValid() ? Next.atUtc.toMSecsSinceEpoch() : INT64_MAX;
        if (m_changeAt <= Utc)
            m_changeAt = INT64_MAX;
    }
    return m_changeAt == INT64_MAX ? -1 : m_changeAt - Utc;
}

void TSystemClock::ZoneChanged() const
{
    tzset();
    m_validFrom = 1;
    m_validUntil = 0;
    m_changeFrom = 1;
    m_changeAt = 0;
}
