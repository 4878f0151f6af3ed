#pragma once

#include "core/Colors.h"
#include "core/KsCommon.h"
#include "core/Struct.h"

#include <QString>
#include <cstdint>

// Positions (left, top) of the four dialogs: Event Parameters (Edit), Appearance (Opt),
// Sound Options (Sound) and About.
struct TDialogCoords
{
    int32_t EditX = 0, EditY = 0;
    int32_t OptX = 0, OptY = 0;
    int32_t SoundX = 0, SoundY = 0;
    int32_t AboutX = 0, AboutY = 0;

    bool operator==(const TDialogCoords &) const = default;
};

// Everything the settings file is read into and written from: the main window's own
// fields, its windows, its event list control and what it knows of the platform.
// The main window implements it; tests use a fake.
class TSettingsTarget
{
public:
    virtual ~TSettingsTarget() = default;

    // Fields of the main window (Get/Set so that the fields can keep their own names).
    virtual uint16_t GetTone1() const = 0;
    virtual void SetTone1(uint16_t Value) = 0;
    virtual uint16_t GetTone2() const = 0;
    virtual void SetTone2(uint16_t Value) = 0;
    virtual int32_t GetDuration() const = 0;
    virtual void SetDuration(int32_t Value) = 0;
    virtual bool GetStartMinimized() const = 0;
    virtual void SetStartMinimized(bool Value) = 0;
    // EditX .. AboutY: where each dialog places itself when it is created.
    virtual TDialogCoords GetStoredCoords() const = 0;
    virtual void SetStoredCoords(const TDialogCoords &Coords) = 0;
    // Where the dialogs are now; a dialog that does not exist gives its stored position.
    virtual TDialogCoords GetDialogPositions() const = 0;

    // Title bar and menu bar. Showing or hiding them changes the window's outer size.
    virtual bool GetTitleVisible() const = 0;
    virtual void SetTitleVisible(bool Value) = 0;
    virtual void SetMenuVisible(bool Value) = 0;

    // Panel1's background, the main window's font, the list's background and font.
    virtual TColor GetMainWindowColor() const = 0;
    virtual void SetMainWindowColor(TColor Value) = 0;
    virtual TFontDesc GetMainFont() const = 0;
    virtual void SetMainFont(const TFontDesc &Value) = 0;
    virtual TColor GetListColor() const = 0;
    virtual void SetListColor(TColor Value) = 0;
    virtual TFontDesc GetListFont() const = 0;
    virtual void SetListFont(const TFontDesc &Value) = 0;

    // The main window's outer (frame) position, and its outer size at this moment.
    virtual int32_t GetMainLeft() const = 0;
    virtual void SetMainLeft(int32_t Value) = 0;
    virtual int32_t GetMainTop() const = 0;
    virtual void SetMainTop(int32_t Value) = 0;
    virtual int32_t GetMainWidth() const = 0;
    virtual int32_t GetMainHeight() const = 0;

    // The event list control. SetItemList takes the list over and frees the one it held
    // (not its items); AddItem inserts through the list's ordered insert. While loading,
    // LoadSettings looks into the list it handed over to leave out a time already taken.
    virtual void SetItemList(TAlarmList *List) = 0;
    virtual int32_t AddItem(TAlarm *Alarm) = 0;
    virtual int32_t ItemCount() const = 0;
    virtual TAlarm *GetItem(int32_t Index) const = 0;

    // The full-screen client area (W and H) and the local time of day.
    virtual int32_t ScreenWidth() const = 0;
    virtual int32_t ScreenHeight() const = 0;
    virtual TDateTime CurrentTimeOfDay() const = 0;

    // A new event from the event pool, and one the list did not take, handed back to it.
    virtual TAlarm *NewAlarm() = 0;
    virtual void DropAlarm(TAlarm *Alarm) = 0;
};

// Reads the settings file at Path into Target; a missing file gives every default.
// A period that is not a valid time raises EConvertError; the events read so far stay.
void LoadSettings(TSettingsTarget &Target, const QString &Path);
// Writes every setting and the persistent events to Path in one piece.
// Raises EWriteError with the file's full path; the old file then stays as it was.
void SaveSettings(TSettingsTarget &Target, const QString &Path);

// Bit 1 bold, 2 italic, 4 underline, 8 strikeout; higher bits are ignored.
TFontStyles IntToFontStyle(int32_t Value);
int32_t FontStyleToInt(TFontStyles Style);

// One event as a line of the "Events" section, and back. ParseEventLine fills Alarm's
// Time, Next, Flags (Persistent, and DoneToday once Now has reached Time), Period and
// Message; a bad period raises EConvertError.
QString FormatEventLine(const TAlarm &Alarm);
void ParseEventLine(const QString &Line, TDateTime Now, TAlarm &Alarm);
