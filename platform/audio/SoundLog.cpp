/*
 * Defines the sound log category, with debug and info messages off by default.
 */
#include "platform/audio/SoundLog.h"

Q_LOGGING_CATEGORY(lcSound, "kestrun.sound", QtWarningMsg)
