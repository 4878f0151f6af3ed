// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RepeatSection.h"

#include "core/DayTime.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/Repeat.h"

namespace {

// Ties stored rules to events by time of day. The constructor reads them into a map keyed by
// milliseconds, Apply hands a rule to the event of the same time and marks it used, and
// ReportUnused lists the entries still unmarked, so it has to run after the last Apply. Write goes
// the other way and needs no instance, only the event list.
const QString RepeatSection = QStringLiteral("Repeat");

QString Entry(const QString &Key, const QString &Value)
{
    return QStringLiteral("[Repeat] ") + Key + QLatin1Char('=') + Value;
}

} // namespace

TRepeatSection::TRepeatSection(const TIniFile &Ini, TNotKept &NotKept)
{
    QList<QPair<QString, QString>> Shadowed;
    const QList<QPair<QString, QString>> Pairs = Ini.ReadSectionValues(RepeatSection, &Shadowed);
    for (const auto &P : Shadowed)
        NotKept.append({Entry(P.first, P.second), QStringLiteral("left out: a key of that name above")});
    for (const auto &[Key, Value] : Pairs) {
        TDateTime Time = 0;
        try {
            Time = ParseTimeText(Key);
        } catch (const EConvertError &) {
            NotKept.append({Entry(Key, Value), QStringLiteral("left out: the key is not an event's time")});
            continue;
        }
        TRepeatRule Rule;
        if (!ParseRepeatRule(Value, Rule)) {
            NotKept.append(
                {Entry(Key, Value),
                 QStringLiteral("not read: neither day names (Mon,Tue,...) nor a date (2027-01-15); "
                                "the event runs every day")});
            continue;
        }
        // Differently spelled keys can parse to one time; try_emplace then keeps the first rule
        // and the later line is reported.
        const auto [It, New] = m_rules.try_emplace(DayTime::toMSecs(Time), TEntry{Key, Value, Rule});
        if (!New)
            NotKept.append({Entry(Key, Value), QStringLiteral("left out: a rule for that time above")});
    }
}

void TRepeatSection::Apply(TAlarm &Alarm, TDateTime Today, TDateTime Now)
{
    const auto It = m_rules.find(DayTime::toMSecs(Alarm.Time));
    if (It != m_rules.end()) {
        Alarm.Rule = It->second.Rule;
        It->second.Used = true;
    }
    // Runs for events without a stored rule too, since a daily event needs arming as well.
    ArmAtStart(Alarm, Today, Now);
}

void TRepeatSection::ReportUnused(TNotKept &NotKept) const
{
    for (const auto &[Time, E] : m_rules)
        if (!E.Used)
            NotKept.append({Entry(E.Key, E.Value), QStringLiteral("left out: no event at that time")});
}

void TRepeatSection::Write(TIniFile &Ini, const TAlarmList *List)
{
    // Erased first, or the rules of events since removed or made daily would stay behind.
    Ini.EraseSection(RepeatSection);
    const int32_t Count = List ? List->Count() : 0;
    for (int32_t I = 0; I < Count; ++I) {
        const TAlarm *Alarm = List->Get(I);
        if (!(Alarm->Flags & TAlarm::Persistent))
            continue;
        const QString Value = FormatRepeatRule(Alarm->Rule);
        // An empty text means every day, which a missing key already says at load.
        if (!Value.isEmpty())
            Ini.WriteString(RepeatSection, Alarm->GetTimeText(), Value);
    }
}
