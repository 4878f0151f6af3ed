// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Struct.h"

#include "core/DayTime.h"
#include "core/Errors.h"

#include <QLocale>
#include <cmath>

namespace {

// Skips blanks from Pos on.
void ScanBlanks(const QString &S, qsizetype &Pos)
{
    while (Pos < S.size() && S[Pos] == QLatin1Char(' '))
        ++Pos;
}

// Reads a run of digits, taking digits only while the value read so far is below 1000.
bool ScanNumber(const QString &S, qsizetype &Pos, int &Value)
{
    ScanBlanks(S, Pos);
    qsizetype I = Pos;
    int N = 0;
    while (I < S.size() && S[I] >= QLatin1Char('0') && S[I] <= QLatin1Char('9') && N < 1000) {
        N = N * 10 + (S[I].unicode() - '0');
        ++I;
    }
    if (I == Pos)
        return false;
    Pos = I;
    Value = N;
    return true;
}

bool ScanChar(const QString &S, qsizetype &Pos, QChar C)
{
    ScanBlanks(S, Pos);
    if (Pos < S.size() && S[Pos] == C) {
        ++Pos;
        return true;
    }
    return false;
}

bool ScanString(const QString &S, qsizetype &Pos, const QString &Symbol)
{
    if (Symbol.isEmpty())
        return false;
    ScanBlanks(S, Pos);
    if (S.mid(Pos, Symbol.size()).compare(Symbol, Qt::CaseInsensitive) == 0) {
        Pos += Symbol.size();
        return true;
    }
    return false;
}

// The marker texts are fetched once: the system locale does not change under a running program.
struct TMarkers
{
    QString Am = QLocale::system().amText();
    QString Pm = QLocale::system().pmText();
};

const TMarkers &Markers()
{
    static const TMarkers M;
    return M;
}

// 0 for an AM marker, 12 for PM, -1 for none.
int ScanMarker(const QString &S, qsizetype &Pos)
{
    const TMarkers &M = Markers();
    if (ScanString(S, Pos, M.Am) || ScanString(S, Pos, QStringLiteral("AM")))
        return 0;
    if (ScanString(S, Pos, M.Pm) || ScanString(S, Pos, QStringLiteral("PM")))
        return 12;
    return -1;
}

bool ScanTime(const QString &S, TDateTime &Value)
{
    qsizetype Pos = 0;
    int Hour = 0, Min = 0, Sec = 0;
    int BaseHour = ScanMarker(S, Pos);
    if (!ScanNumber(S, Pos, Hour))
        return false;
    if (ScanChar(S, Pos, QLatin1Char(':'))) {
        if (!ScanNumber(S, Pos, Min))
            return false;
        if (ScanChar(S, Pos, QLatin1Char(':'))) {
            if (!ScanNumber(S, Pos, Sec))
                return false;
        }
    }
    if (BaseHour < 0)
        BaseHour = ScanMarker(S, Pos);
    if (BaseHour >= 0) {
        if (Hour == 0 || Hour > 12)
            return false;
        if (Hour == 12)
            Hour = 0;
        Hour += BaseHour;
    } else if (Hour > 23) {
        return false;
    }
    if (Min > 59 || Sec > 59)
        return false;
    ScanBlanks(S, Pos);
    if (Pos != S.size())
        return false;
    Value = DayTime::fromSecs(Hour * 3600 + Min * 60 + Sec);
    return true;
}

} // namespace

QString FormatTimeText(TDateTime Value)
{
    // Round to the millisecond before splitting: a parsed 07:05:00 is not exactly representable.
    const double Fraction = std::fabs(Value - std::trunc(Value));
    int64_t MSecs = DayTime::toMSecs(Fraction);
    if (MSecs >= DayTime::MSecsPerDay)
        MSecs -= DayTime::MSecsPerDay;
    const int Secs = static_cast<int>(MSecs / 1000);
    const char Text[] = {char('0' + Secs / 36000),       char('0' + Secs / 3600 % 10), ':',
                         char('0' + Secs / 600 % 6),     char('0' + Secs / 60 % 10),   ':',
                         char('0' + Secs % 60 / 10),     char('0' + Secs % 10)};
    return QString::fromLatin1(Text, 8);
}

TDateTime ParseTimeText(const QString &Text)
{
    const QString S = Text.left(8);
    TDateTime Value = 0;
    if (!ScanTime(S, Value))
        throw EConvertError(S);
    return Value;
}

void TAlarm::SetTimeText(const QString &Text)
{
    try {
        Time = ParseTimeText(Text);
    } catch (const EConvertError &) {
        // An unreadable time keeps the old one, silently.
    }
}

QString TAlarm::GetTimeText() const
{
    return FormatTimeText(Time);
}

void TAlarm::SetPeriodText(const QString &Text)
{
    Period = ParseTimeText(Text);
}

QString TAlarm::GetPeriodText() const
{
    return FormatTimeText(Period);
}

int32_t CompareAlarmTimes(const TAlarm *A, const TAlarm *B)
{
    if (A->Time > B->Time)
        return 1;
    if (A->Time < B->Time)
        return -1;
    return 0;
}

// Counted in whole milliseconds: added up in floating point, nine quarters of an hour
// from 08:00 land a hair past 10:15, and at 10:15 sharp 10:15 would count as still to
// come.
TDateTime NextPeriodicStep(const TAlarm &E, TDateTime Now)
{
    if (Now < E.Time)
        return E.Time;
    const int64_t TimeMs = DayTime::toMSecs(E.Time);
    const int64_t PeriodMs = DayTime::toMSecs(E.Period);
    if (PeriodMs <= 0)
        return E.Time;
    const int64_t Steps = (DayTime::toMSecs(Now) - TimeMs) / PeriodMs + 1;
    return DayTime::fromMSecs(TimeMs + Steps * PeriodMs);
}
