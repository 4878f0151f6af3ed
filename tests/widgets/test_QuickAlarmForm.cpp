// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/Application.h"
#include "support/FakeClock.h"
#include "ui/KsLstBox.h"
#include "ui/QuickAlarmForm.h"
#include "ui/TrayMenu.h"
#include "ui/alarm1.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <memory>

using testing::ElementsAre;

namespace {

struct ShownForm
{
    // The dialog lives and dies with this struct, so each test or table row starts from untouched
    // fields.
    TQuickAlarmForm Dialog;
    ShownForm()
    {
        Dialog.show();
        QApplication::setActiveWindow(&Dialog);
        // A constructor cannot use ASSERT, which returns a value-less return from its function, so
        // a window that does not become active is only reported here.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Dialog));
        // Gives each test the same starting point, whatever had the focus after showing.
        Dialog.LengthEdit->setFocus();
    }
    // Asked anew for each key, because the previous key may have moved the focus.
    QWidget *Focus() const { return Dialog.focusWidget(); }
};

QStringList Texts(const QList<QAction *> &Actions)
{
    QStringList Result;
    for (QAction *A : Actions)
        Result << A->text();
    return Result;
}

} // namespace

TEST(QuickAlarmForm, TabGoesRoundAndTheLabelsLettersReachTheirFields)
{
    ShownForm Shown;
    // Holds the starting field and the focus after each of five Tabs. With five stops in the
    // round, the sixth entry must be the first field again.
    std::vector<QWidget *> Order{Shown.Focus()};
    for (int I = 0; I < 5; ++I) {
        QTest::keyClick(Shown.Focus(), Qt::Key_Tab);
        Order.push_back(Shown.Focus());
    }
    TQuickAlarmForm &D = Shown.Dialog;
    EXPECT_THAT(Order, ElementsAre(D.LengthEdit, D.MessageEdit, D.SilentCheckBox, D.OKButton, D.CancelButton,
                                   D.LengthEdit));
    // Alt with a letter goes to the widget that has the focus now, and the label owning that
    // letter passes the focus to its field. E and M are tried in turn so that each press has to
    // move it.
    QTest::keyClick(Shown.Focus(), Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(Shown.Focus(), D.MessageEdit);
    QTest::keyClick(Shown.Focus(), Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(Shown.Focus(), D.LengthEdit);
    QTest::keyClick(Shown.Focus(), Qt::Key_S, Qt::AltModifier);
    // A mnemonic clicks its box a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return D.SilentCheckBox->isChecked(); }));
    EXPECT_TRUE(D.OKButton->isDefault());
    EXPECT_EQ(D.MessageEdit->maxLength(), 255);
}

// OK with a length that is none: the dialog stays, says why, and the field has the focus
// with its text selected for typing over.
TEST(QuickAlarmForm, RefusesALengthThatIsNoneWithTheFieldFocused)
{
    // Says is only the beginning of the expected message, so the rest of the explanation may be
    // reworded without touching the table.
    struct TCase
    {
        const char *Text;
        const char *Says;
    };
    // Covers an empty field, a word, zero, a negative number and minutes above 59 after a colon. A
    // plain number is taken as minutes, so 1440 is a full 24 hours and already too long.
    const TCase Cases[] = {{"", "Type a length"},
                           {"ten", "'ten' is not a length"},
                           {"0", "'0' is not a length"},
                           {"1440", "'1440' is not a length"},
                           {"1:75", "'1:75' is not a length"},
                           {"-5", "'-5' is not a length"}};
    for (const TCase &C : Cases) {
        ShownForm Shown;
        TQuickAlarmForm &D = Shown.Dialog;
        D.LengthEdit->setText(QString::fromUtf8(C.Text));
        // Moves the focus off the length field first, so finding it there afterwards proves that
        // the dialog put it back. Return still reaches OK, the default button.
        D.SilentCheckBox->setFocus();
        QTest::keyClick(Shown.Focus(), Qt::Key_Return);
        EXPECT_TRUE(D.isVisible()) << C.Text;
        // QDialog::Rejected is 0 as well, so this alone cannot tell a refused OK from a closed
        // dialog; the visibility check above does.
        EXPECT_EQ(D.result(), 0) << C.Text;
        EXPECT_EQ(Shown.Focus(), D.LengthEdit) << C.Text;
        EXPECT_EQ(D.LengthEdit->selectedText(), D.LengthEdit->text()) << C.Text;
        EXPECT_FALSE(D.ErrorLabel->isHidden()) << C.Text;
        EXPECT_TRUE(D.ErrorLabel->text().startsWith(QString::fromUtf8(C.Says))) << D.ErrorLabel->text().toStdString();
    }
    ShownForm Shown;
    Shown.Dialog.LengthEdit->setText(QStringLiteral("1:30"));
    QTest::keyClick(Shown.Focus(), Qt::Key_Return);
    EXPECT_EQ(Shown.Dialog.result(), QDialog::Accepted);
    // 1:30 is one hour and thirty minutes: 3600 + 1800 = 5400 seconds.
    EXPECT_EQ(Shown.Dialog.Seconds(), 5400);
}

class QuickAlarmOptions : public testing::Test
{
protected:
    void SetUp() override
    {
        TApplication::SetTitle(QStringLiteral("Kestrun"));
        // Collects error texts instead of opening boxes, which would block a test with no user to
        // answer them.
        TApplication::SetErrorBoxHook([this](const QString &, const QString &Text) { ErrorBoxes << Text; });
        ASSERT_TRUE(Dir.isValid());
        // Must come before the form is built on this clock. The times expected in the tests all
        // count from 08:00:00.
        Clock.Set(8, 0, 0);
        Form = std::make_unique<TMainForm>(Clock, Dir.filePath(QStringLiteral("Kestrun.ini")));
        Form->FormCreate();
        Form->CreateDialogs();
        // Stops the periodic tick, so nothing in the form happens on its own while a test
        // processes events.
        Form->Timer->stop();
    }
    void TearDown() override
    {
        // The form goes first, while the hook still catches any error it reports on the way out.
        // The hook refers to this fixture, so it is cleared before the fixture is gone.
        Form.reset();
        TApplication::SetErrorBoxHook({});
    }

    // Clock and Dir stand above Form because it uses both; members are destroyed in reverse order,
    // so they outlive it.
    TFakeClock Clock;
    QTemporaryDir Dir;
    std::unique_ptr<TMainForm> Form;
    QStringList ErrorBoxes;
};

TEST_F(QuickAlarmOptions, OptionsMenuHasTheIconsItemsBelowSnooze)
{
    EXPECT_EQ(Form->AlarmIn1->title(), "Alarm &in");
    const QList<QAction *> Options = Form->Options1->actions();
    ASSERT_EQ(Options.size(), 7);
    EXPECT_EQ(Options[5], Form->Snooze1->menuAction());
    EXPECT_EQ(Options[6], Form->AlarmIn1->menuAction());
    // Its letter is no other item's in the Options menu.
    for (QAction *A : Options.mid(0, 6))
        EXPECT_FALSE(A->text().contains(QStringLiteral("&i"), Qt::CaseInsensitive)) << A->text().toStdString();
    EXPECT_EQ(Texts(Form->AlarmIn1->actions()),
              (QStringList{"5 minutes", "10 minutes", "15 minutes", "30 minutes", "60 minutes", "Other\u2026"}));
    // Compares the action pointers, not the texts: both menus hold the very same actions, so an
    // item does the same from either place.
    EXPECT_EQ(Form->AlarmIn1->actions(), Form->TrayMenu->AlarmIn1->actions());
}

// From the main window's menu in the middle of an edit session: Cancel keeps the reminder.
TEST_F(QuickAlarmOptions, ChosenInAnEditSessionCancelKeepsIt)
{
    Form->show();
    // Index 2 is "15 minutes", so from 08:00:00 the reminder is due at 08:15:00.
    Form->AlarmIn1->actions()[2]->trigger();
    QCoreApplication::processEvents();
    Form->CancelButton->click();
    ASSERT_EQ(Form->AlarmListView->ItemCount(), 1);
    EXPECT_EQ(Form->AlarmListView->GetItem(0)->GetTimeText(), "08:15:00");
    EXPECT_EQ(Form->AlarmListView->GetItem(0)->Message, "Reminder");

    // Other… from there opens the dialog.
    bool Reached = false;
    // The dialog opened below is modal, so it must be filled in from a timer. This one repeats
    // until the dialog is the active modal window, and Reached keeps it from typing twice.
    QTimer Probe;
    QObject::connect(&Probe, &QTimer::timeout, [&] {
        auto *Dialog = qobject_cast<TQuickAlarmForm *>(QApplication::activeModalWidget());
        if (!Dialog || Reached)
            return;
        Reached = true;
        Dialog->LengthEdit->setText(QStringLiteral("25"));
        QTest::keyClick(Dialog->LengthEdit, Qt::Key_Return);
    });
    Probe.start(0);
    Form->show();
    Form->AlarmIn1->actions().last()->trigger();
    // Both conditions are needed: before the dialog opens there is no modal window either, so the
    // second alone could be met too early.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Reached && !QApplication::activeModalWidget(); }, 3000));
    // Closes a dialog that is still open after three seconds, so a failure here does not leave a
    // modal window to the tests that follow.
    if (auto *Left = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
        Left->reject();
    ASSERT_EQ(Form->AlarmListView->ItemCount(), 2);
    EXPECT_EQ(Form->AlarmListView->GetItem(1)->GetTimeText(), "08:25:00");
    EXPECT_TRUE(ErrorBoxes.isEmpty()) << ErrorBoxes.join(u'|').toStdString();
}
