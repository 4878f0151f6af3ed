#pragma once

#include <QString>

// The program's version, the CMake project's: the About box, --version and the manual page
// give it.
QString ProgramVersion();
