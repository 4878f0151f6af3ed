// SPDX-License-Identifier: GPL-3.0-or-later
// The event list control and its frame, driven through real window input on the offscreen platform.
#include "core/Struct.h"
#include "platform/desktop/SystemColors.h"
#include "ui/KsLstBox.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyleOptionSlider>
#include <QTest>
#include <gmock/gmock.h>
#include <limits>
#include <memory>
#include <vector>

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

// Test names and failure messages show the style by name (it is a byte, printed as a character).
void PrintTo(TBorderStyle Style, std::ostream *Out)
{
    *Out << (Style == bsSingle ? "bsSingle" : "bsNone");
}

namespace {

// Distinct colours for every role the list and its frame paint with.
const QColor FaceColor(200, 200, 200);
const QColor HighlightColor(0, 0, 128);
const QColor HighlightTextColor(255, 255, 255);
const QColor ShadowColor(128, 128, 128);
const QColor LightColor(250, 250, 250);
const QColor WindowTextColor(0, 0, 0);

// Both ends count, so Range(0, 7) gives eight values: the seven rows that fit plus the one further
// index a paint asks for. With From above To the result is empty.
std::vector<int32_t> Range(int32_t From, int32_t To)
{
    std::vector<int32_t> R;
    for (int32_t I = From; I <= To; ++I)
        R.push_back(I);
    return R;
}

// Records the keys that travel past the list to the window around it.
class TKeyRecorder : public QObject
{
public:
    // Key codes in order of arrival. Qt passes a key press that a widget ignores on to its parent,
    // so with this filter installed on the host window a key lands here only if the list did not
    // accept it.
    std::vector<int> Keys;

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::KeyPress)
            Keys.push_back(static_cast<QKeyEvent *>(Event)->key());
        // Returning false lets the event go on to its target, so recording does not change how the
        // window handles the key.
        return false;
    }
};

// Keeps a list view inside a host window and records what the view does through its handlers and
// signals. A text request stands for painting, a focus report for a selection step, and the log
// for the order of pointer notifications. Tests usually call Fill, then ShowActive if they need a
// window, set the indexes by hand, call Settle to drop earlier records, act, and compare the
// records.
class KsLstBoxTest : public testing::Test
{
protected:
    // Owns the events, while the lists hold plain pointers to them. Members are destroyed in
    // reverse order, so being declared before Host keeps the events alive until the host window
    // and its child view are gone.
    std::vector<std::unique_ptr<TAlarm>> Events;
    QWidget Host;
    // A child of Host, which deletes it; the same goes for Other.
    TKsListView *View = nullptr;
    // Holds the input focus whenever the list should not.
    QLineEdit *Other = nullptr;
    // Each index passed to the text handler. As painting asks for row texts, an empty Asked after
    // an action shows that no paint ran, and its contents show which rows a paint covered.
    std::vector<int32_t> Asked;
    // Runs parallel to Asked: entry N is the list passed along with the index in Asked[N].
    std::vector<TAlarmList *> AskedLists;
    // Indexes passed to OnFocusItem. Setting FocusIndex directly adds nothing here, which lets
    // tests prepare a state without a report.
    std::vector<int32_t> Reported;
    // What the text handler answers for an index inside the list.
    QString RowText;
    // Pointer notifications in the order they arrive.
    QStringList Log;

    // The list sits away from the window's corner so that coordinates are mapped, not assumed.
    static constexpr QPoint Origin{10, 10};

    void SetUp() override
    {
        Host.resize(200, 160);
        View = new TKsListView(&Host);
        // 105 pixels hold exactly seven rows of the default 15 pixels with none left over. Most of
        // the expected indexes and pixel positions below rest on this size.
        View->setGeometry(QRect(Origin, QSize(77, 105)));
        Other = new QLineEdit(&Host);
        Other->setGeometry(100, 40, 80, 20);
        QPalette P = View->palette();
        // Both groups get the same colours because some tests paint an active window and others a
        // host that was never shown. Otherwise the expected pixels would depend on the activation
        // state.
        for (QPalette::ColorGroup G : {QPalette::Active, QPalette::Inactive}) {
            P.setColor(G, QPalette::Button, FaceColor);
            P.setColor(G, QPalette::Highlight, HighlightColor);
            P.setColor(G, QPalette::HighlightedText, HighlightTextColor);
            P.setColor(G, QPalette::Dark, ShadowColor);
            P.setColor(G, QPalette::Light, LightColor);
            P.setColor(G, QPalette::WindowText, WindowTextColor);
        }
        View->setPalette(P);
        // The index is recorded before it is checked, so requests outside the list show up in
        // Asked as well. Those get an empty text.
        View->OnGetItemText = [this](TAlarmList *AList, int32_t Index) {
            Asked.push_back(Index);
            AskedLists.push_back(AList);
            return Index >= 0 && Index < View->ItemCount() ? RowText : QString();
        };
        View->OnFocusItem = [this](TKsListView *Sender, int32_t Index) {
            EXPECT_EQ(Sender, View);
            Reported.push_back(Index);
            Log << QStringLiteral("focus %1").arg(Index);
        };
        // The log keeps the button as its Qt number, 1 for left and 2 for right, and the position
        // in the list's own coordinates, not the window's.
        QObject::connect(View, &TKsListView::mouseDown,
                         [this](Qt::MouseButton B, Qt::KeyboardModifiers, int X, int Y) {
                             Log << QStringLiteral("down %1 %2,%3").arg(int(B)).arg(X).arg(Y);
                         });
        QObject::connect(View, &TKsListView::mouseUp,
                         [this](Qt::MouseButton B, Qt::KeyboardModifiers, int X, int Y) {
                             Log << QStringLiteral("up %1 %2,%3").arg(int(B)).arg(X).arg(Y);
                         });
        QObject::connect(View, &TKsListView::clicked, [this] { Log << QStringLiteral("click"); });
        QObject::connect(View, &TKsListView::doubleClicked, [this] { Log << QStringLiteral("dblclick"); });
    }

    // What the settings loader does at start-up: an ordered, empty list, then one AddItem per event.
    void Fill(int N)
    {
        // The range ends up one higher than for a filled list handed over whole. The empty list
        // starts with nMax 0 and each AddItem adds one, so Fill(3) gives nMax 3, where SetItemList
        // with three items would give 2. FocusIndex and TopIndex keep their values from before.
        View->SetItemList(new TAlarmList(CompareAlarmTimes));
        for (int I = 0; I < N; ++I)
            View->AddItem(NewEvent(I));
    }

