// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/AlarmPool.h"
#include "core/CommandLine.h"
#include "core/EditSession.h"
#include "core/RepeatRule.h"
#include "core/Settings.h"
#include "core/Struct.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A command from the command line for the running program, as one request line:
//   kestrun 2 <verb> [key=value]...\n
// with every value percent-encoded, so a line holds no blank, newline or non-ASCII byte.
// The answer is a status line, "ok <text>" or "no <text>" (a refusal), and for a list
// "ok <count>" followed by one line per event.
struct TRequest
{
    enum TVerb
    {
        Add,
        In,
        List,
        Remove,
        Quit,
        Ping, // is anyone there: a start with --tray while the program runs
        Show, // a plain second start: bring the window back
    };

    TVerb Verb = List;
    QString Time;       // Add, Remove: a time of day as typed (hh:mm:ss, h:mm:ss, hh:mm)
    qint64 Seconds = 0; // In: from now
    QString Message;
    bool Silent = false;
    bool TillClosed = false;
    bool Disabled = false;
    bool Persistent = true;
    QString Period; // Add: hh:mm:ss; empty when the event does not repeat
    QString Rule;   // Add: the days as the settings file stores them ("Mon,Fri", "2027-01-15"); empty: every day
    bool Once = false; // Add: the next date its time comes
    // Show: what the launcher gave the second start for its window, Wayland's activation
    // token and X11's startup id; either may be empty.
    QString Token;
    QString StartupId;

    bool operator==(const TRequest &) const = default;
};

// The longest message an event holds, as the event dialog's field takes it.
constexpr int MaxMessageLength = 255;

// The longest activation token or startup id handed on.
constexpr int MaxActivationTokenLength = 512;
// Whether a launcher's token may be handed on: not empty, at most MaxActivationTokenLength
// printable ASCII characters, no blank. It comes from another process and stays opaque.
bool IsActivationToken(const QString &Text);
// A second start's show request with the launcher's token and startup id, each left out
// when it is no token; nothing when neither is left (the plain show request serves then).
std::optional<TRequest> ShowRequestFor(const QString &Token, const QString &StartupId);

QByteArray EncodeRequest(const TRequest &Request);
// Nothing for a line that is not a request of this version, or not well-formed.
std::optional<TRequest> DecodeRequest(const QByteArray &Line);

// What a command line comes to: a request, or why there is none.
struct TRequestOrError
{
    std::optional<TRequest> Request;
    QString Error;
    // 1: a value the event dialog would refuse as well; 2: a usage error.
    int Status = 0;
};
// Reads DURATION and PERIOD and checks what can be checked without the event list, so a
// refused command never has to start the program.
TRequestOrError RequestFromCommandLine(const TCommandLine &Line);

// "mon-fri", "sat,sun", "mon,wed-fri", "Monday" (any letter case; a span may wrap, as
// "fri-mon"); the weekdays as TRepeatRule's bits, or nothing when unreadable.
std::optional<uint8_t> ParseDayList(const QString &Text);

// "10m", "1h30m", "90s", "1:30" (hours and minutes), "1:30:00"; seconds, or nothing when
// unreadable or not between one second and a day.
std::optional<qint64> ParseDuration(const QString &Text);

// What the running program offers the requests.
class TRequestHost
{
public:
    virtual ~TRequestHost();
    virtual TEventListControl &Events() = 0;
    virtual TAlarmPool &Pool() = 0;
    virtual TDateTime Now() const = 0;
    // The date, for the rules: whole days since 1899-12-30.
    virtual TDateTime Today() const = 0;
    // The events changed: saved now, as every change is. Raises the write error.
    virtual void Save() = 0;
    // Saves and ends the program once the answer has gone. Raises the write error.
    virtual void Quit() = 0;
    // Brings the window back, with what the second start's launcher gave it (either may be empty).
    virtual void Show(const QString &Token, const QString &StartupId) = 0;
};

// Runs one request line; the answer is empty for a line that is no request (the
// connection is then dropped unanswered).
QByteArray AnswerRequest(const QByteArray &Line, TRequestHost &Host);

// One event as a list answer carries it back.
struct TListedEvent
{
    TDateTime Time = 0;
    TDateTime Next = 0;
    uint16_t Flags = 0;
    TDateTime Period = 0;
    TRepeatRule Rule;
    QString Message;
};

// The answer as the command line takes it.
struct TAnswer
{
    bool Ok = false;
    QString Text; // the status line's text
    QList<TListedEvent> Events;
};
// Nothing for an answer that is not well-formed.
std::optional<TAnswer> DecodeAnswer(const QByteArray &Answer);

// The events the settings file at Path holds, for a list while no program runs (a file
// that cannot be read lists none). Raises nothing.
QList<TListedEvent> ReadStoredEvents(const QString &Path, TDateTime Now);

// --list: one line per event (time, rule, flags, message), or one JSON array.
QString FormatEventList(const QList<TListedEvent> &Events, bool Json);
