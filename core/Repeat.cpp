// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Repeat.h"

#include "core/DayTime.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace {

const char *const StoredDayNames[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const ShortDayNames[7] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};

const QDate &Epoch()
{
    static const QDate D(1899, 12, 30);
    return D;
}

QDate ToQDate(int32_t Date)
{
    return Epoch().addDays(Date);
}

// Due at once: the tick fires it at its next run, and its box says when it was due.
void MakeLate(TAlarm &Alarm)
{
    Alarm.Late = true;
    Alarm.RestsToday = false;
    Alarm.Flags &= static_cast<uint16_t>(~TAlarm::DoneToday);
    Alarm.DoneByTime = false;
    Alarm.Next = 0;
}

bool IsDated(const TAlarm &Alarm)
{
    return Alarm.Rule.Kind == TRepeatRule::OnDate;
}

} // namespace

int32_t WholeDay(TDateTime Date)
{
    return static_cast<int32_t>(std::floor(Date));
}

int DayOfWeek(TDateTime Date)
{
    const int64_t D = int64_t(WholeDay(Date)) + 5;
    return static_cast<int>(D - DayTime::floorDiv(D, 7) * 7);
}

bool TRepeatRule::FallsOn(TDateTime Day) const
{
    switch (Kind) {
    case EveryDay:
        return true;
    case OnDays:
        return Days & (1u << DayOfWeek(Day));
    case OnDate:
        return WholeDay(Day) == Date;
    }
    return true;
}

QString FormatRepeatRule(const TRepeatRule &Rule)
{
    switch (Rule.Kind) {
    case TRepeatRule::EveryDay:
        return {};
    case TRepeatRule::OnDays: {
        QString Text;
        for (int D = 0; D < 7; ++D) {
            if (!(Rule.Days & (1u << D)))
                continue;
            if (!Text.isEmpty())
                Text += QLatin1Char(',');
            Text += QLatin1String(StoredDayNames[D]);
        }
        return Text;
    }
    case TRepeatRule::OnDate:
        return ToQDate(Rule.Date).toString(Qt::ISODate);
    }
    return {};
}

bool ParseRepeatRule(const QString &Text, TRepeatRule &Rule)
{
    const QString T = Text.trimmed();
    static const QRegularExpression IsoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (IsoDate.match(T).hasMatch()) {
        const QDate D = QDate::fromString(T, Qt::ISODate);
        if (!D.isValid())
            return false;
        Rule = TRepeatRule::Dated(static_cast<int32_t>(Epoch().daysTo(D)));
        return true;
    }
    uint8_t Days = 0;
    for (const QString &Part : T.split(QLatin1Char(','))) {
        const QString Name = Part.trimmed();
        int Found = -1;
        for (int D = 0; D < 7 && Found < 0; ++D)
            if (Name.compare(QLatin1String(StoredDayNames[D]), Qt::CaseInsensitive) == 0)
                Found = D;
        if (Found < 0)
            return false;
        Days |= uint8_t(1u << Found);
    }
    Rule = TRepeatRule::Weekly(Days);
    return true;
}

QString RepeatShortText(const TRepeatRule &Rule, TDateTime Today)
{
    switch (Rule.Kind) {
    case TRepeatRule::EveryDay:
        return {};
    case TRepeatRule::OnDays: {
        // Runs of three days or more read as a span: "Mo–Fr"; shorter ones day by day.
        QStringList Parts;
        for (int D = 0; D < 7;) {
            if (!(Rule.Days & (1u << D))) {
                ++D;
                continue;
            }
            int End = D;
            while (End + 1 < 7 && (Rule.Days & (1u << (End + 1))))
                ++End;
            if (End - D >= 2) {
                Parts << QLatin1String(ShortDayNames[D]) + QChar(0x2013) + QLatin1String(ShortDayNames[End]);
            } else {
                for (int K = D; K <= End; ++K)
                    Parts << QLatin1String(ShortDayNames[K]);
            }
            D = End + 1;
        }
        return Parts.join(QLatin1Char(' '));
    }
    case TRepeatRule::OnDate: {
        // Within the month behind and the year ahead the day and month say it; the year
        // is added otherwise.
        const int32_t Days = Rule.Date - WholeDay(Today);
        const bool Near = Days >= -31 && Days < 335;
        return QLocale().toString(ToQDate(Rule.Date),
                                  Near ? QStringLiteral("d MMM") : QStringLiteral("d MMM yyyy"));
    }
    }
    return {};
}

int32_t OnceDate(TDateTime Time, TDateTime Today, TDateTime Now)
{
    // The same test that marks a daily event done for today when it is accepted.
    return WholeDay(Today) + (Now > Time ? 1 : 0);
}

QString FormatLocaleDate(int32_t Date)
{
    const QLocale Locale;
    QString Format = Locale.dateFormat(QLocale::ShortFormat);
    // A two-digit year is ambiguous in a note about a date that may lie far back.
    if (!Format.contains(QLatin1String("yyyy")))
        Format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return Locale.toString(ToQDate(Date), Format);
}

QString LateNote(const TAlarm &Alarm)
{
    return QStringLiteral("Was due at %1 on %2").arg(Alarm.GetTimeText(), FormatLocaleDate(Alarm.Rule.Date));
}

QString BoxText(const TAlarm &Alarm)
{
    if (!Alarm.Late)
        return Alarm.Message;
    return Alarm.Message.isEmpty() ? LateNote(Alarm)
                                   : Alarm.Message + QStringLiteral("\n\n") + LateNote(Alarm);
}

