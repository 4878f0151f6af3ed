// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/SystemColors.h"
#include "support/ExecDialog.h"
#include "ui/Appear.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>

namespace {

const TFontDesc MainSpec{QStringLiteral("DejaVu Serif"), 11, fsBold, 0x111111};
const TFontDesc ListSpec{QStringLiteral("DejaVu Sans Mono"), 13, fsItalic | fsUnderline, 0x222222};
constexpr TColor MainBack = 0x0000AA;
constexpr TColor ListBack = 0x00BB00;

class AppearanceFormTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The choosers answer from the test and note what they were preset with.
        Form.ChooseColor = [this](TColor Preset, QWidget *) {
            ColorPresets.push_back(Preset);
            return ColorAnswer;
        };
        Form.ChooseFont = [this](const TFontDesc &Preset, QWidget *) {
            FontPresets.push_back(Preset);
            return FontAnswer;
        };
        Reset();
    }
    void TearDown() override { Form.hide(); }

    void Reset()
    {
        Form.MainWindowColor = MainBack;
        Form.ListColor = ListBack;
        Form.MainFont = MainSpec;
        Form.ListFont = ListSpec;
    }

    // A choice made by the user, through the combo's own signal.
    void Select(int Index)
    {
        Form.ColorsCombo->setCurrentIndex(Index);
        emit Form.ColorsCombo->activated(Index);
    }

    void ExpectCopies(TColor Main, TColor List, const TFontDesc &MainF, const TFontDesc &ListF)
    {
        EXPECT_EQ(Form.MainWindowColor, Main);
        EXPECT_EQ(Form.ListColor, List);
        EXPECT_EQ(Form.MainFont, MainF);
        EXPECT_EQ(Form.ListFont, ListF);
    }

    TAppearanceForm Form{50, 60};
    std::optional<TColor> ColorAnswer;
    std::optional<TFontDesc> FontAnswer;
    std::vector<TColor> ColorPresets;
    std::vector<TFontDesc> FontPresets;
};

