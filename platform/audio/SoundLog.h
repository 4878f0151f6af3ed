#pragma once

#include <QLoggingCategory>

// "kestrun.sound": the tone output's choices and failures; silent unless enabled with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcSound)
