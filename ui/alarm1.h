// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AlarmPool.h"
#include "core/AlarmSignal.h"
#include "core/Colors.h"
#include "core/EditSession.h"
#include "core/EndOfRun.h"
#include "core/KsCommon.h"
#include "core/SchedulerTick.h"
#include "core/Settings.h"
#include "platform/desktop/TitleBar.h"
#include "platform/system/WallClockTimer.h"

#include <QFrame>
#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>

class TAlarmNotification;

class QAction;
class QActionGroup;
class QMenu;
class QPushButton;
class QTimer;
class TKsListView;
class TAlarmParametersForm;
class TOptionsForm;
class TAboutForm;
class TAppearanceForm;
class TTrayIcon;
class TTrayMenu;
class TQuickAlarmForm;
class TOutlineOverlay;
class TQtSignalTimer;
class TSessionEnd;

// The program's main window: the event list, the edit session, the scheduler tick and
// the alarm signal, the settings, the notification icon and the window chrome.
class TMainForm : public QMainWindow, public TTickHost, public TSettingsTarget, public TEndOfRunHost
{
    Q_OBJECT
public:
    // Clock and settings path are the real ones in the program, fakes in tests.
    TMainForm(const TClock &Clock, QString SettingsPath, QWidget *Parent = nullptr);
    ~TMainForm() override;

    // Runs the creation steps that follow construction: the end-of-session hook, the
    // help file, today's date, the settings and the notification icon.
    void FormCreate();
    // The dialogs, created once in their order after the main window. The program's start
    // leaves them to their first use: each use creates them first if they are not there yet.
    void CreateDialogs();

    // Settings held by the window itself.
    TSoundSettings Sound;
    bool StartMinimized = false;
    // Where each dialog places itself when it is created (Coords.EditX .. Coords.AboutY).
    TDialogCoords Coords;
    // How an alarm's box answers: the snooze length ([Alarm] Snooze; 0 is off).
    TAlarmSettings AlarmAnswer;

    TAlarmPool Pool;
    // New, Edit, Delete, OK and Cancel over AlarmListView's list; it holds EditedAlarm
    // and DeletedAlarms.
    std::unique_ptr<TEditSession> Session;

    TSchedulerTick Tick;
    std::unique_ptr<TQtSignalTimer> SoundTimer;
    TAlarmSignal Signal;
    // Sleeps until the next tick that can do anything (NextTick); once a second while
    // something is due.
    TWallClockTimer *Timer = nullptr;
    // Ticks run this long after the whole second, so that the second has surely begun.
    static constexpr int64_t TickOffsetMSecs = 3;
    // Arms Timer for the next tick; after every tick and everything that may change when
    // that is (edits, loading, a box opening).
    void ScheduleTimer();

    // Controls, named as the form names them.
    QFrame *Panel1 = nullptr;
    QPushButton *NewButton = nullptr;
    QPushButton *DeleteButton = nullptr;
    QPushButton *EditButton = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *BitBtn1 = nullptr;
    TKsListView *AlarmListView = nullptr;
    QMenu *Event1 = nullptr;
    QMenu *Options1 = nullptr;
    QMenu *Help1 = nullptr;
    QAction *New1 = nullptr, *Edit1 = nullptr, *Delete1 = nullptr, *Exit1 = nullptr;
    QAction *Sound1 = nullptr, *Appearance1 = nullptr, *SaveOptions = nullptr;
    QAction *About1 = nullptr, *Contents1 = nullptr;
    // Options > Snooze: Off and the lengths on offer, one of them checked; a length read
    // from the file that is none of them gets an item of its own.
    QMenu *Snooze1 = nullptr;
    QActionGroup *SnoozeItems = nullptr;
    // Options > Alarm in: the very items of the icon's menu's Alarm in.
    QMenu *AlarmIn1 = nullptr;
    TTrayIcon *TrayIcon() const { return m_tray.get(); }
    // The icon's menu; made with the window, so that it exists with or without an icon.
    TTrayMenu *TrayMenu = nullptr;

