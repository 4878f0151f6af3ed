// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/KsCommon.h"
#include "core/Struct.h"
#include "support/FakeClock.h"

#include <gmock/gmock.h>
#include <deque>

using testing::ElementsAreArray;

namespace {

// Events by hour, owned by the fixture; the list only refers to them.
class SortedList : public testing::Test
{
protected:
    // A deque keeps its elements in place when emplace_back grows it, so the pointers Ev has
    // already handed out, and those a list holds, stay valid. A vector would move its elements and
    // leave them dangling.
    std::deque<TAlarm> Events;
    TAlarm *Ev(int H, int M = 0)
    {
        Events.emplace_back();
        Events.back().Time = Hms(H, M);
        return &Events.back();
    }
    static std::vector<QString> Times(const TAlarmList &L)
    {
        std::vector<QString> T;
        // Times are read in list order and cut to hours and minutes, so a comparison of these
        // strings checks order and contents together.
        for (int32_t I = 0; I < L.Count(); ++I)
            T.push_back(L.Get(I)->GetTimeText().left(5));
        return T;
    }
};

// Shared with the callback, which has no parameter to carry a counter. A test sets it to zero just
// before the calls it wants to measure.
int Comparisons = 0;
int32_t CountingCompare(const TAlarm *A, const TAlarm *B)
{
    ++Comparisons;
    return CompareAlarmTimes(A, B);
}

} // namespace

struct TAddCase
{
    std::vector<int> Before;
    int Added;
    // The index of the new item or, when an equal time is already listed, the index of that one.
    // Adding 23 to {10, 20, 23} gives 2 and leaves three items.
    int32_t Returned;
    std::vector<const char *> After;
};

TEST_F(SortedList, AddSortedPlacesOrRefuses)
{
    const std::vector<TAddCase> Cases = {
        {{}, 9, 0, {"09:00"}},
        {{10, 12}, 13, 2, {"10:00", "12:00", "13:00"}},
        {{10, 20, 23}, 15, 1, {"10:00", "15:00", "20:00", "23:00"}},
        {{10, 20, 23}, 5, 0, {"05:00", "10:00", "20:00", "23:00"}},
        {{10, 20, 23}, 23, 2, {"10:00", "20:00", "23:00"}},
        {{10, 20, 23}, 10, 0, {"10:00", "20:00", "23:00"}},
        {{10, 20, 23}, 20, 1, {"10:00", "20:00", "23:00"}},
    };
    for (const TAddCase &C : Cases) {
        TAlarmList L(CompareAlarmTimes);
        for (int H : C.Before)
            L.AddSorted(Ev(H));
        EXPECT_EQ(L.AddSorted(Ev(C.Added)), C.Returned) << C.Added;
        std::vector<QString> Expected(C.After.begin(), C.After.end());
        EXPECT_THAT(Times(L), ElementsAreArray(Expected)) << C.Added;
    }
}

TEST_F(SortedList, AppendingCostsOneComparisonAndSearchingAboutLog2)
{
    TAlarmList M(CountingCompare);
    Comparisons = 0;
    for (int I = 0; I < 1024; ++I) {
        TAlarm *A = Ev(0);
        // Times are fractions of a day, so these are one second apart and ascending: each new item
        // belongs at the end.
        A->Time = I / 86400.0;
        M.AddSorted(A);
    }
    EXPECT_EQ(Comparisons, 1023); // the first insert into an empty list compares nothing
    TAlarm *Mid = Ev(0);
    // Half a second past item 511 and before item 512, so the check against the end cannot settle
    // it and the search has to halve the whole list.
    Mid->Time = 511.5 / 86400.0;
    Comparisons = 0;
    M.AddSorted(Mid);
    EXPECT_LE(Comparisons, 1 + 11); // shortcut + log2(1024) + 1
    EXPECT_EQ(M.IndexOf(Mid), 512);
}

TEST_F(SortedList, WithoutCallbackEachItemGoesBeforeTheLast)
{
    // The order grows as A, then B A, then B C A, then B C D A. The returned indexes 0, 0, 1, 2
    // are the places just before A.
    TAlarmList L(nullptr);
    TAlarm *A = Ev(1), *B = Ev(2), *C = Ev(3), *D = Ev(4);
    EXPECT_EQ(L.AddSorted(A), 0);
    EXPECT_EQ(L.AddSorted(B), 0);
    EXPECT_EQ(L.AddSorted(C), 1);
    EXPECT_EQ(L.AddSorted(D), 2);
    EXPECT_THAT(Times(L), ElementsAreArray(std::vector<QString>{"02:00", "03:00", "04:00", "01:00"}));
    L.Sort(); // no callback: nothing happens
    EXPECT_EQ(L.Get(0), B);
}

TEST_F(SortedList, SortOrdersByTheCallback)
{
    TAlarmList Empty(CompareAlarmTimes);
    Empty.Sort();
    EXPECT_EQ(Empty.Count(), 0);

    TAlarmList L(nullptr);
    for (int H : {14, 9, 11, 23, 0, 5, 17})
        L.Add(Ev(H));
    // Set only after the items are in, which shows that Sort uses the callback held at the time of
    // the call.
    L.Compare = CompareAlarmTimes;
    L.Sort();
    EXPECT_THAT(Times(L), ElementsAreArray(std::vector<QString>{"00:00", "05:00", "09:00", "11:00", "14:00",
                                                                "17:00", "23:00"}));
}

TEST_F(SortedList, IndexedAccessChecksTheRange)
{
    TAlarmList L(CompareAlarmTimes);
    L.AddSorted(Ev(1));
    try {
        L.Get(1);
        FAIL();
    } catch (const EListError &E) {
        EXPECT_EQ(E.Message(), "List index out of bounds (1)");
    }
    EXPECT_THROW(L.Get(-1), EListError);
    EXPECT_THROW(L.Delete(3), EListError);
    // Index 1 equals Count here, so Put cannot be used to append.
    EXPECT_THROW(L.Put(1, Ev(2)), EListError);
    EXPECT_EQ(L.Remove(Ev(5)), -1); // not listed: nothing happens
    EXPECT_EQ(L.Count(), 1);
}
