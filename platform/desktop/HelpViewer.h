// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The program's own help window over "Kestrun.hlp" (HTML beside the executable).
// The file is set once at start; every window opens it at its help context.
void SetHelpFile(const QString &Path);
QString HelpFile();
// Opens the help window at a numbered topic (anchor "topic<N>"), or at its contents.
void ShowHelpTopic(int HelpContext);
void ShowHelpContents();
