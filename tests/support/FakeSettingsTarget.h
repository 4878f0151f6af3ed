// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Events.h"
#include "core/AlarmPool.h"
#include "core/Settings.h"

#include <memory>

// A main window as the settings file sees it: plain values, a real sorted list and event
// pool, and an outer height that follows the title and menu bars.
class TFakeSettingsTarget : public TSettingsTarget
{
public:
    static constexpr int32_t ClientWidth = 310, ClientHeight = 134;
    static constexpr int32_t CaptionHeight = 22, MenuHeight = 20;

    TSoundSettings Sound{1, 2, 3, QString(), 100, false};
    TAppearanceSettings Appearance{
        false, true, 1, {QStringLiteral("unset"), 1, 0, 3}, 2, {QStringLiteral("unset"), 1, 0, 4}};
    bool MenuVisible = false;
    TAlarmSettings AlarmAnswer;
    TDialogCoords Stored;
    // Where the dialogs are now; unset: they do not exist and report the stored fields.
    bool DialogsExist = false;
    TDialogCoords Current;
    int32_t Left = 11, Top = 12;
    int32_t X = 0, Y = 0, W = 1280, H = 1000;
    TDateTime Now = 0;
    TDateTime Today = 46381; // a Friday: 2026-12-25
    TAlarmPool Pool;
    std::unique_ptr<TAlarmList> List = std::make_unique<TAlarmList>(nullptr);
    int ListsHanded = 0;

    // Events the loader handed back (a time already taken).
    int Dropped() const { return int(Pool.RetiredCount()); }

    TSoundSettings GetSound() const override { return Sound; }
    void SetSound(const TSoundSettings &V) override { Sound = V; }
    TAppearanceSettings GetAppearance() const override { return Appearance; }
    void SetAppearance(const TAppearanceSettings &V) override
    {
        Appearance = V;
        MenuVisible = V.TitleVisible;
    }
    TAlarmSettings GetAlarm() const override { return AlarmAnswer; }
    void SetAlarm(const TAlarmSettings &V) override { AlarmAnswer = V; }
    TDialogCoords GetStoredCoords() const override { return Stored; }
    void SetStoredCoords(const TDialogCoords &C) override { Stored = C; }
    TDialogCoords GetDialogPositions() const override { return DialogsExist ? Current : Stored; }

    QRect MainGeometry() const override
    {
        return {Left, Top, ClientWidth,
                ClientHeight + (Appearance.TitleVisible ? CaptionHeight : 0) +
                    (MenuVisible ? MenuHeight : 0)};
    }
    void MoveMain(QPoint P) override { std::tie(Left, Top) = std::pair(P.x(), P.y()); }
    QRect ScreenArea() const override { return {X, Y, W, H}; }
    TDateTime CurrentTimeOfDay() const override { return Now; }
    TDateTime CurrentDate() const override { return Today; }

    TAlarmPool &EventPool() override { return Pool; }
    void SetItemList(TAlarmList *AList) override
    {
        List.reset(AList);
        ++ListsHanded;
    }
    int32_t AddItem(TAlarm *Alarm) override { return List->AddSorted(Alarm); }
    const TAlarmList *ItemList() const override { return List.get(); }
    int32_t ItemCount() const { return List ? List->Count() : 0; }
    TAlarm *GetItem(int32_t Index) const { return List->Get(Index); }

    // An event already in the list, as the event dialog would leave it.
    TAlarm *Add(TDateTime Time, uint16_t Flags, const QString &Message, TDateTime Period = 0)
    {
        if (!List->Compare)
            List = std::make_unique<TAlarmList>(CompareAlarmTimes);
        TAlarm *A = MakeEvent(Pool, Time, Flags, Message, Period);
        List->AddSorted(A);
        return A;
    }
};
