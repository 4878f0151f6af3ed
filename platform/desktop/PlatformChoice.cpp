// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/PlatformChoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <dlfcn.h>
#include <sys/stat.h>
#include <xcb/xcb.h>

namespace {

// The plugin's name of "name:arguments".
QByteArray nameOf(const QByteArray &Item)
{
    // Spaces around the item are dropped and the case is folded, so " XCB:arg" gives "xcb". isX11
    // and isWayland compare in lower case and rely on this.
    const QByteArray Trimmed = Item.trimmed();
    const qsizetype Colon = Trimmed.indexOf(':');
    return (Colon < 0 ? Trimmed : Trimmed.left(Colon)).toLower();
}

bool isX11(const QByteArray &Name)
{
    return Name == "xcb";
}

// A prefix test, so variants such as "wayland-egl" count as Wayland too, while X11 has to match
// exactly.
bool isWayland(const QByteArray &Name)
{
    return Name.startsWith("wayland");
}

// The reason a platform of ours cannot start, or empty when it can.
QString whyNot(const QByteArray &Name, const QByteArray &Display, const QByteArray &WaylandDisplay,
               const TDisplayProbes &Probes, bool BehindX11)
{
    // The display is asked before the plugin: when both are lacking, the user reads about the
    // display.
    if (isX11(Name)) {
        if (!Probes.X11Reachable())
            return Display.isEmpty() ? QStringLiteral("DISPLAY is not set")
                                     : QStringLiteral("the X11 display \"%1\" cannot be opened")
                                           .arg(QString::fromLocal8Bit(Display));
        if (!Probes.PluginPresent("xcb"))
            return QStringLiteral("the Qt X11 platform plugin is not installed");
        return {};
    }
    // The cheaper socket test needs both an X11 entry already kept and a probe that is set; an
    // empty function falls back to the real connection.
    const bool Reachable = BehindX11 && Probes.WaylandSocketPresent ? Probes.WaylandSocketPresent()
                                                                     : Probes.WaylandReachable();
    if (!Reachable)
        return WaylandDisplay.isEmpty() ? QStringLiteral("no Wayland compositor is running")
                                        : QStringLiteral("the Wayland display \"%1\" cannot be opened")
                                              .arg(QString::fromLocal8Bit(WaylandDisplay));
    // Asked as plain "wayland" whichever variant was named, so one installed Wayland plugin is
    // enough for any of them.
    if (!Probes.PluginPresent("wayland"))
        return QStringLiteral("the Qt Wayland platform plugin (package qt6-wayland) is not installed");
    return {};
}

bool pluginInstalled(const QByteArray &Plugin)
{
    // The plugin path Qt itself will search: its own, QT_PLUGIN_PATH and QT_QPA_PLATFORM_PLUGIN_PATH.
    QStringList Dirs;
    const QString Own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    // This directory holds the plugins directly, so unlike the library paths below it gets no
    // "/platforms".
    if (!Own.isEmpty())
        Dirs << Own;
    for (const QString &Path : QCoreApplication::libraryPaths())
        Dirs << Path + QStringLiteral("/platforms");
    // Compared by hand: a name filter compiles a regular expression and loads PCRE2.
    const QString Prefix = QStringLiteral("libq") + QString::fromLatin1(Plugin);
    for (const QString &Dir : Dirs) {
        for (QDirIterator It(Dir, QDir::Files); It.hasNext();) {
            const QString File = It.nextFileInfo().fileName();
            // Only the start and the end are compared: "wayland" finds libqwayland-generic.so as
            // well as libqwayland.so. A directory that does not exist yields no files and is
            // passed over.
            if (File.startsWith(Prefix) && File.endsWith(QLatin1String(".so")))
                return true;
        }
    }
    return false;
}

bool x11Reachable()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    // xcb_connect never returns null: a failed connection is an error object to free.
    xcb_connection_t *Connection = xcb_connect(nullptr, nullptr);
    // The error has to be read before the disconnect, which frees the connection whether or not it
    // succeeded.
    const bool Ok = xcb_connection_has_error(Connection) == 0;
    xcb_disconnect(Connection);
    return Ok;
}

