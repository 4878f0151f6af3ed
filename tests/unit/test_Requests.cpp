// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Errors.h"
#include "core/Repeat.h"
#include "core/Requests.h"
#include "support/FakeClock.h"
#include "support/FakeEventList.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace {

// Drives requests end to end in memory: command-line words become a TRequest, which is encoded to
// one text line, answered against a host and read back from the answer. The fake host supplies the
// event list, the pool and a clock that the tests set by hand, and it counts saves and quits so
// that side effects can be checked beside the answer text. Events and counters build up in a host,
// so within a test the order of the requests matters. Nothing carries over between tests, since
// each one that needs a host makes its own.
class TFakeHost : public TRequestHost
{
public:
    TFakeEventList List;
    TAlarmPool EventPool;
    TFakeClock Clock;
    int Saves = 0, Quits = 0;
    bool SaveFails = false;

    TEventListControl &Events() override { return List; }
    TAlarmPool &Pool() override { return EventPool; }
    TDateTime Now() const override { return Clock.CurrentTimeOfDay(); }
    TDateTime Today() const override { return Clock.CurrentDate(); }
    // Throws before the count goes up, so Saves holds successful saves only. A test can therefore
    // tell a request that tried to save and failed from one that got through.
    void Save() override
    {
        if (SaveFails)
            throw EWriteError(QStringLiteral("/home/u/.config/kestrun/Kestrun.ini"));
        ++Saves;
    }
    // The save comes first and its exception is let through, so a failed save leaves Quits
    // untouched: the program must not end with its events unsaved.
    void Quit() override
    {
        Save();
        ++Quits;
    }
    // Joins both values into one string so that a test can compare them together. A token without
    // a startup id gives "kwin-1|", and the reverse gives "|good".
    void Show(const QString &Token, const QString &StartupId) override { Shown << Token + u'|' + StartupId; }
    QStringList Shown;

    // Goes through the encoder rather than calling the handler with the struct, so every test that
    // asks also covers the wire form. The final newline is cut because AnswerRequest takes the
    // line without its terminator.
    QByteArray Ask(const TRequest &R) { return AnswerRequest(EncodeRequest(R).chopped(1), *this); }
    // Gives the times in list order, not sorted here, so comparing the result also checks that the
    // list keeps itself ordered by time.
    QStringList Times() const
    {
        QStringList T;
        for (const TAlarm *A : List.Items())
            T << A->GetTimeText();
        return T;
    }
};

// Fills in only the time and message. The rest keeps the defaults of TRequest, among them
// Persistent being true, which is why the tests for one-off events clear it themselves.
TRequest Add(const QString &Time, const QString &Message = {})
{
    TRequest R;
    R.Verb = TRequest::Add;
    R.Time = Time;
    R.Message = Message;
    return R;
}

TRequest Verb(TRequest::TVerb V)
{
    TRequest R;
    R.Verb = V;
    return R;
}

// Builds the argument list as a shell would, with the program name first. Underscores turn into
// spaces only after the split, so "--add 07:30 Take_pills" yields three arguments after the name,
// the last being "Take pills". Real underscores cannot be passed this way.
TCommandLine Line(const QString &Text)
{
    QStringList Args {QStringLiteral("kestrun")};
    for (const QString &W : Text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        Args << QString(W).replace(QLatin1Char('_'), QLatin1Char(' '));
    return ParseCommandLine(Args);
}

} // namespace

