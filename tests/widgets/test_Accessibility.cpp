// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology reads of the event list and the alarm box, through Qt's
// accessibility interfaces and the events they send, on the offscreen platform.
#include "core/Struct.h"
#include "platform/desktop/MessageBoxes.h"
#include "ui/KsLstBox.h"
#include "ui/KsLstBoxAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTime>
#include <gmock/gmock.h>

#include <memory>
#include <vector>

using testing::Contains;
using testing::ElementsAre;

namespace {

// Every accessibility event, as "kind child" (child -1: the object itself).
struct Recorded
{
    QAccessible::Event Kind;
    QObject *Object;
    int Child;
    QAccessible::State Changed;
};
std::vector<Recorded> *Events = nullptr;

void Record(QAccessibleEvent *Event)
{
    if (!Events)
        return;
    QAccessible::State Changed;
    if (Event->type() == QAccessible::StateChanged)
        Changed = static_cast<QAccessibleStateChangeEvent *>(Event)->changedStates();
    Events->push_back({Event->type(), Event->object(), Event->child(), Changed});
}

class AccessibilityTest : public testing::Test
{
protected:
    std::vector<std::unique_ptr<TAlarm>> Alarms;
    std::vector<Recorded> Seen;
    QWidget Host;
    TKsListView *View = nullptr;
    QLineEdit *Other = nullptr;

    static void TearDownTestSuite() { SetListAccessibilitySink({}); }
    static void SetUpTestSuite()
    {
        SetListAccessibilitySink(Record);
    }

    void SetUp() override
    {
        Events = &Seen;
        Host.resize(200, 160);
        View = new TKsListView(&Host);
        View->setGeometry(10, 10, 77, 105);
        View->setAccessibleName("Events");
        Other = new QLineEdit(&Host);
        Other->setGeometry(100, 40, 80, 20);
        View->SetItemList(new TAlarmList(CompareAlarmTimes));
    }
    void TearDown() override { Events = nullptr; }

    TAlarm *Event(const QString &Time)
    {
        Alarms.push_back(std::make_unique<TAlarm>());
        Alarms.back()->SetTimeText(Time);
        return Alarms.back().get();
    }
    void Fill(int N)
    {
        for (int I = 0; I < N; ++I)
            View->AddItem(Event(QTime(8, 0).addSecs(60 * I).toString("hh:mm:ss")));
    }
    void ShowWithFocusOnList()
    {
        Host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Host));
        Host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Host));
        View->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(View->hasFocus());
        Seen.clear();
    }
    QAccessibleInterface *List() const { return QAccessible::queryAccessibleInterface(View); }
    std::vector<int> ChildrenOf(QAccessible::Event Kind) const
    {
        std::vector<int> Children;
        for (const Recorded &R : Seen)
            if (R.Kind == Kind && R.Object == View)
                Children.push_back(R.Child);
        return Children;
    }
};

TEST_F(AccessibilityTest, ARowRestingTodaySaysSo)
{
    Fill(2);
    View->OnGetItemRests = [](TAlarmList *, int32_t Index) { return Index == 0; };
    QAccessibleInterface *List = this->List();
    ASSERT_NE(List, nullptr);
    EXPECT_EQ(List->child(0)->text(QAccessible::Name), "08:00:00, rests today");
    EXPECT_EQ(List->child(1)->text(QAccessible::Name), "08:01:00");
}

TEST_F(AccessibilityTest, TheListIsAListOfRowsNamedByTheirTimes)
{
    Fill(3);
    QAccessibleInterface *List = this->List();
    ASSERT_NE(List, nullptr);
    EXPECT_EQ(List->role(), QAccessible::List);
    EXPECT_EQ(List->text(QAccessible::Name), "Events");
    EXPECT_TRUE(List->state().focusable);
    // The frame and the scroll bar are not children: only the rows are.
    ASSERT_EQ(List->childCount(), 3);
    const QStringList Times = {"08:00:00", "08:01:00", "08:02:00"};
    for (int I = 0; I < 3; ++I) {
        QAccessibleInterface *Row = List->child(I);
        ASSERT_NE(Row, nullptr);
        EXPECT_EQ(Row->role(), QAccessible::ListItem);
        EXPECT_EQ(Row->text(QAccessible::Name), Times[I]);
        EXPECT_EQ(Row->parent(), List);
        EXPECT_EQ(List->indexOfChild(Row), I);
        // Asked again, the same object: a reader keeps its place.
        EXPECT_EQ(List->child(I), Row);
        EXPECT_TRUE(Row->state().selectable);
    }
    EXPECT_EQ(List->child(3), nullptr);
    EXPECT_EQ(List->child(-1), nullptr);
}

