// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/alarm1.h"

#include "core/DayTime.h"
#include "core/Errors.h"
#include "core/NextAlarm.h"
#include "core/NextTick.h"
#include "core/QuickAlarm.h"
#include "core/Repeat.h"
#include "platform/system/AppPaths.h"
#include "platform/system/Autostart.h"
#include "platform/desktop/Application.h"
#include "platform/desktop/CornerPlacement.h"
#include "platform/desktop/BringToFront.h"
#include "platform/desktop/DesktopNotification.h"
#include "platform/desktop/HelpViewer.h"
#include "platform/desktop/MessageBoxes.h"
#include "platform/desktop/OutlineOverlay.h"
#include "core/QtSignalTimer.h"
#include "core/Snooze.h"
#include "platform/desktop/ScreenMetrics.h"
#include "platform/system/SessionEnd.h"
#include "platform/system/TimeZoneWatch.h"
#include "platform/desktop/SystemColors.h"
#include "platform/desktop/TitleBar.h"
#include "platform/desktop/TrayIcon.h"
#include "core/Log.h"
#include "platform/system/WallClockTimer.h"
#include "platform/desktop/x11/X11Desktop.h"
#include "ui/Appear.h"
#include "ui/KsLstBox.h"
#include "ui/OptFrm.h"
#include "ui/ParaForm.h"
#include "ui/Pictures.h"
#include "ui/QuickAlarmForm.h"
#include "ui/TrayMenu.h"
#include "ui/about.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <iterator>
#include <tuple>
#include <utility>

namespace {

constexpr int ClientWidth = 308;
constexpr int ClientHeight = 132;

QPushButton *MakeButton(QWidget *Parent, const char *Picture, const QString &Caption, const QString &Hint,
                        QRect Geometry)
{
    QPushButton *B = PictureButton(Parent, Picture, Caption, Geometry);
    // The hints exist but never pop up.
    B->setAccessibleDescription(Hint);
    // Enter on a focused button presses that button; elsewhere it reaches the window (OK).
    B->setAutoDefault(true);
    return B;
}

// Runs a handler for a signal. Qt's signal delivery must not be left by an exception
// (undefined behaviour; its frames would leak and skip their own clean-up), so what a
// handler raises is shown here, in the application object's error box, from the event
// loop once the handler has returned; then the program goes on, as for any other
// handler.
template <class THandler> auto Guarded(TMainForm *Form, THandler Handler)
{
    return [Form, Handler] {
        try {
            std::invoke(Handler, Form);
        } catch (const std::exception &E) {
            TApplication::QueueErrorBox(TApplication::ErrorText(E));
        }
        // Whatever the handler changed (a tick, an edit), the timer wakes for what is next.
        Form->ScheduleTimer();
    };
}

} // namespace

