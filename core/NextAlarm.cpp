#include "core/NextAlarm.h"

#include "core/DayTime.h"
#include "core/Repeat.h"

#include <QDate>
#include <algorithm>

namespace {

// TDateTime's day 0.
const QDate DayZero(1899, 12, 30);

// Days after Today on which the event fires next, once the day's re-arming has reset it.
// 0 when it does not fire again.
int FirstDayAfterToday(const TAlarm &E, TDateTime Today)
{
    switch (E.Rule.Kind) {
    case TRepeatRule::EveryDay:
        return 1;
    case TRepeatRule::OnDays:
        for (int K = 1; K <= 7; ++K)
            if (E.Rule.FallsOn(Today + K))
                return K;
        return 0;
    case TRepeatRule::OnDate:
        // On or past its date and not armed: it fired (its box is open) or was disabled.
        return std::max(0, E.Rule.Date - WholeDay(Today));
    }
    return 1;
}

QString EnglishDay(const QDate &D)
{
    static const char *const Names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    return QString::fromLatin1(Names[D.dayOfWeek() - 1]);
}

QString EnglishMonth(const QDate &D)
{
    static const char *const Names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QString::fromLatin1(Names[D.month() - 1]);
}

} // namespace

TNextAlarm NextAlarm(const TTickHost &Host, TDateTime Today)
{
    TNextAlarm Best;
    // Today: what the tick would still fire before midnight, by its own flags. A
    // periodic event's Next past midnight goes with tomorrow's re-arming instead.
    for (int32_t I = 0; I < Host.EventCount(); ++I) {
        const TAlarm *E = Host.EventAt(I);
        if ((E->Flags & TAlarm::DoneToday) || E->RestsToday ||
            DayTime::toMSecs(E->Next) >= DayTime::MSecsPerDay)
            continue;
        // A late event fires at once; the tip names the time it was due at.
        const TDateTime At = E->Late ? 0 : E->Next;
        if (!Best.Alarm || At < Best.Time || (At == Best.Time && E->Late))
            Best = {E, 0, At};
    }
    if (Best.Alarm && Best.Alarm->Late)
        Best.Time = Best.Alarm->Time;
    if (Best.Alarm)
        return Best;
    // Nothing left today: every event is re-armed at its own time on the days it runs.
    for (int32_t I = 0; I < Host.EventCount(); ++I) {
        const TAlarm *E = Host.EventAt(I);
        const int Days = FirstDayAfterToday(*E, Today);
        if (Days <= 0)
            continue;
        if (!Best.Alarm || Days < Best.DaysAhead || (Days == Best.DaysAhead && E->Time < Best.Time))
            Best = {E, Days, E->Time};
    }
    return Best;
}

QString NextAlarmToolTip(const TNextAlarm &Next, TDateTime Today)
{
    QString Tip = QStringLiteral("Kestrun\n");
    if (!Next.Alarm)
        return Tip + QStringLiteral("No alarm set");
    Tip += QStringLiteral("Next: ");
    if (Next.DaysAhead > 0) {
        const QDate Now = DayZero.addDays(static_cast<qint64>(Today));
        const QDate Day = Now.addDays(Next.DaysAhead);
        if (Next.DaysAhead < 7)
            Tip += EnglishDay(Day);
        else if (Day.year() == Now.year())
            Tip += QStringLiteral("%1 %2").arg(Day.day()).arg(EnglishMonth(Day));
        else
            Tip += QStringLiteral("%1 %2 %3").arg(Day.day()).arg(EnglishMonth(Day)).arg(Day.year());
        Tip += QLatin1Char(' ');
    }
    Tip += FormatTimeText(Next.Time);
    // One line: a tab or a line break in a message would break the tip's layout.
    QString Message = Next.Alarm->Message.simplified();
    if (Message.size() > ToolTipMessageLength) {
        qsizetype Keep = ToolTipMessageLength - 1;
        if (Message.at(Keep - 1).isHighSurrogate())
            --Keep;
        Message = Message.left(Keep) + QChar(0x2026);
    }
    if (!Message.isEmpty())
        Tip += QLatin1Char(' ') + Message;
    return Tip;
}
