// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Errors.h"
#include "core/Struct.h"
#include "support/FakeClock.h"

#include <gmock/gmock.h>

TEST(TAlarm, NewEventHasConstructionValues)
{
    TAlarm A;
    EXPECT_EQ(A.Time, 0);
    EXPECT_EQ(A.Next, 0);
    EXPECT_EQ(A.Period, 0);
    EXPECT_EQ(A.Flags, 0x21);
    EXPECT_TRUE(A.Message.isEmpty());
    EXPECT_EQ(A.GetTimeText(), "00:00:00");
    EXPECT_EQ(A.GetPeriodText(), "00:00:00");
}

TEST(TAlarm, IsDueIsAPlainComparison)
{
    TAlarm A;
    A.Next = Hms(10, 0, 0);
    EXPECT_TRUE(A.IsDue(Hms(10, 0, 0)));
    EXPECT_FALSE(A.IsDue(Hms(9, 59, 59)));
    A.Next = 1.02;
    EXPECT_FALSE(A.IsDue(Hms(23, 59, 59)));
}

TEST(TAlarm, CompareAlarmTimesLooksOnlyAtTime)
{
    TAlarm A, B;
    A.Time = B.Time = Hms(8, 0);
    A.Flags = 0x40;
    A.Message = "x";
    B.Next = 5;
    EXPECT_EQ(CompareAlarmTimes(&A, &B), 0);
    B.Time = Hms(9, 0);
    EXPECT_EQ(CompareAlarmTimes(&A, &B), -1);
    EXPECT_EQ(CompareAlarmTimes(&B, &A), 1);
}

struct TTimeTextCase
{
    const char *Text;
    const char *Expected; // nullptr: conversion error
};

class TimeText : public testing::TestWithParam<TTimeTextCase>
{
};

TEST_P(TimeText, ParsesAsTheDialogsAndTheFileExpect)
{
    const TTimeTextCase &C = GetParam();
    if (C.Expected) {
        EXPECT_EQ(FormatTimeText(ParseTimeText(QString::fromUtf8(C.Text))), C.Expected) << C.Text;
    } else {
        EXPECT_THROW(ParseTimeText(QString::fromUtf8(C.Text)), EConvertError) << C.Text;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeText,
    testing::Values(TTimeTextCase{"7:5", "07:05:00"}, TTimeTextCase{"07:05", "07:05:00"},
                    TTimeTextCase{"07:05:00", "07:05:00"}, TTimeTextCase{"12:30 PM", "12:30:00"},
                    TTimeTextCase{"12:30 AM", "00:30:00"}, TTimeTextCase{"12:30 am", "00:30:00"},
                    TTimeTextCase{"PM 1:15", "13:15:00"}, TTimeTextCase{"pm1:15", "13:15:00"},
                    TTimeTextCase{"1 pm", "13:00:00"}, TTimeTextCase{"23:59:59", "23:59:59"},
                    TTimeTextCase{" 7:05:00", "07:05:00"}, TTimeTextCase{"7 : 5 ", "07:05:00"},
                    TTimeTextCase{"12:30:00 and more", "12:30:00"}, TTimeTextCase{"0", "00:00:00"},
                    TTimeTextCase{"0007:05", "07:05:00"}, TTimeTextCase{"24:00:00", nullptr},
                    TTimeTextCase{"12:60:00", nullptr}, TTimeTextCase{"12:00:60", nullptr},
                    TTimeTextCase{"13:00 PM", nullptr}, TTimeTextCase{"0:30 AM", nullptr},
                    TTimeTextCase{"  :  :  ", nullptr}, TTimeTextCase{"", nullptr},
                    TTimeTextCase{"        ", nullptr}, TTimeTextCase{"7:", nullptr},
                    TTimeTextCase{"7:5:", nullptr}, TTimeTextCase{"10000", nullptr},
                    TTimeTextCase{"7:05x", nullptr}, TTimeTextCase{"-7:05", nullptr},
                    TTimeTextCase{"7:05 PMX", nullptr}, TTimeTextCase{"99:99:99", nullptr},
                    TTimeTextCase{"__:__:__", nullptr}, TTimeTextCase{"PM", nullptr}));

TEST(TimeText, ErrorCarriesTheFirstEightCharacters)
{
    try {
        ParseTimeText("25:00:00 tail");
        FAIL();
    } catch (const EConvertError &E) {
        EXPECT_EQ(E.Message(), "'25:00:00' is not a valid time");
    }
}

TEST(TimeText, DigitsStopOnceTheValueReaches1000)
{
    // 1000 is read as four digits, the fifth is left over: not a valid time either way,
    // but "00012" is read whole as 12.
    EXPECT_EQ(FormatTimeText(ParseTimeText("00012")), "12:00:00");
    EXPECT_THROW(ParseTimeText("1000"), EConvertError);
}

TEST(TimeText, FormattingRoundsToTheMillisecond)
{
    // Values just below a whole second must not lose a second.
    for (int S : {0, 1, 59, 425 * 60, 43199, 86399}) {
        const TDateTime V = S / 86400.0;
        EXPECT_EQ(FormatTimeText(V), FormatTimeText(ParseTimeText(FormatTimeText(V))));
        EXPECT_EQ(FormatTimeText(std::nextafter(V, 0.0)), FormatTimeText(V)) << S;
    }
    EXPECT_EQ(FormatTimeText(1.5), "12:00:00");       // only the time of day counts
    EXPECT_EQ(FormatTimeText(1.0 - 1e-12), "00:00:00"); // rounds up to midnight
}

TEST(TAlarm, SetTimeTextKeepsTheOldTimeSilently)
{
    TAlarm A;
    A.Time = Hms(8, 0);
    A.Next = 0.3;
    A.SetTimeText("  :  :  ");
    EXPECT_EQ(A.GetTimeText(), "08:00:00");
    A.SetTimeText("9:15");
    EXPECT_EQ(A.GetTimeText(), "09:15:00");
    EXPECT_EQ(A.Next, 0.3); // the setters never re-arm
    EXPECT_EQ(A.Flags, 0x21);
}

TEST(TAlarm, SetPeriodTextRaisesAndKeepsTheOldPeriod)
{
    TAlarm A;
    A.SetPeriodText("00:15:00");
    EXPECT_EQ(A.GetPeriodText(), "00:15:00");
    EXPECT_THROW(A.SetPeriodText("  :  :  "), EConvertError);
    EXPECT_EQ(A.GetPeriodText(), "00:15:00");
}
