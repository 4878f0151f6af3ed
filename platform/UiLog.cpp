#include "platform/UiLog.h"

Q_LOGGING_CATEGORY(lcUi, "kestrun.ui", QtWarningMsg)