TEST(Requests, EveryRequestSurvivesTheLine)
{
    // The message holds what the line format has to escape: the space that parts fields, the "="
    // that parts name from value, the "%" that starts an escape, and characters outside ASCII, one
    // of them a surrogate pair. The time stays "7:05" after the round trip, so encoding must not
    // normalise it.
    TRequest Full = Add(QStringLiteral("7:05"), QStringLiteral("Tee & Kaffee = 100% \u00e9t\u00e9 \U0001F375"));
    Full.Silent = Full.TillClosed = Full.Disabled = true;
    Full.Period = QStringLiteral("00:15:00");
    TRequest Weekdays = Add(QStringLiteral("07:00"));
    Weekdays.Rule = QStringLiteral("Mon,Tue,Wed,Thu,Fri");
    TRequest Dated = Add(QStringLiteral("07:00"));
    Dated.Rule = QStringLiteral("2027-01-15");
    TRequest Once = Add(QStringLiteral("07:00"));
    Once.Once = true;
    TRequest Plain = Add(QStringLiteral("23:59:59"));
    Plain.Persistent = false;
    TRequest In = Verb(TRequest::In);
    In.Seconds = 600;
    In.Persistent = false;
    In.Message = QStringLiteral("tea");
    TRequest Remove = Verb(TRequest::Remove);
    Remove.Time = QStringLiteral("07:05:00");
    // ShowRequestFor returns nothing for unusable values, so the dereference relies on both being
    // acceptable. The startup id contains "%12" and "=", which must come back literally and not be
    // taken for an escape or a field.
    TRequest Show = *ShowRequestFor(QStringLiteral("kwin-3"), QStringLiteral("launcher-42_TIME1234%x=y"));
    TRequest ShowX11 = *ShowRequestFor({}, QStringLiteral("a_TIME5"));
    for (const TRequest &R :
         {Full, Weekdays, Dated, Once, Plain, In, Remove, Verb(TRequest::List), Verb(TRequest::Quit),
          Verb(TRequest::Ping), Show, ShowX11}) {
        const QByteArray Line = EncodeRequest(R);
        SCOPED_TRACE(Line.toStdString());
        ASSERT_TRUE(Line.endsWith('\n'));
        const QByteArray Body = Line.chopped(1);
        // Rejects control characters. Where char is signed, bytes above 0x7F are negative and fail
        // too, so unescaped UTF-8 would be noticed.
        for (const char C : Body)
            EXPECT_TRUE(C > ' ' || C == ' ') << "one plain ASCII line";
        EXPECT_EQ(Body.count('\n'), 0);
        const std::optional<TRequest> Back = DecodeRequest(Body);
        ASSERT_TRUE(Back);
        EXPECT_EQ(*Back, R);
    }
    // U+20AC is a worst case: three UTF-8 bytes for one QString unit, or nine characters once each
    // byte is written as %XX. With 255 units that makes 2295 characters, which leaves room for the
    // other fields. A surrogate pair needs twelve characters for two units, so it costs less per
    // unit.
    EXPECT_LT(EncodeRequest(Add(QStringLiteral("07:00:00"), QString(MaxMessageLength, QChar(0x20AC)))).size(), 4096)
        << "the longest message fits the server's limit";
}

TEST(Requests, MalformedLinesAreNoRequests)
{
    // The lines break different rules: the version must be 2, words are parted by exactly one
    // space, each verb takes its own set of fields, and no field may come twice. A rule and once
    // exclude each other, and neither a rule nor a token is accepted with a verb it does not
    // belong to. Tokens are judged after unescaping, so "a%20b" is refused for its space although
    // the line itself is well formed.
    for (const char *Line : {
             "",
             "kestrun",
             "kestrun 2",
             "kestrun 1 list",
             "kestrun show 1",
             "kestrun 2 frobnicate",
             "kestrun 2 list extra=1",
             "kestrun 2 list junk",
             "kestrun 2 add flags=p message=",              // no time
             "kestrun 2 add time=07:00:00 message=x",       // no flags
             "kestrun 2 add time=07:00:00 flags=q message=", // unknown flag
             "kestrun 2 add time=07:00:00 time=08:00:00 flags=p",
             "kestrun 2 add time=07:00:00 flags=p colour=red",
             "kestrun 2 in seconds=ten flags=-",
             "kestrun 2 in flags=-",
             "kestrun 2 remove",
             "kestrun 2 remove time=07:00:00 flags=p",
             "kestrun 2 quit now=1",
             "kestrun  2 list",
             "kestrun 2 add time=07:00:00 flags=p message= rule=Someday",
             "kestrun 2 add time=07:00:00 flags=p message= rule=2027-02-30",
             "kestrun 2 add time=07:00:00 flags=p message= rule=Mon once=1",
             "kestrun 2 add time=07:00:00 flags=p message= once=yes",
             "kestrun 2 in seconds=60 flags=- message= rule=Mon",
             "kestrun 2 show token=",
             "kestrun 2 show token=a%20b",
             "kestrun 2 show token=a%0Ab",
             "kestrun 2 show token=a%00",
             "kestrun 2 show startup=%C3%A9t%C3%A9",
             "kestrun 2 show token=a token=b",
             "kestrun 2 show seconds=5",
             "kestrun 2 ping token=a",
         }) {
        SCOPED_TRACE(Line);
        EXPECT_FALSE(DecodeRequest(QByteArray(Line)));
        TFakeHost Host;
        // An empty answer differs from a refusal: a line that decodes but cannot be carried out
        // gets a "no" with a reason, while one that does not decode gets nothing at all.
        EXPECT_TRUE(AnswerRequest(QByteArray(Line), Host).isEmpty()) << "dropped unanswered";
        EXPECT_EQ(Host.Saves + Host.Quits, 0);
    }
}

