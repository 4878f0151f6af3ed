// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program's version, the CMake project's: the About box, --version and the manual page
// give it.
QString ProgramVersion();

// The application id (reverse DNS) the package installs the launcher and the icon by: the
// desktop entry and icon the program names to the desktop.
QString ApplicationId();