    // Times are fractions of a day: minute 0 becomes 00:01 and minute 9 becomes 00:10. The added
    // one leaves room for NewEvent(-1), which is midnight and sorts before all the others. Two
    // calls with the same minute give two objects with equal times, which is how a duplicate is
    // made.
    TAlarm *NewEvent(int Minute)
    {
        Events.push_back(std::make_unique<TAlarm>());
        Events.back()->Time = (Minute + 1) / 1440.0;
        // The pointer stays valid when Events grows, because only the unique_ptr moves and not the
        // event it owns.
        return Events.back().get();
    }

    // Needed before real pointer input, and before tests that compare painting with and without
    // input focus. It leaves the focus on Other, so a test that wants the list focused has to ask
    // for it. A failed assertion here returns from this helper only, not from the calling test.
    void ShowActive()
    {
        Host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Host));
        Host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Host));
        // Activation hands the input focus to the list, the first in the tab chain.
        Other->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(Other->hasFocus());
    }

    // Lets pending paints run, then forgets everything recorded so far.
    void Settle()
    {
        // Events run before the clearing. In the other order a paint still queued would fill Asked
        // later and look like the result of the next action.
        QCoreApplication::processEvents();
        Asked.clear();
        AskedLists.clear();
        Reported.clear();
        Log.clear();
    }

    // Grabbing renders the widget at once, even when it is hidden, so Asked then holds the
    // requests of this paint. Reported and Log are left alone. The fixed pixel format without
    // alpha lets colours be compared exactly.
    QImage Paint()
    {
        Asked.clear();
        AskedLists.clear();
        return View->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Sends the press straight to the list, so neither an active window nor the input focus is
    // needed and the effect is complete on return. No release follows.
    void Key(int K, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QKeyEvent Press(QEvent::KeyPress, K, Mods);
        QApplication::sendEvent(View, &Press);
    }

    // Null until Host has a native window, so tests that send pointer input call ShowActive first.
    // Input sent to the window, not to the list, makes Qt find the target widget and map the
    // position itself.
    QWindow *Window() { return Host.windowHandle(); }
    // A point of the list in window coordinates.
    static QPoint At(int X, int Y) { return Origin + QPoint(X, Y); }

    static int CountColor(const QImage &Image, const QRect &Area, const QColor &C)
    {
        int N = 0;
        for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
            for (int X = Area.left(); X <= Area.right(); ++X)
                if (Image.pixelColor(X, Y) == C)
                    ++N;
        return N;
    }
};

// ---- construction and the plain operations