void ArmAtStart(TAlarm &Alarm, TDateTime Today, TDateTime Now)
{
    Alarm.RestsToday = false;
    Alarm.Late = false;
    switch (Alarm.Rule.Kind) {
    case TRepeatRule::EveryDay:
        return;
    case TRepeatRule::OnDays:
        Alarm.RestsToday = !Alarm.Rule.FallsOn(Today);
        break;
    case TRepeatRule::OnDate: {
        const int32_t Day = WholeDay(Today);
        if (Alarm.Rule.Date > Day)
            Alarm.RestsToday = true;
        else if (Alarm.Rule.Date < Day || Now >= Alarm.Time)
            MakeLate(Alarm); // missed while the program was not running
        break;
    }
    }
    // On a day it rests, a time already passed does not make it done for today.
    if (Alarm.RestsToday) {
        Alarm.Flags &= static_cast<uint16_t>(~TAlarm::DoneToday);
        Alarm.DoneByTime = false;
    }
}

void ArmAfterEdit(TAlarm &Alarm, TDateTime Today)
{
    Alarm.Late = false;
    Alarm.RestsToday = false;
    if (IsDated(Alarm) && Alarm.Rule.Date < WholeDay(Today))
        MakeLate(Alarm);
    else
        Alarm.RestsToday = !Alarm.Rule.FallsOn(Today);
}

bool ArmForNewDay(TAlarm &Alarm, TDateTime Today, TDateTime LastDate, bool InBox)
{
    const bool Moved = Alarm.Next != Alarm.Time;
    Alarm.Flags &= static_cast<uint16_t>(~TAlarm::DoneToday);
    Alarm.DoneByTime = false;
    Alarm.Next = Alarm.Time;
    Alarm.RestsToday = false;
    Alarm.Late = false;
    switch (Alarm.Rule.Kind) {
    case TRepeatRule::EveryDay:
        return true;
    case TRepeatRule::OnDays:
        Alarm.RestsToday = !Alarm.Rule.FallsOn(Today);
        return true;
    case TRepeatRule::OnDate:
        break;
    }
    const int32_t Day = WholeDay(Today);
    if (InBox) {
        // It fired and waits for its answer, which takes it out of the list.
        Alarm.Flags |= TAlarm::DoneToday;
        return true;
    }
    if (Alarm.Rule.Date > Day) {
        Alarm.RestsToday = true;
        return true;
    }
    if (Alarm.Rule.Date == Day)
        return true;
    // Its day is behind. A periodic event that ran through it has had its day; any other
    // event still here never fired (the machine slept, the user disabled it for its day)
    // and is not lost silently.
    if ((Alarm.Flags & TAlarm::Periodic) && Moved && WholeDay(LastDate) == Alarm.Rule.Date)
        return false;
    MakeLate(Alarm);
    return true;
}

bool SpentAfterBox(const TAlarm &Alarm, TDateTime Today)
{
    if (!IsDated(Alarm))
        return false;
    return !(Alarm.Flags & TAlarm::Periodic) || Alarm.Late || (Alarm.Flags & TAlarm::DoneToday) ||
           DayTime::toMSecs(Alarm.Next) >= DayTime::MSecsPerDay || Alarm.Rule.Date != WholeDay(Today);
}

void MakeOneOff(TAlarm &Alarm, int32_t Date, TDateTime Time, TDateTime Today, TDateTime Now)
{
    Alarm.Time = Time;
    Alarm.Next = Time;
    Alarm.Rule = TRepeatRule::Dated(Date);
    Alarm.Flags &= static_cast<uint16_t>(~TAlarm::DoneToday);
    Alarm.DoneByTime = false;
    const int32_t Day = WholeDay(Today);
    Alarm.Late = false;
    Alarm.RestsToday = Date > Day;
    if (Date < Day || (Date == Day && Now > Time))
        MakeLate(Alarm);
}

TNextFiring NextFiringOf(const TAlarm &Alarm, TDateTime Today, TDateTime Now)
{
    const int32_t Day = WholeDay(Today);
    if (Alarm.Late)
        return {&Alarm, Day, Now, true};
    const bool ArmedToday = !Alarm.RestsToday && !(Alarm.Flags & TAlarm::DoneToday);
    if (ArmedToday && DayTime::toMSecs(Alarm.Next) < DayTime::MSecsPerDay) {
        if (Alarm.IsDue(Now))
            return {&Alarm, Day, Now, true};
        return {&Alarm, Day, Alarm.Next, false};
    }
    switch (Alarm.Rule.Kind) {
    case TRepeatRule::EveryDay:
        return {&Alarm, Day + 1, Alarm.Time, false};
    case TRepeatRule::OnDays:
        for (int32_t K = 1; K <= 7; ++K)
            if (Alarm.Rule.FallsOn(Day + K))
                return {&Alarm, Day + K, Alarm.Time, false};
        return {};
    case TRepeatRule::OnDate:
        // On or past its date and not armed: fired (its box is open) or disabled for its day.
        if (Alarm.Rule.Date > Day)
            return {&Alarm, Alarm.Rule.Date, Alarm.Time, false};
        return {};
    }
    return {};
}

TNextFiring NextFiring(const TAlarmList *List, TDateTime Today, TDateTime Now)
{
    TNextFiring Best;
    int64_t BestAt = 0;
    const int32_t Count = List ? List->Count() : 0;
    for (int32_t I = 0; I < Count; ++I) {
        const TNextFiring F = NextFiringOf(*List->Get(I), Today, Now);
        if (!F.Alarm)
            continue;
        const int64_t At = int64_t(F.Date) * DayTime::MSecsPerDay + DayTime::toMSecs(F.Time);
        if (!Best.Alarm || At < BestAt) {
            Best = F;
            BestAt = At;
        }
    }
    return Best;
}
