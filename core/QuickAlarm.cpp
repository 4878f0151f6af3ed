#include "core/QuickAlarm.h"

#include "core/DayTime.h"
#include "core/KsCommon.h"
#include "core/Repeat.h"
#include "core/RepeatRule.h"
#include "core/Requests.h"

#include <QRegularExpression>

QString QuickAlarmDefaultMessage()
{
    return QStringLiteral("Reminder");
}

std::optional<qint64> ParseQuickAlarmLength(const QString &Text)
{
    static const QRegularExpression Minutes(QStringLiteral("^\\d{1,4}$"));
    static const QRegularExpression HoursMinutes(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QString T = Text.trimmed();
    qint64 Seconds = -1;
    if (Minutes.match(T).hasMatch()) {
        Seconds = T.toLongLong() * 60;
    } else if (const QRegularExpressionMatch M = HoursMinutes.match(T); M.hasMatch()) {
        if (M.captured(2).toInt() > 59)
            return std::nullopt;
        Seconds = M.captured(1).toLongLong() * 3600 + M.captured(2).toLongLong() * 60;
    } else {
        return ParseDuration(T);
    }
    if (Seconds < 1 || Seconds >= DayTime::MSecsPerDay / 1000)
        return std::nullopt;
    return Seconds;
}

namespace {

bool TimeTaken(const TAlarmList *List, int64_t TimeMs)
{
    if (!List)
        return false;
    TAlarm Probe;
    Probe.Time = DayTime::fromMSecs(TimeMs);
    int32_t Index = 0;
    return List->FindPosition(&Probe, Index);
}

} // namespace

TQuickAlarm MakeQuickAlarm(TEventListControl &Events, TAlarmPool &Pool, qint64 Seconds,
                           const QString &Message, bool Silent, TDateTime Today, TDateTime Now)
{
    constexpr int64_t Day = DayTime::MSecsPerDay;
    // Counted from the next whole second, so that "in 5 minutes" is never a little less.
    const int64_t NowMs = DayTime::toMSecs(Now);
    const int64_t Start = (NowMs + 999) / 1000 * 1000 + Seconds * 1000;
    const int64_t Wanted = Start;
    int64_t At = Start;
    while (TimeTaken(Events.ItemList(), At % Day)) {
        At += 1000;
        if (At - Wanted >= 60'000)
            return {nullptr, QStringLiteral("No free second within a minute of %1: every one holds an event.")
                                 .arg(FormatTimeText(DayTime::fromMSecs(Wanted % Day)))};
    }
    if (!Events.ItemList())
        Events.SetItemList(new TAlarmList(CompareAlarmTimes));
    TAlarm *E = Pool.Create();
    E->Flags = TAlarm::Persistent | (Silent ? TAlarm::Silent : 0);
    E->Message = Message.left(MaxMessageLength);
    MakeOneOff(*E, WholeDay(Today) + static_cast<int32_t>(At / Day), DayTime::fromMSecs(At % Day), Today,
               Now);
    Events.AddItem(E);
    Events.InvalidateItems();
    return {E, {}};
}
