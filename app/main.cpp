// Program start: sound output, application, main window, dialogs, event loop.
#include "core/KsCommon.h"
#include "platform/AppPaths.h"
#include "platform/Application.h"
#include "platform/PlatformChoice.h"
#include "platform/SingleInstance.h"
#include "platform/SystemClock.h"
#include "platform/ToneOutputs.h"
#include "platform/TrayIcon.h"
#include "ui/Pictures.h"
#include "ui/alarm1.h"

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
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
    TApplication::SetTitle(QStringLiteral("Kestrun"));
    App.setWindowIcon(WindowIcon());
    // The window goes into the notification area: closing a box must not end the program.
    App.setQuitOnLastWindowClosed(false);

    TSystemClock Clock;
    int Result = 0;
    {
        TMainForm MainForm(Clock, Settings.Path);
        // Just as a press on the notification icon.
        QObject::connect(&Instance, &TSingleInstance::showRequested, &MainForm,
                         [&MainForm] { MainForm.WMTrayIcon(TTrayIcon::LeftButtonDown); });
        MainForm.FormCreate();
        MainForm.CreateDialogs();
        // Shown whatever StartMinimized holds: that setting is only kept and written back.
        MainForm.show();
        Result = App.exec();
    }
    SetToneOutput(nullptr);
    return Result;
}
