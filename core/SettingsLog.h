#pragma once

#include <QLoggingCategory>

// "kestrun.settings": where the settings file is, what was read and written, and what was
// left out; silent unless enabled with QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
