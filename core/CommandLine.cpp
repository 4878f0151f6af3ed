// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <initializer_list>

namespace {

// Turns the argument list into one TCommandLine: an action with its checked modifiers, or
// UsageError with the text to show. ParseCommandLine declares the options, lets QCommandLineParser
// read them and answers help and version first. It then settles on at most one command and refuses
// repeats, conflicting rules and modifiers that do not fit it. Times, periods and dates stay text
// here and are tested only for being blank. The first check that fails returns, so each later step
// can rely on those before it.
struct TQtOption
{
    const char *Name;
    bool TakesValue;
};

// The options QApplication takes itself; a session manager restarts the program with
// -session, and users have long passed -style or -platform.
constexpr TQtOption QtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"qwindowicon", true}, {"qwindowtitle", true}, {"session", true},
    {"display", true}, {"geometry", true}, {"style", true}, {"stylesheet", true}, {"name", true},
    {"title", true}, {"reverse", false}, {"widgetcount", false}, {"nograb", false}, {"dograb", false},
    {"sync", false}, {"visual", true},
};

// Without a value name the option takes no value, so --silent=yes makes the parse fail.
QCommandLineOption Flag(const QStringList &Names, const QString &Description)
{
    return QCommandLineOption(Names, Description);
}

// The value name is what makes the parser expect a value, as --in=10m or as --in 10m.
QCommandLineOption Valued(const QString &Name, const QString &Description, const QString &ValueName)
{
    return QCommandLineOption(QStringList {Name}, Description, ValueName);
}

// Starts from a fresh result, so a refusal carries nothing of what was already filled in.
TCommandLine Usage(const QString &Text)
{
    TCommandLine R;
    R.Action = TCommandLine::UsageError;
    R.Text = Text;
    return R;
}

} // namespace

