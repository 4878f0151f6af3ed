// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/Application.h"
#include "platform/desktop/MessageBoxes.h"
#include "support/Events.h"
#include "support/FakeClock.h"
#include "ui/KsLstBox.h"
#include "ui/alarm1.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <memory>

namespace {

// Tests the snooze button of the alarm box, first on the box alone and then through the main form.
// The box tests run on a hand-moved millisecond count, so the delay before keys are accepted is
// checked to the exact millisecond. The form tests set a fake clock, call the timer handler
// themselves and answer the box from a hook, then read the result from the list and from the saved
// file.
QPushButton *SnoozeButton(QMessageBox &Box)
{
    return Box.findChild<QPushButton *>(QStringLiteral("kestrun_snooze"));
}

// A snooze box on a simulated clock, shown, with the focus on OK as the platform puts it.
struct ShownSnoozeBox
{
    // Declared before the box because the box's clock lambda reads it through this; tests move
    // time by adding to it.
    int64_t now = 5000;
    std::unique_ptr<QMessageBox> box = MakeAlarmMessageBox("Wake up", [this] { return now; }, 10);
    // Declared after the box it watches, so it is destroyed first.
    QSignalSpy answered{box.get(), &QMessageBox::finished};

    ShownSnoozeBox()
    {
        box->show();
        box->activateWindow();
        // Mnemonics answer only in the active window.
        QApplication::setActiveWindow(box.get());
        box->button(QMessageBox::Ok)->setFocus();
        QCoreApplication::processEvents();
    }
    // Keys go to the focused child, as real typing would, or to the box itself when no child has
    // the focus.
    QWidget *Focus() const { return box->focusWidget() ? box->focusWidget() : box.get(); }
};

} // namespace

TEST(SnoozeBox, SecondButtonAfterOkWhileOkStaysTheDefaultAndEscapes)
{
    std::unique_ptr<QMessageBox> Box = MakeAlarmMessageBox("Wake up", {}, 10);
    QPushButton *Snooze = SnoozeButton(*Box);
    ASSERT_NE(Snooze, nullptr);
    EXPECT_EQ(Snooze->text(), "&Snooze 10 min");
    EXPECT_EQ(Box->buttons().size(), 2);
    EXPECT_EQ(Box->defaultButton(), Box->button(QMessageBox::Ok));
    EXPECT_EQ(Box->escapeButton(), Box->button(QMessageBox::Ok));
    EXPECT_EQ(Box->button(QMessageBox::Ok)->nextInFocusChain(), Snooze);
    // Off: the one-button box.
    EXPECT_EQ(SnoozeButton(*MakeAlarmMessageBox("Wake up")), nullptr);
}

TEST(SnoozeBox, KeysAnswerOkAndAltSSnoozesOnlyAfterTheFirstSecond)
{
    for (Qt::Key Key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
        ShownSnoozeBox Shown;
        // Exactly the delay is already enough. Each key gets a fresh box, since an answer closes
        // it.
        Shown.now += AlarmBoxKeyDelayMs;
        QTest::keyClick(Shown.Focus(), Key);
        EXPECT_EQ(Shown.answered.count(), 1);
        EXPECT_FALSE(AlarmBoxSnoozed(*Shown.box));
    }
    ShownSnoozeBox Shown;
    QTest::keyClick(Shown.Focus(), Qt::Key_S, Qt::AltModifier);
    // One millisecond short of the delay: this press must be ignored like the one at zero.
    Shown.now += AlarmBoxKeyDelayMs - 1;
    QTest::keyClick(Shown.Focus(), Qt::Key_S, Qt::AltModifier);
    // A mnemonic's click lands a moment late, so counting at once would pass even if a press had
    // been accepted.
    QTest::qWait(300);
    EXPECT_EQ(Shown.answered.count(), 0);
    Shown.now += 1;
    QTest::keyClick(Shown.Focus(), Qt::Key_S, Qt::AltModifier);
    // A mnemonic presses its button as a click that shows, a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown.answered.count() == 1; }));
    EXPECT_TRUE(AlarmBoxSnoozed(*Shown.box));
}

