// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/PlatformChoice.h"

#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

// The machine a case runs on. By default no display answers and both plugins are installed, so a
// case names just what differs: {} is a machine with both plugins and nothing to show a window on.
struct TSystem
{
    bool X11 = false;
    bool Wayland = false;
    bool XcbPlugin = true;
    bool WaylandPlugin = true;
};

// Runs ChoosePlatform on a described machine instead of the real one. WaylandSocketPresent is not
// assigned here; the tables still expect a Wayland fallback behind X11 to follow S.Wayland.
TPlatformChoice Choose(const TSystem &S, const char *Requested = "", const char *Display = "",
                       const char *WaylandDisplay = "")
{
    TDisplayProbes Probes;
    // Exact names only: "wayland-egl" or "offscreen" gets false here, yet the table expects such
    // entries to stay in the list. A lookup by the full requested entry would drop them.
    Probes.PluginPresent = [S](const QByteArray &Plugin) {
        return Plugin == "xcb" ? S.XcbPlugin : Plugin == "wayland" ? S.WaylandPlugin : false;
    };
    Probes.X11Reachable = [S] { return S.X11; };
    Probes.WaylandReachable = [S] { return S.Wayland; };
    return ChoosePlatform(Requested, Display, WaylandDisplay, Probes);
}

} // namespace

TEST(PlatformChoice, X11FirstThenWaylandOfWhatCanStart)
{
    // Expected is the whole list, order included. For "xcb;offscreen" with no display, xcb is
    // dropped and offscreen stays; for "xcb:nograb" the option after the colon must survive.
    struct
    {
        TSystem System;
        const char *Requested;
        const char *Expected;
    } Cases[] = {
        {{.X11 = true, .Wayland = false}, "", "xcb"},
        {{.X11 = true, .Wayland = true}, "", "xcb;wayland"},  // XWayland on a Wayland session
        {{.X11 = false, .Wayland = true}, "", "wayland"},     // no XWayland
        {{.X11 = true, .Wayland = true, .WaylandPlugin = false}, "", "xcb"},
        {{.X11 = true, .Wayland = true, .XcbPlugin = false}, "", "wayland"},
        // The user's choice comes first; the other desktop platform is its fallback.
        {{.X11 = true, .Wayland = true}, "wayland", "wayland;xcb"},
        {{.X11 = true, .Wayland = false}, "wayland", "xcb"},
        {{.X11 = false, .Wayland = true}, "xcb", "wayland"},
        {{.X11 = true, .Wayland = true}, "wayland-egl;xcb", "wayland-egl;xcb"},
        {{.X11 = true, .Wayland = false}, "xcb:nograb", "xcb:nograb"},
        // Other platforms are the user's business and are not checked.
        {{.X11 = false, .Wayland = false}, "offscreen", "offscreen"},
        {{.X11 = false, .Wayland = false}, "xcb;offscreen", "offscreen"},
    };
    for (const auto &C : Cases) {
        const TPlatformChoice Choice = Choose(C.System, C.Requested);
        EXPECT_EQ(Choice.Platforms.toStdString(), C.Expected) << "requested '" << C.Requested << "'";
        // Dropping a platform that cannot start is no error while another one remains.
        EXPECT_TRUE(Choice.Error.isEmpty()) << Choice.Error.toStdString();
    }
}