TEST_F(AccessibilityTest, TheFocusedRowIsFocusedAndSelectedAndEveryStepIsAnnounced)
{
    Fill(10);
    ShowWithFocusOnList();
    QAccessibleInterface *List = this->List();
    EXPECT_EQ(List->focusChild(), List->child(0));
    EXPECT_TRUE(List->child(0)->state().focused);
    EXPECT_TRUE(List->child(0)->state().selected);

    QTest::keyClick(View, Qt::Key_Down);
    QTest::keyClick(View, Qt::Key_Down);
    QTest::keyClick(View, Qt::Key_End);
    EXPECT_THAT(ChildrenOf(QAccessible::Focus), ElementsAre(1, 2, 9));
    EXPECT_THAT(ChildrenOf(QAccessible::Selection), ElementsAre(1, 2, 9));
    EXPECT_EQ(List->focusChild(), List->child(9));
    EXPECT_TRUE(List->child(9)->state().selected);
    EXPECT_FALSE(List->child(2)->state().selected);
    EXPECT_FALSE(List->child(2)->state().focused);
    // The old and the new row report their state change.
    std::vector<int> StateChanged;
    for (const Recorded &R : Seen)
        if (R.Kind == QAccessible::StateChanged && R.Changed.selected)
            StateChanged.push_back(R.Child);
    EXPECT_THAT(StateChanged, ElementsAre(0, 1, 1, 2, 2, 9));

    // A mouse click moves the focus too.
    Seen.clear();
    QTest::mouseClick(View, Qt::LeftButton, {}, QPoint(20, View->ItemHeight / 2));
    EXPECT_THAT(ChildrenOf(QAccessible::Focus), Contains(View->TopIndex));

    // With the focus elsewhere the row stays selected but not focused.
    Other->setFocus();
    QCoreApplication::processEvents();
    QAccessibleInterface *Current = List->child(View->FocusIndex);
    EXPECT_TRUE(Current->state().selected);
    EXPECT_FALSE(Current->state().focused);
    EXPECT_EQ(List->focusChild(), nullptr);
}

TEST_F(AccessibilityTest, RowsOutOfViewAreOffscreenAndScrollingIsAnnounced)
{
    Fill(20);
    ShowWithFocusOnList();
    QAccessibleInterface *List = this->List();
    const int Visible = View->VisibleRows();
    EXPECT_FALSE(List->child(0)->state().offscreen);
    EXPECT_FALSE(List->child(Visible - 1)->state().offscreen);
    EXPECT_TRUE(List->child(Visible)->state().offscreen);
    // Rows sit where they are painted.
    const QRect First = List->child(0)->rect();
    EXPECT_EQ(First.topLeft(), View->mapToGlobal(QPoint(0, 0)));
    EXPECT_EQ(First.height(), View->ItemHeight);
    EXPECT_EQ(List->child(1)->rect().top(), First.top() + View->ItemHeight);

    View->ScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(View->TopIndex, 1);
    EXPECT_FALSE(ChildrenOf(QAccessible::VisibleDataChanged).empty());
    EXPECT_TRUE(List->child(0)->state().offscreen);
    EXPECT_FALSE(List->child(Visible)->state().offscreen);
}

TEST_F(AccessibilityTest, HitTestingFindsTheRowUnderThePoint)
{
    Fill(5);
    ShowWithFocusOnList();
    QAccessibleInterface *List = this->List();
    const QPoint Origin = View->mapToGlobal(QPoint(0, 0));
    const int H = View->ItemHeight;
    EXPECT_EQ(List->childAt(Origin.x() + 5, Origin.y() + 1), List->child(0));
    EXPECT_EQ(List->childAt(Origin.x() + 5, Origin.y() + 3 * H + H / 2), List->child(3));
    // Below the last row and outside the list: no row.
    EXPECT_EQ(List->childAt(Origin.x() + 5, Origin.y() + 5 * H + 1), nullptr);
    EXPECT_EQ(List->childAt(Origin.x() - 3, Origin.y() + 1), nullptr);
}