TEST_F(KsLstBoxTest, StartsFramedWithAnEmptyUnorderedListAndTheDefaultTextHandler)
{
    TKsListView Fresh;
    EXPECT_EQ(Fresh.BorderStyle(), bsSingle);
    EXPECT_EQ(Fresh.Color(), clBtnFace);
    EXPECT_EQ(Fresh.Font(), TFontDesc());
    EXPECT_EQ(Fresh.FocusIndex, 0);
    EXPECT_EQ(Fresh.TopIndex, 0);
    ASSERT_NE(Fresh.List, nullptr);
    // With no compare function the starting list has no order. Fill replaces it with one ordered
    // by time.
    EXPECT_EQ(Fresh.List->Compare, nullptr);
    EXPECT_EQ(Fresh.ItemCount(), 0);
    EXPECT_EQ(Fresh.focusPolicy(), Qt::TabFocus);
    // With this attribute Qt does not erase the background first, so the list has to paint every
    // pixel of its area itself. The pixel counts over the whole image further down depend on that.
    EXPECT_TRUE(Fresh.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(Fresh.findChild<TTransBevel *>()->isHidden());
    EXPECT_EQ(Fresh.ScrollState.cbSize, 28);
    EXPECT_EQ(Fresh.ScrollState.fMask, 0x17u);

    // The default handler: the event's time inside the list, empty for anything else.
    TAlarm Nine;
    // 9.0 / 24 is 0.375 of a day, shown as 09:00:00.
    Nine.Time = 9.0 / 24;
    TAlarmList Nines(CompareAlarmTimes);
    Nines.AddSorted(&Nine);
    ASSERT_TRUE(Fresh.OnGetItemText);
    EXPECT_EQ(Fresh.OnGetItemText(&Nines, 0), QStringLiteral("09:00:00"));
    // One below the first index, the index equal to the count, one far past it and the lowest
    // possible value: all must give an empty text instead of a range error.
    for (int32_t Outside : {-1, 1, 100, std::numeric_limits<int32_t>::min()})
        EXPECT_EQ(Fresh.OnGetItemText(&Nines, Outside), QString()) << Outside;
    EXPECT_EQ(Fresh.OnGetItemText(nullptr, 0), QString());
}

// Covers the row height for several font sizes and what depends on it. The sign of the size
// matters: 8 gives 15 pixels while -8 gives 17. Size 0 still gives one pixel, which keeps the
// division by the row height valid.
TEST_F(KsLstBoxTest, ItemHeightFollowsTheFontSizeWithAMinimumOfOnePixel)
{
    Fill(10);
    struct Case
    {
        int32_t Size, Height;
    };
    for (const Case C :
         {Case{8, 15}, Case{9, 17}, Case{10, 18}, Case{12, 22}, Case{1, 2}, Case{-8, 17}, Case{0, 1}}) {
        TFontDesc F;
        F.Size = C.Size;
        View->SetFont(F);
        Paint(); // recomputed at the start of every paint
        EXPECT_EQ(View->ItemHeight, C.Height) << C.Size;
        // Whole rows only: for size 9 the height is 17 and 105 / 17 gives 6, with three pixels
        // left over.
        EXPECT_EQ(View->VisibleRows(), 105 / C.Height) << C.Size;
    }
    // Size 0: one-pixel rows, 105 of them; the paint asks for 0..10 and stops, a page step
    // and a click do plain arithmetic.
    Paint();
    // Although 105 rows would fit, the requests stop at index 10, the item count. That last
    // request is the one that finds the end.
    EXPECT_THAT(Asked, ElementsAreArray(Range(0, 10)));
    Key(Qt::Key_PageDown);
    // A page step is the visible rows less one, so 0 + 104, held down to the last index, 9.
    EXPECT_EQ(View->FocusIndex, 9);
    ShowActive();
    QTest::mouseClick(Window(), Qt::LeftButton, {}, At(30, 50));
    // With one-pixel rows and TopIndex 0, y = 50 is row 50. A click is not limited to the ten
    // items, unlike the page step above.
    EXPECT_EQ(View->FocusIndex, 50);
    // Extreme sizes of either sign end at the same upper limit, 32767, instead of overflowing.
    EXPECT_EQ(TKsListView::ItemHeightFor(std::numeric_limits<int32_t>::max()), 0x7FFF);
    EXPECT_EQ(TKsListView::ItemHeightFor(std::numeric_limits<int32_t>::min()), 0x7FFF);
}

TEST_F(KsLstBoxTest, SetItemListResetsTheRangeButNotTheIndexes)
{
    Fill(3);
    View->FocusIndex = 2;
    View->TopIndex = 1;
    // Set by hand so that the reset of nPos can be seen. TopIndex also starts at 1 but must keep
    // its value, so the two differ after the call.
    View->ScrollState.nPos = 1;

    // The test never deletes this list; it passes to the view with SetItemList.
    auto *Five = new TAlarmList(CompareAlarmTimes);
    for (int I = 0; I < 5; ++I)
        Five->AddSorted(NewEvent(I));
    View->SetItemList(Five);
    EXPECT_EQ(View->List, Five);
    EXPECT_EQ(View->ScrollState.nMax, 4); // item count - 1 for a list handed over
    EXPECT_EQ(View->ScrollState.nPos, 0);
    EXPECT_EQ(View->FocusIndex, 2);
    EXPECT_EQ(View->TopIndex, 1);
    EXPECT_THAT(Reported, IsEmpty());

    // The list already held is kept, not freed (the sanitizer build checks the rest).
    View->SetItemList(Five);
    EXPECT_EQ(View->ItemCount(), 5);

    // Clearing drops the list itself and not just its items, so List becomes null. Counting and
    // reading then give 0 and null, and adding answers -1, but deleting throws.
    View->ClearItems();
    EXPECT_EQ(View->List, nullptr);
    EXPECT_EQ(View->ItemCount(), 0);
    EXPECT_EQ(View->GetItem(0), nullptr);
    EXPECT_EQ(View->ScrollState.nMax, 0);
    EXPECT_EQ(View->AddItem(NewEvent(9)), -1);
    EXPECT_THROW(View->DeleteItem(0), EListError);
}

// The upper end of the range follows the calls, not the item count. From nMax 3 after Fill(3), one
// accepted and one refused AddItem give 5 with only four items held, and one deletion brings it to
// 4 with three items left.
TEST_F(KsLstBoxTest, AddAndDeleteKeepTheRangeInStepWithoutRepaintOrReport)
{
    Fill(3);
    ShowActive();
    View->FocusIndex = 1;
    Settle();

    // Before the focused one: the highlight stays on row 1, which now marks another event.
    TAlarm *Early = NewEvent(-1);
    EXPECT_EQ(View->AddItem(Early), 0);
    EXPECT_EQ(View->GetItem(0), Early);
    EXPECT_EQ(View->ScrollState.nMax, 4);
    // A refused duplicate still raises the range.
    TAlarm *Twin = NewEvent(-1);
    // For an event whose time is already taken, the returned index is that of the entry in the
    // list, so the return value alone does not tell a refusal from a success. The count does.
    EXPECT_EQ(View->AddItem(Twin), 0);
    EXPECT_EQ(View->ItemCount(), 4);
    EXPECT_EQ(View->ScrollState.nMax, 5);

    View->DeleteItem(0);
    EXPECT_EQ(View->ItemCount(), 3);
    EXPECT_EQ(View->ScrollState.nMax, 4);
    // Deleting does not move the indexes either. Row 1 keeps the highlight and marks whichever
    // event now stands there.
    EXPECT_EQ(View->FocusIndex, 1);
    EXPECT_EQ(View->TopIndex, 0);
    EXPECT_THAT(Asked, IsEmpty());
    EXPECT_THAT(Reported, IsEmpty());

    try {
        View->DeleteItem(7);
        ADD_FAILURE() << "no range error";
    } catch (const EListError &E) {
        EXPECT_EQ(E.Message(), QStringLiteral("List index out of bounds (7)"));
    }
    // The failed deletion threw before it touched the range.
    EXPECT_EQ(View->ScrollState.nMax, 4);
    // Index 3 is one past the end of three items and throws, whereas reading from a view without a
    // list gives null.
    EXPECT_THROW(View->GetItem(3), EListError);
}

// ---- window creation and the scroll bar rules

TEST_F(KsLstBoxTest, PageIsFixedByTheFontAndHeightAtTheFirstPush)
{
    TFontDesc Twelve;
    Twelve.Size = 12;
    View->SetFont(Twelve);
    // Zero means that no scroll state has been pushed to the bar yet. The font must therefore be
    // set before Fill for the page to be counted in 22-pixel rows.
    EXPECT_EQ(View->ScrollState.nPage, 0u);
    Fill(0); // first push: 105 div 22
    EXPECT_EQ(View->ScrollState.nPage, 4u);
    EXPECT_EQ(View->ItemHeight, 22);

    View->resize(77, 210);
    View->SetFont(TFontDesc());
    Paint();
    // 210 / 15 gives 14 visible rows, yet the page stays at the 4 fixed earlier. Paging by key
    // uses the visible rows, so the two numbers may differ after a resize or a font change.
    EXPECT_EQ(View->VisibleRows(), 14);
    EXPECT_EQ(View->ScrollState.nPage, 4u);

    // Without a push first, showing the control is what fixes the page.
    auto *Late = new TKsListView(&Host);
    Late->setGeometry(100, 10, 77, 45);
    Host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Host));
    // 45 / 15 gives a page of 3.
    EXPECT_EQ(Late->ScrollState.nPage, 3u);
}

TEST_F(KsLstBoxTest, ScrollBarShowsOnceTheRangeExceedsOnePage)
{
    // nMax counts the AddItem calls, so seven events in a seven-row control need the bar.
    for (int N = 0; N <= 9; ++N) {
        Fill(N);
        EXPECT_EQ(View->ScrollState.nMax, N);
        // The range 0..N holds N + 1 positions, and the bar appears once that exceeds the page of
        // 7. Six events give 7 positions and no bar; seven events give 8 and the bar shows,
        // although all seven rows fit.
        EXPECT_EQ(View->ScrollBar()->isHidden(), N < 7) << N;
        if (!View->ScrollBar()->isHidden()) {
            EXPECT_EQ(View->ScrollBar()->minimum(), 0);
            // The highest thumb position is nMax - page + 1: 1 for seven events and 3 for nine.
            EXPECT_EQ(View->ScrollBar()->maximum(), N - 7 + 1);
            EXPECT_EQ(View->ScrollBar()->pageStep(), 7);
            EXPECT_EQ(View->ClientRect().width(), 77 - View->ScrollBar()->width());
            EXPECT_EQ(View->ScrollBar()->geometry().right(), 76);
        } else {
            EXPECT_EQ(View->ClientRect().width(), 77);
        }
        Paint(); // a hidden widget gets its resize, and so its frame's geometry, when drawn
        // The frame surrounds the client area only, so it narrows when the bar takes its width
        // from the right side.
        EXPECT_EQ(View->findChild<TTransBevel *>()->geometry(), View->ClientRect());
    }
}

