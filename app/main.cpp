// Program start: sound output, application, main window, dialogs, event loop.
#include "core/CommandLine.h"
#include "core/KsCommon.h"
#include "platform/system/AppPaths.h"
#include "platform/desktop/Application.h"
#include "platform/desktop/PlatformChoice.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/SystemClock.h"
#include "platform/audio/SdlSoundFileOutput.h"
#include "platform/audio/ToneOutputs.h"
#include "platform/desktop/TrayIcon.h"
#include "ui/Pictures.h"
#include "ui/alarm1.h"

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
    case TCommandLine::Add:
    case TCommandLine::In:
    case TCommandLine::List:
    case TCommandLine::Remove:
    case TCommandLine::Quit:
        std::fprintf(stderr, "kestrun: this command is not available in this build\n");
        return 2;
    default:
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

    TApplication App(argc, argv);

    // Beside the program while its folder is writable, else per user.
    const TSettingsLocation Settings = SettingsLocation();
    // One program per settings file: a second start brings the first one's window back
    // and ends without touching the file.
    TSingleInstance Instance(Settings.Path);
    if (Instance.AskRunningOrListen())
        return 0;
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
        MainForm.FormCreate();
        MainForm.CreateDialogs();
        // Shown whatever StartMinimized holds: that setting is only kept and written back.
        // --tray (a start at login) leaves only the icon, as OK would.
        if (Line.Tray)
            MainForm.StartInTray();
        else
            MainForm.show();
        Result = App.exec();
    }
    SetSoundFileOutput(nullptr);
    SetToneOutput(nullptr);
    return Result;
}
