// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AlarmPool.h"
#include "core/AlarmSignal.h"
#include "core/Colors.h"
#include "core/KsCommon.h"
#include "core/Struct.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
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

// The main window's look, as the settings file stores it. The menu bar follows the
// title bar.
struct TAppearanceSettings
{
    bool TitleVisible = true;
    bool StartMinimized = false;
    TColor MainWindowColor = clBtnFace;
    TFontDesc MainFont;
    TColor ListColor = clBtnFace;
    TFontDesc ListFont;

    bool operator==(const TAppearanceSettings &) const = default;
};

// How an alarm's box answers, as the settings file stores it ([Alarm]).
struct TAlarmSettings
{
    int32_t Snooze = 0; // minutes a snooze lasts; 0: off, the box has only OK

    bool operator==(const TAlarmSettings &) const = default;
};

// What the settings file is read into and written from. Plain settings travel as values;
// the rest is live: the window's outer geometry depends on the bars applied just before,
// and the events go through the pool and the list control. The main window implements
// it; tests use a fake.
class TSettingsTarget
{
public:
    virtual ~TSettingsTarget() = default;

    virtual TSoundSettings GetSound() const = 0;
    virtual void SetSound(const TSoundSettings &Value) = 0;
    // Setting it shows or hides the title and menu bars, which changes the outer size.
    virtual TAppearanceSettings GetAppearance() const = 0;
    virtual void SetAppearance(const TAppearanceSettings &Value) = 0;
    // EditX .. AboutY: where each dialog places itself when it is created.
    virtual TAlarmSettings GetAlarm() const = 0;
    virtual void SetAlarm(const TAlarmSettings &Value) = 0;
    virtual TDialogCoords GetStoredCoords() const = 0;
    virtual void SetStoredCoords(const TDialogCoords &Coords) = 0;
    // Where the dialogs are now; a dialog that does not exist gives its stored position.
    virtual TDialogCoords GetDialogPositions() const = 0;

    // The main window's outer (frame) rectangle with the bars as they are now.
    virtual QRect MainGeometry() const = 0;
    virtual void MoveMain(QPoint OuterTopLeft) = 0;
    // The full-screen client area, its origin included (a dock on the left or a bar on
    // top moves it), and the local time of day.
    virtual QRect ScreenArea() const = 0;
    virtual TDateTime CurrentTimeOfDay() const = 0;
    // Today, which the events' rules are armed for.
    virtual TDateTime CurrentDate() const = 0;

    // Where events come from, and where one the list did not take is handed back.
    virtual TAlarmPool &EventPool() = 0;
    // The event list control. SetItemList takes the list over and frees the one it held
    // (not its items); AddItem inserts through the list's ordered insert. ItemList is
    // null while the control has none.
    virtual void SetItemList(TAlarmList *List) = 0;
    virtual int32_t AddItem(TAlarm *Alarm) = 0;
    virtual const TAlarmList *ItemList() const = 0;
};

// What a load could not keep as the file has it: lines it dropped or read otherwise
// than written, and a file it converted. The next save would lose them, so that save
// first keeps the file's old bytes as a backup beside it.
struct TSettingsLoadReport
{
    QString Path;          // the file read
    QStringList NotKept;   // one entry per line: the line, then why
    QString ConvertedFrom; // "UTF-16 LE", "UTF-16 BE" or "Windows-1252" when the file was converted
    QByteArray Original;   // the file's bytes as read
    bool BackupPending = false;
    // Why the file, which exists, could not be read; the run then never writes over it.
    QString ReadError;
};

// Reads the settings file at Path into Target; a missing file gives every default.
// A period that is not a valid time raises EConvertError; the events read so far stay.
// Report, when given, is filled even then.
void LoadSettings(TSettingsTarget &Target, const QString &Path, TSettingsLoadReport *Report = nullptr);
// Writes every setting and the persistent events to Path in one piece.
// Raises EWriteError with the file's full path; the old file then stays as it was.
// With a load report whose backup is pending, the old bytes are first written to
// SettingsBackupPath(Path); when that fails, EBackupError is raised and the file is not
// touched. After a save the backup is no longer pending.
void SaveSettings(TSettingsTarget &Target, const QString &Path, TSettingsLoadReport *Report = nullptr);

// The text SaveSettings would write to Path now; nothing is written.
QByteArray SettingsText(TSettingsTarget &Target, const QString &Path);

// "Kestrun.ini.bak" beside the settings file.
QString SettingsBackupPath(const QString &Path);
// The box at start for a settings file that exists but cannot be read; empty when it was read.
QString SettingsReadErrorText(const TSettingsLoadReport &Report);
// The text of the one box that tells the user after start what the load could not keep
// and where the old file will be kept; empty when the load kept everything.
QString SettingsReportText(const TSettingsLoadReport &Report);

// Bit 1 bold, 2 italic, 4 underline, 8 strikeout; higher bits are ignored.
TFontStyles IntToFontStyle(int32_t Value);
int32_t FontStyleToInt(TFontStyles Style);

// One event as a line of the "Events" section, and back. ParseEventLine fills Alarm's
// Time, Next, Flags (Persistent, and DoneToday once Now has reached Time), Period and
// Message, and is false when the line's time cannot be read (no event then); a bad
// period raises EConvertError. A time or period written shorter than eight characters
// ("7:45:00") is read as far as the blank after it.
QString FormatEventLine(const TAlarm &Alarm);
bool ParseEventLine(const QString &Line, TDateTime Now, TAlarm &Alarm);
