// SPDX-License-Identifier: GPL-3.0-or-later
// Program start: sound output, application, main window, dialogs, event loop.
#include "core/CommandLine.h"
#include "core/KsCommon.h"
#include "core/Requests.h"
#include "platform/system/AppPaths.h"
#include "platform/desktop/DesktopNotification.h"
#include "platform/desktop/Application.h"
#include "platform/desktop/PlatformChoice.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/SystemClock.h"
#include "platform/audio/SdlSoundFileOutput.h"
#include "platform/audio/ToneOutputs.h"
#include "platform/desktop/TrayIcon.h"
#include "ui/Pictures.h"
#include "ui/MainFormRequests.h"
#include "ui/alarm1.h"

#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <memory>

namespace {

QStringList Arguments(int argc, char **argv)
{
    QStringList Args;
    for (int I = 0; I < argc; ++I)
        Args << QString::fromLocal8Bit(argv[I]);
    return Args;
}

void SayWaiting(long long Pid)
{
    std::fprintf(stderr, "kestrun: waiting for the running program (process %lld) to answer...\n", Pid);
}

int NoAnswer(const QString &SettingsPath)
{
    std::fprintf(stderr,
                 "kestrun: the program already running with %s does not answer; not starting another one.\n",
                 qUtf8Printable(SettingsPath));
    return 1;
}

// An answer as the terminal shows it: the status line's text, or the list.
int Print(const QByteArray &Raw, const TCommandLine &Line)
{
    const std::optional<TAnswer> Answer = DecodeAnswer(Raw);
    if (!Answer) {
        std::fprintf(stderr, "kestrun: the running program gave an answer this command does not understand.\n");
        return 1;
    }
    if (!Answer->Ok) {
        std::fprintf(stderr, "kestrun: %s\n", qUtf8Printable(Answer->Text));
        return 1;
    }
    if (Line.Action == TCommandLine::List)
        std::fputs(qUtf8Printable(FormatEventList(Answer->Events, Line.Json)), stdout);
    else
        std::printf("%s\n", qUtf8Printable(Answer->Text));
    return 0;
}

// A command for the program that owns the settings file. With none running, a command
// that changes events starts one in the notification area and hands it the command, so
// that the program alone writes the file; a list reads the file itself.
int RunCommand(const TCommandLine &Line, const TSettingsLocation &Settings)
{
    const TRequestOrError Built = RequestFromCommandLine(Line);
    if (!Built.Request) {
        std::fprintf(stderr, "kestrun: %s\n", qUtf8Printable(Built.Error));
        if (Built.Status == 2)
            std::fprintf(stderr, "Try 'kestrun --help' for more information.\n");
        return Built.Status;
    }
    const QByteArray Request = EncodeRequest(*Built.Request);
    TSingleInstance Instance(Settings.Path);
    QByteArray Answer;
    switch (Instance.Claim(Request, &Answer, TSingleInstance::DefaultWaitMs, SayWaiting)) {
    case TSingleInstance::Answered:
        return Print(Answer, Line);
    case TSingleInstance::NoAnswer:
        return NoAnswer(Settings.Path);
    case TSingleInstance::Owner:
        break;
    }
    // No program runs, and this start holds the file for as long as it looks at it.
    if (Line.Action == TCommandLine::List) {
        std::fputs(qUtf8Printable(FormatEventList(ReadStoredEvents(Settings.Path, TSystemClock().CurrentTimeOfDay()),
                                                  Line.Json)),
                   stdout);
        return 0;
    }
    if (Line.Action == TCommandLine::Quit) {
        std::printf("Kestrun is not running.\n");
        return 0;
    }
    Instance.Release();
    // Its output would keep a terminal's pipe open long after this command has ended.
    QProcess Program;
    Program.setProgram(ExecutableDir() + QStringLiteral("kestrun"));
    Program.setArguments({QStringLiteral("--tray")});
    Program.setStandardInputFile(QProcess::nullDevice());
    Program.setStandardOutputFile(QProcess::nullDevice());
    Program.setStandardErrorFile(QProcess::nullDevice());
    qint64 Pid = 0;
    if (!Program.startDetached(&Pid)) {
        std::fprintf(stderr, "kestrun: cannot start %s: %s\n", qUtf8Printable(Program.program()),
                     qUtf8Printable(Program.errorString()));
        return 1;
    }
    // However long its start takes (a slow display, a large file), but no longer than
    // it keeps running.
    constexpr int StartWaitMs = 60000;
    if (TSingleInstance::AskOwner(Settings.Path, Request, &Answer, StartWaitMs, [Pid] { return ProcessAlive(Pid); }) ==
        TSingleInstance::Answered)
        return Print(Answer, Line);
    std::fprintf(stderr, "kestrun: the program started for this command ended before it answered "
                         "(is there a display?).\n");
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Read before any display is opened: --help, --version and a bad line need none.
    const TCommandLine Line = ParseCommandLine(Arguments(argc, argv));
    switch (Line.Action) {
    case TCommandLine::Help:
    case TCommandLine::Version:
        std::fputs(qUtf8Printable(Line.Text), stdout);
        return 0;
    case TCommandLine::UsageError:
        std::fprintf(stderr, "kestrun: %s\nTry 'kestrun --help' for more information.\n", qUtf8Printable(Line.Text));
        return 2;
    default:
        break;
    }

    // What a launcher gives this start for its window: no program started from here may
    // take it for its own. When a program already runs, its window is the one shown.
    const QByteArray Token = qgetenv("XDG_ACTIVATION_TOKEN");
    const QByteArray StartupId = qgetenv("DESKTOP_STARTUP_ID");
    qunsetenv("XDG_ACTIVATION_TOKEN");
    qunsetenv("DESKTOP_STARTUP_ID");

    // Beside the program while its folder is writable, else per user. The folder is made
    // first, so that the lock and the socket are named after its real path.
    const TSettingsLocation Settings = SettingsLocation();
    MakeSettingsFolder(Settings);
    if (Line.IsCommand() && Line.Action != TCommandLine::Show)
        return RunCommand(Line, Settings);

    // One program per settings file: a second start brings the first one's window back
    // (with --tray it leaves it as it is) and ends without touching the file. A program
    // still starting, or busy, is waited for; one that never answers is not joined by a
    // second.
    TSingleInstance Instance(Settings.Path);
    TRequest Ping;
    Ping.Verb = TRequest::Ping;
    // The launcher's token goes with the show request; a program from before it knew
    // tokens drops that request, and is then sent the plain one, which every version answers.
    const std::optional<TRequest> Show =
        ShowRequestFor(QString::fromLatin1(Token), QString::fromLatin1(StartupId));
    const QByteArray Plain = TSingleInstance::ShowRequest();
    const QByteArray Ask = Line.Tray ? EncodeRequest(Ping) : Show ? EncodeRequest(*Show) : Plain;
    switch (Instance.Claim(Ask, nullptr, TSingleInstance::DefaultWaitMs, SayWaiting,
                           Line.Tray ? QByteArray() : Plain)) {
    case TSingleInstance::Answered:
        return 0;
    case TSingleInstance::NoAnswer:
        return NoAnswer(Settings.Path);
    case TSingleInstance::Owner:
        break;
    }

    // The program places its own windows, which only X11 allows, so X11 (XWayland on a
    // Wayland session) comes first and Wayland itself second. Qt aborts when no
    // platform starts: a machine without a display gets one line and status 1 instead.
    const TPlatformChoice Platform = ChoosePlatform();
    if (Platform.Platforms.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(Platform.Error));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", Platform.Platforms);
    // This start's own window takes them as Qt does.
    if (!Token.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", Token);
    if (!StartupId.isEmpty())
        qputenv("DESKTOP_STARTUP_ID", StartupId);

    TApplication App(argc, argv);
    // Requests wait in the socket until the event loop runs.
    Instance.Listen();
    PrepareSettingsFile(Settings);

    // Chosen before any window exists; its silent state at start is the one every
    // ToneOff returns to.
    std::unique_ptr<TToneOutput> Tone = CreateToneOutput();
    SetToneOutput(Tone.get());
    // A sound file of the user's choice, when one is set; it opens nothing until an alarm.
    TSdlSoundFileOutput SoundFile;
    SetSoundFileOutput(&SoundFile);
    TApplication::SetTitle(QStringLiteral("Kestrun"));
    App.setWindowIcon(WindowIcon());
    // The window goes into the notification area: closing a box must not end the program.
    App.setQuitOnLastWindowClosed(false);

    TSystemClock Clock;
    int Result = 0;
    {
        TMainForm MainForm(Clock, Settings.Path);
        MainForm.RecoveryFolder = UserConfigHome() + QStringLiteral("kestrun");
        // Just as a press on the notification icon.
        QObject::connect(&Instance, &TSingleInstance::showRequested, &MainForm,
                         [&MainForm] { MainForm.WMTrayIcon(TTrayIcon::LeftButtonDown); });
        TMainFormRequests Requests(MainForm, Clock);
        Instance.SetHandler([&Requests](const QByteArray &Request) { return AnswerRequest(Request, Requests); });
        MainForm.TrayIconAfterWindow = !Line.Tray;
        MainForm.FormCreate();
        // Shown whatever StartMinimized holds: that setting is only kept and written back.
        // --tray (a start at login) leaves only the icon, as OK would.
        if (Line.Tray)
            MainForm.StartInTray();
        else
            MainForm.show();
        // The dialogs are made when one is first opened: a start at login may never need them.
        Result = App.exec();
        Instance.SetHandler({});
    }
    // Exit with a box open ends its loop too: its notification goes before the program.
    WithdrawAlarmNotifications();
    SetSoundFileOutput(nullptr);
    SetToneOutput(nullptr);
    return Result;
}
