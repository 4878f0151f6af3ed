// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/SystemColors.h"
#include "support/ExecDialog.h"
#include "ui/Pictures.h"
#include "ui/about.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>

namespace {

// Checks the about box by its looks and its behaviour: one test reads the properties of a freshly
// built form, one compares the painted logo with its source picture pixel by pixel, and one runs
// the box modally twice. Each test builds its own TAboutForm, so nothing carries over between
// them. The modal runs go through ExecWith, whose callback acts on the open box and whose result
// is compared with QDialog::Accepted.
TEST(AboutForm, WindowAndControlsAsDesigned)
{
    TAboutForm Form(30, 40);
    EXPECT_EQ(Form.windowTitle(), "About Kestrun");
    EXPECT_EQ(Form.minimumSize(), QSize(292, 212));
    EXPECT_EQ(Form.maximumSize(), QSize(292, 212));
    const Qt::WindowFlags Flags = Form.windowFlags();
    EXPECT_TRUE(Flags & Qt::WindowSystemMenuHint);
    EXPECT_TRUE(Flags & Qt::WindowCloseButtonHint);
    // The flag is a mask of both the minimize and the maximize bit, so one of them alone already
    // fails this check.
    EXPECT_FALSE(Flags & Qt::WindowMinMaxButtonsHint);
    EXPECT_FALSE(Form.windowIcon().isNull());

    EXPECT_EQ(Form.Panel1->geometry(), QRect(4, 0, 289, 161));
    EXPECT_EQ(Form.Panel1->frameShape(), QFrame::Panel);
    EXPECT_EQ(Form.Panel1->frameShadow(), QFrame::Sunken);
    // A child's geometry is relative to its parent, so the label rectangles below hold only with
    // Panel1 as the parent.
    for (QLabel *Label : {Form.Image1, Form.Label1, Form.Label2, Form.Label3})
        EXPECT_EQ(Label->parentWidget(), Form.Panel1);

    EXPECT_EQ(Form.Label1->text(), "Kestrun");
    EXPECT_EQ(Form.Label1->geometry(), QRect(120, 12, 153, 46));
    EXPECT_TRUE(Form.Label1->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(Form.Label1->font().family(), "Times New Roman");
    EXPECT_EQ(Form.Label1->font().pointSize(), 30);
    EXPECT_EQ(Form.Label1->palette().color(QPalette::WindowText), QColor(0, 0, 255));

    // What the program is and where it runs, on one line inside its label in whatever face stands in.
    EXPECT_EQ(Form.Label2->text(), "Alarm clock for Linux. ");
    // The text ends in a space, which is trimmed because it would add width without showing
    // anything.
    EXPECT_LE(QFontMetrics(Form.Label2->font()).horizontalAdvance(Form.Label2->text().trimmed()),
              Form.Label2->width());
    EXPECT_EQ(Form.Label2->geometry(), QRect(116, 60, 164, 16));
    const bool Installed = QFontDatabase::families().contains("Arial CE", Qt::CaseInsensitive);
    // font().family() returns the family asked for, not the face drawn, so the expected name
    // depends on what the font database lists.
    EXPECT_EQ(Form.Label2->font().family(), Installed ? "Arial CE" : "Arial");
    EXPECT_EQ(Form.Label2->font().pointSize(), 10);
    EXPECT_TRUE(Form.Label2->font().bold());

    EXPECT_EQ(Form.Label3->text(), "Ver. 1.1.");
    EXPECT_EQ(Form.Label3->geometry(), QRect(116, 78, 169, 13));
    EXPECT_TRUE(Form.Label3->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(Form.Label3->font(), Form.font());
    EXPECT_EQ(Form.font().family(), "MS Sans Serif");
    EXPECT_EQ(Form.font().pointSize(), 8);

    EXPECT_EQ(Form.OKButton->text(), "&OK");
    EXPECT_EQ(Form.OKButton->geometry(), QRect(116, 172, 73, 26));
    EXPECT_TRUE(Form.OKButton->isDefault());
}

// The logo keeps its own size: drawn from the box's top left, its foot cut off by the box.
TEST(AboutForm, LogoAtItsOwnSizeCutAtTheBox)
{
    TAboutForm Form(0, 0);
    const QImage Logo = AboutLogo().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(Logo.size(), QSize(95, 127));
    EXPECT_EQ(Form.Image1->geometry(), QRect(8, 24, 101, 113));
    EXPECT_FALSE(Form.Image1->hasScaledContents());

    Form.show();
    const QImage Drawn = Form.Image1->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(Drawn.size(), QSize(101, 113));
    int Compared = 0;
    // The box is 101 by 113 and the logo 95 by 127, so they share 95 columns and 113 rows, and the
    // logo's last 14 rows are cut. Pixels that are not fully opaque blend with the background and
    // are skipped.
    for (int Y = 0; Y < 113; ++Y)
        for (int X = 0; X < 95; ++X)
            if (qAlpha(Logo.pixel(X, Y)) == 255) {
                ASSERT_EQ(Drawn.pixel(X, Y), Logo.pixel(X, Y)) << X << "," << Y;
                ++Compared;
            }
    // Without this a logo with no opaque pixel would pass with nothing compared.
    EXPECT_GT(Compared, 0);
}

TEST(AboutForm, PlacedAtItsPositionOkFocusedAndClosing)
{
    TAboutForm Form(-20, 350);
    EXPECT_EQ(Form.pos(), QPoint(-20, 350));
    EXPECT_EQ(ExecWith(Form,
                       [&Form] {
                           EXPECT_EQ(Form.focusWidget(), Form.OKButton);
                           QTest::keyClick(&Form, Qt::Key_Return);
                       }),
              QDialog::Accepted);

    // The same form runs again, so a position applied at each opening would undo this move.
    Form.move(10, 20);
    EXPECT_EQ(ExecWith(Form,
                       [&Form] {
                           EXPECT_EQ(Form.pos(), QPoint(10, 20)) << "a moved box reopens where it was left";
                           QTest::mouseClick(Form.OKButton, Qt::LeftButton);
                       }),
              QDialog::Accepted);
    EXPECT_EQ(Form.pos(), QPoint(10, 20));
}

} // namespace
