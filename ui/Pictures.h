// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>

// The program's pictures, compiled in through the resource system.
// Button pictures have two states: normal and disabled.
// Names: "new", "delete", "edit", "ok", "cancel", "help", "test", "nosound".
QIcon ButtonIcon(const char *Name);
class QPushButton;
class QRect;
class QString;
class QWidget;

// A push button showing its two-state picture beside its caption, placed at Geometry.
QPushButton *PictureButton(QWidget *Parent, const char *Picture, const QString &Caption, const QRect &Geometry);

// The program's icon in several sizes, up to 256 pixels (the notification area).
QIcon AppIcon();
// The same up to 64 pixels, for window title bars: every window hands its icon to the
// window manager, and the large sizes would only slow each window's start.
QIcon WindowIcon();
// The about box logo, 95 x 127 logical pixels (from its 190 x 254 rendering on dense screens).
QPixmap AboutLogo();