// Two limits apply here. Line and bottom requests stop at item count less visible rows, 7 - 7 = 0,
// while the thumb can reach the bar's own maximum, 7 - 7 + 1 = 1. The extra position comes from
// the range counting AddItem calls.
TEST_F(KsLstBoxTest, SevenItemsLineDownAndBottomStayWhileTheThumbEndGivesOne)
{
    Fill(7);
    ShowActive();
    View->FocusIndex = 3;
    QScrollBar *Bar = View->ScrollBar();
    Settle();

    Bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(View->TopIndex, 0);
    EXPECT_EQ(Bar->value(), 0);
    Bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(View->TopIndex, 0);
    // The bar's own maximum is 1, so the view has to set the value back to 0 after this request;
    // otherwise bar and list would disagree.
    EXPECT_EQ(Bar->value(), 0);
    EXPECT_FALSE(Asked.empty()); // every request repaints

    // Holding the slider down while its position changes is how a drag looks to the scroll bar.
    // The view follows the thumb during the drag and not just at its release.
    Bar->setSliderDown(true);
    Bar->setSliderPosition(Bar->maximum());
    EXPECT_EQ(View->TopIndex, 1);
    Asked.clear();
    Bar->setSliderDown(false); // end of scroll: pushes and repaints once more
    EXPECT_EQ(View->TopIndex, 1);
    EXPECT_EQ(View->ScrollState.nPos, 1);
    // Index 7 equals the item count and ends the paint, so one request fewer is made than from the
    // top of a longer list.
    EXPECT_THAT(Asked, ElementsAreArray(Range(1, 7)));

    // The last row is blank: rows 1..6 fill six rows, the seventh shows the background.
    const QImage Image = Paint();
    EXPECT_EQ(Image.pixelColor(30, 6 * 15 + 7), FaceColor);
    EXPECT_EQ(View->FocusIndex, 3);
    EXPECT_THAT(Reported, IsEmpty());
}

TEST_F(KsLstBoxTest, ScrollRequestsFollowTheTableAndNeverMoveTheFocus)
{
    Fill(20); // C - V = 13, page 7, thumb positions 0..14
    ShowActive();
    View->FocusIndex = 5;
    QScrollBar *Bar = View->ScrollBar();
    struct Step
    {
        QAbstractSlider::SliderAction Action;
        int32_t Top;
    };
    // The steps run in sequence, each starting from the position the one before left. Page steps
    // move by 7 and are held within 0..13: 1 + 7 = 8, then 8 + 7 = 15 becomes 13, back to 6, and 6
    // - 7 becomes 0.
    const Step Steps[] = {
        {QAbstractSlider::SliderSingleStepSub, 0},  {QAbstractSlider::SliderSingleStepAdd, 1},
        {QAbstractSlider::SliderPageStepAdd, 8},    {QAbstractSlider::SliderPageStepAdd, 13},
        {QAbstractSlider::SliderSingleStepAdd, 13}, {QAbstractSlider::SliderPageStepSub, 6},
        {QAbstractSlider::SliderPageStepSub, 0},    {QAbstractSlider::SliderToMaximum, 13},
        {QAbstractSlider::SliderToMinimum, 0},
    };
    for (const Step &S : Steps) {
        Settle();
        Bar->triggerAction(S.Action);
        EXPECT_EQ(View->TopIndex, S.Top) << S.Action;
        EXPECT_EQ(View->ScrollState.nPos, S.Top);
        EXPECT_EQ(Bar->value(), S.Top);
        EXPECT_EQ(View->FocusIndex, 5);
        EXPECT_THAT(Asked, ElementsAreArray(Range(S.Top, S.Top + 7)));
        EXPECT_THAT(Reported, IsEmpty());
    }

    // The thumb dragged to its end shows one blank row; deleting items then leaves TopIndex
    // alone while the bar shows its nearer end.
    Bar->setSliderDown(true);
    // One past 13, the furthest that line, page and bottom requests can reach.
    Bar->setSliderPosition(14);
    Bar->setSliderDown(false);
    EXPECT_EQ(View->TopIndex, 14);
    for (int I = 0; I < 5; ++I)
        View->DeleteItem(0);
    EXPECT_EQ(View->TopIndex, 14);
    EXPECT_EQ(View->ScrollState.nPos, 14);
    // Five deletions lower nMax from 20 to 15, so the bar's maximum is 15 - 7 + 1 = 9. Qt limits
    // the bar's value to that, while TopIndex and nPos stay at 14, and the bar no longer tells the
    // real position.
    EXPECT_EQ(Bar->maximum(), 9);
    EXPECT_EQ(Bar->value(), 9);
}

TEST_F(KsLstBoxTest, ArrowClickOnTheBarScrollsAndItsReleaseEndsTheScroll)
{
    Fill(20);
    ShowActive();
    QScrollBar *Bar = View->ScrollBar();
    // The place of the down arrow depends on the style, so the style is asked for it. The scroll
    // bar's own function for filling this option is protected, hence the copying by hand; range,
    // position and page should match the real bar.
    QStyleOptionSlider Opt;
    Opt.initFrom(Bar);
    Opt.orientation = Qt::Vertical;
    Opt.minimum = Bar->minimum();
    Opt.maximum = Bar->maximum();
    Opt.sliderPosition = Opt.sliderValue = Bar->value();
    Opt.singleStep = Bar->singleStep();
    Opt.pageStep = Bar->pageStep();
    Opt.subControls = QStyle::SC_All;
    const QRect Down =
        Bar->style()->subControlRect(QStyle::CC_ScrollBar, &Opt, QStyle::SC_ScrollBarAddLine, Bar);
    ASSERT_FALSE(Down.isEmpty());
    // From the bar's coordinates to the list's and then to the window's, because the press is sent
    // to the window.
    const QPoint P = View->mapTo(&Host, Bar->mapTo(View, Down.center()));
    Settle();

    QTest::mousePress(Window(), Qt::LeftButton, {}, P);
    EXPECT_EQ(View->TopIndex, 1);
    EXPECT_FALSE(Asked.empty());
    Asked.clear();
    // Straight to the bar, so that only the release itself runs before the check.
    QMouseEvent Release(QEvent::MouseButtonRelease, Down.center(), Bar->mapToGlobal(Down.center()),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Bar, &Release);
    EXPECT_EQ(View->TopIndex, 1);
    // The release moves nothing but ends the scroll, which paints once more from the row the press
    // had already reached.
    EXPECT_THAT(Asked, ElementsAreArray(Range(1, 8)));
    EXPECT_THAT(Reported, IsEmpty());
}