TEST(Requests, ALaunchersTokenIsHandedOnOnlyWhenItIsOne)
{
    const QString Longest(MaxActivationTokenLength, u'x');
    struct TCase
    {
        QString Token, StartupId;
        std::optional<QString> Sent; // "token|startup" as the running program gets them
    };
    // The two values are judged separately, and an unusable one is dropped whole, not trimmed or
    // repaired. The last case shows it: "bad token" goes, "good" is still sent. Only when neither
    // is left is there no request. The length limit is inclusive, so one character more than
    // Longest is refused. A line break must be refused because it would begin a second line.
    const TCase Cases[] = {
        {QStringLiteral("kwin-1"), {}, QStringLiteral("kwin-1|")},
        {{}, QStringLiteral("menu-12-host-kestrun-0_TIME99"), QStringLiteral("|menu-12-host-kestrun-0_TIME99")},
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a|b")},
        {QStringLiteral("%41;&|$(rm)"), {}, QStringLiteral("%41;&|$(rm)|")}, // opaque, never read
        {Longest, {}, Longest + u'|'},
        {Longest + u'x', {}, std::nullopt},
        {{}, {}, std::nullopt},
        {QStringLiteral("a b"), {}, std::nullopt},
        {QStringLiteral("a\tb"), {}, std::nullopt},
        {QStringLiteral("a\nkestrun show 1"), {}, std::nullopt},
        {QStringLiteral("a\x7f"), {}, std::nullopt},
        {QStringLiteral("\u00e9t\u00e9"), {}, std::nullopt},
        {QStringLiteral("bad token"), QStringLiteral("good"), QStringLiteral("|good")},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE((C.Token + u'|' + C.StartupId).toStdString());
        const std::optional<TRequest> R = ShowRequestFor(C.Token, C.StartupId);
        // Has to be an assertion that stops the test: the code below dereferences C.Sent after
        // looking only at R.
        ASSERT_EQ(R.has_value(), C.Sent.has_value());
        if (!R)
            continue;
        const QByteArray Line = EncodeRequest(*R);
        EXPECT_LT(Line.size(), 4096) << "fits the server's limit";
        TFakeHost Host;
        EXPECT_EQ(Host.Ask(*R), "ok shown\n");
        EXPECT_EQ(Host.Shown, QStringList {*C.Sent});
    }
}

TEST(Requests, DurationsAndPeriods)
{
    // Two parts joined by a colon are hours and minutes, so "1:30" is 3600 + 1800 = 5400 seconds,
    // not 90; a third part adds seconds, giving 5415 for "1:30:15". Blanks around the text are
    // ignored. The range runs from 1 second to 86399, one short of a full day.
    const std::pair<const char *, qint64> Good[] = {
        {"10m", 600}, {"1h30m", 5400}, {"90s", 90}, {"1:30", 5400}, {"1:30:15", 5415},
        {"2h", 7200}, {"1m1s", 61}, {" 45s ", 45}, {"23:59:59", 86399}, {"1s", 1},
    };
    for (const auto &[Text, Seconds] : Good) {
        SCOPED_TRACE(Text);
        EXPECT_EQ(ParseDuration(QString::fromUtf8(Text)), std::optional<qint64>(Seconds));
    }
    // Both ends of the range are refused just outside it, 0 and 86400 seconds, however they are
    // written. A bare "10" has no unit, units must run from large to small, and no blank may stand
    // inside the text.
    for (const char *Bad : {"", "0s", "0:00", "24h", "86400s", "1:60", "1:30:60", "10", "m", "10 m", "1h 30m",
                            "-5m", "5min", "1.5h", "30m1h"}) {
        SCOPED_TRACE(Bad);
        EXPECT_FALSE(ParseDuration(QString::fromUtf8(Bad)));
    }
}

