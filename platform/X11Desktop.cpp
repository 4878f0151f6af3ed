#include "platform/X11Desktop.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <type_traits>

namespace {

// The few libxcb calls needed, declared here: libxcb is loaded already (Qt's X11
// platform uses it), and its development headers are not needed to build.
struct TCookie
{
    unsigned int Sequence;
};
struct TAtomReply
{
    uint8_t ResponseType, Pad0;
    uint16_t Sequence;
    uint32_t Length;
    uint32_t Atom;
};
struct TOwnerReply
{
    uint8_t ResponseType, Pad0;
    uint16_t Sequence;
    uint32_t Length;
    uint32_t Owner;
};
struct TScreen
{
    uint32_t Root;
};
struct TScreenIterator
{
    TScreen *Data;
    int Rem;
    int Index;
};

struct TXcb
{
    TCookie (*InternAtom)(void *, uint8_t, uint16_t, const char *) = nullptr;
    TAtomReply *(*InternAtomReply)(void *, TCookie, void **) = nullptr;
    TCookie (*GetSelectionOwner)(void *, uint32_t) = nullptr;
    TOwnerReply *(*GetSelectionOwnerReply)(void *, TCookie, void **) = nullptr;
    TCookie (*GetProperty)(void *, uint8_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) = nullptr;
    void *(*GetPropertyReply)(void *, TCookie, void **) = nullptr;
    void *(*GetPropertyValue)(const void *) = nullptr;
    int (*GetPropertyValueLength)(const void *) = nullptr;
    const void *(*GetSetup)(void *) = nullptr;
    TScreenIterator (*SetupRootsIterator)(const void *) = nullptr;
    TCookie (*ChangeProperty)(void *, uint8_t, uint32_t, uint32_t, uint32_t, uint8_t, uint32_t,
                              const void *) = nullptr;
    int (*Flush)(void *) = nullptr;
    bool Ok = false;

    TXcb()
    {
        void *Lib = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!Lib)
            return;
        const auto get = [Lib](auto &Fn, const char *Name) {
            Fn = reinterpret_cast<std::remove_reference_t<decltype(Fn)>>(dlsym(Lib, Name));
            return Fn != nullptr;
        };
        Ok = get(InternAtom, "xcb_intern_atom") && get(InternAtomReply, "xcb_intern_atom_reply") &&
             get(GetSelectionOwner, "xcb_get_selection_owner") &&
             get(GetSelectionOwnerReply, "xcb_get_selection_owner_reply") &&
             get(GetProperty, "xcb_get_property") && get(GetPropertyReply, "xcb_get_property_reply") &&
             get(GetPropertyValue, "xcb_get_property_value") &&
             get(GetPropertyValueLength, "xcb_get_property_value_length") && get(GetSetup, "xcb_get_setup") &&
             get(SetupRootsIterator, "xcb_setup_roots_iterator") &&
             get(ChangeProperty, "xcb_change_property") && get(Flush, "xcb_flush");
    }

    TCookie askAtom(void *C, const char *Name) const
    {
        return InternAtom(C, 0, uint16_t(std::strlen(Name)), Name);
    }

    uint32_t atomReply(void *C, TCookie Cookie) const
    {
        TAtomReply *R = InternAtomReply(C, Cookie, nullptr);
        const uint32_t A = R ? R->Atom : 0;
        std::free(R);
        return A;
    }

    uint32_t atom(void *C, const char *Name) const { return atomReply(C, askAtom(C, Name)); }

    // The property's bytes, or empty.
    QByteArray property(void *C, uint32_t Window, uint32_t Property, uint32_t Type) const
    {
        void *R = GetPropertyReply(C, GetProperty(C, 0, Window, Property, Type, 0, 1024), nullptr);
        if (!R)
            return {};
        const QByteArray Value(static_cast<const char *>(GetPropertyValue(R)), GetPropertyValueLength(R));
        std::free(R);
        return Value;
    }
};

const TXcb &xcb()
{
    static const TXcb Api;
    return Api;
}

void *connection()
{
    auto *X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return X11 ? static_cast<void *>(X11->connection()) : nullptr;
}

// The first screen's root: the program's windows are on it.
uint32_t rootWindow(void *C)
{
    const TXcb &X = xcb();
    const TScreenIterator It = X.SetupRootsIterator(X.GetSetup(C));
    return It.Data ? It.Data->Root : 0;
}

} // namespace

bool X11CompositorRunning()
{
    void *C = connection();
    const TXcb &X = xcb();
    if (!C || !X.Ok)
        return false;
    const uint32_t Selection = X.atom(C, "_NET_WM_CM_S0");
    if (!Selection)
        return false;
    TOwnerReply *R = X.GetSelectionOwnerReply(C, X.GetSelectionOwner(C, Selection), nullptr);
    const bool Owned = R && R->Owner != 0;
    std::free(R);
    return Owned;
}

QString X11WindowManagerName()
{
    void *C = connection();
    const TXcb &X = xcb();
    if (!C || !X.Ok)
        return {};
    // Asked on each press of a drag: the three atoms are asked together, one round trip.
    const TCookie CheckAsked = X.askAtom(C, "_NET_SUPPORTING_WM_CHECK");
    const TCookie NameAsked = X.askAtom(C, "_NET_WM_NAME");
    const TCookie Utf8Asked = X.askAtom(C, "UTF8_STRING");
    const uint32_t Check = X.atomReply(C, CheckAsked);
    const uint32_t Name = X.atomReply(C, NameAsked);
    const uint32_t Utf8 = X.atomReply(C, Utf8Asked);
    const uint32_t WindowType = 33; // XCB_ATOM_WINDOW
    const QByteArray Ids = X.property(C, rootWindow(C), Check, WindowType);
    if (Ids.size() < 4)
        return {};
    uint32_t Wm = 0;
    std::memcpy(&Wm, Ids.constData(), sizeof Wm);
    return QString::fromUtf8(X.property(C, Wm, Name, Utf8));
}

namespace {
int forcedIgnoresMoves = -1;
}

bool WindowManagerIgnoresMoves()
{
    if (forcedIgnoresMoves >= 0)
        return forcedIgnoresMoves == 1;
    const QString Platform = QGuiApplication::platformName();
    if (Platform.startsWith(QLatin1String("wayland")))
        return true;
    if (Platform != QLatin1String("xcb"))
        return false;
    return X11WindowManagerName().contains(QLatin1String("wlroots"), Qt::CaseInsensitive);
}

void SetWindowManagerIgnoresMovesForTest(int Value)
{
    forcedIgnoresMoves = Value;
}

void X11SetUrgencyHint(WId Window, bool Urgent)
{
    void *C = connection();
    const TXcb &X = xcb();
    if (!C || !X.Ok || !Window)
        return;
    constexpr uint32_t WmHints = 35; // XCB_ATOM_WM_HINTS, also its type
    constexpr uint32_t UrgencyFlag = 1u << 8;
    // Flags, input, initial state, icon pixmap, icon window, icon x, icon y, icon mask, window group.
    uint32_t Hints[9] = {};
    const QByteArray Old = X.property(C, uint32_t(Window), WmHints, WmHints);
    std::memcpy(Hints, Old.constData(), std::min<size_t>(sizeof Hints, size_t(Old.size())));
    const uint32_t Flags = Urgent ? Hints[0] | UrgencyFlag : Hints[0] & ~UrgencyFlag;
    if (Flags == Hints[0] && !Old.isEmpty())
        return;
    Hints[0] = Flags;
    X.ChangeProperty(C, 0 /* replace */, uint32_t(Window), WmHints, WmHints, 32, 9, Hints);
    X.Flush(C);
}
