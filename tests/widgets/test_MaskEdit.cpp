// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Errors.h"
#include "core/Struct.h"
#include "ui/MaskEdit.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gmock/gmock.h>

namespace {

// Exercises a masked time field inside a real, active window, because the focus and Tab checks
// need one. The window holds the field above a plain line edit, which gives the focus somewhere
// else to be. Tests put a state into the field, often with gaps through Show, and then compare the
// display, the text handed out and the reaction to keys. The modified flag links several of them:
// it decides whether Esc has something to undo and whether incomplete text may pass validation.
class MaskEditTest : public testing::Test
{
protected:
    void SetUp() override
    {
        auto *Layout = new QVBoxLayout(&Window);
        Field = new TMaskEdit(TMaskEdit::TimeMask(), &Window);
        Other = new QLineEdit(&Window);
        Layout->addWidget(Field);
        Layout->addWidget(Other);
        Window.show();
        QApplication::setActiveWindow(&Window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
    }

    // Puts Shown into the field as the user would leave it, one position at a time.
    void Show(const QString &Shown)
    {
        // Zeros hold the places while the text is set, then del blanks the marked ones. For
        // "07:_5:00" the field first gets "07:05:00", then position 3 is cleared.
        Field->setText(QString(Shown).replace(QLatin1Char('_'), QLatin1Char('0')));
        for (int I = 0; I < Shown.size(); ++I) {
            if (Shown[I] == QLatin1Char('_')) {
                Field->setCursorPosition(I);
                Field->del();
            }
        }
        ASSERT_EQ(Field->displayText(), Shown);
    }

    QWidget Window;
    TMaskEdit *Field = nullptr;
    QLineEdit *Other = nullptr;
};

TEST_F(MaskEditTest, TextKeepsEveryPositionAndReadsAsATime)
{
    struct TCase
    {
        const char *Shown;
        const char *EditText;
        int FirstMissing;
        bool Complete;
        int Seconds; // -1: not a valid time
    };
    const TCase Cases[] = {
        {"07:05:00", "07:05:00", -1, true, 7 * 3600 + 5 * 60},
        {"_7:05:00", " 7:05:00", -1, true, 7 * 3600 + 5 * 60}, // the optional first digit
        {"07:_5:00", "07: 5:00", 3, false, 7 * 3600 + 5 * 60},
        {"0_:05:00", "0 :05:00", 1, false, 5 * 60},
        {"12:30:_0", "12:30: 0", 6, false, 12 * 3600 + 30 * 60},
        {"__:__:__", "  :  :  ", 1, false, -1},
        {"25:00:00", "25:00:00", -1, true, -1}, // the field does not check ranges
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Shown);
        Show(QString::fromLatin1(C.Shown));
        EXPECT_EQ(Field->EditText(), QString::fromLatin1(C.EditText));
        EXPECT_EQ(Field->FirstMissingPosition(), C.FirstMissing);
        EXPECT_EQ(Field->IsComplete(), C.Complete);
        // The parsed value is a fraction of a day, so 25500 seconds (07:05:00) is expected as
        // about 0.29514.
        if (C.Seconds >= 0)
            EXPECT_NEAR(ParseTimeText(Field->EditText()), C.Seconds / 86400.0, 1e-12);
        else
            EXPECT_THROW(ParseTimeText(Field->EditText()), EConvertError);
    }
}

TEST_F(MaskEditTest, OnlyDigitsGoIn)
{
    Field->setText(QString());
    Field->setFocus();
    Field->home(false);
    QTest::keyClicks(Field, "1a2-b3");
    EXPECT_EQ(Field->displayText(), "12:3_:__");
    EXPECT_EQ(Field->maxLength(), 8);
}

TEST_F(MaskEditTest, EscRestoresEmptyRequiredPositions)
{
    // The field starts with every position blank, so restoring it must bring back gaps that the
    // mask requires to be filled.
    Show("__:__:__");
    Other->setFocus();
    QTest::keyClick(Other, Qt::Key_Tab); // enters the field
    ASSERT_EQ(QApplication::focusWidget(), Field);
    QTest::keyClicks(Field, "0930");
    ASSERT_TRUE(Field->isModified());
    QTest::keyClick(Field, Qt::Key_Escape);
    EXPECT_EQ(Field->displayText(), "__:__:__");
    EXPECT_FALSE(Field->isModified());
}

TEST_F(MaskEditTest, UnchangedEscGoesOnToTheWindow)
{
    Field->setFocus();
    // Built by hand because QTest::keyClick does not report whether the key was accepted. An
    // ignored key press travels on to the parent widget.
    QKeyEvent Esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(Field, &Esc);
    EXPECT_FALSE(Esc.isAccepted());
    QTest::keyClicks(Field, "1");
    QKeyEvent Again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(Field, &Again);
    EXPECT_TRUE(Again.isAccepted());
}

TEST_F(MaskEditTest, ValidateEditPassesUnchangedOrCompleteText)
{
    Show("07:_5:00");
    Field->setModified(false);
    EXPECT_TRUE(Field->ValidateEdit()); // not the user's change
    Field->setText("07:05:00");
    // setText clears the modified flag. Without setting it again the check would pass as unchanged
    // text and prove nothing about complete text.
    Field->setModified(true);
    EXPECT_TRUE(Field->ValidateEdit());
}

} // namespace