    TOptionsForm *OptionsForm = nullptr;
    TAlarmParametersForm *AlarmParametersForm = nullptr;
    TAboutForm *AboutForm = nullptr;
    TAppearanceForm *AppearanceForm = nullptr;

    bool TitleVisible() const { return m_titleVisible; }
    bool MenuVisible() const { return m_menuVisible; }
    void SetTitleVisible(bool Value);
    void SetMenuVisible(bool Value);

    // Whether OK and Cancel put the window into the notification area (an icon is
    // there) or, failing that, minimize it so that it stays reachable.
    bool TrayIconShown() const;
    // Hands the tray icon's left press to the window.
    void WMTrayIcon(int MouseMessage);
    // The window, and an open modal window in front of it, brought back to the user;
    // Token is the one a second start's launcher gave it (may be empty).
    void BringBack(const QString &Token = {});
    // The icon's tip: "Kestrun" and the event that fires next. Follows the list, each
    // firing and midnight, which all pass through ScheduleTimer.
    void UpdateTrayTip();
    // The start with only the notification icon, as if OK had been pressed; the window
    // is shown where there is no notification area. At login the panel may come up a
    // moment after the program: it is waited for this long before the window shows.
    void StartInTray();
    int TrayWaitMSecs = 3000;
    // Set before FormCreate when the window is shown at start: the icon is put up at the
    // event loop's first turn, once the window is on its way to the screen, which then
    // waits for nothing the window does not need.
    bool TrayIconAfterWindow = false;

    TColor PanelColor() const { return m_panelColor; }
    void SetPanelColor(TColor Value);

    // Handlers.
    void NewButtonClick();
    void EditButtonClick();
    void DeleteButtonClick();
    void OKButtonClick();
    void CancelButtonClick();
    void SaveOptionsClick();
    void Exit1Click();
    void About1Click();
    void Contents1Click();
    void Sound1Click();
    void Appearance1Click();
    void SnoozeItemClick(int32_t Minutes);
    // The icon's menu.
    void ShowKestrun1Click();
    void NewEvent1Click();
    void AboutKestrun1Click();
    // Alarm in: a one-off event Minutes from now ("Reminder"), or one the dialog asks for.
    void QuickAlarmClick(int Minutes);
    void QuickAlarmOtherClick();
    // The last quick alarm's choice, which the next one follows.
    bool QuickAlarmSilent = false;
    TQuickAlarmForm *QuickAlarmForm = nullptr;
    void StartAtLogin1Click();
    void HelpButtonClick();
    void TimerTimer();
    // The system's time zone changed: the clock reads it again and the next tick is worked
    // out anew, so events fire at their local time in the new zone.
    void TimeZoneChanged();
    // The program must end now (SIGTERM, SIGHUP, the session's end): it saves, or keeps a
    // recovery file when it cannot, and ends.
    void EndSessionHook(const QString &Why);
    // The session manager's request to save; the program goes on running.
    void CommitDataRequest(const std::function<bool()> &AllowsInteraction);
    QString AlarmListViewGetItemText(TAlarmList *AList, int32_t Index);

    void LoadSettings();
    // Also the end of run's save (TEndOfRunHost).
    void SaveSettings() override;
    // Once after start: the lines the load could not keep, and where the old file goes.
    void ShowLoadReport();
    // Once after start, before the load report: a settings file that cannot be read, and
    // recovery files written when a run could not save at its end.
    void ShowStartNotices();

    // How the program ends at once, and where recovery files go (the program sets the
    // per-user folder; empty: none is written or looked for).
    std::function<void(int)> EndProgram;
    QString RecoveryFolder;

    // Frees retired events once no modal window can still refer to them.
    void CollectRetired();