TEST_F(KsLstBoxTest, ThumbPositionsBeyondSixteenBitsAreTakenWhole)
{
    auto *Big = new TAlarmList(CompareAlarmTimes);
    for (int I = 0; I < 40000; ++I) {
        Events.push_back(std::make_unique<TAlarm>());
        // Dividing by the number of events keeps each time below one day and strictly rising. The
        // events thus arrive in order, and plain Add can be used in place of a sorted insert.
        Events.back()->Time = I / 40000.0;
        Big->Add(Events.back().get());
    }
    View->SetItemList(Big);
    QScrollBar *Bar = View->ScrollBar();
    Bar->setSliderDown(true);
    // 35000 lies above 32767, the largest signed 16-bit value, and below the bar's maximum of
    // 39999 - 7 + 1 = 39993. A position cut to signed 16 bits would come out negative.
    Bar->setSliderPosition(35000);
    Bar->setSliderDown(false);
    EXPECT_EQ(View->TopIndex, 35000);
    Paint();
    EXPECT_THAT(Asked, ElementsAreArray(Range(35000, 35007)));
}

// ---- painting

TEST_F(KsLstBoxTest, PaintAsksForVisibleRowsPlusOneFromTheTopIndex)
{
    Fill(10);
    Paint();
    EXPECT_THAT(Asked, ElementsAreArray(Range(0, 7)));
    EXPECT_EQ(AskedLists.front(), View->List);
    View->TopIndex = 3;
    Paint();
    EXPECT_THAT(Asked, ElementsAreArray(Range(3, 10))); // 10 = count, asked before the end test
    // A negative top index is not corrected by the paint. Rows -2 and -1 are asked for like any
    // others and get an empty text from the handler.
    View->TopIndex = -2;
    Paint();
    EXPECT_THAT(Asked, ElementsAreArray(Range(-2, 5)));

    // Exactly seven: 0..6 fill the control and 7 lies wholly below it.
    Fill(7);
    // Fill leaves TopIndex alone, so the -2 from above has to be put back to 0 by hand.
    View->TopIndex = 0;
    Paint();
    EXPECT_THAT(Asked, ElementsAreArray(Range(0, 7)));
}

TEST_F(KsLstBoxTest, EmptyAndMissingListsShowOnlyTheBackground)
{
    // Without the frame every one of the 77 * 105 pixels must be background, which makes the count
    // at the end exact.
    View->SetBorderStyle(bsNone);
    for (bool HasList : {true, false}) {
        if (HasList)
            Fill(0);
        else
            View->ClearItems();
        const QImage Image = Paint();
        // Index 0 is asked for before the end test even when there is no list, so a text handler
        // must accept a null list.
        EXPECT_THAT(Asked, ElementsAre(0));
        EXPECT_EQ(AskedLists.front(), HasList ? View->List : nullptr);
        EXPECT_TRUE(View->ScrollBar()->isHidden());
        EXPECT_EQ(CountColor(Image, Image.rect(), FaceColor), 77 * 105);
    }
}

