// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/QtSignalTimer.h"

#include <QTimer>

// Adapts a QTimer, owned as a Qt child and deleted with this object, to the signal's timer
// interface; both setters skip calls that change nothing, so the running rhythm holds.
TQtSignalTimer::TQtSignalTimer(QObject *Parent) : QObject(Parent), m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::PreciseTimer);
}

TQtSignalTimer::~TQtSignalTimer() = default;

void TQtSignalTimer::SetInterval(int Ms)
{
    // QTimer restarts on every setInterval, even to the same value.
    if (Ms != m_timer->interval())
        m_timer->setInterval(Ms);
}

void TQtSignalTimer::SetEnabled(bool Value)
{
    // Calling start() on an active QTimer would begin its interval anew.
    if (Value == m_timer->isActive())
        return;
    if (Value)
        m_timer->start();
    else
        m_timer->stop();
}

bool TQtSignalTimer::Enabled() const
{
    return m_timer->isActive();
}