TEST(Requests, DayLists)
{
    // Case does not matter, and names may be cut to two letters. Ranges may run over the end of
    // the week: "fri-mon" covers Friday to Monday, yet it is stored from Monday on, as
    // "Mon,Fri,Sat,Sun".
    const std::pair<const char *, const char *> Good[] = {
        {"mon-fri", "Mon,Tue,Wed,Thu,Fri"}, {"sat,sun", "Sat,Sun"}, {"Mon,WED,fri", "Mon,Wed,Fri"},
        {"mo,we-fr", "Mon,Wed,Thu,Fri"}, {"fri-mon", "Mon,Fri,Sat,Sun"}, {"monday", "Mon"},
        {" tue , thu ", "Tue,Thu"}, {"sun-sat", "Mon,Tue,Wed,Thu,Fri,Sat,Sun"},
    };
    for (const auto &[Text, Stored] : Good) {
        SCOPED_TRACE(Text);
        const std::optional<uint8_t> Days = ParseDayList(QString::fromUtf8(Text));
        ASSERT_TRUE(Days);
        // Compares the stored text instead of the bits, so the test does not depend on which bit
        // stands for which day.
        EXPECT_EQ(FormatRepeatRule(TRepeatRule::Weekly(*Days)), QString::fromUtf8(Stored));
    }
    // One letter is too short even where it would be unique, as "m" is. An empty item, an open
    // range or a range of three days spoils the whole list; the readable part is not kept.
    for (const char *Bad : {"", "m", "t", "mon-", "-fri", "mon-tue-wed", "weekdays", "mon;tue", "mon,,tue", "lundi"}) {
        SCOPED_TRACE(Bad);
        EXPECT_FALSE(ParseDayList(QString::fromUtf8(Bad)));
    }
}