TEST_F(KsLstBoxTest, RowsTheFocusedRowTheBackgroundAndTheFramePaintTheirColours)
{
    Fill(3);
    View->FocusIndex = 1;
    QImage Image = Paint();
    // Three items give four requests: index 3 equals the count and ends the paint before the
    // remaining rows.
    EXPECT_THAT(Asked, ElementsAre(0, 1, 2, 3));
    // Row 0 ordinary, row 1 highlighted without input focus, no dotted line anywhere.
    EXPECT_EQ(CountColor(Image, QRect(1, 1, 75, 14), FaceColor), 75 * 14);
    EXPECT_EQ(CountColor(Image, QRect(1, 15, 75, 15), HighlightColor), 75 * 15);
    // RowText is empty here, so no letters are drawn and black could come only from the dotted
    // focus line.
    EXPECT_EQ(CountColor(Image, Image.rect(), Qt::black), 0);
    // Below the last row, down to the frame.
    EXPECT_EQ(CountColor(Image, QRect(1, 45, 75, 59), FaceColor), 75 * 59);
    // The frame: shadow up the left and along the top, highlight down the right and along the
    // bottom; the top-right corner is highlight, the bottom-left one shadow.
    EXPECT_EQ(Image.pixelColor(76, 0), LightColor);
    EXPECT_EQ(Image.pixelColor(0, 104), ShadowColor);
    EXPECT_EQ(Image.pixelColor(0, 0), ShadowColor);
    EXPECT_EQ(Image.pixelColor(76, 104), LightColor);
    EXPECT_EQ(CountColor(Image, QRect(0, 0, 1, 105), ShadowColor), 105);
    EXPECT_EQ(CountColor(Image, QRect(0, 0, 76, 1), ShadowColor), 76);
    EXPECT_EQ(CountColor(Image, QRect(76, 0, 1, 105), LightColor), 105);
    EXPECT_EQ(CountColor(Image, QRect(1, 104, 76, 1), LightColor), 76);

    // An RGB colour (0x00BBGGRR) without the frame: every edge pixel belongs to its row.
    View->SetColor(0x0000FF);
    View->SetBorderStyle(bsNone);
    Image = Paint();
    EXPECT_EQ(Image.pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(Image.pixelColor(76, 20), HighlightColor);
    EXPECT_EQ(Image.pixelColor(0, 104), QColor(255, 0, 0));
    // Everything except the highlighted row: 8085 - 1155 = 6930 pixels. The selected row keeps the
    // palette's highlight colour whatever the list's own colour is.
    EXPECT_EQ(CountColor(Image, Image.rect(), QColor(255, 0, 0)), 77 * 105 - 77 * 15);
}

TEST_F(KsLstBoxTest, RowTextsUseTheFontColourAndTheHighlightTextColour)
{
    if (QFontDatabase::families().isEmpty())
        GTEST_SKIP() << "no fonts on this system";
    RowText = QStringLiteral("88:88:88");
    Fill(3);
    View->FocusIndex = 1;
    const QImage Image = Paint();
    auto Count = [&Image](const QRect &Area, auto Matches) {
        int N = 0;
        for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
            for (int X = Area.left(); X <= Area.right(); ++X)
                N += Matches(Image.pixelColor(X, Y)) ? 1 : 0;
        return N;
    };
    // Smoothed letter edges blend with the background, so thresholds replace exact colours. The
    // highlight colour is not dark, as its blue of 128 is above 80, and the face colour is not
    // bright, because 200 is not more than 200.
    auto Dark = [](const QColor &C) { return C.red() < 80 && C.green() < 80 && C.blue() < 80; };
    auto Bright = [](const QColor &C) { return C.red() > 200 && C.green() > 200 && C.blue() > 200; };
    EXPECT_GT(Count(QRect(1, 1, 75, 14), Dark), 0);
    EXPECT_GT(Count(QRect(1, 15, 75, 15), Bright), 0);
    EXPECT_EQ(Count(QRect(1, 15, 75, 15), Dark), 0);
    EXPECT_EQ(Count(QRect(1, 45, 75, 59), Dark), 0);
}

TEST_F(KsLstBoxTest, RowsRestingTodayAreGreyedOthersAsBefore)
{
    if (QFontDatabase::families().isEmpty())
        GTEST_SKIP() << "no fonts on this system";
    RowText = QStringLiteral("88:88:88");
    Fill(3);
    // Keeps the highlight off row 1, whose ink is measured against the ordinary background.
    View->FocusIndex = 2;
    auto Dark = [](const QColor &C) { return C.red() < 80 && C.green() < 80 && C.blue() < 80; };
    // Halfway between black ink and the face colour of 200 is about 100, inside this band. Equal
    // red and blue rule out the highlight colour.
    auto Grey = [](const QColor &C) { return C.red() > 90 && C.red() < 170 && C.red() == C.blue(); };
    auto Count = [](const QImage &Image, const QRect &Area, auto Matches) {
        int N = 0;
        for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
            for (int X = Area.left(); X <= Area.right(); ++X)
                N += Matches(Image.pixelColor(X, Y)) ? 1 : 0;
        return N;
    };
    const QImage Before = Paint();
    // Row 1 rests: its ink is halfway to the background, the rows around it unchanged.
    View->OnGetItemRests = [](TAlarmList *, int32_t Index) { return Index == 1; };
    const QImage After = Paint();
    EXPECT_EQ(Count(After, QRect(1, 15, 75, 14), Dark), 0);
    EXPECT_GT(Count(After, QRect(1, 15, 75, 14), Grey), 10);
    EXPECT_EQ(After.copy(1, 1, 75, 14), Before.copy(1, 1, 75, 14));
    EXPECT_EQ(After.copy(1, 30, 75, 60), Before.copy(1, 30, 75, 60));
    EXPECT_TRUE(View->RowRests(1));
    EXPECT_FALSE(View->RowRests(0));
    EXPECT_FALSE(View->RowRests(3)) << "past the end";
}

TEST_F(KsLstBoxTest, ARowTooWideForTheListShowsItWholeInATip)
{
    RowText = QStringLiteral("07:30:00 Mo\u2013Fr and more than the list can show");
    Fill(2);
    View->OnGetItemRests = [](TAlarmList *, int32_t Index) { return Index == 1; };
    // Sends the tooltip request straight to the list without waiting for the hover delay. An empty
    // result stands for no visible tip.
    auto TipAt = [this](int Y) {
        QHelpEvent Help(QEvent::ToolTip, QPoint(10, Y), View->mapToGlobal(QPoint(10, Y)));
        QApplication::sendEvent(View, &Help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(TipAt(5), RowText);
    EXPECT_EQ(TipAt(20), RowText + ", rests today");
    // Below the last row, or a row that fits: the tip goes.
    TipAt(60);
    // Qt hides a tip after a short delay, so the check is repeated until it holds.
    QTRY_VERIFY(!QToolTip::isVisible());
    RowText = QStringLiteral("07:30");
    TipAt(5);
    QTRY_VERIFY(!QToolTip::isVisible());
}

TEST_F(KsLstBoxTest, DottedRectangleFollowsTheInputFocus)
{
    Fill(3);
    View->FocusIndex = 1;
    ShowActive();

    QImage Image = Paint();
    EXPECT_EQ(CountColor(Image, Image.rect(), Qt::black), 0);
    EXPECT_EQ(Image.pixelColor(30, 22), HighlightColor);

    Settle();
    View->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(View->hasFocus());
    // No events are processed between Settle and this check, so the repaint must have happened
    // inside setFocus.
    EXPECT_FALSE(Asked.empty()); // focus gained repaints at once
    Image = Paint();
    // One closed dotted line through (2, 17) and (75, 28) inside row 1 (rows 15..29, 77 wide).
    const QRect Dots(2, 17, 74, 12);
    // The next checks together pin the shape: all black pixels lie within Dots, none in its
    // interior, and each of the four sides has some. The spacing of the dots is left open.
    const int Black = CountColor(Image, Image.rect(), Qt::black);
    EXPECT_GT(Black, 0);
    EXPECT_EQ(CountColor(Image, Dots, Qt::black), Black);
    EXPECT_EQ(CountColor(Image, Dots.adjusted(1, 1, -1, -1), Qt::black), 0);
    for (int Edge : {17, 28})
        EXPECT_GT(CountColor(Image, QRect(2, Edge, 74, 1), Qt::black), 0);
    for (int Edge : {2, 75})
        EXPECT_GT(CountColor(Image, QRect(Edge, 17, 1, 12), Qt::black), 0);

    // Tab keeps its window meaning: the focus moves on and the rectangle goes.
    Settle();
    // A list that took Tab like the arrow keys would trap the focus; here it passes to Other.
    QTest::keyClick(View, Qt::Key_Tab);
    EXPECT_TRUE(Other->hasFocus());
    EXPECT_FALSE(Asked.empty());
    Image = Paint();
    EXPECT_EQ(CountColor(Image, Image.rect(), Qt::black), 0);
    EXPECT_EQ(Image.pixelColor(30, 22), HighlightColor);
}

// ---- keyboard

struct KeyCase
{
    // Also becomes the last part of the test's name, so it must be unique and free of spaces and
    // punctuation.
    const char *Name;
    // The state before the key: item count, FocusIndex and TopIndex, then the Qt key code.
    int Count, Focus, Top, Key;
    int NewFocus, NewTop;
    bool Steps; // repaints and reports
};

void PrintTo(const KeyCase &C, std::ostream *Out)
{
    *Out << C.Name;
}

class KsLstBoxKeyTest : public KsLstBoxTest, public testing::WithParamInterface<KeyCase>
{
};

// Runs one key from a state set by hand and compares focus, top index, bar position, report and
// repaint with the table. A step that changes nothing may still report: the page keys, Home and
// End do, while an arrow at the end of the list stays silent.
TEST_P(KsLstBoxKeyTest, FocusStep)
{
    const KeyCase &C = GetParam();
    Fill(C.Count);
    ShowActive();
    View->FocusIndex = C.Focus;
    View->TopIndex = C.Top;
    // TopIndex was set directly, which does not update the scroll state. Both must agree here, or
    // the later check of nPos would compare with a leftover value.
    View->ScrollState.nPos = C.Top;
    Settle();

    // With seven rows a page step moves by six: from 6 to 12, and the top becomes 12 - 7 + 1 = 6
    // so that the focus is the last visible row. On an empty list the limit is count - 1, hence
    // -1. Arrows scroll by at most one row even if the focus is further away: from 12 to 13 with
    // top 0, the top becomes just 1.
    Key(C.Key);
    EXPECT_EQ(View->FocusIndex, C.NewFocus);
    EXPECT_EQ(View->TopIndex, C.NewTop);
    if (C.Top != C.NewTop || C.Key == Qt::Key_Home || C.Key == Qt::Key_End)
        EXPECT_EQ(View->ScrollState.nPos, C.NewTop);
    else
        EXPECT_EQ(View->ScrollState.nPos, C.Top);
    if (C.Steps) {
        EXPECT_THAT(Reported, ElementsAre(C.NewFocus));
        EXPECT_FALSE(Asked.empty());
    } else {
        EXPECT_THAT(Reported, IsEmpty());
        EXPECT_THAT(Asked, IsEmpty());
    }
}

// 105 pixels of 15: seven rows.
INSTANTIATE_TEST_SUITE_P(
    Keys, KsLstBoxKeyTest,
    testing::Values(KeyCase{"DownAtLastDoesNothing", 3, 2, 0, Qt::Key_Down, 2, 0, false},
                    KeyCase{"UpAtFirstDoesNothing", 3, 0, 0, Qt::Key_Up, 0, 0, false},
                    KeyCase{"UpAndDownOnEmptyDoNothing", 0, 0, 0, Qt::Key_Down, 0, 0, false},
                    KeyCase{"Down", 3, 0, 0, Qt::Key_Down, 1, 0, true},
                    KeyCase{"DownOffTheBottomScrollsOne", 20, 6, 0, Qt::Key_Down, 7, 1, true},
                    KeyCase{"DownFarBelowScrollsOnlyOne", 20, 12, 0, Qt::Key_Down, 13, 1, true},
                    KeyCase{"DownAboveTheViewDoesNotScroll", 20, 0, 10, Qt::Key_Down, 1, 10, true},
                    KeyCase{"UpOffTheTopScrollsOne", 20, 10, 10, Qt::Key_Up, 9, 9, true},
                    KeyCase{"UpBelowTheViewDoesNotScroll", 20, 15, 0, Qt::Key_Up, 14, 0, true},
                    KeyCase{"UpFromPastTheEnd", 4, 4, 0, Qt::Key_Up, 3, 0, true},
                    KeyCase{"PageUpAtTopStillReports", 3, 0, 0, Qt::Key_PageUp, 0, 0, true},
                    KeyCase{"PageUpScrollsToTheFocus", 20, 10, 8, Qt::Key_PageUp, 4, 4, true},
                    KeyCase{"PageDownWithinTheView", 20, 0, 0, Qt::Key_PageDown, 6, 0, true},
                    KeyCase{"PageDownScrolls", 20, 6, 0, Qt::Key_PageDown, 12, 6, true},
                    KeyCase{"PageDownAtEndStillReports", 20, 19, 13, Qt::Key_PageDown, 19, 13, true},
                    KeyCase{"PageDownOnEmptyGivesMinusOne", 0, 0, 0, Qt::Key_PageDown, -1, 0, true},
                    KeyCase{"EndOnEmptyGivesMinusOne", 0, 0, 0, Qt::Key_End, -1, 0, true},
                    KeyCase{"HomeOnEmpty", 0, 0, 0, Qt::Key_Home, 0, 0, true},
                    KeyCase{"Home", 20, 15, 10, Qt::Key_Home, 0, 0, true},
                    KeyCase{"HomeAtHomeStillReports", 3, 0, 0, Qt::Key_Home, 0, 0, true},
                    KeyCase{"End", 20, 0, 0, Qt::Key_End, 19, 13, true},
                    KeyCase{"EndAtEndStillReports", 20, 19, 13, Qt::Key_End, 19, 13, true},
                    KeyCase{"LeftDoesNothing", 20, 5, 0, Qt::Key_Left, 5, 0, false},
                    KeyCase{"RightDoesNothing", 20, 5, 0, Qt::Key_Right, 5, 0, false}),
    [](const testing::TestParamInfo<KeyCase> &Info) { return std::string(Info.param.Name); });

TEST_F(KsLstBoxTest, ArrowsStayWithTheListWhileEnterEscAndOtherKeysReachTheWindow)
{
    Fill(5);
    TKeyRecorder Recorder;
    Host.installEventFilter(&Recorder);
    for (int K : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_PageUp, Qt::Key_PageDown,
                  Qt::Key_Home, Qt::Key_End})
        Key(K);
    // The list accepts these keys even where they have no effect, as with Left and Right, so the
    // window around it does not see them.
    EXPECT_THAT(Recorder.Keys, IsEmpty());
    for (int K : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_A})
        Key(K);
    EXPECT_THAT(Recorder.Keys, ElementsAre(Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_A));

    // Modifiers do not matter.
    View->FocusIndex = 0;
    Key(Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(View->FocusIndex, 1);
}

TEST_F(KsLstBoxTest, KeyHandlerRunsFirstAndMayChangeOrTakeTheKey)
{
    Fill(5);
    View->FocusIndex = 2;
    int Replacement = Qt::Key_Up;
    // The handler gets the key by reference and runs before the list acts on it, so what it writes
    // is what the list obeys. The lambda refers to the local Replacement, so no key may be sent to
    // the view once this test body has ended.
    View->OnKeyDown = [&Replacement](TKsListView *, int &K, Qt::KeyboardModifiers) {
        if (K == Qt::Key_Down)
            K = Replacement;
    };
    Key(Qt::Key_Down);
    EXPECT_EQ(View->FocusIndex, 1);
    // Key 0 matches no action, which is how a handler swallows a key: the focus stays at 1 and
    // nothing is reported.
    Replacement = 0;
    Reported.clear();
    Key(Qt::Key_Down);
    EXPECT_EQ(View->FocusIndex, 1);
    EXPECT_THAT(Reported, IsEmpty());
}

// ---- pointer

TEST_F(KsLstBoxTest, LeftPressFocusesTheRowUnderThePointerEvenPastTheEnd)
{
    Fill(3);
    ShowActive();
    View->TopIndex = 0;
    Settle();

    QTest::mouseClick(Window(), Qt::LeftButton, {}, At(30, 5 * 15 + 3));
    EXPECT_EQ(View->FocusIndex, 5);
    EXPECT_THAT(Reported, ElementsAre(5));
    EXPECT_TRUE(View->hasFocus());
    EXPECT_FALSE(View->MouseSelecting);
    const QImage Image = Paint();
    // Row 5 has no item, so the paint ends before it and no highlight appears anywhere.
    EXPECT_EQ(CountColor(Image, Image.rect(), HighlightColor), 0);
    EXPECT_EQ(Image.pixelColor(30, 5 * 15 + 3), FaceColor);

    // With the view scrolled, the row counts from TopIndex.
    View->TopIndex = 2;
    Settle();
    QTest::mouseClick(Window(), Qt::LeftButton, {}, At(30, 14));
    EXPECT_EQ(View->FocusIndex, 2);
}

TEST_F(KsLstBoxTest, DeletingTheFocusedLastItemLeavesNoRowHighlighted)
{
    Fill(5);
    ShowActive();
    View->FocusIndex = 4;
    View->DeleteItem(4);
    // The deletion leaves FocusIndex at 4, now equal to the item count and so one past the last
    // item.
    EXPECT_EQ(View->FocusIndex, View->ItemCount());
    const QImage Image = Paint();
    EXPECT_EQ(CountColor(Image, Image.rect(), HighlightColor), 0);
    Settle();
    // From one past the end Down has nowhere to go and reports nothing, while Up lands on the new
    // last item, 3.
    Key(Qt::Key_Down);
    EXPECT_THAT(Reported, IsEmpty());
    Key(Qt::Key_Up);
    EXPECT_THAT(Reported, ElementsAre(3));
}

TEST_F(KsLstBoxTest, EmptyListClickSetsTheClickedRow)
{
    Fill(0);
    ShowActive();
    Settle();
    QTest::mouseClick(Window(), Qt::LeftButton, {}, At(30, 2 * 15 + 1));
    EXPECT_EQ(View->FocusIndex, 2);
    EXPECT_THAT(Reported, ElementsAre(2));
}

TEST_F(KsLstBoxTest, RightPressReachesOnlyTheStandardHandling)
{
    Fill(5);
    ShowActive();
    View->FocusIndex = 1;
    Settle();
    QTest::mousePress(Window(), Qt::RightButton, {}, At(30, 3 * 15 + 2));
    QTest::mouseRelease(Window(), Qt::RightButton, {}, At(30, 3 * 15 + 2));
    EXPECT_EQ(View->FocusIndex, 1);
    // The focus policy covers only Tab, so Qt itself gives no focus on a click. The list takes it
    // on a left press alone.
    EXPECT_FALSE(View->hasFocus());
    EXPECT_FALSE(View->MouseSelecting);
    EXPECT_THAT(Reported, IsEmpty());
    EXPECT_THAT(Asked, IsEmpty());
    EXPECT_EQ(Log, QStringList({"down 2 30,47", "up 2 30,47"}));
}

class KsLstBoxBorderTest : public KsLstBoxTest, public testing::WithParamInterface<TBorderStyle>
{
};

// The row is focused and reported before the press is announced, so a mouseDown handler already
// sees the new FocusIndex. The click comes before the release notification. Both border styles
// must give the same order.
TEST_P(KsLstBoxBorderTest, PressReleaseClickAndDoubleClickArriveInPlatformOrder)
{
    View->SetBorderStyle(GetParam());
    Fill(5);
    ShowActive();
    Settle();
    const QPoint P = At(20, 2 * 15 + 4);

    QTest::mouseClick(Window(), Qt::LeftButton, {}, P);
    EXPECT_EQ(Log, QStringList({"focus 2", "down 1 20,34", "click", "up 1 20,34"}));

    Settle();
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, P);
    // The double click is announced at the second press, ahead of that press's own focus report.
    // The second release brings no further click.
    EXPECT_EQ(Log, QStringList({"focus 2", "down 1 20,34", "click", "up 1 20,34", "dblclick", "focus 2",
                                "down 1 20,34", "up 1 20,34"}));

    // A release outside the list gives no click.
    Settle();
    QTest::mousePress(Window(), Qt::LeftButton, {}, P);
    QTest::mouseMove(Window(), At(20, 120));
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, At(20, 120));
    EXPECT_EQ(Log, QStringList({"focus 2", "down 1 20,34", "up 1 20,120"}));
    EXPECT_FALSE(View->MouseSelecting);
}

