// Program start: sound output, application, main window, dialogs, event loop.
#include "core/KsCommon.h"
#include "platform/AppPaths.h"
#include "platform/Application.h"
#include "platform/PlatformChoice.h"
#include "platform/SystemClock.h"
#include "platform/ToneOutputs.h"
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
    // Chosen before any window exists; its silent state at start is the one every
    // ToneOff returns to.
    std::unique_ptr<TToneOutput> Tone = CreateToneOutput();
    SetToneOutput(Tone.get());
    TApplication::SetTitle(QStringLiteral("Kestrun"));
    App.setWindowIcon(WindowIcon());
    // The window goes into the notification area: closing a box must not end the program.
    App.setQuitOnLastWindowClosed(false);

    // Beside the program while its folder is writable, else per user.
    const TSettingsLocation Settings = SettingsLocation();
    PrepareSettingsFile(Settings);

    TSystemClock Clock;
    int Result = 0;
    {
        TMainForm MainForm(Clock, Settings.Path);
        MainForm.FormCreate();
        MainForm.CreateDialogs();
        MainForm.show();
        Result = App.exec();
    }
    SetToneOutput(nullptr);
    return Result;
}