TEST(Requests, CommandLinesBecomeRequestsOrSayWhyNot)
{
    struct TCase
    {
        const char *Line;
        int Status; // 0: a request
        const char *Says;
    };
    // Status 2 is for text whose form is not understood, 1 for a value that is refused:
    // "15.01.2027" gives 2, while "2027-02-30" has the right form but names no day and gives 1.
    // Times of day are the exception, as even "noon" gives 1, and durations give 2 even when
    // merely out of range. The empty text of the successful cases matches anything, so they check
    // no message.
    const TCase Cases[] = {
        {"--add 07:30 Take_pills", 0, ""},
        {"--add 7:05:00 --every 15m", 0, ""},
        {"--add 7:05:00 --every 00:15:00", 0, ""},
        {"--in 10m tea", 0, ""},
        {"--remove 7:30", 0, ""},
        {"--list", 0, ""},
        {"--quit", 0, ""},
        {"--add 25:00", 1, "25:00 is not a time of day: use 00:00:00 to 23:59:59"},
        {"--add 07:60:00", 1, "07:60:00 is not a time of day"},
        {"--add noon", 1, "noon is not a time of day"},
        {"--remove 24:00:00", 1, "24:00:00 is not a time of day"},
        {"--add 07:00 --every 99:99:99", 1, "99:99:99 is not a period: use 00:00:01 to 23:59:59"},
        {"--add 07:00 --every 00:00:00", 1, "A periodic event needs a period of at least 00:00:01."},
        {"--add 07:00 --every often", 2, "'often' is not a period"},
        {"--in 0s", 2, "'0s' is not a duration"},
        {"--in 25h", 2, "'25h' is not a duration"},
        {"--in soon", 2, "'soon' is not a duration"},
        {"--add 07:00 --days mon-fri", 0, ""},
        {"--add 07:00 --date 2027-01-15", 0, ""},
        {"--add 07:00 --once", 0, ""},
        {"--add 07:00 --days weekdays", 2, "'weekdays' are no weekdays: use for example mon-fri"},
        {"--add 07:00 --date 15.01.2027", 2, "'15.01.2027' is not a date: use YYYY-MM-DD."},
        {"--add 07:00 --date 2027-02-30", 1, "2027-02-30 is not a date of the calendar."},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Line);
        const TRequestOrError R = RequestFromCommandLine(Line(QString::fromUtf8(C.Line)));
        EXPECT_EQ(R.Status, C.Status);
        EXPECT_EQ(R.Request.has_value(), C.Status == 0);
        EXPECT_THAT(R.Error.toStdString(), testing::HasSubstr(C.Says));
    }

    const TRequest Added = *RequestFromCommandLine(Line(QStringLiteral("--add 07:30 --silent Take_pills"))).Request;
    EXPECT_TRUE(Added.Persistent) << "kept from day to day unless told otherwise";
    EXPECT_TRUE(Added.Silent);
    EXPECT_EQ(Added.Message, QStringLiteral("Take pills"));
    EXPECT_FALSE(RequestFromCommandLine(Line(QStringLiteral("--add 07:30 --not-persistent"))).Request->Persistent);
    EXPECT_FALSE(RequestFromCommandLine(Line(QStringLiteral("--in 5m"))).Request->Persistent) << "a one-off";
    // Periods are normalised on the way in: 1h30m is 5400 seconds and travels as "01:30:00", the
    // same form that a typed clock period has.
    EXPECT_EQ(RequestFromCommandLine(Line(QStringLiteral("--add 07:30 --every 1h30m"))).Request->Period,
              QStringLiteral("01:30:00"));
    EXPECT_EQ(RequestFromCommandLine(Line(QStringLiteral("--add 07:30 --days sa-su"))).Request->Rule,
              QStringLiteral("Sat,Sun"));
    EXPECT_EQ(RequestFromCommandLine(Line(QStringLiteral("--add 07:30 --date 2027-01-15"))).Request->Rule,
              QStringLiteral("2027-01-15"));
    EXPECT_TRUE(RequestFromCommandLine(Line(QStringLiteral("--add 07:30 --once"))).Request->Once);

    // The event's limit refused, not cut; no control character reaches the file.
    TCommandLine Long = Line(QStringLiteral("--add 07:30"));
    // Set directly on the parsed command line, which leaves only the length to be tested: 255
    // characters pass and one more is refused.
    Long.Message = QString(MaxMessageLength, QLatin1Char('x'));
    EXPECT_TRUE(RequestFromCommandLine(Long).Request);
    Long.Message += QLatin1Char('x');
    TRequestOrError R = RequestFromCommandLine(Long);
    EXPECT_EQ(R.Status, 1);
    EXPECT_THAT(R.Error.toStdString(), testing::HasSubstr("256 characters long; an event holds at most 255"));
    Long.Message = QStringLiteral("two\nlines");
    EXPECT_EQ(RequestFromCommandLine(Long).Status, 1);
}

