// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/KsCommon.h"
#include "core/Struct.h"

#include <QList>
#include <QPair>
#include <QString>
#include <map>

class TIniFile;

// The "Repeat" section of the settings file: the rules of the events that do not fire
// every day, one key per event, named by the event's time ("07:30:00=Mon,Tue,Wed,Thu,Fri",
// "09:00:00=2027-01-15"). It is written just before "Events", which stays the last section.
class TRepeatSection
{
public:
    // A line the load could not keep, and why.
    using TNotKept = QList<QPair<QString, QString>>;

    // Reads the section; keys that are no time and values that are no rule go to NotKept.
    TRepeatSection(const TIniFile &Ini, TNotKept &NotKept);

    // Gives Alarm the rule stored for its time, if any, and arms it for Today and Now.
    void Apply(TAlarm &Alarm, TDateTime Today, TDateTime Now);
    // The rules that no loaded event took.
    void ReportUnused(TNotKept &NotKept) const;

    // Replaces the section with the rules of the persistent events of List.
    static void Write(TIniFile &Ini, const TAlarmList *List);

private:
    struct TEntry
    {
        QString Key, Value;
        TRepeatRule Rule;
        bool Used = false;
    };
    // By the time in milliseconds.
    std::map<int64_t, TEntry> m_rules;
};
