// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/QuickAlarm.h"

#include "core/DayTime.h"
#include "core/KsCommon.h"
#include "core/Repeat.h"
#include "core/RepeatRule.h"
#include "core/Requests.h"
#include "core/Snooze.h"

#include <QRegularExpression>

// Turns a typed length into seconds, and a length into a one-off event in the list. A free second
// is looked for first, so a refusal returns before an event is created.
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
        // The pattern admits any two digits, so "1:75" matches and is refused here.
        if (M.captured(2).toInt() > 59)
            return std::nullopt;
        Seconds = M.captured(1).toLongLong() * 3600 + M.captured(2).toLongLong() * 60;
    } else {
        return ParseDuration(T);
    }
    // "1439" gives 86340 seconds and passes; "0", "1440" and "24:00" are refused.
    if (Seconds < 1 || Seconds >= DayTime::MSecsPerDay / 1000)
        return std::nullopt;
    return Seconds;
}

TQuickAlarm MakeQuickAlarm(TEventListControl &Events, TAlarmPool &Pool, qint64 Seconds,
                           const QString &Message, bool Silent, TDateTime Today, TDateTime Now)
{
    const TOneOffPlace Place = PlaceOneOff(Events.ItemList(), Today, Now, Seconds);
    if (!Place.Found)
        return {nullptr, NoFreeSecondMessage(Place.Time)};
    if (!Events.ItemList())
        Events.SetItemList(new TAlarmList(CompareAlarmTimes));
    TAlarm *E = Pool.Create();
    // Assigned whole before MakeOneOff, which clears only DoneToday and so keeps these flags.
    E->Flags = TAlarm::Persistent | (Silent ? TAlarm::Silent : 0);
    E->Message = Message.left(MaxMessageLength);
    // Must precede AddItem: the list is ordered by the time set here.
    MakeOneOff(*E, Place.Date, Place.Time, Today, Now);
    Events.AddItem(E);
    Events.InvalidateItems();
    return {E, {}};
}