TEST(Requests, AddIsTheEventDialogsAcceptance)
{
    TFakeHost Host;
    Host.Clock.Set(10, 0, 0);
    EXPECT_EQ(Host.Ask(Add(QStringLiteral("12:00"), QStringLiteral("lunch"))),
              QByteArray("ok Added the event at 12:00:00.\n"));
    EXPECT_EQ(Host.Saves, 1) << "saved as every change is";
    // At 10:00 the time 7:05 is already over. The event is accepted all the same and marked
    // DoneToday so that it waits for tomorrow. It is added second but sorts first, hence index 1
    // for lunch below.
    EXPECT_EQ(Host.Ask(Add(QStringLiteral("7:05:00"))),
              QByteArray("ok Added the event at 07:05:00. That time has passed today; it first goes off tomorrow.\n"));
    EXPECT_EQ(Host.Times(), QStringList({QStringLiteral("07:05:00"), QStringLiteral("12:00:00")}));
    const TAlarm *Lunch = Host.List.Items()[1];
    EXPECT_EQ(Lunch->Message, QStringLiteral("lunch"));
    // Compares the whole flag word, so any extra bit left set by adding would fail here.
    EXPECT_EQ(Lunch->Flags, TAlarm::Persistent) << "not pending, not part of an open edit session";
    EXPECT_EQ(Lunch->Next, Lunch->Time);
    EXPECT_TRUE(Host.List.Items()[0]->Flags & TAlarm::DoneToday);

    // The dialog's refusals, and nothing changes.
    const std::pair<TRequest, const char *> Refused[] = {
        {Add(QStringLiteral("12:00:00")), "no An event already exists at 12:00:00.\n"},
        {Add(QStringLiteral("12:61")), "no 12:61 is not a time of day: use 00:00:00 to 23:59:59\n"},
        {Add(QStringLiteral("13:00"), QString(MaxMessageLength + 1, QLatin1Char('m'))),
         "no The message is 256 characters long; an event holds at most 255.\n"},
    };
    for (const auto &[Request, Answer] : Refused) {
        SCOPED_TRACE(Answer);
        EXPECT_EQ(Host.Ask(Request), QByteArray(Answer));
    }
    TRequest NoPeriod = Add(QStringLiteral("13:00"));
    NoPeriod.Period = QStringLiteral("00:00:00");
    EXPECT_EQ(Host.Ask(NoPeriod), QByteArray("no A periodic event needs a period of at least 00:00:01.\n"));
    EXPECT_EQ(Host.Times().size(), 2);
    EXPECT_EQ(Host.Saves, 2);
    // Four requests were refused by now, yet the pool counts just the two events that were
    // accepted. An event taken from the pool for a request that then fails must go back.
    EXPECT_EQ(Host.EventPool.LiveCount(), 2u) << "refused events are given back";

    // A periodic event starting earlier today is armed at its next step after now.
    TRequest Every = Add(QStringLiteral("08:00:00"));
    Every.Period = QStringLiteral("00:15:00");
    Host.Clock.Set(10, 7, 0);
    EXPECT_EQ(Host.Ask(Every), QByteArray("ok Added the event at 08:00:00.\n"));
    const TAlarm *Periodic = Host.List.Items()[1];
    EXPECT_EQ(Periodic->Flags, TAlarm::Persistent | TAlarm::Periodic);
    EXPECT_EQ(FormatTimeText(Periodic->Next), QStringLiteral("10:15:00"));
}

TEST(Requests, AddTakesTheDialogsRules)
{
    TFakeHost Host;
    // 2027-01-15 was a Friday.
    Host.Clock.Date = QDate(1899, 12, 30).daysTo(QDate(2027, 1, 15));
    Host.Clock.Set(10, 0, 0);
    TRequest Weekend = Add(QStringLiteral("09:00"), QStringLiteral("Lie in"));
    Weekend.Rule = QStringLiteral("Sat,Sun");
    EXPECT_THAT(Host.Ask(Weekend).toStdString(), testing::StartsWith("ok Added the event at 09:00:00."));
    // A dated event has no later day to move to, so a moment gone by is refused, be it yesterday
    // or 09:30 today with the clock at 10:00. A daily event in the same position would be put off
    // until tomorrow.
    TRequest Past = Add(QStringLiteral("08:00"));
    Past.Rule = QStringLiteral("2027-01-14");
    EXPECT_THAT(Host.Ask(Past).toStdString(), testing::StartsWith("no ")) << "a date gone by";
    TRequest Today = Add(QStringLiteral("09:30"));
    Today.Rule = QStringLiteral("2027-01-15");
    EXPECT_THAT(Host.Ask(Today).toStdString(), testing::StartsWith("no ")) << "today's moment gone by";
    // Once is turned into a fixed date when the event is added. 08:00 has passed at 10:00 on the
    // 15th, so the rule becomes the 16th.
    TRequest Once = Add(QStringLiteral("08:00"), QStringLiteral("bins"));
    Once.Once = true;
    EXPECT_THAT(Host.Ask(Once).toStdString(), testing::StartsWith("ok Added the event at 08:00:00."));
    ASSERT_EQ(Host.Times(), QStringList({QStringLiteral("08:00:00"), QStringLiteral("09:00:00")}));
    EXPECT_EQ(FormatRepeatRule(Host.List.Items()[0]->Rule), QStringLiteral("2027-01-16")) << "once: tomorrow";
    EXPECT_EQ(FormatRepeatRule(Host.List.Items()[1]->Rule), QStringLiteral("Sat,Sun"));

    const std::optional<TAnswer> Listed = DecodeAnswer(Host.Ask(Verb(TRequest::List)));
    ASSERT_TRUE(Listed);
    // The rule column is as wide as its longest entry, here the ten characters of the date, plus
    // two blanks. Day names are listed in lower case although the rule stores "Sat,Sun".
    EXPECT_EQ(FormatEventList(Listed->Events, false),
              QStringLiteral("08:00:00  2027-01-16  persistent  bins\n"
                             "09:00:00  sat,sun     persistent  Lie in\n"));
    // A date and a list of days exclude each other; the one that does not apply is null in the
    // JSON, not left out or empty.
    const QJsonArray Json = QJsonDocument::fromJson(FormatEventList(Listed->Events, true).toUtf8()).array();
    EXPECT_EQ(Json[0].toObject()[QStringLiteral("date")].toString(), QStringLiteral("2027-01-16"));
    EXPECT_TRUE(Json[0].toObject()[QStringLiteral("days")].isNull());
    EXPECT_EQ(Json[1].toObject()[QStringLiteral("days")].toArray(), QJsonArray({QStringLiteral("sat"), QStringLiteral("sun")}));
}