TMainForm::TMainForm(const TClock &Clock, QString SettingsPath, QWidget *Parent)
    : QMainWindow(Parent), Tick(*this, Clock), SoundTimer(std::make_unique<TQtSignalTimer>()),
      Signal(Sound, *SoundTimer), m_clock(Clock), m_settingsPath(std::move(SettingsPath))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Kestrun"));
    setWindowIcon(WindowIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setAutoFillBackground(true);
    Panel1->setFixedSize(ClientWidth, ClientHeight);
    Panel1->installEventFilter(this);
    setCentralWidget(Panel1);

    NewButton = MakeButton(Panel1, "new", QStringLiteral("&New Event"),
                           QStringLiteral("Create new event and set its properties"), {96, 16, 97, 25});
    DeleteButton = MakeButton(Panel1, "delete", QStringLiteral("&Delete Event"),
                              QStringLiteral("Delete event selected in the list"), {96, 56, 97, 25});
    EditButton = MakeButton(Panel1, "edit", QStringLiteral("&Edit Event"),
                            QStringLiteral("Edit properties of selected event"), {96, 96, 97, 25});
    OKButton = MakeButton(Panel1, "ok", QStringLiteral("O&K"),
                          QStringLiteral("Accept changes and close window"), {200, 16, 97, 25});
    OKButton->setDefault(true);
    CancelButton = MakeButton(Panel1, "cancel", QStringLiteral("C&ancel"),
                              QStringLiteral("Abort changes and close window"), {200, 56, 97, 25});
    BitBtn1 = MakeButton(Panel1, "help", QStringLiteral("&Help"), QString(), {200, 96, 97, 25});
    NewButton->setObjectName(QStringLiteral("NewButton"));
    DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
    EditButton->setObjectName(QStringLiteral("EditButton"));
    OKButton->setObjectName(QStringLiteral("OKButton"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));

    AlarmListView = new TKsListView(Panel1);
    AlarmListView->setAccessibleName(QStringLiteral("Events"));
    AlarmListView->setObjectName(QStringLiteral("AlarmListView"));
    AlarmListView->setGeometry(8, 16, 77, 105);
    AlarmListView->SetBorderStyle(bsSingle);
    AlarmListView->SetColor(clBtnFace);
    AlarmListView->setFocusPolicy(Qt::StrongFocus);
    Session = std::make_unique<TEditSession>(*AlarmListView, Pool);
    AlarmListView->OnGetItemText = [this](TAlarmList *AList, int32_t Index) {
        return AlarmListViewGetItemText(AList, Index);
    };
    AlarmListView->OnGetItemRests = [](TAlarmList *AList, int32_t Index) {
        return AList && Index >= 0 && Index < AList->Count() && AList->Get(Index)->RestsToday;
    };

    // A main window has no dialog to keep its default button: a focused button is the
    // default while it has the focus, OK otherwise.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *Now) {
        if (!Now || Now->window() != this)
            return;
        auto *Button = qobject_cast<QPushButton *>(Now);
        OKButton->setDefault(!Button || Button == OKButton);
    });

    QWidget::setTabOrder(NewButton, DeleteButton);
    QWidget::setTabOrder(DeleteButton, EditButton);
    QWidget::setTabOrder(EditButton, OKButton);
    QWidget::setTabOrder(OKButton, CancelButton);
    QWidget::setTabOrder(CancelButton, AlarmListView);
    QWidget::setTabOrder(AlarmListView, BitBtn1);

    connect(NewButton, &QPushButton::clicked, this, Guarded(this, &TMainForm::NewButtonClick));
    connect(DeleteButton, &QPushButton::clicked, this, Guarded(this, &TMainForm::DeleteButtonClick));
    connect(EditButton, &QPushButton::clicked, this, Guarded(this, &TMainForm::EditButtonClick));
    connect(OKButton, &QPushButton::clicked, this, Guarded(this, &TMainForm::OKButtonClick));
    connect(CancelButton, &QPushButton::clicked, this, Guarded(this, &TMainForm::CancelButtonClick));
    connect(BitBtn1, &QPushButton::clicked, this, Guarded(this, &TMainForm::HelpButtonClick));
    // F1 opens the window's own help topic, as in every dialog.
    auto *Help = new QShortcut(QKeySequence::HelpContents, this);
    connect(Help, &QShortcut::activated, this, Guarded(this, &TMainForm::HelpButtonClick));

    QMenuBar *Bar = menuBar();
    Event1 = Bar->addMenu(QStringLiteral("&Event"));
    New1 = Event1->addAction(QStringLiteral("&New"), this, Guarded(this, &TMainForm::NewButtonClick));
    Edit1 = Event1->addAction(QStringLiteral("&Edit"), this, Guarded(this, &TMainForm::EditButtonClick));
    Delete1 =
        Event1->addAction(QStringLiteral("&Delete"), this, Guarded(this, &TMainForm::DeleteButtonClick));
    Event1->addSeparator();
    Exit1 = Event1->addAction(QStringLiteral("Exit"), this, Guarded(this, &TMainForm::Exit1Click));
    Options1 = Bar->addMenu(QStringLiteral("&Options"));
    Sound1 = Options1->addAction(QStringLiteral("&Sound..."), this, Guarded(this, &TMainForm::Sound1Click));
    Appearance1 = Options1->addAction(QStringLiteral("&Appearance..."), this,
                                      Guarded(this, &TMainForm::Appearance1Click));
    Options1->addSeparator();
    SaveOptions = Options1->addAction(QStringLiteral("&Save Options"), this,
                                      Guarded(this, &TMainForm::SaveOptionsClick));
    Options1->addSeparator();
    Snooze1 = Options1->addMenu(QStringLiteral("Sn&ooze"));
    SnoozeItems = new QActionGroup(this);
    UpdateSnoozeItems();
    AlarmIn1 = Options1->addMenu(QStringLiteral("Alarm &in"));
    Help1 = Bar->addMenu(QStringLiteral("&Help"));
    About1 = Help1->addAction(QStringLiteral("About..."), this, Guarded(this, &TMainForm::About1Click));
    Contents1 =
        Help1->addAction(QStringLiteral("Contents..."), this, Guarded(this, &TMainForm::Contents1Click));
    Bar->installEventFilter(this);

    // Queued: a menu of the desktop's (over D-Bus) triggers from inside a call it waits on,
    // and a dialog opened there would hold it up.
    TrayMenu = new TTrayMenu(this);
    TrayMenu->ModalOpen = [this] { return Pool.ModalDepth() > 0 || QApplication::activeModalWidget(); };
    const auto Queued = [this](QAction *Item, void (TMainForm::*Handler)()) {
        connect(Item, &QAction::triggered, this, Guarded(this, Handler), Qt::QueuedConnection);
    };
    Queued(TrayMenu->ShowKestrun1, &TMainForm::ShowKestrun1Click);
    Queued(TrayMenu->NewEvent1, &TMainForm::NewEvent1Click);
    Queued(TrayMenu->StartAtLogin1, &TMainForm::StartAtLogin1Click);
    Queued(TrayMenu->AboutKestrun1, &TMainForm::AboutKestrun1Click);
    Queued(TrayMenu->ExitKestrun1, &TMainForm::Exit1Click);
    for (const int Minutes : QuickAlarmMinutes) {
        QAction *Quick = TrayMenu->AlarmIn1->addAction(QStringLiteral("%1 minutes").arg(Minutes));
        Quick->setObjectName(QStringLiteral("AlarmIn%1").arg(Minutes));
        connect(
            Quick, &QAction::triggered, this,
            [this, Minutes] {
                try {
                    QuickAlarmClick(Minutes);
                } catch (const std::exception &E) {
                    TApplication::QueueErrorBox(TApplication::ErrorText(E));
                }
                ScheduleTimer();
            },
            Qt::QueuedConnection);
    }
    QAction *Other = TrayMenu->AlarmIn1->addAction(QStringLiteral("Other\u2026"));
    Other->setObjectName(QStringLiteral("AlarmInOther"));
    TrayMenu->WindowItems << Other;
    Queued(Other, &TMainForm::QuickAlarmOtherClick);
    // One set of items in both menus, so that they cannot come apart.
    AlarmIn1->addActions(TrayMenu->AlarmIn1->actions());

    ApplyFonts();
    SetPanelColor(clBtnFace);
    FitToClient();

    // The tick only queues itself: a box opened by it must not hold the timer up, so
    // that further ticks keep arriving inside the box's loop.
    Timer = new TWallClockTimer(this);
    connect(Timer, &TWallClockTimer::timeout, this, [this] {
        ScheduleTimer();
        QMetaObject::invokeMethod(this, Guarded(this, &TMainForm::TimerTimer), Qt::QueuedConnection);
    });
    // A set clock moves every moment the timer slept for: work it out again.
    connect(Timer, &TWallClockTimer::clockChanged, this, [this] { ScheduleTimer(); });
    connect(SoundTimer->Timer(), &QTimer::timeout, this, [this] {
        Signal.SoundTimerTimer();
        SayNoSound();
    });

    m_outline = std::make_unique<TOutlineOverlay>();
}

