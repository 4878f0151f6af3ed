#pragma once

#include <QString>

// The directory of the running executable, with its trailing '/': where the program's
// own files live, whatever the working directory or a symbolic link it was started by.
QString ExecutableDir();
// The settings file, "Kestrun.ini" beside the executable.
QString SettingsFilePath();
