// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <cstdint>

class QSocketNotifier;
class QTimer;

// A single-shot timer on the wall clock (CLOCK_REALTIME, absolute deadline): it fires on
// time after a suspend, where a monotonic timer would be late by the time slept, and it
// tells when the clock is set, so that the deadline can be worked out again.
class TWallClockTimer : public QObject
{
    Q_OBJECT
public:
    explicit TWallClockTimer(QObject *Parent = nullptr);
    ~TWallClockTimer() override;

    // Fires once, MSecs from now on the wall clock (0: as soon as the loop runs).
    void start(int64_t MSecs);
    void stop();
    bool isActive() const { return m_active; }
    // The span of the last start, milliseconds.
    int64_t interval() const { return m_interval; }

signals:
    void timeout();
    // The wall clock was set while the timer was armed; it is no longer armed.
    void clockChanged();

private:
    void Readable();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_fallback = nullptr; // where no timerfd can be had
    bool m_active = false;
    int64_t m_interval = 0;
};