TMainForm::~TMainForm()
{
    // The dialogs may refer to events; they go before the pool.
    delete AppearanceForm;
    delete AboutForm;
    delete AlarmParametersForm;
    delete OptionsForm;
}

void TMainForm::FormCreate()
{
    m_sessionEnd = new TSessionEnd(this);
    connect(m_sessionEnd, &TSessionEnd::endNow, this, &TMainForm::EndSessionHook);
    connect(m_sessionEnd, &TSessionEnd::commitData, this,
            [this] { CommitDataRequest([this] { return m_sessionEnd->AllowsInteraction(); }); });
    connect(new TTimeZoneWatch(this), &TTimeZoneWatch::changed, this, &TMainForm::TimeZoneChanged);
    SetHelpFile(HelpFilePath());
    Tick.LastTickDate = m_clock.CurrentDate();
    try {
        LoadSettings();
    } catch (const std::exception &E) {
        // The window exists with the events read so far; there is no icon.
        TApplication::ShowErrorBox(ErrorText(E));
        ScheduleTimer();
        QTimer::singleShot(0, this, &TMainForm::ShowLoadReport);
        return;
    }
    AddTrayIcon();
    ScheduleTimer();
    // Once the event loop runs and the window is up.
    QTimer::singleShot(0, this, &TMainForm::ShowLoadReport);
}

void TMainForm::CreateDialogs()
{
    if (!OptionsForm)
        OptionsForm = new TOptionsForm(Coords.SoundX, Coords.SoundY, this);
    if (!AlarmParametersForm)
        AlarmParametersForm = new TAlarmParametersForm(AlarmListView, m_clock, Coords.EditX, Coords.EditY, this);
    if (!AboutForm)
        AboutForm = new TAboutForm(Coords.AboutX, Coords.AboutY, this);
    if (!AppearanceForm)
        AppearanceForm = new TAppearanceForm(Coords.OptX, Coords.OptY, this);
}

// ---------------------------------------------------------------- the tick

void TMainForm::ScheduleTimer()
{
    UpdateTrayTip();
    const TNextTick N = NextTick(*this, Tick.LastTickDate, m_clock, TickOffsetMSecs);
    Timer->start(N.InMSecs);
    qCInfo(lcTick).noquote() << "next tick in" << N.InMSecs << "ms, at"
                             << FormatTimeText(DayTime::fromMSecs(N.LocalMSecs % DayTime::MSecsPerDay))
                             << N.Describe() << (N.Alarm ? N.Alarm->GetTimeText() : QString());
}

void TMainForm::TimeZoneChanged()
{
    m_clock.ZoneChanged();
    qCInfo(lcTick).noquote() << "time zone changed: the local time is now" << FormatTimeText(m_clock.CurrentTimeOfDay());
    Tick.ZoneChanged();
    // The timer sleeps until a moment worked out from the old zone's local time.
    ScheduleTimer();
}

void TMainForm::TimerTimer()
{
    if (Pool.ModalDepth() == 0)
        CollectRetired();
    Tick.TimerTimer();
}

void TMainForm::CollectRetired()
{
    Session->collectRetired();
}

int32_t TMainForm::EventCount() const
{
    return AlarmListView->ItemCount();
}

TAlarm *TMainForm::EventAt(int32_t Index) const
{
    if (!AlarmListView->List)
        throw EListError(Index);
    return AlarmListView->List->Get(Index);
}

bool TMainForm::RemoveEvent(TAlarm *Alarm)
{
    if (!AlarmListView->List)
        return false;
    const int32_t Index = AlarmListView->List->IndexOf(Alarm);
    if (Index < 0)
        return false;
    AlarmListView->DeleteItem(Index);
    Pool.Retire(Alarm);
    return true;
}

