// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// The desktop's autostart entry that starts this program at login with only its
// notification icon: $XDG_CONFIG_HOME/autostart/kestrun.desktop.
QString AutostartEntryPath();

// One argument of an Exec= line, quoted by the desktop entry rules where it needs it
// (blanks and the shell's reserved characters), with '%' doubled and the string
// escapes of the entry's value applied.
QString DesktopExecArgument(const QString &Argument);
// The entry's whole text for Program started with Arguments.
QString AutostartEntryText(const QString &Program, const QStringList &Arguments);

// Whether an entry exists.
bool AutostartEnabled();
// Writes the entry for the running program with "--tray", or removes it. A failure
// raises EWriteError with the entry's path; nothing half-written is left.
void SetAutostart(bool On);