TEST_P(KsLstBoxBorderTest, DragSelectionOnlyWithoutTheFrame)
{
    const bool Framed = GetParam() == bsSingle;
    View->SetBorderStyle(GetParam());
    Fill(10);
    ShowActive();
    Settle();

    QTest::mousePress(Window(), Qt::LeftButton, {}, At(30, 15 + 4));
    // Set by the press with either border style; the frame decides only whether movement is
    // followed.
    EXPECT_TRUE(View->MouseSelecting);
    QTest::mouseMove(Window(), At(30, 4 * 15 + 7));
    QTest::mouseMove(Window(), At(30, 4 * 15 + 9)); // same row: reported again
    QTest::mouseMove(Window(), At(30, 0));          // the top edge does not count
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, At(30, 0));
    if (Framed) {
        EXPECT_EQ(View->FocusIndex, 1);
        EXPECT_THAT(Reported, ElementsAre(1));
    } else {
        EXPECT_EQ(View->FocusIndex, 4);
        EXPECT_THAT(Reported, ElementsAre(1, 4, 4));
    }
    EXPECT_FALSE(View->MouseSelecting);

    // Without a button held nothing follows the pointer.
    Settle();
    QTest::mouseMove(Window(), At(30, 6 * 15 + 2));
    EXPECT_THAT(Reported, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Borders, KsLstBoxBorderTest, testing::Values(bsSingle, bsNone),
                         [](const testing::TestParamInfo<TBorderStyle> &Info) {
                             // These words become part of the test names, where the style's own
                             // byte value could not be used.
                             return std::string(Info.param == bsSingle ? "Framed" : "Bare");
                         });

TEST_F(KsLstBoxTest, BorderStyleSetterShowsHidesAndRepaintsOnlyOnChange)
{
    Fill(3);
    ShowActive();
    auto *Frame = View->findChild<TTransBevel *>();
    Settle();
    // The list starts framed, so this sets the style it already has and must not repaint.
    View->SetBorderStyle(bsSingle);
    EXPECT_THAT(Asked, IsEmpty());
    View->SetBorderStyle(bsNone);
    EXPECT_TRUE(Frame->isHidden());
    // Checked without processing events, so the change has to repaint before the setter returns.
    EXPECT_FALSE(Asked.empty());
    Asked.clear();
    View->SetBorderStyle(bsSingle);
    EXPECT_FALSE(Frame->isHidden());
    EXPECT_FALSE(Asked.empty());
}

} // namespace