void TMainForm::RepaintList()
{
    AlarmListView->repaint();
}

void TMainForm::StartSignal()
{
    Signal.StartAlarmSignal();
    // Before the first tone, so that its notification can already say when nothing is heard.
    if (!std::exchange(m_lookedForSound, true))
        if (TToneOutput *Output = ToneOutput())
            Output->Look();
}

void TMainForm::SayNoSound()
{
    const TToneOutput *Output = ToneOutput();
    if (m_saidNoSound || !m_notice || !m_noticeSounds || !Output || Output->Heard())
        return;
    m_saidNoSound = true;
    m_notice->AddLine(QStringLiteral("No sound device: the alarm is silent"));
}

void TMainForm::SetTillClosed(bool TillClosed)
{
    Signal.SoundTillClosed = TillClosed;
}

void TMainForm::StopSignal()
{
    Signal.StopAlarmSignal();
}

void TMainForm::ShowMessageBox(const QString &Text)
{
    AskMessageBox(Text, 0);
}

TTickHost::TBoxAnswer TMainForm::AskMessageBox(const QString &Text, int32_t SnoozeMinutes)
{
    TModalScope Modal(Pool);
    // Also on the desktop's notification server while the box is open, and the box
    // asks for attention: a box under a full-screen window is still noticed.
    TAlarmNotification Notice(Text, SnoozeMinutes);
    // A box opened inside this one has its own; this one's comes back when that closes.
    struct TCurrent
    {
        TMainForm &Form;
        TAlarmNotification *Notice;
        bool Sounds;
        ~TCurrent()
        {
            Form.m_notice = Notice;
            Form.m_noticeSounds = Sounds;
        }
    } Outer{*this, std::exchange(m_notice, &Notice), std::exchange(m_noticeSounds, SoundTimer->Enabled())};
    SayNoSound();
    // The event was marked: ticks inside the box come when the next thing is due.
    ScheduleTimer();
    return ShowAlarmMessageBox(Text, SnoozeMinutes) ? TBoxAnswer::Snooze : TBoxAnswer::Ok;
}

void TMainForm::AddSnoozed(const TAlarm &Copy)
{
    TAlarm *Alarm = Pool.Create();
    *Alarm = Copy;
    AddItem(Alarm);
    AlarmListView->InvalidateItems();
    // Kept at once, as a quick alarm is. The tick goes on whatever the save says.
    try {
        SaveSettings();
    } catch (const std::exception &E) {
        TApplication::QueueErrorBox(TApplication::ErrorText(E));
    }
}

void TMainForm::SnoozeRefused(const QString &Why)
{
    ShowSettingsNoticeBox(TApplication::Title(), Why);
}

void TMainForm::SnoozeItemClick(int32_t Minutes)
{
    // The group has checked the item already.
    AlarmAnswer.Snooze = Minutes;
}

void TMainForm::SetAlarm(const TAlarmSettings &Value)
{
    AlarmAnswer = Value;
    UpdateSnoozeItems();
}

void TMainForm::UpdateSnoozeItems()
{
    std::vector<int32_t> Lengths{0};
    Lengths.insert(Lengths.end(), std::begin(SnoozeMenuMinutes), std::end(SnoozeMenuMinutes));
    if (std::find(Lengths.begin(), Lengths.end(), AlarmAnswer.Snooze) == Lengths.end())
        Lengths.push_back(AlarmAnswer.Snooze);
    for (QAction *Item : SnoozeItems->actions())
        delete Item;
    for (const int32_t Minutes : Lengths) {
        QAction *Item = Snooze1->addAction(Minutes ? QStringLiteral("%1 minutes").arg(Minutes) : QStringLiteral("Off"));
        Item->setCheckable(true);
        Item->setChecked(Minutes == AlarmAnswer.Snooze);
        Item->setData(Minutes);
        SnoozeItems->addAction(Item);
        connect(Item, &QAction::triggered, this,
                Guarded(this, [Minutes](TMainForm *Form) { Form->SnoozeItemClick(Minutes); }));
    }
}

template <class TDialog> int TMainForm::ExecModal(TDialog *Dialog)
{
    int Result;
    {
        TModalScope Modal(Pool);
        Result = Dialog->exec();
    }
    CollectRetired();
    return Result;
}

// ---------------------------------------------------------------- the edit session

QString TMainForm::AlarmListViewGetItemText(TAlarmList *AList, int32_t Index)
{
    // The row's time, as the list shows it by itself, and the rule of an event that does
    // not fire every day.
    QString Text = AlarmListView->DefaultItemText(AList, Index);
    if (Text.isEmpty())
        return Text;
    const QString Rule = RepeatShortText(AList->Get(Index)->Rule, m_clock.CurrentDate());
    return Rule.isEmpty() ? Text : Text + QLatin1Char(' ') + Rule;
}

void TMainForm::NewButtonClick()
{
    CreateDialogs();
    AlarmParametersForm->EditedAlarm = Session->beginNew();
    const int Result = ExecModal(AlarmParametersForm);
    Session->endNew(Result == QDialog::Accepted);
    CollectRetired();
}