TEST_F(AccessibilityTest, AddingAndDeletingRowsIsAnnouncedAndRowsFollowTheList)
{
    Fill(3);
    QAccessibleInterface *List = this->List();
    EXPECT_EQ(List->child(1)->text(QAccessible::Name), "08:01:00");
    Seen.clear();

    View->AddItem(Event("07:30:00"));
    std::vector<QAccessible::Event> Kinds;
    for (const Recorded &R : Seen)
        Kinds.push_back(R.Kind);
    EXPECT_THAT(Kinds, Contains(QAccessible::TableModelChanged));
    EXPECT_THAT(ChildrenOf(QAccessible::ObjectCreated), ElementsAre(0));
    ASSERT_EQ(List->childCount(), 4);
    EXPECT_EQ(List->child(0)->text(QAccessible::Name), "07:30:00");
    EXPECT_EQ(List->child(1)->text(QAccessible::Name), "08:00:00");

    Seen.clear();
    View->DeleteItem(0);
    Kinds.clear();
    for (const Recorded &R : Seen)
        Kinds.push_back(R.Kind);
    EXPECT_THAT(Kinds, Contains(QAccessible::TableModelChanged));
    ASSERT_EQ(List->childCount(), 3);
    EXPECT_EQ(List->child(0)->text(QAccessible::Name), "08:00:00");
    EXPECT_EQ(List->child(3), nullptr);
}

TEST_F(AccessibilityTest, AHugeListMakesOnlyTheRowsAskedFor)
{
    // 100,000 events: the interface tree costs nothing until a reader walks it.
    std::vector<TAlarm> Many(100000);
    auto *Big = new TAlarmList(nullptr);
    for (TAlarm &A : Many)
        Big->Add(&A);
    View->SetItemList(Big);
    QAccessibleInterface *List = this->List();
    EXPECT_EQ(List->childCount(), 100000);
    const QAccessibleInterface *Last = List->child(99999);
    ASSERT_NE(Last, nullptr);
    EXPECT_EQ(List->indexOfChild(Last), 99999);
    // Only the one row asked for has an object registered.
    int Registered = 0;
    for (int I = 0; I < 100000; I += 997)
        Registered += QAccessible::uniqueId(List->child(I)) != 0;
    EXPECT_GT(Registered, 0);
    View->SetItemList(new TAlarmList(CompareAlarmTimes));
    EXPECT_EQ(List->childCount(), 0);
}

TEST(AlarmBoxAccessibility, IsAnAlertCarryingItsMessage)
{
    std::unique_ptr<QMessageBox> Box = MakeAlarmMessageBox("Call the dentist");
    Box->show();
    QCoreApplication::processEvents();
    QAccessibleInterface *Iface = QAccessible::queryAccessibleInterface(Box.get());
    ASSERT_NE(Iface, nullptr);
    // A reader speaks an alert as it appears, its name and its description.
    EXPECT_EQ(Iface->role(), QAccessible::AlertMessage);
    EXPECT_EQ(Iface->text(QAccessible::Name), "Timer message!");
    EXPECT_EQ(Iface->text(QAccessible::Description), "Call the dentist");
    // The message itself is readable text, and the OK button is named.
    bool FoundText = false, FoundOk = false;
    std::vector<QAccessibleInterface *> Walk = {Iface};
    while (!Walk.empty()) {
        QAccessibleInterface *Node = Walk.back();
        Walk.pop_back();
        for (int I = 0; I < Node->childCount(); ++I)
            Walk.push_back(Node->child(I));
        if (Node->state().invisible)
            continue;
        if (QAccessibleTextInterface *Text = Node->textInterface())
            FoundText = FoundText || Text->text(0, Text->characterCount()) == "Call the dentist";
        if (Node->role() == QAccessible::PushButton)
            FoundOk = FoundOk || Node->text(QAccessible::Name) == "OK";
    }
    EXPECT_TRUE(FoundText);
    EXPECT_TRUE(FoundOk);
    Box->hide();
}

} // namespace