TEST(Requests, InCountsFromNowRoundTheClock)
{
    TFakeHost Host;
    TRequest In = Verb(TRequest::In);
    In.Persistent = false;
    In.Message = QStringLiteral("tea");
    In.Seconds = 600;
    // 23:55:00.400 plus 600 seconds is 00:05:00.400 on the next day, rounded up to 00:05:01.
    // Rounding down would go off before the ten minutes are over. That time of day lies before
    // now, so DoneToday must be set to hold the event back until midnight.
    Host.Clock.Set(23, 55, 0, 400);
    EXPECT_EQ(Host.Ask(In),
              QByteArray("ok Added the event at 00:05:01. That time has passed today; it first goes off tomorrow.\n"))
        << "whole seconds, never earlier than asked";
    const TAlarm *Tea = Host.List.Items()[0];
    EXPECT_EQ(Tea->Flags, TAlarm::DoneToday) << "a one-off, after the change of day";
    EXPECT_EQ(Tea->Message, QStringLiteral("tea"));
    Host.Clock.Set(10, 0, 0);
    In.Seconds = 60;
    // From a whole second nothing is rounded: 10:00:00 plus 60 is exactly 10:01:00. The same
    // request again hits the same second and is refused as a duplicate, not moved on by one.
    EXPECT_EQ(Host.Ask(In), QByteArray("ok Added the event at 10:01:00.\n"));
    EXPECT_EQ(Host.Ask(In), QByteArray("no An event already exists at 10:01:00.\n"));
}

TEST(Requests, RemoveListAndQuit)
{
    TFakeHost Host;
    // Put straight into the list, not through requests, so that Saves is still 0 when the listing
    // is checked.
    Host.List.Add(Host.EventPool, Hms(7, 30, 0), TAlarm::Persistent | TAlarm::Silent, QStringLiteral("Take pills"));
    Host.List.Add(Host.EventPool, Hms(8, 0, 0), TAlarm::Periodic, QStringLiteral("stretch  "), Hms(0, 15, 0));
    Host.List.Add(Host.EventPool, Hms(9, 0, 0), TAlarm::DoneToday | TAlarm::TillClosed);

    const std::optional<TAnswer> Listed = DecodeAnswer(Host.Ask(Verb(TRequest::List)));
    ASSERT_TRUE(Listed);
    EXPECT_TRUE(Listed->Ok);
    ASSERT_EQ(Listed->Events.size(), 3);
    // Persistent events without a rule read "daily", others "once", and a period takes the place
    // of both. DoneToday is shown as "disabled", and "-" stands for no flags. Blanks at the end of
    // a message are kept, while a row without a message ends right after its flags.
    EXPECT_EQ(FormatEventList(Listed->Events, false),
              QStringLiteral("07:30:00  daily           silent,persistent     Take pills\n"
                             "08:00:00  every 00:15:00  -                     stretch  \n"
                             "09:00:00  once            till-closed,disabled\n"));
    const QJsonArray Json = QJsonDocument::fromJson(FormatEventList(Listed->Events, true).toUtf8()).array();
    ASSERT_EQ(Json.size(), 3);
    EXPECT_EQ(Json[1].toObject()[QStringLiteral("rule")].toString(), QStringLiteral("every 00:15:00"));
    EXPECT_EQ(Json[1].toObject()[QStringLiteral("period")].toString(), QStringLiteral("00:15:00"));
    EXPECT_TRUE(Json[0].toObject()[QStringLiteral("period")].isNull());
    EXPECT_TRUE(Json[0].toObject()[QStringLiteral("silent")].toBool());
    EXPECT_TRUE(Json[2].toObject()[QStringLiteral("disabled")].toBool());
    EXPECT_EQ(Json[0].toObject()[QStringLiteral("message")].toString(), QStringLiteral("Take pills"));
    EXPECT_EQ(Host.Saves, 0) << "a list changes nothing";

    TRequest Remove = Verb(TRequest::Remove);
    Remove.Time = QStringLiteral("8:00");
    EXPECT_EQ(Host.Ask(Remove), QByteArray("ok Removed the event at 08:00:00.\n"));
    EXPECT_EQ(Host.Ask(Remove), QByteArray("no No event at 08:00:00.\n"));
    EXPECT_EQ(Host.Times(), QStringList({QStringLiteral("07:30:00"), QStringLiteral("09:00:00")}));
    EXPECT_EQ(Host.Saves, 1);
    EXPECT_EQ(Host.EventPool.RetiredCount(), 1u) << "retired: a box may still show it";

    // A save that fails is no success.
    Host.SaveFails = true;
    Remove.Time = QStringLiteral("07:30:00");
    // The event is taken off the list before the save is tried, so the answer has to tell both:
    // the removal took place, but the file does not have it.
    EXPECT_EQ(Host.Ask(Remove), QByteArray("no Removed the event at 07:30:00, but Unable to write to "
                                           "/home/u/.config/kestrun/Kestrun.ini.\n"));
    // Quit rests on the save: when that throws, the host is not told to end and the answer is the
    // write error alone.
    EXPECT_EQ(Host.Ask(Verb(TRequest::Quit)), QByteArray("no Unable to write to /home/u/.config/kestrun/Kestrun.ini.\n"));
    EXPECT_EQ(Host.Quits, 0);
    Host.SaveFails = false;
    EXPECT_EQ(Host.Ask(Verb(TRequest::Quit)), QByteArray("ok Saved; the program ends.\n"));
    EXPECT_EQ(Host.Quits, 1);
}