void TMainForm::EditButtonClick()
{
    CreateDialogs();
    AlarmParametersForm->EditedAlarm = Session->beginEdit();
    {
        // endEdit reads the event, which may have fired and left the list meanwhile:
        // nothing is freed before it has.
        TModalScope Modal(Pool);
        AlarmParametersForm->exec();
    }
    Session->endEdit();
    CollectRetired();
}

void TMainForm::DeleteButtonClick()
{
    Session->deleteFocused();
}

void TMainForm::OKButtonClick()
{
    PutAway();
    const bool Changed = Session->accept();
    CollectRetired();
    // Accepted changes reach the file at once: a crash or a power cut later loses none.
    if (Changed)
        SaveSettings();
}

void TMainForm::CancelButtonClick()
{
    PutAway();
    Session->cancel();
    CollectRetired();
}

void TMainForm::PutAway()
{
    if (TrayIconShown()) {
        hide();
    } else {
        // With no notification area the taskbar button is the only way back.
        showMinimized();
    }
}

// ---------------------------------------------------------------- menu and help

void TMainForm::SaveOptionsClick()
{
    SaveSettings();
}

void TMainForm::Exit1Click()
{
    close();
}

void TMainForm::About1Click()
{
    CreateDialogs();
    ExecModal(AboutForm);
}

void TMainForm::Contents1Click()
{
    ShowHelpContents();
}

void TMainForm::HelpButtonClick()
{
    ShowHelpTopic(4);
}

void TMainForm::Sound1Click()
{
    CreateDialogs();
    OptionsForm->LoadFrom(Sound.Tone1, Sound.Tone2, Sound.Duration);
    OptionsForm->LoadSoundFrom(Sound.SoundFile, Sound.Volume, Sound.FadeIn);
    if (ExecModal(OptionsForm) == QDialog::Accepted) {
        OptionsForm->StoreTo(Sound.Tone1, Sound.Tone2, Sound.Duration);
        OptionsForm->StoreSoundTo(Sound.SoundFile, Sound.Volume, Sound.FadeIn);
    }
}

void TMainForm::Appearance1Click()
{
    CreateDialogs();
    TAppearanceForm *F = AppearanceForm;
    F->MainWindowColor = m_panelColor;
    F->ListColor = AlarmListView->Color();
    F->ListFont = AlarmListView->Font();
    F->MainFont = m_mainFont;
    F->HideMenu = !m_menuVisible;
    F->StartMinimized = StartMinimized;
    if (ExecModal(F) == QDialog::Accepted) {
        SetPanelColor(F->MainWindowColor);
        SetMainFont(F->MainFont);
        AlarmListView->SetFont(F->ListFont);
        AlarmListView->SetColor(F->ListColor);
        SetMenuVisible(!F->HideMenu);
        SetTitleVisible(!F->HideMenu);
        StartMinimized = F->StartMinimized;
    }
    update();
    Panel1->update();
    AlarmListView->update();
}

// ---------------------------------------------------------------- start and end

void TMainForm::LoadSettings()
{
    ::LoadSettings(*this, m_settingsPath, &m_loadReport);
}

void TMainForm::SaveSettings()
{
    ::SaveSettings(*this, m_settingsPath, &m_loadReport);
}

void TMainForm::ShowStartNotices()
{
    const QString Unreadable = SettingsReadErrorText(m_loadReport);
    if (!Unreadable.isEmpty())
        ShowSettingsNoticeBox(TApplication::Title(), Unreadable);
    const QString Recovered = RecoveryNoticeText(TakeRecoveryNotes(RecoveryFolder), m_settingsPath);
    if (!Recovered.isEmpty())
        ShowSettingsNoticeBox(TApplication::Title(), Recovered);
}

void TMainForm::ShowLoadReport()
{
    ShowStartNotices();
    const QString Text = SettingsReportText(m_loadReport);
    if (!Text.isEmpty())
        ShowSettingsNoticeBox(TApplication::Title(), Text);
}

bool TMainForm::FormClose()
{
    try {
        SaveSettings();
    } catch (const std::exception &E) {
        TApplication::ShowErrorBox(ErrorText(E));
        return false;
    }
    RemoveTrayIcon();
    return true;
}

void TMainForm::closeEvent(QCloseEvent *Event)
{
    if (!FormClose()) {
        Event->ignore();
        return;
    }
    Event->accept();
    if (m_sessionEnd)
        m_sessionEnd->SetQuitting();
    QCoreApplication::quit();
}

void TMainForm::EndSessionHook(const QString &Why)
{
    EndRunNow(*this, Why);
}

void TMainForm::CommitDataRequest(const std::function<bool()> &AllowsInteraction)
{
    CommitSessionData(*this, AllowsInteraction);
}

void TMainForm::ShowErrorBox(const QString &Text)
{
    TApplication::ShowErrorBox(Text);
}

QString TMainForm::WriteRecovery(QString &Error)
{
    return WriteRecoveryFile(SettingsText(*this, m_settingsPath), RecoveryFolder, m_settingsPath,
                             QDateTime::currentDateTime(), Error);
}

void TMainForm::EndNow(int Code)
{
    // The boxes go with the program, and so must their notifications.
    WithdrawAlarmNotifications();
    if (EndProgram)
        EndProgram(Code);
    else
        EndProgramNow(Code);
}

// ---------------------------------------------------------------- notification icon

