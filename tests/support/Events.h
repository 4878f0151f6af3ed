// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AlarmPool.h"

// An event as it stands in the list once its dialog has been accepted: Next at its time.
inline TAlarm *MakeEvent(TAlarmPool &Pool, TDateTime Time, uint16_t Flags = 0, const QString &Message = {},
                         TDateTime Period = 0)
{
    TAlarm *A = Pool.Create();
    A->Time = A->Next = Time;
    A->Flags = Flags;
    A->Message = Message;
    A->Period = Period;
    return A;
}