TEST(Requests, AnswersTheCommandLineCannotReadAreRejected)
{
    // A count after "ok" must match the event lines that follow, so "ok 2" with one event is
    // refused, as are a missing field and a letter in place of a number. The first line needs its
    // newline, without which "ok" counts as cut short. A "no" cannot carry events.
    for (const char *Bad : {"", "ok", "maybe\n", "ok 2\nevent 1 1 0 0 x\n", "ok 1\nevent 1 1 0 x\n",
                            "ok 1\nevent a 1 0 0 x\n", "no 1\nevent 1 1 0 0 x\n"}) {
        SCOPED_TRACE(Bad);
        EXPECT_FALSE(DecodeAnswer(QByteArray(Bad)));
    }
    // A refusal is a valid answer, so decoding succeeds and Ok alone tells it apart. The text
    // comes without the "no" and the newline.
    const std::optional<TAnswer> Refusal = DecodeAnswer("no An event already exists at 07:00:00.\n");
    ASSERT_TRUE(Refusal);
    EXPECT_FALSE(Refusal->Ok);
    EXPECT_EQ(Refusal->Text, QStringLiteral("An event already exists at 07:00:00."));
}

TEST(Requests, WithNoProgramTheListComesFromTheFile)
{
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("Kestrun.ini"));
    QFile F(Path);
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    // Event0 is later in the day than Event1, so the checks below show that the result is ordered
    // by time and not by number in the file. The section before it must be skipped over.
    F.write("[Sound]\nTone1=300\n[Events]\nEvent0=07:30:00 0 0 0 Take pills\nEvent1=06:00:00 0 0 1 00:30:00 Walk\n");
    F.close();
    const QList<TListedEvent> Events = ReadStoredEvents(Path, Hms(12, 0, 0));
    ASSERT_EQ(Events.size(), 2);
    EXPECT_EQ(FormatTimeText(Events[0].Time), QStringLiteral("06:00:00"));
    EXPECT_EQ(Events[1].Message, QStringLiteral("Take pills"));
    // A missing file counts as having no events and is not an error.
    EXPECT_TRUE(ReadStoredEvents(Dir.filePath(QStringLiteral("missing.ini")), 0).isEmpty());
    EXPECT_EQ(QFileInfo(Path).size(), F.size()) << "read, never written";
}