void TMainForm::AddTrayIcon()
{
    m_tray = std::make_unique<TTrayIcon>(AppIcon());
    connect(m_tray.get(), &TTrayIcon::mouseMessage, this, &TMainForm::WMTrayIcon);
    m_tray->SetMenu(TrayMenu);
    UpdateTrayTip();
    if (TrayIconAfterWindow)
        QTimer::singleShot(0, m_tray.get(), [Tray = m_tray.get()] { Tray->Add(); });
    else
        m_tray->Add();
}

void TMainForm::UpdateTrayTip()
{
    if (m_tray)
        m_tray->SetToolTip(NextAlarmToolTip(NextAlarm(*this, Tick.LastTickDate), Tick.LastTickDate));
}

void TMainForm::StartInTray()
{
    if (TrayIconShown()) {
        OKButtonClick();
        return;
    }
    if (!m_tray || TrayWaitMSecs <= 0) {
        show();
        return;
    }
    // Qt puts the icon into a notification area that appears later by itself; until then
    // nothing shows, so the wait is short and ends at the first sign of one.
    auto *Wait = new QTimer(this);
    Wait->setInterval(100);
    const qint64 Until = QDateTime::currentMSecsSinceEpoch() + TrayWaitMSecs;
    connect(Wait, &QTimer::timeout, this, [this, Wait, Until] {
        const bool Shown = isVisible();
        const bool Tray = TrayIconShown();
        if (!Shown && !Tray && QDateTime::currentMSecsSinceEpoch() < Until)
            return;
        Wait->stop();
        Wait->deleteLater();
        if (Shown)
            return;
        if (Tray)
            OKButtonClick();
        else
            show();
    });
    Wait->start();
}

void TMainForm::ShowKestrun1Click()
{
    WMTrayIcon(TTrayIcon::LeftButtonDown);
}

void TMainForm::NewEvent1Click()
{
    // A modal window opened after the menu did: the item is no longer to be had.
    if (TrayMenu->ModalOpen())
        return;
    WMTrayIcon(TTrayIcon::LeftButtonDown);
    NewButtonClick();
}

void TMainForm::AboutKestrun1Click()
{
    if (!TrayMenu->ModalOpen())
        About1Click();
}

void TMainForm::QuickAlarmClick(int Minutes)
{
    const TQuickAlarm Q = MakeQuickAlarm(*AlarmListView, Pool, Minutes * 60LL, QuickAlarmDefaultMessage(),
                                         QuickAlarmSilent, Tick.LastTickDate, m_clock.CurrentTimeOfDay());
    if (!Q.Alarm)
        throw Exception(Q.Refusal);
    // Kept at once, as an accepted edit is: the window may not come up again before a crash.
    SaveSettings();
}

void TMainForm::QuickAlarmOtherClick()
{
    if (TrayMenu->ModalOpen())
        return;
    if (!QuickAlarmForm)
        QuickAlarmForm = new TQuickAlarmForm(this);
    QuickAlarmForm->Prepare(QuickAlarmSilent);
    while (ExecModal(QuickAlarmForm) == QDialog::Accepted) {
        const bool Silent = QuickAlarmForm->Silent();
        const TQuickAlarm Q = MakeQuickAlarm(*AlarmListView, Pool, QuickAlarmForm->Seconds(),
                                             QuickAlarmForm->Message(), Silent, Tick.LastTickDate,
                                             m_clock.CurrentTimeOfDay());
        if (Q.Alarm) {
            QuickAlarmSilent = Silent;
            SaveSettings();
            return;
        }
        QuickAlarmForm->Refuse(Q.Refusal);
    }
}

void TMainForm::StartAtLogin1Click()
{
    // The check mark shows what is on disk, whether the change worked or not.
    try {
        SetAutostart(!AutostartEnabled());
    } catch (...) {
        TrayMenu->UpdateItems();
        throw;
    }
    TrayMenu->UpdateItems();
}

void TMainForm::RemoveTrayIcon()
{
    if (m_tray)
        m_tray->Remove();
}

bool TMainForm::TrayIconShown() const
{
    return m_tray && m_tray->IsAdded() && TTrayIcon::Available();
}

void TMainForm::WMTrayIcon(int MouseMessage)
{
    if (MouseMessage != TTrayIcon::LeftButtonDown)
        return;
    BringBack();
}

void TMainForm::BringBack(const QString &Token)
{
    // An open modal window stays in front of it and keeps the keyboard, so the token,
    // good for one activation, is the modal window's.
    QWidget *Modal = QApplication::activeModalWidget();
    BringToFront(*this, Modal ? QString() : Token);
    showNormal();
    if (Modal)
        BringToFront(*Modal, Token);
}

// ---------------------------------------------------------------- chrome

void TMainForm::SetTitleVisible(bool Value)
{
    // Only the height changes; the double click keeps the client area in its place instead.
    ChangeTitleVisible(Value, TTitleKeep::Outer);
}

void TMainForm::ChangeTitleVisible(bool Value, TTitleKeep Keep)
{
    if (m_titleVisible == Value)
        return;
    m_titleVisible = Value;
    SetTitleBarVisible(this, Value, Keep);
    FitToClient();
    update();
}

