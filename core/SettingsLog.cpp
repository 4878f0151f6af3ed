#include "core/SettingsLog.h"

Q_LOGGING_CATEGORY(lcSettings, "kestrun.settings", QtWarningMsg)
