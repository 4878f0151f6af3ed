// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Requests.h"

#include <QDate>

#include "core/DayTime.h"
#include "core/Errors.h"
#include "core/Repeat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace {

// Carries commands to the running program and its answers back, as lines of text.
// RequestFromCommandLine checks the typed options and builds a TRequest, EncodeRequest writes it
// as one line, AnswerRequest decodes that line, acts on the host's event list and saves after a
// change, and DecodeAnswer and FormatEventList turn the reply into a table or JSON.
// ReadStoredEvents fills the same rows from a settings file instead. Encoder and decoder must
// agree on key names and field order. An added event goes through checkEventEdit twice: first
// without a list, then against the real one.
const QByteArray Magic = QByteArrayLiteral("kestrun 2");

struct TVerbName
{
    TRequest::TVerb Verb;
    const char *Name;
};
constexpr TVerbName VerbNames[] = {
    {TRequest::Add, "add"}, {TRequest::In, "in"}, {TRequest::List, "list"},
    {TRequest::Remove, "remove"}, {TRequest::Quit, "quit"}, {TRequest::Ping, "ping"},
    {TRequest::Show, "show"},
};

// Percent-encoding leaves no blank, line break or '=' in the result, and the decoders rely on that
// when they split lines at blanks and fields at '='. "a b" travels as "a%20b"; an empty value
// becomes no bytes at all.
QByteArray Encoded(const QString &Value)
{
    return Value.toUtf8().toPercentEncoding();
}

QString Decoded(const QByteArray &Value)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(Value));
}

// hh:mm as well as the dialog's hh:mm:ss.
QString TimeText(const QString &Typed)
{
    static const QRegularExpression Short(QStringLiteral("^\\s?\\d{1,2}:\\d{2}$"));
    const QString T = Typed.trimmed();
    return Short.match(T).hasMatch() ? T + QStringLiteral(":00") : T;
}

// Only the first 20 characters of the typed text are repeated, so a long argument cannot swamp the
// message.
QString BadTimeText(const QString &Typed)
{
    return QStringLiteral("%1 is not a time of day: use 00:00:00 to 23:59:59").arg(Typed.trimmed().left(20));
}