void TMainForm::SetMenuVisible(bool Value)
{
    m_menuVisible = Value;
    Event1->menuAction()->setVisible(Value);
    Options1->menuAction()->setVisible(Value);
    Help1->menuAction()->setVisible(Value);
    menuBar()->setVisible(Value);
    FitToClient();
}

void TMainForm::FitToClient()
{
    // The client area keeps its size; the window grows or shrinks around it (the thin
    // frame of a window without title bar is part of the window).
    const int Frame = HasTitleBar(this) ? 0 : ThinFrameWidth;
    const int MenuHeight = m_menuVisible ? menuBar()->sizeHint().height() : 0;
    setFixedSize(ClientWidth + 2 * Frame, ClientHeight + MenuHeight + 2 * Frame);
}

void TMainForm::paintEvent(QPaintEvent *Event)
{
    QMainWindow::paintEvent(Event);
    if (!m_titleVisible) {
        QPainter P(this);
        PaintThinFrame(this, P);
    }
}

void TMainForm::SetPanelColor(TColor Value)
{
    m_panelColor = Value;
    QPalette Pal = Panel1->palette();
    Pal.setColor(QPalette::Window, ToQColor(Value, QApplication::palette()));
    Panel1->setPalette(Pal);
}

// ---------------------------------------------------------------- settings target

TAppearanceSettings TMainForm::GetAppearance() const
{
    return {m_titleVisible, StartMinimized,         m_panelColor,
            m_mainFont,     AlarmListView->Color(), AlarmListView->Font()};
}

void TMainForm::SetAppearance(const TAppearanceSettings &V)
{
    SetTitleVisible(V.TitleVisible);
    SetMenuVisible(V.TitleVisible);
    StartMinimized = V.StartMinimized;
    SetPanelColor(V.MainWindowColor);
    SetMainFont(V.MainFont);
    AlarmListView->SetColor(V.ListColor);
    AlarmListView->SetFont(V.ListFont);
}

// The outer position. Qt's own copy of the frame can stay stale after the title bar
// came back, so a shown window asks its native window; a hidden one keeps pos().
QPoint TMainForm::OuterPos() const
{
    return isVisible() ? OuterGeometry(this).topLeft() : pos();
}

QRect TMainForm::MainGeometry() const
{
    // Before the window manager has framed the window, its frame is the style's.
    if (isVisible() || !HasTitleBar(this))
        return {OuterPos(), OuterGeometry(this).size()};
    return {OuterPos(),
            QSize(width() + 2 * FrameWidth(this), height() + CaptionHeight(this) + 2 * FrameWidth(this))};
}

void TMainForm::MoveMain(QPoint OuterTopLeft)
{
    move(OuterTopLeft);
    // A place at the screen's corner was reckoned with the style's frame: it is put
    // right once the window manager's frame is known.
    const QRect Screen = ScreenArea();
    const QSize Outer = MainGeometry().size();
    KeepInCorner(this, OuterTopLeft, OuterTopLeft.x() == Screen.x() + Screen.width() - Outer.width(),
                 OuterTopLeft.y() == Screen.y() + Screen.height() - Outer.height());
}

TDialogCoords TMainForm::GetStoredCoords() const
{
    return Coords;
}

void TMainForm::SetStoredCoords(const TDialogCoords &C)
{
    Coords = C;
}

TDialogCoords TMainForm::GetDialogPositions() const
{
    TDialogCoords C = GetStoredCoords();
    if (AlarmParametersForm)
        std::tie(C.EditX, C.EditY) =
            std::pair(AlarmParametersForm->pos().x(), AlarmParametersForm->pos().y());
    if (AppearanceForm)
        std::tie(C.OptX, C.OptY) = std::pair(AppearanceForm->pos().x(), AppearanceForm->pos().y());
    if (OptionsForm)
        std::tie(C.SoundX, C.SoundY) = std::pair(OptionsForm->pos().x(), OptionsForm->pos().y());
    if (AboutForm)
        std::tie(C.AboutX, C.AboutY) = std::pair(AboutForm->pos().x(), AboutForm->pos().y());
    return C;
}

void TMainForm::SetItemList(TAlarmList *List)
{
    AlarmListView->SetItemList(List);
}

int32_t TMainForm::AddItem(TAlarm *Alarm)
{
    return AlarmListView->AddItem(Alarm);
}

const TAlarmList *TMainForm::ItemList() const
{
    return AlarmListView->List;
}

QRect TMainForm::ScreenArea() const
{
    return FullScreenArea();
}

TDateTime TMainForm::CurrentTimeOfDay() const
{
    return m_clock.CurrentTimeOfDay();
}

TDateTime TMainForm::CurrentDate() const
{
    return m_clock.CurrentDate();
}

void TMainForm::SetMainFont(const TFontDesc &Value)
{
    m_mainFont = Value;
    ApplyFonts();
}

void TMainForm::ApplyFonts()
{
    const QFont F = ToQFont(m_mainFont);
    const QColor C = ToQColor(m_mainFont.Color, QApplication::palette());
    for (QPushButton *B : {NewButton, DeleteButton, EditButton, OKButton, CancelButton, BitBtn1}) {
        B->setFont(F);
        QPalette Pal = B->palette();
        Pal.setColor(QPalette::ButtonText, C);
        B->setPalette(Pal);
    }
}

