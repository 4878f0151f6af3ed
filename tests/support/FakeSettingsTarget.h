#pragma once

#include "core/AlarmPool.h"
#include "core/Settings.h"

#include <memory>

// A main window as the settings file sees it: plain fields, a real sorted list and event
// pool, and an outer height that follows the title and menu bars.
class TFakeSettingsTarget : public TSettingsTarget
{
public:
    static constexpr int32_t ClientWidth = 310, ClientHeight = 134;
    static constexpr int32_t CaptionHeight = 22, MenuHeight = 20;

    uint16_t Tone1 = 1, Tone2 = 2;
    int32_t Duration = 3;
    bool StartMinimized = true;
    TDialogCoords Stored;
    // Where the dialogs are now; unset: they do not exist and report the stored fields.
    bool DialogsExist = false;
    TDialogCoords Current;
    bool TitleVisible = false, MenuVisible = false;
    TColor MainColor = 1, ListColor = 2;
    TFontDesc MainFont{QStringLiteral("unset"), 1, 0, 3}, ListFont{QStringLiteral("unset"), 1, 0, 4};
    int32_t Left = 11, Top = 12;
    int32_t W = 1280, H = 1000;
    TDateTime Now = 0;
    TAlarmPool Pool;
    std::unique_ptr<TAlarmList> List = std::make_unique<TAlarmList>(nullptr);
    int Dropped = 0;
    int ListsHanded = 0;

    uint16_t GetTone1() const override { return Tone1; }
    void SetTone1(uint16_t V) override { Tone1 = V; }
    uint16_t GetTone2() const override { return Tone2; }
    void SetTone2(uint16_t V) override { Tone2 = V; }
    int32_t GetDuration() const override { return Duration; }
    void SetDuration(int32_t V) override { Duration = V; }
    bool GetStartMinimized() const override { return StartMinimized; }
    void SetStartMinimized(bool V) override { StartMinimized = V; }
    TDialogCoords GetStoredCoords() const override { return Stored; }
    void SetStoredCoords(const TDialogCoords &C) override { Stored = C; }
    TDialogCoords GetDialogPositions() const override { return DialogsExist ? Current : Stored; }

    bool GetTitleVisible() const override { return TitleVisible; }
    void SetTitleVisible(bool V) override { TitleVisible = V; }
    void SetMenuVisible(bool V) override { MenuVisible = V; }

    TColor GetMainWindowColor() const override { return MainColor; }
    void SetMainWindowColor(TColor V) override { MainColor = V; }
    TFontDesc GetMainFont() const override { return MainFont; }
    void SetMainFont(const TFontDesc &V) override { MainFont = V; }
    TColor GetListColor() const override { return ListColor; }
    void SetListColor(TColor V) override { ListColor = V; }
    TFontDesc GetListFont() const override { return ListFont; }
    void SetListFont(const TFontDesc &V) override { ListFont = V; }

    int32_t GetMainLeft() const override { return Left; }
    void SetMainLeft(int32_t V) override { Left = V; }
    int32_t GetMainTop() const override { return Top; }
    void SetMainTop(int32_t V) override { Top = V; }
    int32_t GetMainWidth() const override { return ClientWidth; }
    int32_t GetMainHeight() const override
    {
        return ClientHeight + (TitleVisible ? CaptionHeight : 0) + (MenuVisible ? MenuHeight : 0);
    }

    void SetItemList(TAlarmList *AList) override
    {
        List.reset(AList);
        ++ListsHanded;
    }
    int32_t AddItem(TAlarm *Alarm) override { return List->AddSorted(Alarm); }
    int32_t ItemCount() const override { return List ? List->Count() : 0; }
    TAlarm *GetItem(int32_t Index) const override { return List->Get(Index); }

    int32_t ScreenWidth() const override { return W; }
    int32_t ScreenHeight() const override { return H; }
    TDateTime CurrentTimeOfDay() const override { return Now; }

    TAlarm *NewAlarm() override { return Pool.Create(); }
    void DropAlarm(TAlarm *Alarm) override
    {
        ++Dropped;
        Pool.Retire(Alarm);
    }

    // An event already in the list, as the event dialog would leave it.
    TAlarm *Add(TDateTime Time, uint16_t Flags, const QString &Message, TDateTime Period = 0)
    {
        if (!List->Compare)
            List = std::make_unique<TAlarmList>(CompareAlarmTimes);
        TAlarm *A = Pool.Create();
        A->Time = A->Next = Time;
        A->Flags = Flags;
        A->Message = Message;
        A->Period = Period;
        List->AddSorted(A);
        return A;
    }
};
