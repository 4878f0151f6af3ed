#include "platform/SoundLog.h"

Q_LOGGING_CATEGORY(lcSound, "kestrun.sound", QtWarningMsg)