class SnoozeForm : public testing::Test
{
protected:
    void SetUp() override
    {
        TApplication::SetTitle(QStringLiteral("Kestrun"));
        ASSERT_TRUE(Dir.isValid());
        Clock.Set(8, 0, 0);
        Form = std::make_unique<TMainForm>(Clock, Dir.filePath(QStringLiteral("Kestrun.ini")));
        Form->FormCreate();
        Form->CreateDialogs();
        // Only the tests' own TimerTimer calls may fire an alarm.
        Form->Timer->stop();
    }
    void TearDown() override
    {
        Form.reset();
        // The hook holds references to a test's locals, which are gone by now; left set, it would
        // reach into them from a later test.
        SetAlarmMessageBoxHook({});
    }

    QStringList SnoozeItemTexts() const
    {
        QStringList Texts;
        // A checked item gets " *", so one string comparison covers both text and check mark.
        for (QAction *Item : Form->Snooze1->actions())
            Texts << Item->text() + (Item->isChecked() ? QStringLiteral(" *") : QString());
        return Texts;
    }

    TFakeClock Clock;
    QTemporaryDir Dir;
    std::unique_ptr<TMainForm> Form;
};

TEST_F(SnoozeForm, OptionsMenuOffersTheLengthsWithOffChecked)
{
    EXPECT_EQ(Form->Snooze1->title(), "Sn&ooze");
    EXPECT_EQ(Form->Options1->actions()[5], Form->Snooze1->menuAction());
    EXPECT_EQ(SnoozeItemTexts(),
              (QStringList{"Off *", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "60 minutes"}));
    Form->Snooze1->actions()[2]->trigger();
    EXPECT_EQ(Form->AlarmAnswer.Snooze, 10);
    // filter matches a plain substring, not a wildcard, so this also proves that just one item is
    // checked.
    EXPECT_EQ(SnoozeItemTexts().filter("*"), QStringList{"10 minutes *"});
    // A length from the file that the menu does not offer has an item of its own.
    Form->SetAlarm({7});
    EXPECT_EQ(SnoozeItemTexts().last(), "7 minutes *");
}

TEST_F(SnoozeForm, SnoozeFromTheBoxAddsADatedCopyToTheList)
{
    Form->SetAlarm({10});
    TAlarm *Daily = MakeEvent(Form->Pool, Hms(8, 0, 10), TAlarm::Persistent | TAlarm::Silent, "Stretch");
    Form->AddItem(Daily);
    int Boxes = 0;
    SetAlarmMessageBoxHook([&](QMessageBox &Box) {
        ++Boxes;
        ASSERT_NE(SnoozeButton(Box), nullptr);
        SnoozeButton(Box)->click();
    });
    // One second past the event, so that the two possible bases for the snooze give different
    // times.
    Clock.Set(8, 0, 11);
    Form->TimerTimer();
    EXPECT_EQ(Boxes, 1);
    const TAlarmList *List = Form->ItemList();
    ASSERT_EQ(List->Count(), 2);
    EXPECT_EQ(List->Get(0), Daily);
    EXPECT_EQ(Daily->GetTimeText(), "08:00:10");
    const TAlarm *Copy = List->Get(1);
    // Counted from the moment of the answer: 08:00:11 plus 10 minutes is 08:10:11, whereas the
    // event's own time would give 08:10:10.
    EXPECT_EQ(Copy->GetTimeText(), "08:10:11");
    EXPECT_EQ(Copy->Message, "Stretch");
    EXPECT_EQ(Copy->Flags, TAlarm::Persistent | TAlarm::Silent);
    EXPECT_EQ(Copy->Rule, TRepeatRule::Dated(int32_t(Clock.Date)));
    // Saved at once: a crash during the snooze does not lose it.
    QFile File(Dir.filePath(QStringLiteral("Kestrun.ini")));
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Text = File.readAll();
    // The leading newline ties the time to the start of a line, so it must be the key and not part
    // of a value.
    EXPECT_TRUE(Text.contains("\n08:10:11=")) << Text.toStdString();
    EXPECT_TRUE(Text.contains("=08:10:11 1 0 0 Stretch\n")) << Text.toStdString();
}
