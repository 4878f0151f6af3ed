// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/SystemColors.h"


namespace {

// Translates colours and fonts between the program's own values and Qt's. A TColor is either plain
// RGB with red in the lowest byte or, with SystemColorFlag set, an index that is looked up in a
// palette at the time of conversion. ToQColor sends the second kind through RoleOf, which returns
// the palette role and sets the colour group. FromQColor yields plain RGB, so a system colour
// taken to Qt and back no longer follows the palette.
QPalette::ColorRole RoleOf(uint32_t Index, QPalette::ColorGroup &Group)
{
    // Set before the switch, because ToQColor passes Group in uninitialised and most cases leave
    // it alone.
    Group = QPalette::Active;
    switch (Index) {
    case COLOR_SCROLLBAR: return QPalette::Mid;
    case COLOR_BACKGROUND: return QPalette::Dark;
    case COLOR_ACTIVECAPTION: return QPalette::Highlight;
    case COLOR_INACTIVECAPTION: Group = QPalette::Inactive; return QPalette::Highlight;
    case COLOR_MENU: return QPalette::Window;
    case COLOR_WINDOW: return QPalette::Base;
    case COLOR_WINDOWFRAME: return QPalette::Shadow;
    case COLOR_MENUTEXT: return QPalette::WindowText;
    case COLOR_WINDOWTEXT: return QPalette::WindowText;
    case COLOR_CAPTIONTEXT: return QPalette::HighlightedText;
    case COLOR_ACTIVEBORDER: return QPalette::Window;
    case COLOR_INACTIVEBORDER: Group = QPalette::Inactive; return QPalette::Window;
    case COLOR_APPWORKSPACE: return QPalette::Mid;
    case COLOR_HIGHLIGHT: return QPalette::Highlight;
    case COLOR_HIGHLIGHTTEXT: return QPalette::HighlightedText;
    case COLOR_BTNFACE: return QPalette::Button;
    case COLOR_BTNSHADOW: return QPalette::Dark;
    case COLOR_GRAYTEXT: Group = QPalette::Disabled; return QPalette::WindowText;
    case COLOR_BTNTEXT: return QPalette::ButtonText;
    case COLOR_INACTIVECAPTIONTEXT: Group = QPalette::Inactive; return QPalette::HighlightedText;
    case COLOR_BTNHIGHLIGHT: return QPalette::Light;
    case COLOR_3DDKSHADOW: return QPalette::Shadow;
    case COLOR_3DLIGHT: return QPalette::Midlight;
    case COLOR_INFOTEXT: return QPalette::ToolTipText;
    case COLOR_INFOBK: return QPalette::ToolTipBase;
    // An index without a case still gets a drawable colour, the button face.
    default: return QPalette::Button;
    }
}

} // namespace

QColor ToQColor(TColor Color, const QPalette &Palette)
{
    // The flag has to be tested first: the low byte is an index with it and the red value without
    // it.
    if (Color & SystemColorFlag) {
        QPalette::ColorGroup Group;
        const QPalette::ColorRole Role = RoleOf(Color & 0xFFu, Group);
        return Palette.color(Group, Role);
    }
    // 0xFF8000, for example, gives red 0, green 128 and blue 255.
    return QColor(int(Color & 0xFF), int((Color >> 8) & 0xFF), int((Color >> 16) & 0xFF));
}

TColor FromQColor(const QColor &Color)
{
    // A colour held in another model, such as HSV, is converted first. Alpha has no place in a
    // TColor and is dropped.
    const QColor C = Color.toRgb();
    return TColor(C.red()) | (TColor(C.green()) << 8) | (TColor(C.blue()) << 16);
}

QFont ToQFont(const TFontDesc &Desc)
{
    QFont Font(Desc.Name);
    // Size 0 or less (a hand-edited file) would make Qt warn and pick its own size.
    Font.setPointSize(Desc.Size > 0 ? Desc.Size : 1);
    Font.setBold(Desc.Style & fsBold);
    Font.setItalic(Desc.Style & fsItalic);
    Font.setUnderline(Desc.Style & fsUnderline);
    Font.setStrikeOut(Desc.Style & fsStrikeOut);
    return Font;
}

TFontDesc FromQFont(const QFont &Font, TColor Color)
{
    TFontDesc Desc;
    Desc.Name = Font.family();
    Desc.Size = Font.pointSize();
    Desc.Style = TFontStyles((Font.bold() ? fsBold : 0) | (Font.italic() ? fsItalic : 0) |
                             (Font.underline() ? fsUnderline : 0) | (Font.strikeOut() ? fsStrikeOut : 0));
    Desc.Color = Color;
    return Desc;
}