TEST_F(AppearanceFormTest, WindowAndControlsAsDesigned)
{
    EXPECT_EQ(Form.windowTitle(), "Kestrun Appearance");
    EXPECT_EQ(Form.minimumSize(), QSize(294, 192));
    EXPECT_EQ(Form.maximumSize(), QSize(294, 192));
    const Qt::WindowFlags Flags = Form.windowFlags();
    EXPECT_TRUE(Flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(Flags & Qt::WindowTitleHint);
    EXPECT_FALSE(Flags &
                 (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint));
    EXPECT_EQ(Form.pos(), QPoint(50, 60));

    EXPECT_EQ(Form.CoplorsGroup->title(), "View");
    EXPECT_EQ(Form.CoplorsGroup->geometry(), QRect(8, 8, 281, 105));
    EXPECT_EQ(Form.ColorsCombo->parentWidget(), Form.CoplorsGroup);
    EXPECT_EQ(Form.ColorsCombo->geometry(), QRect(8, 24, 145, 21));
    EXPECT_TRUE(Form.ColorsCombo->isEditable());
    const QStringList Items{"Window background",         "Buttons captions colour", "Events list background",
                            "Events list items colours", "Buttons captions font",   "Events list items font"};
    ASSERT_EQ(Form.ColorsCombo->count(), Items.size());
    for (int I = 0; I < Items.size(); ++I)
        EXPECT_EQ(Form.ColorsCombo->itemText(I), Items[I]);
    EXPECT_EQ(Form.ChangeColorButton->text(), "Change ");
    EXPECT_EQ(Form.ChangeColorButton->toolTip(), "Change selected element color");
    EXPECT_EQ(Form.ChangeColorButton->geometry(), QRect(8, 56, 65, 25));
    EXPECT_EQ(Form.SamplePane->text(), "Text Text Text");
    EXPECT_EQ(Form.SamplePane->geometry(), QRect(160, 16, 105, 81));
    EXPECT_EQ(Form.HideMenuBox->text(), "Hide Menu and titlebar");
    EXPECT_EQ(Form.HideMenuBox->pos(), QPoint(8, 128));

    EXPECT_EQ(Form.BitBtn1->geometry(), QRect(12, 160, 81, 25));
    EXPECT_EQ(Form.BitBtn2->geometry(), QRect(112, 160, 81, 25));
    EXPECT_EQ(Form.BitBtn3->geometry(), QRect(212, 160, 73, 25));
    EXPECT_EQ(Form.BitBtn1->text(), "OK");
    EXPECT_EQ(Form.BitBtn2->text(), "Cancel");
    EXPECT_EQ(Form.BitBtn3->text(), "&Help");
    EXPECT_TRUE(Form.BitBtn1->isDefault());
}

// Each element's text shows whole in the edit field: the field does not scroll its start away.
TEST_F(AppearanceFormTest, ComboTextsFitTheEditField)
{
    Form.show();
    QLineEdit *Edit = Form.ColorsCombo->lineEdit();
    for (int I = 0; I < Form.ColorsCombo->count(); ++I) {
        const QString Text = Form.ColorsCombo->itemText(I);
        SCOPED_TRACE(Text.toStdString());
        Form.ColorsCombo->setCurrentIndex(I);
        Edit->setCursorPosition(0);
        const int Start = Edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        Edit->setCursorPosition(int(Text.size()));
        const int End = Edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        EXPECT_EQ(End - Start, QFontMetrics(Edit->font()).horizontalAdvance(Text));
        EXPECT_LT(End, Edit->width());
    }
    EXPECT_EQ(Form.ColorsCombo->geometry(), QRect(8, 24, 145, 21));
}

// The group's frame line runs above the preview pane, which keeps its place.
TEST_F(AppearanceFormTest, SamplePaneLiesInsideTheViewFrame)
{
    Form.show();
    const QImage Shot = Form.CoplorsGroup->grab().toImage();
    const QColor Back = Shot.pixelColor(Shot.width() / 2, 2);
    // Right of the pane, where only the frame's top line can be drawn above the pane's top.
    const int X = Form.SamplePane->geometry().right() + 6;
    int Line = -1;
    for (int Y = 0; Y < Shot.height() && Line < 0; ++Y)
        if (Shot.pixelColor(X, Y) != Back)
            Line = Y;
    EXPECT_GE(Line, 0);
    EXPECT_LT(Line, Form.SamplePane->geometry().top());
    EXPECT_EQ(Form.SamplePane->geometry(), QRect(160, 16, 105, 81));
}

TEST_F(AppearanceFormTest, EachShowingStartsAtTheWindowBackground)
{
    Form.HideMenu = true;
    Form.show();
    EXPECT_EQ(Form.focusWidget(), Form.ColorsCombo);
    EXPECT_EQ(Form.ColorsCombo->currentIndex(), 0);
    EXPECT_TRUE(Form.HideMenuBox->isChecked());
    EXPECT_EQ(Form.PaneColor(), MainBack);
    EXPECT_EQ(Form.PaneFont().Color, MainSpec.Color);

    // The list's font, then the plain swatch of the window background.
    Select(5);
    Select(0);
    EXPECT_EQ(Form.PaneColor(), MainBack);
    EXPECT_EQ(Form.PaneFont().Color, MainBack) << "text vanishes into the background";
    EXPECT_EQ(Form.PaneFont().Name, ListSpec.Name);
    Form.hide();

    Form.HideMenu = false;
    Form.MainFont.Color = 0x333333;
    Form.show();
    EXPECT_EQ(Form.ColorsCombo->currentIndex(), 0);
    EXPECT_FALSE(Form.HideMenuBox->isChecked());
    EXPECT_EQ(Form.PaneFont().Color, TColor(0x333333)) << "the main font's colour again";
    EXPECT_EQ(Form.PaneFont().Name, ListSpec.Name) << "face and size are not reset";
    EXPECT_EQ(Form.PaneFont().Size, ListSpec.Size);
    // What the pane draws is what it holds.
    EXPECT_EQ(Form.SamplePane->palette().color(QPalette::Window), ToQColor(MainBack));
    EXPECT_EQ(Form.SamplePane->palette().color(QPalette::WindowText), ToQColor(0x333333));
}

TEST_F(AppearanceFormTest, PreviewOfEachElement)
{
    struct Case
    {
        int Index;
        TColor Back;
        TFontDesc Font;
    };
    TFontDesc Swatch = ListSpec; // face left from the element before it
    Swatch.Color = MainBack;
    const Case Cases[] = {{1, clBtnFace, MainSpec}, {4, clBtnFace, MainSpec}, {2, ListBack, ListSpec},
                          {3, ListBack, ListSpec},  {5, ListBack, ListSpec},  {0, MainBack, Swatch}};
    Form.show();
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Index);
        Select(C.Index);
        EXPECT_EQ(Form.PaneColor(), C.Back);
        EXPECT_EQ(Form.PaneFont(), C.Font);
        EXPECT_EQ(Form.SamplePane->font(), ToQFont(C.Font));
    }
    EXPECT_EQ(Form.SamplePane->palette().color(QPalette::Window), ToQColor(MainBack, Form.palette()));
    ExpectCopies(MainBack, ListBack, MainSpec, ListSpec);
    EXPECT_TRUE(ColorPresets.empty());
    EXPECT_TRUE(FontPresets.empty());
}

