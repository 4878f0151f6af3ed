#pragma once

#include <QLoggingCategory>

// "kestrun.ui": windows, the desktop and what the program does with them; silent unless
// enabled with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcUi)
