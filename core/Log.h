// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>

// The program's logging categories, silent below warnings unless enabled with QT_LOGGING_RULES
// (for example QT_LOGGING_RULES="kestrun.*=true").

// "kestrun.tick": each tick's firings, with the event's time and the wall-clock moment in ms.
Q_DECLARE_LOGGING_CATEGORY(lcTick)
// "kestrun.sound": the tone output's choices and failures.
Q_DECLARE_LOGGING_CATEGORY(lcSound)
// "kestrun.settings": where the settings file is, what was read and written, and what was left out.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
// "kestrun.ui": windows, the desktop and what the program does with them.
Q_DECLARE_LOGGING_CATEGORY(lcUi)
