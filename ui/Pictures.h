#pragma once

#include <QIcon>
#include <QPixmap>

// The program's pictures, compiled in through the resource system.
// Button pictures have two states: normal and disabled.
// Names: "new", "delete", "edit", "ok", "cancel", "help", "test", "nosound".
QIcon ButtonIcon(const char *Name);
// The program's icon in several sizes (windows and the notification area).
QIcon AppIcon();
// The about box logo, 95 x 127.
QPixmap AboutLogo();
