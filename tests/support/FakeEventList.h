// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Events.h"
#include "core/EditSession.h"
#include "core/Errors.h"

#include <memory>
#include <vector>

// The list control as the edit session sees it: a real sorted list, the scroll range the
// control would keep, the focused row, and counts of paints.
class TFakeEventList : public TEventListControl
{
public:
    std::unique_ptr<TAlarmList> List = std::make_unique<TAlarmList>(CompareAlarmTimes);
    int32_t Focus = 0;
    // One more with every AddItem (taken or not), one less with every DeleteItem.
    int32_t Range = 0;
    int Invalidated = 0, Repainted = 0;

    TAlarmList *ItemList() const override { return List.get(); }
    void SetItemList(TAlarmList *AList) override
    {
        List.reset(AList);
        Range = List ? List->Count() : 0;
    }
    int32_t AddItem(TAlarm *Alarm) override
    {
        if (!List)
            return -1;
        ++Range;
        return List->AddSorted(Alarm);
    }
    void DeleteItem(int32_t Index) override
    {
        if (!List)
            throw EListError(Index);
        List->Delete(Index);
        List->Pack();
        --Range;
    }
    int32_t FocusedIndex() const override { return Focus; }
    void InvalidateItems() override { ++Invalidated; }
    void RepaintItems() override { ++Repainted; }

    TAlarm *Add(TAlarmPool &Pool, TDateTime Time, uint16_t Flags = 0, const QString &Message = {},
                TDateTime Period = 0)
    {
        TAlarm *A = MakeEvent(Pool, Time, Flags, Message, Period);
        AddItem(A);
        return A;
    }
    std::vector<TAlarm *> Items() const
    {
        std::vector<TAlarm *> R;
        for (int32_t I = 0; List && I < List->Count(); ++I)
            R.push_back(List->Get(I));
        return R;
    }
};
