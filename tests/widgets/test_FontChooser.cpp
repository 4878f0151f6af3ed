// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/ExecDialog.h"
#include "ui/FontChooser.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <gmock/gmock.h>

namespace {

bool Installed(const QString &Family)
{
    return QFontDatabase::families().contains(Family);
}

QCheckBox *Effect(TFontChooser &Chooser, const QString &Text)
{
    for (QCheckBox *Box : Chooser.FontPanel->findChildren<QCheckBox *>())
        if (Box->text().remove(u'&') == Text)
            return Box;
    return nullptr;
}

TEST(FontChooser, OffersUnderlineStrikeoutAndColour)
{
    if (!Installed("DejaVu Sans"))
        GTEST_SKIP() << "needs DejaVu Sans";
    const TFontDesc Initial{QStringLiteral("DejaVu Sans"), 14, fsBold | fsUnderline, 0x123456};
    TFontChooser Chooser(Initial, nullptr);
    EXPECT_EQ(Chooser.Font(), Initial) << "what comes in goes out untouched";

    QCheckBox *Underline = Effect(Chooser, "Underline");
    QCheckBox *Strikeout = Effect(Chooser, "Strikeout");
    ASSERT_TRUE(Underline && Strikeout);
    EXPECT_TRUE(Underline->isChecked());
    Chooser.show();
    // On the box itself: a wide check box does not answer clicks beyond its text.
    QTest::mouseClick(Underline, Qt::LeftButton, {}, QPoint(6, Underline->height() / 2));
    QTest::mouseClick(Strikeout, Qt::LeftButton, {}, QPoint(6, Strikeout->height() / 2));
    Chooser.SetColor(0x00FF00);
    const TFontDesc Out = Chooser.Font();
    EXPECT_EQ(Out.Style, fsBold | fsStrikeOut);
    EXPECT_EQ(Out.Color, TColor(0x00FF00));
    EXPECT_EQ(Out.Size, 14);
    EXPECT_FALSE(Chooser.ColorButton->icon().isNull());
}

// The sample writes its text in the chosen colour, from the start and after each choice.
TEST(FontChooser, SampleShowsTheChosenColour)
{
    auto Inked = [](TFontChooser &Chooser, QColor Colour) {
        auto *Sample = Chooser.FontPanel->findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit"));
        if (!Sample)
            return -1;
        const QImage Shot = Sample->grab().toImage();
        int Count = 0;
        for (int Y = 0; Y < Shot.height(); ++Y)
            for (int X = 0; X < Shot.width(); ++X)
                Count += Shot.pixelColor(X, Y) == Colour;
        return Count;
    };
    TFontChooser Chooser(TFontDesc{QStringLiteral("DejaVu Sans"), 20, fsBold, 0x0000FF}, nullptr);
    Chooser.show();
    EXPECT_GT(Inked(Chooser, Qt::red), 20);
    Chooser.SetColor(0xFF0000);
    EXPECT_EQ(Inked(Chooser, Qt::red), 0);
    EXPECT_GT(Inked(Chooser, Qt::blue), 20);
}

// A face that is not installed shows as a stand-in; the stored name survives unless another face is chosen.
TEST(FontChooser, KeepsAMissingFaceUnlessAnotherIsChosen)
{
    if (!Installed("DejaVu Serif"))
        GTEST_SKIP() << "needs DejaVu Serif";
    const TFontDesc Initial{QStringLiteral("MS Sans Serif"), 8, 0, clWindowText};
    TFontChooser Chooser(Initial, nullptr);
    EXPECT_EQ(Chooser.Font(), Initial);
    Chooser.FontPanel->setCurrentFont(QFont(QStringLiteral("DejaVu Serif"), 12));
    EXPECT_EQ(Chooser.Font().Name, "DejaVu Serif");
    EXPECT_EQ(Chooser.Font().Size, 12);
    EXPECT_EQ(Chooser.Font().Color, clWindowText) << "an untouched system colour stays one";
}

struct EndCase
{
    const char *Name;
    std::function<void(TFontChooser &)> End;
    bool Chosen;
};

void PrintTo(const EndCase &C, std::ostream *Out)
{
    *Out << C.Name;
}

class FontChooserEnd : public testing::TestWithParam<EndCase>
{
};

// Every way out ends the whole chooser, and only the accepting ones return a font.
TEST_P(FontChooserEnd, GetFontResult)
{
    const TFontDesc Initial{QStringLiteral("MS Sans Serif"), 9, fsItalic, 0x0000FF};
    const auto &End = GetParam().End;
    QueueOnModal([&End](QWidget *Modal) {
        auto *Chooser = qobject_cast<TFontChooser *>(Modal);
        ASSERT_TRUE(Chooser);
        Chooser->SetColor(0x00FF00);
        End(*Chooser);
        if (Chooser->isVisible()) {
            ADD_FAILURE() << "still open";
            Chooser->reject();
        }
    });
    const std::optional<TFontDesc> Result = TFontChooser::GetFont(Initial, nullptr);
    ASSERT_EQ(Result.has_value(), GetParam().Chosen);
    if (Result) {
        TFontDesc Expected = Initial;
        Expected.Color = 0x00FF00;
        EXPECT_EQ(*Result, Expected);
    }
}

QWidget *FamilyList(TFontChooser &C)
{
    return C.FontPanel->findChildren<QListView *>().value(0);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FontChooserEnd,
    testing::Values(
        EndCase{"Ok", [](TFontChooser &C) { QTest::mouseClick(C.OKButton, Qt::LeftButton); }, true},
        EndCase{"Cancel", [](TFontChooser &C) { QTest::mouseClick(C.CancelButton, Qt::LeftButton); }, false},
        EndCase{"EnterInTheFamilyList",
                [](TFontChooser &C) { QTest::keyClick(FamilyList(C), Qt::Key_Return); }, true},
        EndCase{"EscapeInTheFamilyList",
                [](TFontChooser &C) { QTest::keyClick(FamilyList(C), Qt::Key_Escape); }, false}),
    [](const testing::TestParamInfo<EndCase> &I) { return std::string(I.param.Name); });

} // namespace