    // TTickHost
    int32_t EventCount() const override;
    TAlarm *EventAt(int32_t Index) const override;
    bool RemoveEvent(TAlarm *Alarm) override;
    void RepaintList() override;
    void StartSignal() override;
    void SetTillClosed(bool TillClosed) override;
    void StopSignal() override;
    void ShowMessageBox(const QString &Text) override;
    TBoxAnswer AskMessageBox(const QString &Text, int32_t SnoozeMinutes) override;
    int32_t SnoozeMinutes() const override { return AlarmAnswer.Snooze; }
    void AddSnoozed(const TAlarm &Copy) override;
    void SnoozeRefused(const QString &Why) override;

    // TEndOfRunHost
    void ShowErrorBox(const QString &Text) override;
    QString WriteRecovery(QString &Error) override;
    void EndNow(int Code) override;

    void SetMainFont(const TFontDesc &Value);

    // TSettingsTarget
    TSoundSettings GetSound() const override { return Sound; }
    void SetSound(const TSoundSettings &Value) override { Sound = Value; }
    TAppearanceSettings GetAppearance() const override;
    void SetAppearance(const TAppearanceSettings &Value) override;
    TAlarmSettings GetAlarm() const override { return AlarmAnswer; }
    void SetAlarm(const TAlarmSettings &Value) override;
    TDialogCoords GetStoredCoords() const override;
    void SetStoredCoords(const TDialogCoords &C) override;
    TDialogCoords GetDialogPositions() const override;
    QRect MainGeometry() const override;
    void MoveMain(QPoint OuterTopLeft) override;
    QRect ScreenArea() const override;
    TDateTime CurrentTimeOfDay() const override;
    TDateTime CurrentDate() const override;
    TAlarmPool &EventPool() override { return Pool; }
    void SetItemList(TAlarmList *List) override;
    int32_t AddItem(TAlarm *Alarm) override;
    const TAlarmList *ItemList() const override;

protected:
    bool event(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void closeEvent(QCloseEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;

private:
    void ChangeTitleVisible(bool Value, TTitleKeep Keep);
    void UpdateSnoozeItems();
    void FormDblClick();
    void FormMouseDown(Qt::MouseButton Button, QPoint Pos);
    void FormMouseMove(QPoint Pos);
    void FormMouseUp(Qt::MouseButton Button, QPoint Pos);
    bool FormClose();
    void AddTrayIcon();
    void RemoveTrayIcon();
    void PutAway();
    QPoint OuterPos() const;
    void ApplyFonts();
    void FitToClient();
    QPushButton *AcceleratedButton(const QKeyEvent *Event) const;
    template <class TDialog> int ExecModal(TDialog *Dialog);
    void SayNoSound();

    const TClock &m_clock;
    QString m_settingsPath;
    // Until the first save of the run keeps the old file, what the load could not keep.
    TSettingsLoadReport m_loadReport;
    bool m_titleVisible = true;
    bool m_menuVisible = true;
    TColor m_panelColor = clBtnFace;
    TFontDesc m_mainFont;
    std::unique_ptr<TTrayIcon> m_tray;
    std::unique_ptr<TOutlineOverlay> m_outline;
    TSessionEnd *m_sessionEnd = nullptr;
    // The notification of the alarm box open now, and whether its event sounds. That no
    // sound can be heard is said once a run, in the first such notification.
    TAlarmNotification *m_notice = nullptr;
    bool m_noticeSounds = false;
    bool m_lookedForSound = false;
    bool m_saidNoSound = false;

    // Window drag.
    bool Dragging = false;
    QPoint DragStart;
    QRect DragRect;
    // Where the window manager does not move the window as asked, a drag on the body
    // goes to it (compositor drag); a press waits for the pointer to move first, so
    // that clicks and double clicks stay the window's.
    bool m_compositorDrag = false;
    bool m_movesIgnored = false;
    void StartOutlineDrag();
    void CheckMoveTookEffect(QPoint From, QPoint To);
};
