// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/CornerPlacement.h"

#include <gtest/gtest.h>

// Checks the arithmetic for putting a window into a corner of the screen. CornerPosition gives the
// place to ask for before the frame is known, and CornerDecision later compares the client area
// with that place and answers wait, place or leave. Both are called with plain rectangles and
// margins, so no window is needed.
TEST(CornerPlacement, RealFrameFlushWithTheFullScreenClientArea)
{
    const QSize Outer(310, 172); // client 308 x 151, frame 1 1 20 1
    struct
    {
        QRect Available;
        int Caption;
        bool Right, Bottom;
        // An anchored edge gives x = 1280 - 310 = 970 and y = 1024 - 172 - 19 = 833, the caption
        // height coming off as well. An axis that is not anchored keeps the 40 or 50 passed in.
        QPoint Expected;
    } Cases[] = {
        {{0, 0, 1280, 1024}, 19, true, true, {970, 833}},
        {{0, 0, 1280, 1000}, 19, true, true, {970, 809}}, // a panel's strut below
        {{0, 0, 1280, 1024}, 37, true, true, {970, 815}}, // a taller title bar
        {{100, 30, 1180, 994}, 19, true, true, {970, 833}}, // free area not at the origin
        {{0, 0, 1280, 1024}, 19, true, false, {970, 50}},   // only one edge anchored
        {{0, 0, 1280, 1024}, 19, false, true, {40, 833}},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(CornerPosition(C.Available, Outer, C.Caption, QPoint(40, 50), C.Right, C.Bottom), C.Expected)
            << C.Available.height() << " " << C.Caption;
}

TEST(CornerPlacement, DecidesOnlyOnceTheFrameAndTheClientAgree)
{
    const QMargins Frame(1, 37, 1, 1);
    // Five-pixel borders all round and a 29 px title bar: 318 px wide outside, 8 px too
    // wide for the screen at x = 970.
    const QMargins Wide(5, 34, 5, 5);
    const QRect Screen(0, 0, 1280, 1024), Below(0, 0, 1280, 1000), OnTop(0, 30, 1280, 994);
    struct
    {
        const char *What;
        QRect Client;
        // Empty margins mean that no frame is there yet. A bottom margin alone counts as a frame,
        // though it does not shift the client.
        QMargins Frame;
        CornerStep Expected;
        QRect Free = {0, 0, 1280, 1024};
        // The client is expected at this point plus the left and top margins: 970 + 1 and 823 + 37
        // give 971, 860. Wide would give 975, but its 8 px overhang may be pulled back, so 967 is
        // accepted and 957 is not. Below allows 20 px up, OnTop 20 px down.
        QPoint Placed = {970, 823};
    } Cases[] = {
        {"no frame yet", {970, 823, 308, 151}, {}, CornerStep::Wait},
        {"framed, client not yet moved under it", {970, 823, 308, 151}, Frame, CornerStep::Wait},
        {"framed and settled", {971, 860, 308, 151}, Frame, CornerStep::Place},
        {"a frame without top or left margin", {970, 823, 308, 151}, {0, 0, 0, 2}, CornerStep::Place},
        {"moved meanwhile", {500, 400, 308, 151}, Frame, CornerStep::Leave},
        {"moved by the frame's offset only sideways", {971, 823, 308, 151}, Frame, CornerStep::Leave},
        {"a wide frame pulled back onto the screen", {967, 857, 308, 151}, Wide, CornerStep::Place},
        {"pulled further than it stuck out", {957, 857, 308, 151}, Wide, CornerStep::Leave},
        {"pulled the wrong way", {980, 857, 308, 151}, Wide, CornerStep::Leave},
        {"pulled up off a panel below", {967, 844, 308, 151}, Wide, CornerStep::Place, Below, {970, 830}},
        {"pushed down from under a bar on top", {967, 64, 308, 151}, Wide, CornerStep::Place, OnTop, {970, 10}},
        {"moved down further than the bar", {967, 70, 308, 151}, Wide, CornerStep::Leave, OnTop, {970, 10}},
    };
    for (const auto &C : Cases)
        EXPECT_EQ(CornerDecision(C.Client, C.Frame, C.Placed, Screen, C.Free), C.Expected) << C.What;
}