// Turns the parser's exception into an empty result, so callers can test a time with a plain
// condition. Takes both the short and the long form by way of TimeText.
std::optional<TDateTime> ReadTime(const QString &Typed)
{
    try {
        return ParseTimeText(TimeText(Typed));
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

// What the event dialog would not take about the message.
QString MessageFault(const QString &Message)
{
    if (Message.size() > MaxMessageLength)
        return QStringLiteral("The message is %1 characters long; an event holds at most %2.")
            .arg(Message.size())
            .arg(MaxMessageLength);
    for (const QChar C : Message)
        if (C.category() == QChar::Other_Control)
            return QStringLiteral("The message cannot hold a line break or another control character.");
    return QString();
}

TEventFields FieldsOf(const TRequest &R, const QString &Time)
{
    TEventFields F;
    F.TimeText = Time;
    F.Message = R.Message;
    F.Silent = R.Silent;
    F.TillClosed = R.TillClosed;
    F.Disabled = R.Disabled;
    // Set only when the request asks for a disabled event; otherwise the edit counts as one in
    // which that choice was not touched.
    F.DisabledChanged = R.Disabled;
    F.Persistent = R.Persistent;
    F.Periodic = !R.Period.isEmpty();
    F.PeriodText = R.Period.isEmpty() ? QStringLiteral("00:00:00") : R.Period;
    // Checked when the request was read: an unreadable rule never gets here.
    ParseRepeatRule(R.Rule, F.Rule);
    // Sets the daily rule outright, so the result does not depend on what ParseRepeatRule made of
    // an empty text.
    if (R.Rule.isEmpty())
        F.Rule = TRepeatRule::Daily();
    F.Once = R.Once;
    return F;
}

// The event dialog's refusals in words: the dialog points at the field, a terminal cannot.
QString RefusalText(const TEventVerdict &V, const TRequest &R)
{
    switch (V.Outcome) {
    case TEventVerdict::Accepted:
        return QString();
    case TEventVerdict::BadPeriod:
        return QStringLiteral("%1 is not a period: use 00:00:01 to 23:59:59").arg(R.Period);
    case TEventVerdict::NoPeriod:
        return QStringLiteral("A periodic event needs a period of at least 00:00:01.");
    case TEventVerdict::BadTime:
    case TEventVerdict::TimeTaken:
    case TEventVerdict::NoDays:
    case TEventVerdict::PastDate:
        break;
    }
    // The remaining outcomes use the verdict's own words. For BadTime the callers put BadTimeText
    // in its place, which quotes what was typed. With no default case, a compiler can point out a
    // new outcome that the switch does not handle.
    return V.Message;
}

QByteArray Status(bool Ok, const QString &Text)
{
    // The status has to stay on one line: DecodeAnswer takes every further line for an event row
    // and would refuse the whole answer.
    QString One = Text;
    One.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return (Ok ? QByteArrayLiteral("ok ") : QByteArrayLiteral("no ")) + One.toUtf8() + '\n';
}

// The days as a terminal shows them: "daily", "once" (not kept), "mon,wed,fri",
// "2027-01-15", after "every hh:mm:ss" for a periodic event.
QString RuleOf(const TListedEvent &E)
{
    QString Days = FormatRepeatRule(E.Rule).toLower();
    if (E.Flags & TAlarm::Periodic)
        return QStringLiteral("every ") + FormatTimeText(E.Period) + (Days.isEmpty() ? QString() : u' ' + Days);
    if (!Days.isEmpty())
        return Days;
    // Reached only by a non-periodic event with a daily rule, where just the Persistent flag tells
    // the two words apart. A weekday or dated rule is shown as it is, whether the event is kept or
    // not.
    return (E.Flags & TAlarm::Persistent) ? QStringLiteral("daily") : QStringLiteral("once");
}

QStringList FlagsOf(const TListedEvent &E)
{
    QStringList F;
    if (E.Flags & TAlarm::Silent)
        F << QStringLiteral("silent");
    if (E.Flags & TAlarm::TillClosed)
        F << QStringLiteral("till-closed");
    if (E.Flags & TAlarm::DoneToday)
        F << QStringLiteral("disabled");
    if (E.Flags & TAlarm::Persistent)
        F << QStringLiteral("persistent");
    return F;
}

// Only the events of a settings file matter to a list: everything else is taken and
// forgotten.
class TEventsOnly : public TSettingsTarget
{
public:
    explicit TEventsOnly(TDateTime Now) : m_now(Now) {}

    TSoundSettings GetSound() const override { return {}; }
    void SetSound(const TSoundSettings &) override {}
    TAppearanceSettings GetAppearance() const override { return {}; }
    void SetAppearance(const TAppearanceSettings &) override {}
    TAlarmSettings GetAlarm() const override { return {}; }
    void SetAlarm(const TAlarmSettings &) override {}
    TDialogCoords GetStoredCoords() const override { return {}; }
    void SetStoredCoords(const TDialogCoords &) override {}
    TDialogCoords GetDialogPositions() const override { return {}; }
    QRect MainGeometry() const override { return {}; }
    void MoveMain(QPoint) override {}
    QRect ScreenArea() const override { return {0, 0, 1024, 768}; }
    TDateTime CurrentTimeOfDay() const override { return m_now; }
    // Today decides only whether a rule rests, which a list does not show.
    TDateTime CurrentDate() const override { return QDate(1899, 12, 30).daysTo(QDate::currentDate()); }
    TAlarmPool &EventPool() override { return m_pool; }
    // Takes ownership of the list and deletes the one before it.
    void SetItemList(TAlarmList *List) override { m_list.reset(List); }
    // Gives -1 as long as no list has been set, so an early event is turned away rather than
    // dereferencing null.
    int32_t AddItem(TAlarm *Alarm) override { return m_list ? m_list->AddSorted(Alarm) : -1; }
    const TAlarmList *ItemList() const override { return m_list.get(); }

private:
    TDateTime m_now;
    TAlarmPool m_pool;
    // Declared after the pool so that it is destroyed before it: the list goes while the pool its
    // events come from still exists.
    std::unique_ptr<TAlarmList> m_list;
};

} // namespace

TRequestHost::~TRequestHost() = default;

// Takes 1 to MaxActivationTokenLength characters, each from 0x21 to 0x7e: printable ASCII without
// the blank. Used when a request is built and again when one is decoded, so both ends draw the
// same line.
bool IsActivationToken(const QString &Text)
{
    if (Text.isEmpty() || Text.size() > MaxActivationTokenLength)
        return false;
    return std::all_of(Text.begin(), Text.end(), [](QChar C) { return C.unicode() > 0x20 && C.unicode() < 0x7f; });
}

// An unfit token is dropped without a word and the other one still goes out. Only when neither is
// left is there no request, so a Show built here carries at least one.
std::optional<TRequest> ShowRequestFor(const QString &Token, const QString &StartupId)
{
    TRequest R;
    R.Verb = TRequest::Show;
    if (IsActivationToken(Token))
        R.Token = Token;
    if (IsActivationToken(StartupId))
        R.StartupId = StartupId;
    if (R.Token.isEmpty() && R.StartupId.isEmpty())
        return std::nullopt;
    return R;
}

QList<TListedEvent> ReadStoredEvents(const QString &Path, TDateTime Now)
{
    // Target owns the list and the pool, and both end with this function; that is why the events
    // are copied field by field into the result and no pointer to them is handed out.
    TEventsOnly Target(Now);
    try {
        LoadSettings(Target, Path);
    } catch (const std::exception &) {
        // The events read before the fault are listed.
    }
    QList<TListedEvent> Out;
    // Null when loading failed before a list was set; the result is then empty, the same as for a
    // file without events.
    if (const TAlarmList *List = Target.ItemList())
        for (int32_t I = 0; I < List->Count(); ++I) {
            const TAlarm *E = List->Get(I);
            Out << TListedEvent {E->Time, E->Next, E->Flags, E->Period, E->Rule, E->Message};
        }
    return Out;
}

// Writes the prefix, the verb and then key=value words. Adding a persistent event "Tea" at 07:30
// gives "kestrun 2 add time=07%3A30 flags=p message=Tea" and a line break. A field is written only
// for verbs that use it, because DecodeRequest refuses a key that does not belong to the verb.
QByteArray EncodeRequest(const TRequest &R)
{
    QByteArray Line = Magic + ' ';
    for (const TVerbName &V : VerbNames)
        if (V.Verb == R.Verb)
            Line += V.Name;
    const auto Field = [&Line](const char *Key, const QByteArray &Value) { Line += ' ' + QByteArray(Key) + '=' + Value; };
    if (R.Verb == TRequest::Add || R.Verb == TRequest::Remove)
        Field("time", Encoded(R.Time));
    if (R.Verb == TRequest::In)
        Field("seconds", QByteArray::number(R.Seconds));
    if (R.Verb == TRequest::Add || R.Verb == TRequest::In) {
        QByteArray Flags;
        if (R.Silent)
            Flags += 's';
        if (R.TillClosed)
            Flags += 'c';
        if (R.Disabled)
            Flags += 'd';
        if (R.Persistent)
            Flags += 'p';
        // Written even when no flag is set, with '-' as filler, because the decoder insists on
        // this field for both adding verbs.
        Field("flags", Flags.isEmpty() ? QByteArrayLiteral("-") : Flags);
        Field("message", Encoded(R.Message));
        if (!R.Period.isEmpty())
            Field("period", Encoded(R.Period));
        if (!R.Rule.isEmpty())
            Field("rule", Encoded(R.Rule));
        if (R.Once)
            Field("once", "1");
    }
    if (R.Verb == TRequest::Show) {
        if (!R.Token.isEmpty())
            Field("token", Encoded(R.Token));
        if (!R.StartupId.isEmpty())
            Field("startup", Encoded(R.StartupId));
    }
    return Line + '\n';
}

// All or nothing: one unknown, repeated or misplaced word refuses the whole request. The line must
// come without the line break EncodeRequest puts at its end; with it the last word would be
// "ping\n" and match no verb.
std::optional<TRequest> DecodeRequest(const QByteArray &Line)
{
    const QList<QByteArray> Words = Line.split(' ');
    // The prefix itself holds a blank, so it arrives as two words and is joined again for the
    // comparison. The third word is the verb, hence at least three.
    if (Words.size() < 3 || Words[0] + ' ' + Words[1] != Magic)
        return std::nullopt;
    TRequest R;
    bool Known = false;
    for (const TVerbName &V : VerbNames)
        if (Words[2] == V.Name) {
            R.Verb = V.Verb;
            Known = true;
        }
    if (!Known)
        return std::nullopt;

    const bool Adds = R.Verb == TRequest::Add || R.Verb == TRequest::In;
    QList<QByteArray> Seen;
    bool HasFlags = false;
    for (qsizetype I = 3; I < Words.size(); ++I) {
        const qsizetype Eq = Words[I].indexOf('=');
        // Refuses a word without '=' and one with an empty key. Two blanks in a row or one at the
        // end give an empty word and fail here too.
        if (Eq <= 0)
            return std::nullopt;
        const QByteArray Key = Words[I].left(Eq);
        const QByteArray Value = Words[I].mid(Eq + 1);
        // Without this a second value would silently replace the first.
        if (Seen.contains(Key))
            return std::nullopt;
        Seen << Key;
        if (Key == "time" && (R.Verb == TRequest::Add || R.Verb == TRequest::Remove)) {
            R.Time = Decoded(Value);
        } else if (Key == "seconds" && R.Verb == TRequest::In) {
            bool Ok = false;
            R.Seconds = Value.toLongLong(&Ok);
            if (!Ok)
                return std::nullopt;
        } else if (Key == "message" && Adds) {
            R.Message = Decoded(Value);
        } else if (Key == "period" && R.Verb == TRequest::Add) {
            R.Period = Decoded(Value);
        } else if (Key == "rule" && R.Verb == TRequest::Add) {
            R.Rule = Decoded(Value);
            TRepeatRule Rule;
            // A daily rule is sent by leaving the key out, so one that is spelled out is refused.
            // The parsed rule serves only as a check here; the text is kept and parsed again in
            // FieldsOf.
            if (!ParseRepeatRule(R.Rule, Rule) || Rule.Kind == TRepeatRule::EveryDay)
                return std::nullopt;
        } else if (Key == "once" && R.Verb == TRequest::Add && Value == "1") {
            R.Once = true;
        } else if ((Key == "token" || Key == "startup") && R.Verb == TRequest::Show) {
            const QString Token = Decoded(Value);
            if (!IsActivationToken(Token))
                return std::nullopt;
            (Key == "token" ? R.Token : R.StartupId) = Token;
        } else if (Key == "flags" && Adds) {
            HasFlags = true;
            // The field carries the full set of flags, so a missing 'p' has to mean not
            // persistent, whatever value TRequest starts with.
            R.Persistent = false;
            for (const char C : Value) {
                if (C == 's')
                    R.Silent = true;
                else if (C == 'c')
                    R.TillClosed = true;
                else if (C == 'd')
                    R.Disabled = true;
                else if (C == 'p')
                    R.Persistent = true;
                else if (C != '-')
                    return std::nullopt;
            }
        } else {
            // Also reached by a known key under the wrong verb, and by "once" with a value other
            // than 1, since those conditions are part of the tests above.
            return std::nullopt;
        }
    }
    // What the loop cannot see: fields that never came. It also refuses "once" together with a
    // rule, as each of them decides the day. A missing message is accepted and stays empty.
    const bool NeedsTime = R.Verb == TRequest::Add || R.Verb == TRequest::Remove;
    if ((NeedsTime && !Seen.contains("time")) || (R.Verb == TRequest::In && !Seen.contains("seconds")) ||
        (Adds && !HasFlags) || (R.Once && !R.Rule.isEmpty()))
        return std::nullopt;
    return R;
}

// Builds the bit set of TRepeatRule from days and spans, Monday being bit 0: "mon-fri" gives 0x1f
// and "sat,sun" gives 0x60. Days named twice merge. One unreadable part refuses the whole text,
// and so does a stray comma, since an empty word is no day.
std::optional<uint8_t> ParseDayList(const QString &Text)
{
    static const char *const Names[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    // Two letters or more of a day's English name: every two-letter start is one day's.
    const auto Day = [](const QString &Word) -> int {
        const QString W = Word.trimmed().toLower();
        for (int D = 0; D < 7; ++D)
            if (W.size() >= 2 && QString::fromLatin1(Names[D]).startsWith(W))
                return D;
        return -1;
    };
    uint8_t Days = 0;
    if (Text.trimmed().isEmpty())
        return std::nullopt;
    for (const QString &Part : Text.split(QLatin1Char(','))) {
        // "mon-" splits into "mon" and an empty word, which Day turns down; more than one dash is
        // refused outright.
        const QStringList Span = Part.split(QLatin1Char('-'));
        if (Span.size() > 2)
            return std::nullopt;
        const int From = Day(Span.first());
        const int To = Span.size() == 2 ? Day(Span.last()) : From;
        if (From < 0 || To < 0)
            return std::nullopt;
        // A span round the weekend: fri-mon.
        for (int D = From;; D = (D + 1) % 7) {
            Days |= uint8_t(1u << D);
            // Tested after the bit is set, so a single day, where From equals To, sets its bit and
            // ends at once. "fri-mon" walks 4, 5, 6, 0 and gives 0x71.
            if (D == To)
                break;
        }
    }
    return Days;
}

// Reads unit letters, in the order h, m, s, or a clock form in which two parts are hours and
// minutes: "1h30m", "90m" and "1:30" are all 5400 seconds, "0:01:30" is 90. With units only the
// total is limited, while the clock form holds minutes and seconds to 59.
std::optional<qint64> ParseDuration(const QString &Text)
{
    static const QRegularExpression Units(QStringLiteral("^(?:(\\d{1,5})h)?(?:(\\d{1,5})m)?(?:(\\d{1,5})s)?$"));
    static const QRegularExpression Clock(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QString T = Text.trimmed();
    qint64 Seconds = -1;
    // Every part of the pattern is optional, so it would match an empty text as well; the extra
    // test rules that out. A part that is absent is captured as empty and counts as 0.
    if (const QRegularExpressionMatch M = Units.match(T); M.hasMatch() && !T.isEmpty()) {
        Seconds = M.captured(1).toLongLong() * 3600 + M.captured(2).toLongLong() * 60 + M.captured(3).toLongLong();
    } else if (const QRegularExpressionMatch C = Clock.match(T); C.hasMatch()) {
        const int Minutes = C.captured(2).toInt();
        const int Secs = C.captured(3).toInt();
        if (Minutes > 59 || Secs > 59)
            return std::nullopt;
        Seconds = C.captured(1).toLongLong() * 3600 + Minutes * 60 + Secs;
    }
    // Seconds is still -1 when neither form matched, so this one test covers unreadable text, zero
    // and too long a time. The longest duration taken is 86399 seconds, 23:59:59.
    if (Seconds < 1 || Seconds >= 86400)
        return std::nullopt;
    return Seconds;
}

// Works without the running program, so it finds only faults that show in the options themselves;
// a time already taken, for instance, comes to light in AnswerRequest. Out.Request is set at the
// very end, so a failed call leaves it as it began, with Error and Status filled in.
TRequestOrError RequestFromCommandLine(const TCommandLine &Line)
{
    TRequestOrError Out;
    // Two ways to fail: Usage, status 2, is for an option whose form is not understood; Refuse,
    // status 1, is for content turned down, such as a date the calendar lacks, a bad time of day
    // or an unfit message.
    const auto Usage = [&Out](const QString &Text) {
        Out.Error = Text;
        Out.Status = 2;
        return Out;
    };
    const auto Refuse = [&Out](const QString &Text) {
        Out.Error = Text;
        Out.Status = 1;
        return Out;
    };
    TRequest R;
    switch (Line.Action) {
    case TCommandLine::Add:
        R.Verb = TRequest::Add;
        break;
    case TCommandLine::In:
        R.Verb = TRequest::In;
        break;
    case TCommandLine::List:
        R.Verb = TRequest::List;
        break;
    case TCommandLine::Remove:
        R.Verb = TRequest::Remove;
        break;
    case TCommandLine::Quit:
        R.Verb = TRequest::Quit;
        break;
    default:
        return Usage(QStringLiteral("No command for the running program."));
    }
    R.Time = Line.Time.trimmed();
    R.Message = Line.Message;
    R.Silent = Line.Silent;
    R.TillClosed = Line.TillClosed;
    R.Disabled = Line.Disabled;
    // An event of the command line is kept from day to day unless told otherwise; one
    // set to go off in a while is a one-off.
    R.Persistent = Line.Action == TCommandLine::Add && !Line.NotPersistent;
    if (Line.Action == TCommandLine::In) {
        const std::optional<qint64> S = ParseDuration(Line.Duration);
        if (!S)
            return Usage(QStringLiteral("'%1' is not a duration: use for example 10m, 1h30m, 90s or 1:30 "
                                        "(less than a day).")
                             .arg(Line.Duration));
        R.Seconds = *S;
    }
    // A duration is rewritten in the dialog's form, "15m" becoming "00:15:00". "00:00:00" is no
    // duration but fits the second pattern, so for an added event the refusal comes from
    // checkEventEdit.
    if (!Line.Every.isEmpty()) {
        if (const std::optional<qint64> S = ParseDuration(Line.Every))
            R.Period = FormatTimeText(DayTime::fromMSecs(*S * 1000));
        else if (QRegularExpression(QStringLiteral("^[0-9 ]{1,2}:[0-9]{2}:[0-9]{2}$")).match(Line.Every).hasMatch())
            R.Period = Line.Every; // the dialog's form: its own check says what is wrong
        else
            return Usage(QStringLiteral("'%1' is not a period: use hh:mm:ss or for example 15m or 1h30m.")
                             .arg(Line.Every));
    }
    if (!Line.Days.isEmpty()) {
        const std::optional<uint8_t> Days = ParseDayList(Line.Days);
        if (!Days)
            return Usage(QStringLiteral("'%1' are no weekdays: use for example mon-fri, sat,sun or mon,wed,fri.")
                             .arg(Line.Days));
        // Sent in the spelling of the settings file, "mon-fri" as "Mon,Tue,Wed,Thu,Fri", which is
        // what ParseRepeatRule reads at the other end.
        R.Rule = FormatRepeatRule(TRepeatRule::Weekly(*Days));
    }
    if (!Line.Date.isEmpty()) {
        static const QRegularExpression IsoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        TRepeatRule Rule;
        // Needed before ParseRepeatRule, which takes day names too: "mon" given as a date would
        // otherwise become a weekday rule. It also tells a wrong form from a date such as
        // 2027-02-30, which has the right form but does not exist.
        if (!IsoDate.match(Line.Date.trimmed()).hasMatch())
            return Usage(QStringLiteral("'%1' is not a date: use YYYY-MM-DD.").arg(Line.Date));
        if (!ParseRepeatRule(Line.Date, Rule))
            return Refuse(QStringLiteral("%1 is not a date of the calendar.").arg(Line.Date.trimmed()));
        R.Rule = FormatRepeatRule(Rule);
    }
    R.Once = Line.Once;
    if (R.Verb == TRequest::Add || R.Verb == TRequest::In) {
        if (const QString Fault = MessageFault(R.Message); !Fault.isEmpty())
            return Refuse(Fault);
    }
    if (R.Verb == TRequest::Add) {
        // The dialog's own rules, with no list to look into yet.
        TAlarm Probe;
        // Without the program's clock a date cannot be in the past yet: the program says so.
        const TEventVerdict V = checkEventEdit(Probe, FieldsOf(R, TimeText(R.Time)), 0, nullptr, 0);
        if (V.Outcome != TEventVerdict::Accepted)
            return Refuse(V.Outcome == TEventVerdict::BadTime ? BadTimeText(R.Time) : RefusalText(V, R));
    }
    // Removing has no dialog check to go through, so the time is read here just to see whether it
    // can be; the text itself is what gets sent.
    if (R.Verb == TRequest::Remove && !ReadTime(R.Time))
        return Refuse(BadTimeText(R.Time));
    Out.Request = R;
    return Out;
}

// An empty result means the line was no valid request; anything understood gets a line starting
// with "ok" or "no". Adding and removing change the list first and save afterwards. If saving
// fails the change stays in the list, and the "no" answer names both what was done and what went
// wrong.
QByteArray AnswerRequest(const QByteArray &Line, TRequestHost &Host)
{
    const std::optional<TRequest> Decoded = DecodeRequest(Line);
    if (!Decoded)
        return QByteArray();
    TRequest R = *Decoded;
    TEventListControl &Events = Host.Events();

    switch (R.Verb) {
    case TRequest::Ping:
        return Status(true, QStringLiteral("running"));
    case TRequest::Show:
        Host.Show(R.Token, R.StartupId);
        return Status(true, QStringLiteral("shown"));
    case TRequest::List: {
        const TAlarmList *List = Events.ItemList();
        const int32_t N = List ? List->Count() : 0;
        // The count lets DecodeAnswer notice missing rows. An empty list is answered with "ok 0"
        // alone.
        QByteArray Out = "ok " + QByteArray::number(N) + '\n';
        Out.reserve(Out.size() + N * 48);
        for (int32_t I = 0; I < N; ++I) {
            const TAlarm *E = List->Get(I);
            // Seven words to a row, with times as whole milliseconds: 07:30:00 is 27000000. The
            // message comes last and may be empty; the blank before it stays, so that splitting
            // still yields seven. A daily rule would format to an empty text and is sent as '-'
            // instead.
            Out += "event " + QByteArray::number(static_cast<qlonglong>(DayTime::toMSecs(E->Time))) + ' ' +
                   QByteArray::number(static_cast<qlonglong>(DayTime::toMSecs(E->Next))) + ' ' +
                   QByteArray::number(E->Flags) + ' ' +
                   QByteArray::number(static_cast<qlonglong>(DayTime::toMSecs(E->Period))) + ' ' +
                   (E->Rule.IsDaily() ? QByteArrayLiteral("-") : Encoded(FormatRepeatRule(E->Rule))) + ' ' +
                   Encoded(E->Message) + '\n';
        }
        return Out;
    }
    case TRequest::Quit:
        try {
            Host.Quit();
        } catch (const std::exception &E) {
            return Status(false, ErrorText(E) + QLatin1Char('.'));
        }
        return Status(true, QStringLiteral("Saved; the program ends."));
    case TRequest::Remove: {
        const std::optional<TDateTime> Time = ReadTime(R.Time);
        if (!Time)
            return Status(false, BadTimeText(R.Time));
        TAlarmList *List = Events.ItemList();
        // FindPosition compares against an event, so a bare one carrying just the time stands in
        // for the one looked for.
        TAlarm Probe;
        Probe.Time = *Time;
        int32_t Index = 0;
        if (!List || !List->FindPosition(&Probe, Index))
            return Status(false, QStringLiteral("No event at %1.").arg(FormatTimeText(*Time)));
        // Fetched before the deletion, after which Index no longer leads to it. The event is
        // retired only once it is out of the list, so the list never holds a retired one.
        TAlarm *E = List->Get(Index);
        Events.DeleteItem(Index);
        Host.Pool().Retire(E);
        Events.InvalidateItems();
        try {
            Host.Save();
        } catch (const std::exception &Ex) {
            return Status(false, QStringLiteral("Removed the event at %1, but %2.")
                                     .arg(FormatTimeText(*Time), ErrorText(Ex)));
        }
        return Status(true, QStringLiteral("Removed the event at %1.").arg(FormatTimeText(*Time)));
    }
    case TRequest::Add:
    case TRequest::In:
        break;
    }

    // Checked again although RequestFromCommandLine did so, because this side knows nothing but
    // the line it received.
    if (const QString Fault = MessageFault(R.Message); !Fault.isEmpty())
        return Status(false, Fault);
    const TDateTime Now = Host.Now();
    QString Time = TimeText(R.Time);
    if (R.Verb == TRequest::In) {
        // DecodeRequest takes any 64-bit number, so the range is enforced here, before the
        // addition below could overflow. Such a request gets the empty answer of an invalid line.
        if (R.Seconds < 1 || R.Seconds >= 86400)
            return QByteArray();
        // Whole seconds from now, round the clock past midnight.
        const qint64 NowS = (DayTime::toMSecs(Now) + 999) / 1000;
        // The current time is rounded up to a full second so that the event never comes early. At
        // 23:59:30.250 NowS is 86371; 60 seconds more make 86431, and the remainder 31 gives
        // 00:00:31.
        Time = FormatTimeText(DayTime::fromMSecs(((NowS + R.Seconds) % 86400) * 1000));
    }
    // The list may not exist before the first event, and the check and the edit below both work on
    // it.
    if (!Events.ItemList())
        Events.SetItemList(new TAlarmList(CompareAlarmTimes));
    // Not part of an edit session the window may have open: its Cancel leaves it.
    TAlarm *E = Host.Pool().Create();
    E->Flags = TAlarm::Pending;
    // The same check as on the sending side, now with the real clock, list and date, so a time
    // already taken or a date gone by can be refused. It comes before the edit is applied, so a
    // refused event has only to be returned to the pool.
    const TEventVerdict V = checkEventEdit(*E, FieldsOf(R, Time), Now, Events.ItemList(), Host.Today());
    if (V.Outcome != TEventVerdict::Accepted) {
        Host.Pool().Retire(E);
        return Status(false, V.Outcome == TEventVerdict::BadTime ? BadTimeText(R.Time) : RefusalText(V, R));
    }
    applyEventEdit(Events, *E, V);
    QString Text = QStringLiteral("Added the event at %1.").arg(E->GetTimeText());
    if ((E->Flags & TAlarm::DoneToday) && !R.Disabled)
        Text += QStringLiteral(" That time has passed today; it first goes off tomorrow.");
    try {
        Host.Save();
    } catch (const std::exception &Ex) {
        return Status(false, QStringLiteral("Added the event at %1, but %2.").arg(E->GetTimeText(), ErrorText(Ex)));
    }
    return Status(true, Text);
}

// Refuses an answer that was cut short: the closing line break must be there, and with event rows
// their number must equal the announced count. No partial list is ever returned.
std::optional<TAnswer> DecodeAnswer(const QByteArray &Answer)
{
    if (!Answer.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> Lines = Answer.left(Answer.size() - 1).split('\n');
    const QByteArray &First = Lines.first();
    TAnswer A;
    if (First.startsWith("ok ") || First == "ok")
        A.Ok = true;
    else if (!First.startsWith("no "))
        return std::nullopt;
    A.Text = QString::fromUtf8(First.mid(3));
    // A single line is a plain status. The answer for an empty list, "ok 0", ends here as well,
    // with "0" as its text and no events.
    if (Lines.size() == 1)
        return A;
    bool Counted = false;
    const qsizetype N = First.mid(3).toLongLong(&Counted);
    // Rows may follow only an "ok" with a readable count; a refusal of several lines is malformed.
    if (!A.Ok || !Counted || N != Lines.size() - 1)
        return std::nullopt;
    A.Events.reserve(N);
    for (qsizetype I = 1; I < Lines.size(); ++I) {
        const QList<QByteArray> W = Lines[I].split(' ');
        if (W.size() != 7 || W[0] != "event")
            return std::nullopt;
        bool Ok[4] = {};
        TListedEvent E;
        E.Time = DayTime::fromMSecs(W[1].toLongLong(&Ok[0]));
        E.Next = DayTime::fromMSecs(W[2].toLongLong(&Ok[1]));
        E.Flags = static_cast<uint16_t>(W[3].toUInt(&Ok[2]));
        E.Period = DayTime::fromMSecs(W[4].toLongLong(&Ok[3]));
        // '-' leaves the rule at its starting value.
        if (W[5] != "-" && !ParseRepeatRule(Decoded(W[5]), E.Rule))
            return std::nullopt;
        E.Message = Decoded(W[6]);
        // A number that cannot be read converts to 0, which is a valid time, so the four results
        // are tested before the row is kept.
        if (!Ok[0] || !Ok[1] || !Ok[2] || !Ok[3])
            return std::nullopt;
        A.Events << E;
    }
    return A;
}

// The JSON form is an array with one object per event; the table has time, rule, flags and
// message. Without events the first is an empty array and the second an empty string.
QString FormatEventList(const QList<TListedEvent> &Events, bool Json)
{
    if (Json) {
        QJsonArray All;
        for (const TListedEvent &E : Events) {
            QJsonObject O;
            O[QStringLiteral("time")] = FormatTimeText(E.Time);
            O[QStringLiteral("rule")] = RuleOf(E);
            // A period, day list or date that does not apply is written as null, so each object
            // has the same keys.
            O[QStringLiteral("period")] =
                (E.Flags & TAlarm::Periodic) ? QJsonValue(FormatTimeText(E.Period)) : QJsonValue();
            QJsonArray Days;
            // For a dated rule this loop picks up the date text too, but the array is used only
            // when the rule is one of weekdays.
            for (const QString &D : FormatRepeatRule(E.Rule).toLower().split(QLatin1Char(','), Qt::SkipEmptyParts))
                Days.append(D);
            O[QStringLiteral("days")] = E.Rule.Kind == TRepeatRule::OnDays ? QJsonValue(Days) : QJsonValue();
            O[QStringLiteral("date")] =
                E.Rule.Kind == TRepeatRule::OnDate ? QJsonValue(FormatRepeatRule(E.Rule)) : QJsonValue();
            O[QStringLiteral("silent")] = bool(E.Flags & TAlarm::Silent);
            O[QStringLiteral("till_closed")] = bool(E.Flags & TAlarm::TillClosed);
            O[QStringLiteral("disabled")] = bool(E.Flags & TAlarm::DoneToday);
            O[QStringLiteral("persistent")] = bool(E.Flags & TAlarm::Persistent);
            O[QStringLiteral("message")] = E.Message;
            All.append(O);
        }
        return QString::fromUtf8(QJsonDocument(All).toJson(QJsonDocument::Indented));
    }
    // Two passes: the widest rule and flag texts must be known before the first row can be padded.
    // Rules and Flags keep the order of Events, so one index serves all three.
    qsizetype RuleWidth = 0;
    qsizetype FlagsWidth = 0;
    QList<QString> Rules;
    QList<QString> Flags;
    Rules.reserve(Events.size());
    Flags.reserve(Events.size());
    for (const TListedEvent &E : Events) {
        Rules << RuleOf(E);
        const QStringList F = FlagsOf(E);
        Flags << (F.isEmpty() ? QStringLiteral("-") : F.join(QLatin1Char(',')));
        RuleWidth = qMax(RuleWidth, Rules.constLast().size());
        FlagsWidth = qMax(FlagsWidth, Flags.constLast().size());
    }
    QString Out;
    Out.reserve(Events.size() * 64);
    for (qsizetype I = 0; I < Events.size(); ++I) {
        QString Row = FormatTimeText(Events[I].Time) + QStringLiteral("  ") + Rules[I].leftJustified(RuleWidth) +
                      QStringLiteral("  ");
        // No padding after the last column when there is no message.
        if (Events[I].Message.isEmpty())
            Row += Flags[I];
        else
            Row += Flags[I].leftJustified(FlagsWidth) + QStringLiteral("  ") + Events[I].Message;
        Out += Row + QLatin1Char('\n');
    }
    return Out;
}
