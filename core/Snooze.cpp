#include "core/Snooze.h"

#include "core/DayTime.h"
#include "core/Repeat.h"

#include <QRegularExpression>

QString SnoozeCaption(int32_t Minutes)
{
    return QStringLiteral("Snooze %1 min").arg(Minutes);
}

TOneOffPlace PlaceOneOff(const std::function<bool(TDateTime)> &Taken, TDateTime Today, TDateTime Now,
                         int64_t Seconds)
{
    const int64_t Start = DayTime::floorDiv(DayTime::toMSecs(WholeDay(Today) + Now), 1000) + Seconds;
    const auto At = [](int64_t S) {
        TOneOffPlace Place;
        Place.Date = static_cast<int32_t>(DayTime::floorDiv(S, DayTime::SecsPerDay));
        Place.Time = DayTime::fromSecs(S - int64_t(Place.Date) * DayTime::SecsPerDay);
        return Place;
    };
    for (int64_t S = Start; S < Start + 60; ++S) {
        TOneOffPlace Place = At(S);
        if (!Taken || !Taken(Place.Time)) {
            Place.Found = true;
            return Place;
        }
    }
    return At(Start);
}

TOneOffPlace PlaceOneOff(const TAlarmList *List, TDateTime Today, TDateTime Now, int64_t Seconds)
{
    return PlaceOneOff(
        [List](TDateTime Time) {
            TAlarm Probe;
            Probe.Time = Time;
            int32_t Position = 0;
            return List && List->FindPosition(&Probe, Position);
        },
        Today, Now, Seconds);
}

QString NoFreeSecondMessage(TDateTime Time)
{
    return QStringLiteral("Every second from %1 to %2 already holds an event")
        .arg(FormatTimeText(Time), FormatTimeText(Time + DayTime::fromSecs(59)));
}

namespace {

void MakeDatedOneOff(const TOneOffPlace &Place, TDateTime Today, TDateTime Now, TAlarm &Alarm)
{
    Alarm.Period = 0;
    Alarm.Comment.clear();
    MakeOneOff(Alarm, Place.Date, Place.Time, Today, Now);
}

} // namespace

void MakeSnoozed(const TAlarm &Fired, const TOneOffPlace &Place, TDateTime Today, TDateTime Now, TAlarm &Copy)
{
    Copy.Message = Fired.Message;
    Copy.Flags = static_cast<uint16_t>(TAlarm::Persistent | (Fired.Flags & (TAlarm::Silent | TAlarm::TillClosed)));
    MakeDatedOneOff(Place, Today, Now, Copy);
}

void MakeQuickAlarm(const QString &Message, bool Silent, const TOneOffPlace &Place, TDateTime Today,
                    TDateTime Now, TAlarm &Alarm)
{
    Alarm.Message = Message;
    Alarm.Flags = Silent ? TAlarm::Persistent | TAlarm::Silent : TAlarm::Persistent;
    MakeDatedOneOff(Place, Today, Now, Alarm);
}

int64_t ParseQuickLength(const QString &Text)
{
    static const QRegularExpression Minutes(QStringLiteral("^\\s*(\\d{1,4})\\s*$"));
    static const QRegularExpression HoursMinutes(QStringLiteral("^\\s*(\\d{1,2}):([0-5]\\d)\\s*$"));
    int64_t Total = 0;
    if (const auto M = Minutes.match(Text); M.hasMatch())
        Total = M.captured(1).toLongLong();
    else if (const auto HM = HoursMinutes.match(Text); HM.hasMatch())
        Total = HM.captured(1).toLongLong() * 60 + HM.captured(2).toLongLong();
    if (Total < 1 || Total > SnoozeMaxMinutes)
        return 0;
    return Total * 60;
}
