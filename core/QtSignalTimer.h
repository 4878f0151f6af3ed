// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AlarmSignal.h"

#include <QObject>

class QTimer;

// SoundTimer: a precise QTimer behind the signal's timer interface. Its timeout is connected
// by the owner to the signal step.
class TQtSignalTimer : public QObject, public TSignalTimer
{
    Q_OBJECT
public:
    explicit TQtSignalTimer(QObject *Parent = nullptr);
    ~TQtSignalTimer() override;

    QTimer *Timer() const { return m_timer; }

    // A running timer is restarted only by a different interval.
    void SetInterval(int Ms) override;
    // Enabling a running timer leaves it running in its rhythm.
    void SetEnabled(bool Value) override;
    bool Enabled() const override;

private:
    QTimer *m_timer;
};
