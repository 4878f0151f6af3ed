// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Version.h"

#include <QString>
#include <QStringList>

// What the command line asks for. Parsed before any display is opened, so that --help,
// --version and a bad line need none.
struct TCommandLine
{
    enum TAction
    {
        Start,      // no command: start, or bring a running program's window back
        Help,       // Text holds the help
        Version,    // Text holds the version line
        UsageError, // Text holds what is wrong
        Show,       // bring the running program's window back (start it if none runs)
        Add,        // an event at Time
        In,         // a one-off event Duration from now
        List,
        Remove,     // the event at Time
        Quit,       // save and end the running program
    };

    TAction Action = Start;
    // Start with only the notification icon.
    bool Tray = false;
    // --list: one JSON document instead of lines.
    bool Json = false;

    QString Time;     // --add, --remove: as typed
    QString Duration; // --in: as typed
    QString Message;  // --add, --in: the words after the options, joined by blanks
    bool Silent = false;
    bool TillClosed = false;
    bool Disabled = false;
    bool NotPersistent = false;
    QString Every; // --every: as typed; empty when not given
    QString Days;  // --days: as typed ("mon-fri", "sat,sun"); empty when not given
    QString Date;  // --date: as typed (YYYY-MM-DD); empty when not given
    bool Once = false;

    QString Text;

    // A command for the running program (or one started for it).
    bool IsCommand() const { return Action >= Show; }
    // A command that changes the events: with none running, the program is started for it.
    bool Changes() const { return Action == Add || Action == In || Action == Remove; }
};

// Arguments as main() has them, the program's name first. Qt's own options (-style,
// -session, -platform, ...) are let through for the application object to take.
TCommandLine ParseCommandLine(const QStringList &Arguments);
