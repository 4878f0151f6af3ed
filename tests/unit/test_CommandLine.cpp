// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CommandLine.h"

#include <gmock/gmock.h>

namespace {

// Checks how ParseCommandLine turns an argument list into a TCommandLine. Parse builds that list
// from one readable string, and the tests compare the returned fields with tables of accepted and
// refused lines. An accepted line sets Action and the fields its options carry, while a refused
// one ends in UsageError with the reason in Text. The last two tests look at the help and version
// texts and at what IsCommand and Changes answer for an action. Each line is parsed afresh, so
// cases share no state and can be reordered freely.
TCommandLine Parse(const QString &Line)
{
    // The list is laid out like argv, with the program's path in front. An empty Line therefore
    // still hands over one element, and "--list" hands over two.
    QStringList Args {QStringLiteral("/usr/bin/kestrun")};
    // Blanks split words, as a shell does here; "_" stands for a blank inside one.
    for (const QString &W : Line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        Args << QString(W).replace(QLatin1Char('_'), QLatin1Char(' '));
    // "--add _" arrives as "--add" and a single blank, a value that is present but holds no time.
    // Empty parts are skipped above, so a table row cannot express an empty argument.
    return ParseCommandLine(Args);
}

// One accepted line and the fields it must give. Rows are filled by position, so a new field
// belongs at the end with a default, or the existing rows shift.
struct TGood
{
    const char *Line;
    TCommandLine::TAction Action;
    // The text as it was typed, not a parsed time: "7:30" must come back as "7:30", without a
    // leading zero or seconds.
    const char *Time;
    const char *Message;
    const char *Flags; // s silent, c till closed, d disabled, n not persistent, t tray, j json
    // The defaults from here on are expectations too: a row that leaves them out asserts that the
    // field stayed empty, or false for Once.
    const char *Every = "";
    const char *Duration = "";
    const char *Days = "";
    const char *Date = "";
    bool Once = false;
};

} // namespace

// Compares all the fields for each row, so an option that leaks into a field it does not own fails
// here, not just one that is lost.
TEST(CommandLine, GoodLines)
{
    // The -session and -style rows show that Qt's own options are passed over together with their
    // values, since "1234abcd" and "fusion" must not turn up as a message. -reverse takes no
    // value, so the --tray after it must still count. After a bare "--" even a word with dashes is
    // message text.
    const TGood Cases[] = {
        {"", TCommandLine::Start, "", "", ""},
        {"--tray", TCommandLine::Start, "", "", "t"},
        {"--show", TCommandLine::Show, "", "", ""},
        {"-session 1234abcd -style fusion", TCommandLine::Start, "", "", ""},
        {"-reverse --tray", TCommandLine::Start, "", "", "t"},
        {"--add 07:30:00", TCommandLine::Add, "07:30:00", "", ""},
        {"--add 7:30 Take pills", TCommandLine::Add, "7:30", "Take pills", ""},
        {"--add=23:59:59 --silent --till-closed --disabled --not-persistent late", TCommandLine::Add, "23:59:59",
         "late", "scdn"},
        {"--add 08:00 --every 00:15:00 stand_up", TCommandLine::Add, "08:00", "stand up", "", "00:15:00"},
        {"--silent --add 08:00 -- --not-an-option", TCommandLine::Add, "08:00", "--not-an-option", "s"},
        {"--tray --add 08:00 x", TCommandLine::Add, "08:00", "x", "t"},
        {"--in 10m tea", TCommandLine::In, "", "tea", "", "", "10m"},
        {"--add 07:00 --days mon-fri Work", TCommandLine::Add, "07:00", "Work", "", "", "", "mon-fri"},
        {"--add 07:00 --date=2027-01-15", TCommandLine::Add, "07:00", "", "", "", "", "", "2027-01-15"},
        {"--add 07:00 --once --silent x", TCommandLine::Add, "07:00", "x", "s", "", "", "", "", true},
        {"--in 1h30m --silent", TCommandLine::In, "", "", "s", "", "1h30m"},
        {"--list", TCommandLine::List, "", "", ""},
        {"--list --json", TCommandLine::List, "", "", "j"},
        {"--remove 07:30:00", TCommandLine::Remove, "07:30:00", "", ""},
        {"--quit", TCommandLine::Quit, "", "", ""},
    };
    for (const TGood &C : Cases) {
        // Names the line in each failure below, as all rows share the same checks.
        SCOPED_TRACE(C.Line);
        const TCommandLine R = Parse(QString::fromUtf8(C.Line));
        // On a wrong action Text is printed, because that is where a refusal puts its reason.
        EXPECT_EQ(R.Action, C.Action) << R.Text.toStdString();
        EXPECT_EQ(R.Time, QString::fromUtf8(C.Time));
        EXPECT_EQ(R.Message, QString::fromUtf8(C.Message));
        EXPECT_EQ(R.Every, QString::fromUtf8(C.Every));
        EXPECT_EQ(R.Duration, QString::fromUtf8(C.Duration));
        EXPECT_EQ(R.Days, QString::fromUtf8(C.Days));
        EXPECT_EQ(R.Date, QString::fromUtf8(C.Date));
        EXPECT_EQ(R.Once, C.Once);
        // The letters are looked up one by one, so their order is free and a missing letter
        // demands false: "scdn" wants four flags set and Tray and Json clear.
        const QString F = QString::fromUtf8(C.Flags);
        EXPECT_EQ(R.Silent, F.contains(QLatin1Char('s')));
        EXPECT_EQ(R.TillClosed, F.contains(QLatin1Char('c')));
        EXPECT_EQ(R.Disabled, F.contains(QLatin1Char('d')));
        EXPECT_EQ(R.NotPersistent, F.contains(QLatin1Char('n')));
        EXPECT_EQ(R.Tray, F.contains(QLatin1Char('t')));
        EXPECT_EQ(R.Json, F.contains(QLatin1Char('j')));
    }
}

// A refusal has to name the offending option or word. For several stray words, as in "stray
// words", the first one is reported.
TEST(CommandLine, BadLinesAreUsageErrorsThatSayWhy)
{
    // In a conflict the names need not follow the typed order: "--add 07:00 --once --days mon" is
    // reported as "--days and --once".
    const std::pair<const char *, const char *> Cases[] = {
        {"--frobnicate", "Unknown option 'frobnicate'"},
        {"-x", "Unknown option 'x'"},
        {"stray words", "Unexpected argument 'stray'"},
        {"--add", "Missing value after '--add'"},
        {"--add _", "--add needs a time"},
        {"--in", "Missing value after '--in'"},
        {"--remove", "Missing value after '--remove'"},
        {"--add 07:00 --list", "--add and --list cannot be given together"},
        {"--show --quit", "--show and --quit cannot be given together"},
        {"--add 07:00 --add 08:00", "--add can be given only once"},
        {"--add 07:00 --every 1m --every 2m", "--every can be given only once"},
        {"--silent", "--silent goes only with --add or --in"},
        {"--in 5m --every 1m", "--every goes only with --add"},
        {"--in 5m --not-persistent", "--not-persistent goes only with --add"},
        {"--json", "--json goes only with --list"},
        {"--list words", "Unexpected argument 'words'"},
        {"--remove 07:00 message", "Unexpected argument 'message'"},
        {"--tray --show", "--tray and --show cannot be given together"},
        {"--tray --quit", "--tray and --quit cannot be given together"},
        {"--help=yes", "Unexpected value after '--help'"},
        {"--add 07:00 --days mon --date 2027-01-15", "--days and --date cannot be given together"},
        {"--add 07:00 --once --days mon", "--days and --once cannot be given together"},
        {"--in 5m --once", "--once goes only with --add"},
        {"--list --days mon", "--days goes only with --add"},
        {"--add 07:00 --days", "Missing value after '--days'"},
        {"--add 07:00 --date", "Missing value after '--date'"},
    };
    for (const auto &[Line, Why] : Cases) {
        SCOPED_TRACE(Line);
        const TCommandLine R = Parse(QString::fromUtf8(Line));
        EXPECT_EQ(R.Action, TCommandLine::UsageError);
        // Only a part of the text is compared, so the parser may put more around the reason
        // without breaking these rows.
        EXPECT_THAT(R.Text.toStdString(), testing::HasSubstr(Why));
    }
}

TEST(CommandLine, HelpAndVersionWinAndNeedNothingElse)
{
    // The third line shows that help wins over an action that is complete and valid by itself.
    for (const char *Line : {"--help", "-h", "--add 07:00 --help", "--frobnicate --help"}) {
        SCOPED_TRACE(Line);
        const TCommandLine R = Parse(QString::fromUtf8(Line));
        if (QByteArray(Line).contains("frobnicate")) {
            // An unknown option is reported before anything is done.
            EXPECT_EQ(R.Action, TCommandLine::UsageError);
            // Text holds an error here, so the checks of the help text below do not apply to this
            // line.
            continue;
        }
        EXPECT_EQ(R.Action, TCommandLine::Help);
        EXPECT_THAT(R.Text.toStdString(), testing::StartsWith("Usage: kestrun [options] [MESSAGE]"));
        // The value placeholders belong to the searched text, so renaming <TIME> in the help needs
        // a change here too.
        for (const char *Option : {"--tray", "--show", "--add <TIME>", "--in <DURATION>", "--silent", "--till-closed",
                                   "--disabled", "--not-persistent", "--every <PERIOD>", "--days <DAYS>", "--date <DATE>", "--once", "--list", "--json",
                                   "--remove <TIME>", "--quit", "--version"})
            EXPECT_THAT(R.Text.toStdString(), testing::HasSubstr(Option));
        // -session is accepted, as the good lines show, but the help does not offer it to the
        // user.
        EXPECT_THAT(R.Text.toStdString(), testing::Not(testing::HasSubstr("-session")));
    }
    const TCommandLine V = Parse(QStringLiteral("--version"));
    EXPECT_EQ(V.Action, TCommandLine::Version);
    // Compared as a whole, with the line end: Text is ready to print as it stands.
    EXPECT_EQ(V.Text, QStringLiteral("kestrun %1\n").arg(ProgramVersion()));
    // MatchesRegex must match the whole string, hence the ".*" for a suffix. "2.10-rc" would pass,
    // "v2.10" would not.
    EXPECT_THAT(ProgramVersion().toStdString(), testing::MatchesRegex("[0-9]+\\.[0-9]+.*"));
}

// IsCommand separates a plain start from a line that asks for an action, and Changes picks out the
// actions that alter the events.
TEST(CommandLine, WhichActionsAreCommandsAndWhichChangeEvents)
{
    EXPECT_FALSE(Parse(QString()).IsCommand());
    // --tray is an option of the start itself, so Action remains Start and the line is no command.
    EXPECT_FALSE(Parse(QStringLiteral("--tray")).IsCommand());
    EXPECT_TRUE(Parse(QStringLiteral("--show")).IsCommand());
    // A command need not change anything: --show is one, yet Changes is false for it.
    EXPECT_FALSE(Parse(QStringLiteral("--show")).Changes());
    EXPECT_FALSE(Parse(QStringLiteral("--list")).Changes());
    EXPECT_FALSE(Parse(QStringLiteral("--quit")).Changes());
    EXPECT_TRUE(Parse(QStringLiteral("--add 7:00")).Changes());
    EXPECT_TRUE(Parse(QStringLiteral("--in 1m")).Changes());
    EXPECT_TRUE(Parse(QStringLiteral("--remove 7:00")).Changes());
}
