// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/NextAlarm.h"

#include "core/DayTime.h"
#include "core/Repeat.h"

#include <QDate>

namespace {

// TDateTime's day 0.
const QDate DayZero(1899, 12, 30);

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
    // Read as from the day's start: an event armed today is named by its Next, a late one
    // (due at once) by the time it was due at.
    TNextAlarm Best;
    int64_t BestAt = 0;
    for (int32_t I = 0; I < Host.EventCount(); ++I) {
        const TNextFiring F = NextFiringOf(*Host.EventAt(I), Today, 0);
        if (!F.Alarm)
            continue;
        const int64_t At = int64_t(F.Date) * DayTime::MSecsPerDay + DayTime::toMSecs(F.Time);
        if (!Best.Alarm || At < BestAt) {
            Best = {F.Alarm, F.Date - WholeDay(Today), F.Alarm->Late ? F.Alarm->Time : F.Time};
            BestAt = At;
        }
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
