// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/WallClockTimer.h"

#include "core/SchedulerTick.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

TWallClockTimer::TWallClockTimer(QObject *Parent) : QObject(Parent)
{
    m_fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &TWallClockTimer::Readable);
    } else {
        qCWarning(lcTick) << "no wall-clock timer:" << strerror(errno) << "- using a monotonic one";
        m_fallback = new QTimer(this);
        m_fallback->setSingleShot(true);
        m_fallback->setTimerType(Qt::PreciseTimer);
        connect(m_fallback, &QTimer::timeout, this, [this] {
            m_active = false;
            emit timeout();
        });
    }
}

TWallClockTimer::~TWallClockTimer()
{
    delete m_notifier;
    if (m_fd >= 0)
        close(m_fd);
}

void TWallClockTimer::start(int64_t MSecs)
{
    m_interval = std::max<int64_t>(MSecs, 0);
    m_active = true;
    if (m_fallback) {
        m_fallback->start(int(std::min<int64_t>(m_interval, INT32_MAX)));
        return;
    }
    timespec Now{};
    clock_gettime(CLOCK_REALTIME, &Now);
    // An absolute deadline of zero would disarm the timer: at least a nanosecond on.
    const int64_t Ns = int64_t(Now.tv_nsec) + (m_interval % 1000) * 1000000 + 1;
    itimerspec Spec{};
    Spec.it_value.tv_sec = Now.tv_sec + time_t(m_interval / 1000) + time_t(Ns / 1000000000);
    Spec.it_value.tv_nsec = long(Ns % 1000000000);
    if (timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &Spec, nullptr) != 0) {
        // The clock was set since the last arming and nobody read the fd yet: the kernel
        // says so and arms the timer all the same, with the deadline just worked out.
        if (errno == ECANCELED)
            return;
        qCWarning(lcTick) << "arming the wall-clock timer failed:" << strerror(errno);
        m_active = false;
    }
}

void TWallClockTimer::stop()
{
    m_active = false;
    if (m_fallback) {
        m_fallback->stop();
        return;
    }
    const itimerspec Off{};
    timerfd_settime(m_fd, 0, &Off, nullptr);
}

void TWallClockTimer::Readable()
{
    uint64_t Expirations = 0;
    const ssize_t N = read(m_fd, &Expirations, sizeof Expirations);
    if (N == ssize_t(sizeof Expirations)) {
        m_active = false;
        emit timeout();
    } else if (N < 0 && errno == ECANCELED) {
        m_active = false;
        emit clockChanged();
    }
    // EAGAIN: disarmed or re-armed after the notifier saw it; nothing is due.
}
