// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Which Qt platform the program starts on. Qt aborts when none of the platforms it is
// told to try can start, so the choice is made, and checked, before the application
// object exists: only platforms whose plugin is installed and whose display answers
// are handed to Qt, X11 first (the program places its own windows, which only X11
// allows), then Wayland.

// What the choice needs to know of the system; tests pass their own.
struct TDisplayProbes
{
    // Whether the platform plugin of that name ("xcb", "wayland") is installed.
    std::function<bool(const QByteArray &Plugin)> PluginPresent;
    std::function<bool()> X11Reachable;
    std::function<bool()> WaylandReachable;
    // Whether a compositor's socket is there, without connecting to it. Enough for Wayland
    // behind an X11 display that answered: Qt tries it only when X11 fails after all, so the
    // start need not load the client library and connect (none: connect).
    std::function<bool()> WaylandSocketPresent;
};

struct TPlatformChoice
{
    // The value for QT_QPA_PLATFORM: platforms separated by ';', tried in turn. Empty
    // when nothing can start.
    QByteArray Platforms;
    // Why nothing can start: one line for the user.
    QString Error;
};

// Requested is QT_QPA_PLATFORM as the user set it (empty: the program chooses);
// Display and WaylandDisplay are DISPLAY and WAYLAND_DISPLAY, for the message.
// Platforms other than X11 and Wayland that the user asks for are passed on unchecked.
TPlatformChoice ChoosePlatform(const QByteArray &Requested, const QByteArray &Display,
                               const QByteArray &WaylandDisplay, const TDisplayProbes &Probes);

// The same for this process: its environment, the installed plugins, and a connection
// opened and closed again to each display.
TPlatformChoice ChoosePlatform();