// Loads the display's client library, which the platform plugin loads anyway.
bool waylandReachable()
{
    // A socket handed down is used up by a connection: leave it to Qt.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return true;
    void *Lib = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!Lib)
        return false;
    using Connect = void *(*)(const char *);
    using Disconnect = void (*)(void *);
    const auto connect = reinterpret_cast<Connect>(dlsym(Lib, "wl_display_connect"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(Lib, "wl_display_disconnect"));
    bool Ok = false;
    // Both functions must be found before connecting, or an opened display could not be closed
    // again.
    if (connect && disconnect) {
        if (void *Display = connect(nullptr)) {
            Ok = true;
            disconnect(Display);
        }
    }
    // Comes last: connect and disconnect point into the library and must not be called after this.
    dlclose(Lib);
    return Ok;
}

// Where libwayland-client would connect: WAYLAND_DISPLAY (default "wayland-0"), an absolute
// path or one in XDG_RUNTIME_DIR.
bool waylandSocketPresent()
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return true;
    QByteArray Name = qgetenv("WAYLAND_DISPLAY");
    if (Name.isEmpty())
        Name = "wayland-0";
    // With WAYLAND_DISPLAY unset and XDG_RUNTIME_DIR "/run/user/1000" the path is
    // "/run/user/1000/wayland-0". A relative name without a runtime directory leads nowhere.
    if (!Name.startsWith('/')) {
        const QByteArray Runtime = qgetenv("XDG_RUNTIME_DIR");
        if (Runtime.isEmpty())
            return false;
        Name = Runtime + '/' + Name;
    }
    struct stat Info{};
    // Only the file's type is looked at, so a socket nobody listens on any more still counts as
    // present.
    return ::stat(Name.constData(), &Info) == 0 && S_ISSOCK(Info.st_mode);
}

} // namespace

TPlatformChoice ChoosePlatform(const QByteArray &Requested, const QByteArray &Display,
                               const QByteArray &WaylandDisplay, const TDisplayProbes &Probes)
{
    QList<QByteArray> Wanted =
        Requested.trimmed().isEmpty() ? QList<QByteArray>{"xcb", "wayland"} : Requested.split(';');
    // A user who names one of the two desktop platforms gets the other as a fallback.
    const auto names = [&Wanted](bool (*Kind)(const QByteArray &)) {
        return std::any_of(Wanted.begin(), Wanted.end(), [Kind](const QByteArray &Item) {
            return Kind(nameOf(Item));
        });
    };
    // Both are worked out before Wanted grows. "xcb" becomes "xcb", "wayland"; "offscreen" names
    // neither and gets no fallback.
    const bool NamesX11 = names(&isX11), NamesWayland = names(&isWayland);
    if (NamesX11 && !NamesWayland)
        Wanted << "wayland";
    else if (NamesWayland && !NamesX11)
        Wanted << "xcb";
    QList<QByteArray> Kept;
    // Each reason is kept once: "wayland;wayland-egl" without a compositor reports it a single
    // time.
    QStringList Reasons;
    bool X11Kept = false;
    for (const QByteArray &Entry : Wanted) {
        const QByteArray Item = Entry.trimmed();
        if (Item.isEmpty())
            continue;
        const QByteArray Name = nameOf(Item);
        if (!isX11(Name) && !isWayland(Name)) {
            Kept << Item;
            continue;
        }
        // X11Kept covers earlier entries only, so in "wayland;xcb" Wayland comes first and is
        // tested by a real connection.
        const QString Why = whyNot(Name, Display, WaylandDisplay, Probes, X11Kept);
        if (Why.isEmpty()) {
            // The whole item is kept, arguments and case included; the bare name serves only for
            // the checks.
            Kept << Item;
            X11Kept = X11Kept || isX11(Name);
        }
        else if (!Reasons.contains(Why))
            Reasons << Why;
    }
    TPlatformChoice Choice;
    Choice.Platforms = Kept.join(';');
    // Reasons are dropped as soon as one platform is kept. A request of ";" leaves neither
    // platforms nor reasons, hence the "no platform requested" text.
    if (Choice.Platforms.isEmpty())
        Choice.Error = QStringLiteral("Kestrun cannot start: no display to show its windows on (%1).")
                           .arg(Reasons.isEmpty() ? QStringLiteral("no platform requested")
                                                  : Reasons.join(QStringLiteral("; ")));
    return Choice;
}

TPlatformChoice ChoosePlatform()
{
    TDisplayProbes Probes;
    Probes.PluginPresent = &pluginInstalled;
    Probes.X11Reachable = &x11Reachable;
    Probes.WaylandReachable = &waylandReachable;
    Probes.WaylandSocketPresent = &waylandSocketPresent;
    // The two display values only word the messages; the probes read the environment themselves.
    return ChoosePlatform(qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"), Probes);
}