TEST_F(AppearanceFormTest, ArrowKeyInTheComboUpdatesThePreview)
{
    Form.show();
    QTest::keyClick(Form.ColorsCombo, Qt::Key_Down);
    EXPECT_EQ(Form.ColorsCombo->currentIndex(), 1);
    EXPECT_EQ(Form.PaneColor(), clBtnFace);
    EXPECT_EQ(Form.PaneFont(), MainSpec);
}

TEST_F(AppearanceFormTest, PickColorStoresTheChoiceAndShowsIt)
{
    constexpr TColor Chosen = 0xABCDEF;
    struct Case
    {
        int Index;
        TColor Preset;
        TColor Back, Text;
    };
    const Case Cases[] = {{0, MainBack, Chosen, Chosen},
                          {1, MainSpec.Color, clBtnFace, Chosen},
                          {2, ListBack, Chosen, ListSpec.Color},
                          {3, ListSpec.Color, ListBack, Chosen}};
    ColorAnswer = Chosen;
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Index);
        Reset();
        ColorPresets.clear();
        Form.show();
        Select(C.Index);
        const TFontDesc FaceBefore = Form.PaneFont();
        QTest::mouseClick(Form.ChangeColorButton, Qt::LeftButton);
        ASSERT_EQ(ColorPresets.size(), 1u);
        EXPECT_EQ(ColorPresets[0], C.Preset);
        EXPECT_EQ(Form.PaneColor(), C.Back);
        EXPECT_EQ(Form.PaneFont().Color, C.Text);
        EXPECT_EQ(Form.PaneFont().Name, FaceBefore.Name);

        TColor Main = MainBack, List = ListBack;
        TFontDesc MainF = MainSpec, ListF = ListSpec;
        (C.Index == 0 ? Main : C.Index == 1 ? MainF.Color : C.Index == 2 ? List : ListF.Color) = Chosen;
        ExpectCopies(Main, List, MainF, ListF);
        Form.hide();
    }
    EXPECT_TRUE(FontPresets.empty());
}

TEST_F(AppearanceFormTest, PickFontCopiesTheWholeFontColourIncluded)
{
    const TFontDesc Chosen{QStringLiteral("DejaVu Sans"), 14, fsUnderline | fsStrikeOut, 0x0000FF};
    FontAnswer = Chosen;
    Form.show();

    Select(4);
    QTest::mouseClick(Form.ChangeColorButton, Qt::LeftButton);
    ASSERT_EQ(FontPresets.size(), 1u);
    EXPECT_EQ(FontPresets[0], MainSpec);
    ExpectCopies(MainBack, ListBack, Chosen, ListSpec);
    EXPECT_EQ(Form.MainFont.Color, TColor(0x0000FF)) << "the button captions take the font's colour";
    EXPECT_EQ(Form.PaneFont(), Chosen);
    EXPECT_EQ(Form.PaneColor(), clBtnFace) << "background stays";

    Select(5);
    Form.ListColor = 0x010203; // the pane keeps what the selection showed
    QTest::mouseClick(Form.ChangeColorButton, Qt::LeftButton);
    ASSERT_EQ(FontPresets.size(), 2u);
    EXPECT_EQ(FontPresets[1], ListSpec);
    EXPECT_EQ(Form.ListFont, Chosen);
    EXPECT_EQ(Form.PaneColor(), ListBack);
    EXPECT_TRUE(ColorPresets.empty());
}