TEST(PlatformChoice, WaylandBehindAnX11DisplayIsOnlyLookedFor)
{
    // Qt reaches a Wayland fallback only when X11 fails, so the start does not connect for it;
    // first in line, or with no X11, it is connected to as before.
    struct
    {
        bool X11;
        bool Socket;
        const char *Requested;
        const char *Expected;
        // How many times WaylandReachable may be called, not how many platforms are chosen.
        int Connections;
    } Cases[] = {
        {true, true, "", "xcb;wayland", 0},
        {true, false, "", "xcb", 0},
        {false, true, "", "wayland", 1},
        {true, true, "wayland", "wayland;xcb", 1},
    };
    for (const auto &C : Cases) {
        int Connections = 0;
        TDisplayProbes Probes;
        Probes.PluginPresent = [](const QByteArray &) { return true; };
        Probes.X11Reachable = [&C] { return C.X11; };
        // Counts the call, then always answers true. In the row without a socket, Wayland can
        // therefore be missing from the result only because the socket probe said no.
        Probes.WaylandReachable = [&Connections] { return ++Connections, true; };
        Probes.WaylandSocketPresent = [&C] { return C.Socket; };
        const TPlatformChoice Choice = ChoosePlatform(C.Requested, ":0", "wayland-0", Probes);
        EXPECT_EQ(Choice.Platforms.toStdString(), C.Expected) << "requested '" << C.Requested << "'";
        EXPECT_EQ(Connections, C.Connections) << "requested '" << C.Requested << "'";
    }
}

TEST(PlatformChoice, NothingToStartOnIsOneLineSayingWhy)
{
    struct
    {
        TSystem System;
        const char *Requested;
        const char *Display;
        const char *WaylandDisplay;
        // Fragments that must all appear in the one message: with neither display set, it has to
        // give the X11 reason and the Wayland reason together.
        std::vector<const char *> Says;
    } Cases[] = {
        {{}, "", "", "", {"DISPLAY is not set", "no Wayland compositor is running"}},
        {{}, "", ":7", "wayland-3", {"\":7\" cannot be opened", "\"wayland-3\" cannot be opened"}},
        {{.Wayland = true, .WaylandPlugin = false}, "", "", "wayland-0", {"qt6-wayland"}},
        {{.X11 = true, .XcbPlugin = false}, "xcb", ":0", "", {"X11 platform plugin is not installed"}},
    };
    for (const auto &C : Cases) {
        const TPlatformChoice Choice = Choose(C.System, C.Requested, C.Display, C.WaylandDisplay);
        EXPECT_TRUE(Choice.Platforms.isEmpty()) << Choice.Platforms.toStdString();
        const std::string Error = Choice.Error.toStdString();
        EXPECT_THAT(Error, HasSubstr("Kestrun cannot start"));
        EXPECT_EQ(Error.find('\n'), std::string::npos);
        for (const char *Part : C.Says)
            EXPECT_THAT(Error, HasSubstr(Part));
    }
}

TEST(PlatformChoice, ProbesTheRealSystemWithoutADisplay)
{
    // The test runs with neither display set (its environment keeps whatever the runner
    // has, so only the variables it clears count).
    const QByteArray Display = qgetenv("DISPLAY"), Wayland = qgetenv("WAYLAND_DISPLAY"),
                     Runtime = qgetenv("XDG_RUNTIME_DIR"), Requested = qgetenv("QT_QPA_PLATFORM");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    // A platform requested by the runner, such as offscreen, would be kept without a check and
    // leave the list non-empty.
    qunsetenv("QT_QPA_PLATFORM");
    // With WAYLAND_DISPLAY unset, a Wayland client still tries the default socket name in this
    // directory, so a running compositor could be found there.
    qputenv("XDG_RUNTIME_DIR", "/nonexistent-kestrun-runtime");
    const TPlatformChoice Choice = ChoosePlatform();
    // EXPECT, not ASSERT: a failure must not return before the environment is put back for the
    // tests that follow.
    EXPECT_TRUE(Choice.Platforms.isEmpty());
    EXPECT_THAT(Choice.Error.toStdString(), HasSubstr("DISPLAY is not set"));
    qputenv("DISPLAY", Display);
    qputenv("WAYLAND_DISPLAY", Wayland);
    qputenv("XDG_RUNTIME_DIR", Runtime);
    qputenv("QT_QPA_PLATFORM", Requested);
    // qputenv with a null array leaves the variable set but empty, so one that was unset at the
    // start has to be removed again.
    if (Display.isNull())
        qunsetenv("DISPLAY");
    if (Wayland.isNull())
        qunsetenv("WAYLAND_DISPLAY");
    if (Runtime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    if (Requested.isNull())
        qunsetenv("QT_QPA_PLATFORM");
}