// Arguments must begin with the program's name, as the parser skips the first entry.
TCommandLine ParseCommandLine(const QStringList &Arguments)
{
    QCommandLineParser P;
    // -session and the other options of Qt are single-dash words; --add and the rest
    // are read the GNU way, with --opt=value or --opt value.
    P.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Options may follow the message: in --add 07:15 Tea --silent the last word is still a flag,
    // not part of the text.
    P.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    P.setApplicationDescription(QStringLiteral(
        "Alarm clock and reminder in the notification area.\n"
        "With a command, the running program (started for it when none runs and the\n"
        "command changes events) applies it and answers with one status line."));

    const QCommandLineOption Help = Flag({QStringLiteral("h"), QStringLiteral("help")},
                                         QStringLiteral("Show this help and exit."));
    const QCommandLineOption Version = Flag({QStringLiteral("v"), QStringLiteral("version")},
                                            QStringLiteral("Show the version and exit."));
    const QCommandLineOption Tray =
        Flag({QStringLiteral("tray")}, QStringLiteral("Start with only the notification icon."));
    const QCommandLineOption Show =
        Flag({QStringLiteral("show")}, QStringLiteral("Bring up the main window of the running program."));
    const QCommandLineOption Add =
        Valued(QStringLiteral("add"), QStringLiteral("Add an event at TIME (hh:mm:ss or hh:mm)."), QStringLiteral("TIME"));
    const QCommandLineOption In = Valued(
        QStringLiteral("in"), QStringLiteral("Add a one-off event DURATION from now (10m, 1h30m, 90s, 1:30)."),
        QStringLiteral("DURATION"));
    const QCommandLineOption Silent = Flag({QStringLiteral("silent")}, QStringLiteral("With --add/--in: no sound."));
    const QCommandLineOption TillClosed = Flag(
        {QStringLiteral("till-closed")}, QStringLiteral("With --add/--in: sound until the message is closed."));
    const QCommandLineOption Disabled =
        Flag({QStringLiteral("disabled")}, QStringLiteral("With --add: disabled for the rest of today."));
    const QCommandLineOption NotPersistent = Flag(
        {QStringLiteral("not-persistent")}, QStringLiteral("With --add: removed once fired, not kept from day to day."));
    const QCommandLineOption Every = Valued(
        QStringLiteral("every"), QStringLiteral("With --add: repeat every PERIOD (hh:mm:ss or a duration)."),
        QStringLiteral("PERIOD"));
    const QCommandLineOption Days = Valued(
        QStringLiteral("days"), QStringLiteral("With --add: only on these weekdays (mon-fri, sat,sun, mon,wed,fri)."),
        QStringLiteral("DAYS"));
    const QCommandLineOption Date =
        Valued(QStringLiteral("date"), QStringLiteral("With --add: only on this date (YYYY-MM-DD)."),
               QStringLiteral("DATE"));
    const QCommandLineOption Once = Flag(
        {QStringLiteral("once")}, QStringLiteral("With --add: only the next time TIME comes, today or tomorrow."));
    const QCommandLineOption List =
        Flag({QStringLiteral("list")}, QStringLiteral("List the events: time, rule, flags, message."));
    const QCommandLineOption Json = Flag({QStringLiteral("json")}, QStringLiteral("With --list: JSON for scripts."));
    const QCommandLineOption Remove =
        Valued(QStringLiteral("remove"), QStringLiteral("Remove the event at TIME."), QStringLiteral("TIME"));
    const QCommandLineOption Quit =
        Flag({QStringLiteral("quit")}, QStringLiteral("Save and end the running program."));

    // An option declared above but left out of this list would be refused as unknown when typed.
    for (const QCommandLineOption *O : {&Help, &Version, &Tray, &Show, &Add, &In, &Silent, &TillClosed, &Disabled,
                                        &NotPersistent, &Every, &Days, &Date, &Once, &List, &Json, &Remove, &Quit})
        P.addOption(*O);
    // These are registered only so that the parse accepts them; their values are not read here.
    for (const TQtOption &Q : QtOptions) {
        QCommandLineOption O(QString::fromLatin1(Q.Name));
        // Without this the word after the option would count as positional: the value of -style
        // would end up in an event's message, or be refused as an unexpected argument.
        if (Q.TakesValue)
            O.setValueName(QStringLiteral("value"));
        O.setFlags(QCommandLineOption::HiddenFromHelp);
        P.addOption(O);
    }
    P.addPositionalArgument(QStringLiteral("MESSAGE"), QStringLiteral("With --add/--in: the event's message."),
                            QStringLiteral("[MESSAGE]"));

    // Fails on an unknown option, a missing value or a value given to a flag. It runs before the
    // help test, so a mistyped option next to --help gives the error and not the help.
    if (!P.parse(Arguments))
        return Usage(P.errorText());

    TCommandLine R;
    // Help, then version, wins over every check below: --help --add 07:15 --list shows the help
    // although the two commands conflict.
    if (P.isSet(Help)) {
        R.Action = TCommandLine::Help;
        // Asked before the application object exists, the parser has no name for the
        // program; the synopsis gives it as users type it.
        R.Text = P.helpText();
        R.Text.replace(QStringLiteral("<executable_name>"), QStringLiteral("kestrun"));
        return R;
    }
    if (P.isSet(Version)) {
        R.Action = TCommandLine::Version;
        R.Text = QStringLiteral("kestrun %1\n").arg(ProgramVersion());
        return R;
    }

    struct TCommand
    {
        const QCommandLineOption *Option;
        TCommandLine::TAction Action;
    };
    const TCommand Commands[] = {{&Show, TCommandLine::Show}, {&Add, TCommandLine::Add}, {&In, TCommandLine::In},
                                 {&List, TCommandLine::List}, {&Remove, TCommandLine::Remove},
                                 {&Quit, TCommandLine::Quit}};
    // The command found so far, with its dashes, for the messages. The table's order decides, not
    // the typed one: --list --add 07:15 is refused as "--add and --list".
    QString Given;
    for (const TCommand &C : Commands) {
        if (!P.isSet(*C.Option))
            continue;
        const QString Name = QStringLiteral("--") + C.Option->names().constLast();
        if (!Given.isEmpty())
            return Usage(QStringLiteral("%1 and %2 cannot be given together.").arg(Given, Name));
        // Only options that take a value collect values, so --add 07:15 --add 08:00 is refused
        // while a repeated --list passes as one.
        if (P.values(*C.Option).size() > 1)
            return Usage(QStringLiteral("%1 can be given only once.").arg(Name));
        Given = Name;
        R.Action = C.Action;
    }
    // P.value returns the last of several values, so without this test an earlier --every would be
    // dropped without a word.
    for (const QCommandLineOption *O : {&Every, &Days, &Date})
        if (P.values(*O).size() > 1)
            return Usage(QStringLiteral("--%1 can be given only once.").arg(O->names().constLast()));
    // One rule for the days an event fires on.
    QStringList Rules;
    for (const QCommandLineOption *O : {&Days, &Date, &Once})
        if (P.isSet(*O))
            Rules << QStringLiteral("--") + O->names().constLast();
    // Two names are enough for the message: with all three given it speaks of --days and --date.
    if (Rules.size() > 1)
        return Usage(QStringLiteral("%1 and %2 cannot be given together.").arg(Rules[0], Rules[1]));

    R.Tray = P.isSet(Tray);
    // --tray may go with --add, --in and --remove, which change events and so can start the
    // program, as the help text says.
    if (R.Tray && (R.Action == TCommandLine::Show || R.Action == TCommandLine::List ||
                   R.Action == TCommandLine::Quit))
        return Usage(QStringLiteral("--tray and %1 cannot be given together.").arg(Given));

    const bool Adds = R.Action == TCommandLine::Add || R.Action == TCommandLine::In;
    // One row for each modifier: whether the chosen command permits it, and the commands that the
    // refusal names. A modifier without a row would be accepted next to any command and have no
    // effect there.
    struct TModifier
    {
        const QCommandLineOption *Option;
        bool Allowed;
        const char *With;
    };
    const TModifier Modifiers[] = {
        {&Silent, Adds, "--add or --in"},
        {&TillClosed, Adds, "--add or --in"},
        {&Disabled, R.Action == TCommandLine::Add, "--add"},
        {&NotPersistent, R.Action == TCommandLine::Add, "--add"},
        {&Every, R.Action == TCommandLine::Add, "--add"},
        {&Days, R.Action == TCommandLine::Add, "--add"},
        {&Date, R.Action == TCommandLine::Add, "--add"},
        {&Once, R.Action == TCommandLine::Add, "--add"},
        {&Json, R.Action == TCommandLine::List, "--list"},
    };
    for (const TModifier &M : Modifiers)
        if (P.isSet(*M.Option) && !M.Allowed)
            return Usage(QStringLiteral("--%1 goes only with %2.")
                             .arg(M.Option->names().constLast(), QString::fromLatin1(M.With)));
    // Leftover words are a message only when an event is added. For --remove 07:15 08:00 the
    // refusal names 08:00, the first such word.
    if (!P.positionalArguments().isEmpty() && !Adds)
        return Usage(QStringLiteral("Unexpected argument '%1'.").arg(P.positionalArguments().constFirst()));

    R.Silent = P.isSet(Silent);
    R.TillClosed = P.isSet(TillClosed);
    R.Disabled = P.isSet(Disabled);
    R.NotPersistent = P.isSet(NotPersistent);
    R.Json = P.isSet(Json);
    // An option that was not given yields an empty string here, the same as --every= does. The
    // blank tests below therefore ask isSet first, so that only the second case is an error.
    R.Every = P.value(Every);
    R.Days = P.value(Days);
    R.Date = P.value(Date);
    R.Once = P.isSet(Once);
    // Trimming serves the test alone; the text is passed on with the spaces it came with.
    if (P.isSet(Days) && R.Days.trimmed().isEmpty())
        return Usage(QStringLiteral("--days needs the days."));
    if (P.isSet(Date) && R.Date.trimmed().isEmpty())
        return Usage(QStringLiteral("--date needs a date."));
    if (P.isSet(Every) && R.Every.trimmed().isEmpty())
        return Usage(QStringLiteral("--every needs a period."));
    // Words are joined by single spaces, so --add 07:15 Feed the cat needs no quotes. Spaces
    // inside a quoted argument are kept, and no words give an empty message.
    R.Message = P.positionalArguments().join(QLatin1Char(' '));
    // At most one command got this far, so either Time or Duration is filled, not both.
    if (R.Action == TCommandLine::Add)
        R.Time = P.value(Add);
    else if (R.Action == TCommandLine::Remove)
        R.Time = P.value(Remove);
    else if (R.Action == TCommandLine::In)
        R.Duration = P.value(In);
    // The parser accepts --add= as a value, so the blank time has to be caught here.
    if ((R.Action == TCommandLine::Add || R.Action == TCommandLine::Remove) && R.Time.trimmed().isEmpty())
        return Usage(QStringLiteral("%1 needs a time.").arg(Given));
    if (R.Action == TCommandLine::In && R.Duration.trimmed().isEmpty())
        return Usage(QStringLiteral("--in needs a duration."));
    return R;
}
