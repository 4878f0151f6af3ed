// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/DayTime.h"

#include <gmock/gmock.h>

namespace {

using namespace DayTime;

// Checks the conversions between a TDateTime, which counts in days, and whole seconds,
// milliseconds and text. The tests go round through the conversions and add periods many times, to
// show that rounding errors of the doubles neither shift a second nor build up.
TEST(DayTime, EverySecondOfTheDayComesBackWhole)
{
    for (int64_t S = 0; S < SecsPerDay; ++S) {
        const TDateTime T = fromSecs(S);
        // ASSERT stops at the first bad second instead of reporting up to 86400 of them.
        ASSERT_EQ(toSecs(T), S);
        ASSERT_EQ(toMSecs(T), S * 1000);
        ASSERT_EQ(FormatTimeText(T), FormatTimeText(ParseTimeText(FormatTimeText(T))));
    }
}

TEST(DayTime, ParsedTimesAreTheSecondsTheyName)
{
    EXPECT_EQ(ParseTimeText(QStringLiteral("07:05:00")), fromSecs(7 * 3600 + 5 * 60));
    EXPECT_EQ(ParseTimeText(QStringLiteral("23:59:59")), fromSecs(SecsPerDay - 1));
    EXPECT_EQ(ParseTimeText(QStringLiteral("00:00:00")), 0.0);
}

TEST(DayTime, AddingPeriodsStaysOnTheSecond)
{
    // A quarter of an hour, 96 times, is a whole day; nine from 08:00 is 10:15 sharp.
    const TDateTime Quarter = ParseTimeText(QStringLiteral("00:15:00"));
    TDateTime Next = 0;
    for (int I = 0; I < 96; ++I)
        Next = addPeriod(Next, Quarter);
    EXPECT_EQ(toMSecs(Next), MSecsPerDay);
    // Compared exactly, as the sum must be the very double for one day and not just close to it.
    EXPECT_EQ(Next, 1.0);

    TDateTime From8 = ParseTimeText(QStringLiteral("08:00:00"));
    for (int I = 0; I < 9; ++I)
        From8 = addPeriod(From8, Quarter);
    EXPECT_EQ(From8, ParseTimeText(QStringLiteral("10:15:00")));

    // A period of seconds, added a day long, ends where whole seconds say.
    const TDateTime Odd = ParseTimeText(QStringLiteral("00:00:07"));
    TDateTime N = ParseTimeText(QStringLiteral("00:00:01"));
    for (int I = 0; I < 12000; ++I)
        N = addPeriod(N, Odd);
    EXPECT_EQ(toMSecs(N), (1 + 7 * 12000) * 1000);
}

TEST(DayTime, RoundsToTheNearestMillisecondEitherSide)
{
    EXPECT_EQ(toMSecs(fromMSecs(1234) + 0.4 / MSecsPerDay), 1234);
    // Cutting off instead of rounding would give 1233 here, since the value lies just below 1234.
    EXPECT_EQ(toMSecs(fromMSecs(1234) - 0.4 / MSecsPerDay), 1234);
    EXPECT_EQ(toSecs(fromSecs(61) - 0.4 / SecsPerDay), 61);
}

} // namespace
