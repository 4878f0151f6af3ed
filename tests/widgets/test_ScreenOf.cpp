// SPDX-License-Identifier: GPL-3.0-or-later
// Run on offscreen platforms of several screens (tests/CMakeLists.txt gives them): a large
// primary screen beside a smaller one, and one screen a little wider than 1024 pixels, where
// QMessageBox keeps a box narrower than half the screen plus its icon.
#include "platform/desktop/MessageBoxes.h"
#include "platform/desktop/ScreenMetrics.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <gmock/gmock.h>

namespace {

TEST(ScreenOf, IsTheScreenUnderTheWindowAndThePrimaryForNone)
{
    EXPECT_EQ(ScreenOf(nullptr), QGuiApplication::primaryScreen());
    for (QScreen *Screen : QGuiApplication::screens()) {
        QDialog Dialog;
        Dialog.move(Screen->geometry().topLeft() + QPoint(100, 100));
        Dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
        EXPECT_EQ(ScreenOf(&Dialog), Screen) << Screen->name().toStdString();
        QWidget *Child = new QWidget(&Dialog);
        EXPECT_EQ(ScreenOf(Child), Screen);
        EXPECT_EQ(AvailableGeometryOf(Child), Screen->availableGeometry());
    }
}

// The alarm box comes up on the screen under the mouse. There the lines of a long message
// stay inside the box, and the box inside QMessageBox's limit for that screen (its whole
// width up to 1024 pixels, otherwise that less 480, at most 1000).
TEST(ScreenOf, AlarmBoxKeepsItsMessageInsideOnEveryScreen)
{
    const QString Text = QStringLiteral("Collect the parcel at the post office before it closes. ").repeated(12);
    for (QScreen *Screen : QGuiApplication::screens()) {
        const std::string Name = Screen->name().toStdString();
        QCursor::setPos(Screen->geometry().center());
        std::unique_ptr<QMessageBox> Box = MakeAlarmMessageBox(Text);
        Box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Box.get()));
        QApplication::processEvents();
        ASSERT_EQ(ScreenOf(Box.get()), Screen) << Name;
        const int Width = Screen->availableGeometry().width();
        EXPECT_LE(Box->width(), Width <= 1024 ? Width : qMin(Width - 480, 1000)) << Name;
        auto *Field = Box->findChild<QPlainTextEdit *>(QStringLiteral("kestrun_message"));
        ASSERT_NE(Field, nullptr);
        EXPECT_LE(Field->geometry().right(), Box->contentsRect().right()) << Name;
        EXPECT_GE(Field->geometry().left(), Box->contentsRect().left()) << Name;
        // Still as wide as the room allows: the lines are not squeezed for nothing.
        EXPECT_GE(Field->width(), qMin(Width / 2, 800) - 100) << Name;
        Box->close();
    }
}

} // namespace
