// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Log.h"

// Each definition here backs one declaration in the header, so a new category needs both.
Q_LOGGING_CATEGORY(lcTick, "kestrun.tick", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSound, "kestrun.sound", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "kestrun.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUi, "kestrun.ui", QtWarningMsg)
