// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AlarmPool.h"

#include <algorithm>

// Two lists own the events, and moving the owning pointer between them leaves the object at the
// same address until Collect erases it. Collect frees only with no modal window open.
TAlarm *TAlarmPool::Create()
{
    m_live.push_back(std::make_unique<TAlarm>());
    return m_live.back().get();
}

void TAlarmPool::Retire(TAlarm *Alarm)
{
    auto It = std::find_if(m_live.begin(), m_live.end(), [Alarm](const auto &P) { return P.get() == Alarm; });
    if (It == m_live.end())
        return; // already retired, or not ours
    m_retired.push_back(std::move(*It));
    // The slot holds null after the move, so this destroys no event.
    m_live.erase(It);
}

bool TAlarmPool::IsRetired(const TAlarm *Alarm) const
{
    return std::any_of(m_retired.begin(), m_retired.end(), [Alarm](const auto &P) { return P.get() == Alarm; });
}

void TAlarmPool::LeaveModal()
{
    // A surplus call stops at 0; a negative depth would cancel a later EnterModal.
    if (m_modalDepth > 0)
        --m_modalDepth;
}

int TAlarmPool::Collect(const std::function<bool(const TAlarm *)> &InUse)
{
    if (m_modalDepth > 0)
        return 0;
    int Freed = 0;
    for (auto It = m_retired.begin(); It != m_retired.end();) {
        if (InUse && InUse(It->get())) {
            // Put back into use while a window still held it (the event dialog re-adds it).
            m_live.push_back(std::move(*It));
            It = m_retired.erase(It);
        } else {
            It = m_retired.erase(It);
            ++Freed;
        }
    }
    return Freed;
}