TEST_F(AppearanceFormTest, CancelledChooserChangesNothing)
{
    Form.show();
    for (int Index = 0; Index < 6; ++Index) {
        SCOPED_TRACE(Index);
        Select(Index);
        const TColor Back = Form.PaneColor();
        const TFontDesc Font = Form.PaneFont();
        Form.ChangeColorButtonClick();
        EXPECT_EQ(Form.PaneColor(), Back);
        EXPECT_EQ(Form.PaneFont(), Font);
        ExpectCopies(MainBack, ListBack, MainSpec, ListSpec);
    }
    EXPECT_EQ(ColorPresets.size(), 4u);
    EXPECT_EQ(FontPresets.size(), 2u);
}

TEST_F(AppearanceFormTest, TypedTextLeavesNothingSelectedAndNothingHappens)
{
    ColorAnswer = 0x123456;
    FontAnswer = TFontDesc{};
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    Select(2);
    const TColor Back = Form.PaneColor();
    const TFontDesc Font = Form.PaneFont();

    QTest::keyClick(Form.ColorsCombo->lineEdit(), Qt::Key_End);
    QTest::keyClicks(Form.ColorsCombo->lineEdit(), "xy");
    EXPECT_EQ(Form.ColorsCombo->currentIndex(), -1);
    EXPECT_EQ(Form.ColorsCombo->currentText(), "Events list backgroundxy") << "the typed text stays";
    QTest::mouseClick(Form.ChangeColorButton, Qt::LeftButton);
    EXPECT_TRUE(ColorPresets.empty());
    EXPECT_TRUE(FontPresets.empty());
    EXPECT_EQ(Form.PaneColor(), Back);
    EXPECT_EQ(Form.PaneFont(), Font);
    EXPECT_EQ(Form.ColorsCombo->count(), 6);

    // Enter on an item's exact text selects it again, and then presses OK as anywhere in the dialog
    // (the click above left Change focused, and a focused button takes Enter).
    Form.ColorsCombo->setFocus();
    Form.ColorsCombo->lineEdit()->selectAll();
    QTest::keyClicks(Form.ColorsCombo->lineEdit(), "Buttons captions font");
    QTest::keyClick(Form.ColorsCombo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Form.ColorsCombo->currentIndex(), 4);
    EXPECT_EQ(Form.ColorsCombo->count(), 6);
    EXPECT_EQ(Form.PaneFont(), MainSpec);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.result(), QDialog::Accepted);
}

TEST_F(AppearanceFormTest, HideMenuBoxAndStartMinimizedPassThrough)
{
    Form.HideMenu = true;
    Form.StartMinimized = true;
    const int Result = ExecWith(Form, [this] {
        EXPECT_TRUE(Form.HideMenuBox->isChecked());
        QTest::mouseClick(Form.HideMenuBox, Qt::LeftButton);
        EXPECT_FALSE(Form.HideMenu);
        QTest::mouseClick(Form.HideMenuBox, Qt::LeftButton);
        EXPECT_TRUE(Form.HideMenu);
        QTest::mouseClick(Form.HideMenuBox, Qt::LeftButton);
        QTest::mouseClick(Form.BitBtn1, Qt::LeftButton);
    });
    EXPECT_EQ(Result, QDialog::Accepted);
    EXPECT_FALSE(Form.HideMenu);
    EXPECT_TRUE(Form.StartMinimized);
}

// Cancel's only duty here is its result: the opener then applies nothing.
TEST_F(AppearanceFormTest, WaysOut)
{
    EXPECT_EQ(ExecWith(Form, [this] { QTest::mouseClick(Form.BitBtn2, Qt::LeftButton); }), QDialog::Rejected);
    EXPECT_EQ(ExecWith(Form, [this] { QTest::keyClick(Form.focusWidget(), Qt::Key_Escape); }),
              QDialog::Rejected);
    EXPECT_EQ(ExecWith(Form, [this] { QTest::mouseClick(Form.BitBtn1, Qt::LeftButton); }), QDialog::Accepted);
    EXPECT_EQ(ExecWith(Form, [this] { QTest::keyClick(Form.BitBtn1, Qt::Key_Return); }), QDialog::Accepted);
}

TEST_F(AppearanceFormTest, TabOrder)
{
    Form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    EXPECT_EQ(QApplication::focusWidget(), Form.ColorsCombo);
    const QWidget *Expected[] = {Form.ChangeColorButton, Form.HideMenuBox, Form.BitBtn1,
                                 Form.BitBtn2,           Form.BitBtn3,     Form.ColorsCombo};
    for (const QWidget *W : Expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), W);
    }
}

} // namespace