bool TMainForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == Panel1) {
        switch (Event->type()) {
        case QEvent::MouseButtonDblClick:
            // The bars go and come with the client area kept in its place on the screen,
            // which is where the second press of a double click would leave the window.
            if (static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton)
                FormDblClick();
            return true;
        case QEvent::MouseButtonPress:
            FormMouseDown(static_cast<QMouseEvent *>(Event)->button(),
                          static_cast<QMouseEvent *>(Event)->position().toPoint());
            return true;
        case QEvent::MouseMove:
            FormMouseMove(static_cast<QMouseEvent *>(Event)->position().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            FormMouseUp(static_cast<QMouseEvent *>(Event)->button(),
                        static_cast<QMouseEvent *>(Event)->position().toPoint());
            return true;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TMainForm::FormDblClick()
{
    // The double click's second press and release fall on either side of the toggle and
    // move the window by what the bars took or gave, so the client area stays where it
    // was on the screen. The title bar keeps it there by itself; the menu bar's height
    // is made up for here.
    const int MenuBefore = m_menuVisible ? menuBar()->sizeHint().height() : 0;
    SetMenuVisible(!m_menuVisible);
    const int MenuAfter = m_menuVisible ? menuBar()->sizeHint().height() : 0;
    move(pos() + QPoint(0, MenuBefore - MenuAfter));
    ChangeTitleVisible(!m_titleVisible, TTitleKeep::Client);
}

void TMainForm::FormMouseDown(Qt::MouseButton Button, QPoint Pos)
{
    if (Button != Qt::LeftButton)
        return;
    DragStart = Pos;
    Dragging = true;
    m_compositorDrag = m_movesIgnored || WindowManagerIgnoresMoves();
    if (!m_compositorDrag)
        StartOutlineDrag();
}

void TMainForm::StartOutlineDrag()
{
    Panel1->grabMouse();
    DragRect = OuterGeometry(this);
    m_outline->Show(DragRect);
}

void TMainForm::FormMouseMove(QPoint Pos)
{
    if (!Dragging)
        return;
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        // The release went elsewhere (the window was re-framed under the mouse).
        if (!m_compositorDrag) {
            Panel1->releaseMouse();
            m_outline->Hide();
        }
        Dragging = false;
        return;
    }
    if (m_compositorDrag) {
        if ((Pos - DragStart).manhattanLength() < QApplication::startDragDistance())
            return;
        m_compositorDrag = false;
        // The compositor moves the window with the pointer from here and takes the release.
        if (windowHandle() && windowHandle()->startSystemMove()) {
            qCDebug(lcUi) << "drag handed to the window manager";
            Dragging = false;
            return;
        }
        StartOutlineDrag();
    }
    DragRect = OuterGeometry(this).translated(Pos - DragStart);
    m_outline->Move(DragRect);
}

void TMainForm::FormMouseUp(Qt::MouseButton Button, QPoint Pos)
{
    if (Button != Qt::LeftButton || !Dragging)
        return;
    Dragging = false;
    if (m_compositorDrag) {
        // A click: the pointer never went far enough to move the window.
        m_compositorDrag = false;
        return;
    }
    Panel1->releaseMouse();
    m_outline->Hide();
    const QPoint From = OuterPos();
    move(pos() + (Pos - DragStart));
    CheckMoveTookEffect(From, From + (Pos - DragStart));
}

void TMainForm::CheckMoveTookEffect(QPoint From, QPoint To)
{
    if (From == To || !isVisible())
        return;
    // A window manager that leaves the window where it was ignores moves (a tiling one):
    // later drags are handed to it.
    QTimer::singleShot(500, this, [this, From, To] {
        if (!isVisible() || Dragging || OuterPos() != From)
            return;
        qCInfo(lcUi) << "the window manager did not move the window to" << To
                     << "; drags go to the window manager from now on";
        m_movesIgnored = true;
    });
}

QPushButton *TMainForm::AcceleratedButton(const QKeyEvent *Event) const
{
    for (QPushButton *B : {NewButton, DeleteButton, EditButton, OKButton, CancelButton, BitBtn1}) {
        const QKeySequence Mnemonic = QKeySequence::mnemonic(B->text());
        if (!Mnemonic.isEmpty() && Event->keyCombination() == Mnemonic[0] && B->isVisible() && B->isEnabled())
            return B;
    }
    return nullptr;
}

bool TMainForm::event(QEvent *Event)
{
    // A button's accelerator comes before the menu bar's, as in a form: Alt+E is the Edit
    // Event button and Alt+H the Help button, not the Event and Help menus. Left to the
    // shortcut map, the two would be ambiguous and neither would run.
    if (Event->type() == QEvent::ShortcutOverride && AcceleratedButton(static_cast<QKeyEvent *>(Event))) {
        Event->accept();
        return true;
    }
    return QMainWindow::event(Event);
}

void TMainForm::keyPressEvent(QKeyEvent *Event)
{
    if (QPushButton *B = AcceleratedButton(Event)) {
        B->animateClick();
        return;
    }
    switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OKButton->click();
        return;
    case Qt::Key_Escape:
        CancelButton->click();
        return;
    default:
        QMainWindow::keyPressEvent(Event);
    }
}
