#include "core/UiLog.h"

Q_LOGGING_CATEGORY(lcUi, "kestrun.ui", QtWarningMsg)
