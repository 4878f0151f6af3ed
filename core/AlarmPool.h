// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Struct.h"

#include <functional>
#include <memory>
#include <vector>

// Owner of every event object.
//
// Lists, the edit session and open windows hold plain pointers. An event that leaves
// the program's use (fired and removed, dropped by Cancel, deleted and accepted, a new
// event whose dialog was not accepted, a duplicate line of the settings file) is
// retired, not deleted: a message box or the event dialog may still refer to it.
// Retired events are freed by Collect once no modal window is open (depth 0), except
// those that are back in use by then. The pool frees everything it holds when it goes.
class TAlarmPool
{
public:
    TAlarmPool() = default;
    TAlarmPool(const TAlarmPool &) = delete;
    TAlarmPool &operator=(const TAlarmPool &) = delete;

    TAlarm *Create();
    void Retire(TAlarm *Alarm);
    bool IsRetired(const TAlarm *Alarm) const;

    // A modal window (alarm box, dialog) opens or closes around these.
    void EnterModal() { ++m_modalDepth; }
    void LeaveModal();
    int ModalDepth() const { return m_modalDepth; }

    // Frees the retired events for which InUse is false, if no modal window is open.
    // Returns the number freed.
    int Collect(const std::function<bool(const TAlarm *)> &InUse);

    size_t LiveCount() const { return m_live.size(); }
    size_t RetiredCount() const { return m_retired.size(); }

private:
    std::vector<std::unique_ptr<TAlarm>> m_live;
    std::vector<std::unique_ptr<TAlarm>> m_retired;
    int m_modalDepth = 0;
};

// Counts one modal window open for as long as it lives.
class TModalScope
{
public:
    explicit TModalScope(TAlarmPool &Pool) : m_pool(Pool) { m_pool.EnterModal(); }
    ~TModalScope() { m_pool.LeaveModal(); }
    TModalScope(const TModalScope &) = delete;
    TModalScope &operator=(const TModalScope &) = delete;

private:
    TAlarmPool &m_pool;
};
