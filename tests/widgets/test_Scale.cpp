// SPDX-License-Identifier: GPL-3.0-or-later
// Every window at twice the pixel density: the same layout in logical pixels, every text
// whole inside its control, the pictures drawn from their large renderings, and a name for
// every control a listener reaches.
#include "platform/desktop/MessageBoxes.h"
#include "support/FakeClock.h"
#include "ui/Appear.h"
#include "ui/KsLstBox.h"
#include "ui/OptFrm.h"
#include "ui/ParaForm.h"
#include "ui/Pictures.h"
#include "ui/about.h"
#include "ui/alarm1.h"

#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QRegularExpression>
#include <gmock/gmock.h>

#include <memory>
#include <set>

namespace {

// Set before the test program's QApplication exists: the scale is fixed at its start.
const bool Scaled = [] {
    qputenv("QT_SCALE_FACTOR", "2");
    return true;
}();

QString Plain(const QString &Caption)
{
    QString Text = Caption;
    // "&&" is a literal ampersand, a lone "&" marks the accelerator.
    Text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    Text.remove(QLatin1Char('&'));
    Text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return Text;
}

// Why a control's text does not show whole, or empty when it does.
QString TextTrouble(QWidget *W)
{
    const QFontMetrics Fm(W->font());
    auto Check = [&](const QString &Text, const QRect &Room) -> QString {
        const int Needed = Fm.horizontalAdvance(Text);
        // The ink must fit: a line's leading and an empty descent may stand out of the room.
        if (Text.isEmpty() || (Needed <= Room.width() && Fm.tightBoundingRect(Text).height() <= Room.height()))
            return QString();
        return QStringLiteral("'%1' needs %2x%3, has %4x%5")
            .arg(Text)
            .arg(Needed)
            .arg(Fm.tightBoundingRect(Text).height())
            .arg(Room.width())
            .arg(Room.height());
    };
    if (auto *Label = qobject_cast<QLabel *>(W)) {
        if (Label->text().isEmpty())
            return QString();
        if (Label->wordWrap())
            return Label->heightForWidth(Label->contentsRect().width()) <= Label->contentsRect().height()
                       ? QString()
                       : QStringLiteral("'%1' wraps below its label").arg(Label->text());
        const QString Shown = Label->buddy() ? Plain(Label->text()) : Label->text();
        return Check(Label->textFormat() == Qt::RichText ? QString() : Shown, Label->contentsRect());
    }
    if (auto *Button = qobject_cast<QPushButton *>(W)) {
        QStyleOptionButton Option;
        Option.initFrom(Button);
        Option.text = Button->text();
        Option.icon = Button->icon();
        Option.iconSize = Button->iconSize();
        // The style draws the picture and the caption over the whole face, margins included.
        QRect Room = Button->rect();
        if (!Button->icon().isNull())
            Room.setLeft(Room.left() + Button->iconSize().width() + 4);
        return Check(Plain(Button->text()), Room);
    }
    if (qobject_cast<QCheckBox *>(W) || qobject_cast<QRadioButton *>(W)) {
        auto *Button = static_cast<QAbstractButton *>(W);
        QStyleOptionButton Option;
        Option.initFrom(Button);
        Option.text = Button->text();
        const QStyle::SubElement Element =
            qobject_cast<QCheckBox *>(W) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
        return Check(Plain(Button->text()), Button->style()->subElementRect(Element, &Option, Button));
    }
    if (auto *Group = qobject_cast<QGroupBox *>(W)) {
        QStyleOptionGroupBox Option;
        Option.initFrom(Group);
        Option.text = Group->title();
        Option.subControls = QStyle::SC_GroupBoxLabel;
        const QRect Room = Group->style()->subControlRect(QStyle::CC_GroupBox, &Option, QStyle::SC_GroupBoxLabel, Group);
        return Plain(Group->title()).isEmpty() || Room.right() <= Group->width() ? QString()
                                                                                : QStringLiteral("title '%1' cut").arg(Group->title());
    }
    return QString();
}

// Controls that a listener reaches and that must say what they are.
bool NeedsName(QAccessibleInterface *Iface)
{
    switch (Iface->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::List:
    case QAccessible::Graphic:
        return true;
    default:
        return false;
    }
}

class ScaleTest : public testing::Test
{
protected:
    TFakeClock Clock;
    QTemporaryDir Dir;
    std::unique_ptr<TMainForm> Main;

    void SetUp() override
    {
        ASSERT_TRUE(Scaled);
        ASSERT_TRUE(Dir.isValid());
        Clock.Set(8, 0, 0);
        Main = std::make_unique<TMainForm>(Clock, Dir.filePath(QStringLiteral("Kestrun.ini")));
        Main->FormCreate();
        Main->CreateDialogs();
        Main->Timer->stop();
    }
    void TearDown() override { Main.reset(); }

    std::vector<QWidget *> Windows()
    {
        return {Main.get(), Main->OptionsForm, Main->AlarmParametersForm, Main->AboutForm, Main->AppearanceForm};
    }

    // Windows of a fixed size keep it: the layout is the one of a plain screen, in logical
    // pixels. The alarm box sizes itself to its text as it is shown.
    void Look(QWidget *Window, bool FixedSize = true)
    {
        SCOPED_TRACE(Window->windowTitle().toStdString());
        const QSize Designed = Window->size();
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
        QCoreApplication::processEvents();
        EXPECT_EQ(Window->devicePixelRatioF(), 2.0);
        const QSize Logical = Window->size();
        if (FixedSize) {
            EXPECT_EQ(Logical, Designed);
        }
        const QPixmap Shot = Window->grab();
        EXPECT_EQ(Shot.size(), Logical * 2);
        for (QWidget *Child : Window->findChildren<QWidget *>()) {
            if (!Child->isVisibleTo(Window))
                continue;
            const QString Trouble = TextTrouble(Child);
            EXPECT_TRUE(Trouble.isEmpty()) << Child->metaObject()->className() << " "
                                           << Child->objectName().toStdString() << ": " << Trouble.toStdString();
        }
        Window->hide();
    }
};

TEST_F(ScaleTest, EveryWindowKeepsItsLayoutAndShowsEveryTextWhole)
{
    for (QWidget *Window : Windows())
        Look(Window);
}

TEST_F(ScaleTest, TheAlarmBoxShowsEveryTextWhole)
{
    std::unique_ptr<QMessageBox> Box = MakeAlarmMessageBox(QString("Water the plants ").repeated(15));
    Look(Box.get(), false);
}

TEST_F(ScaleTest, PicturesComeFromTheirLargeRenderings)
{
    // Button pictures: 16 logical pixels drawn from 32 device pixels.
    for (const char *Name : {"new", "delete", "edit", "ok", "cancel", "help", "test", "nosound"}) {
        SCOPED_TRACE(Name);
        const QIcon Icon = ButtonIcon(Name);
        for (QIcon::Mode Mode : {QIcon::Normal, QIcon::Disabled}) {
            const QPixmap Drawn = Icon.pixmap(QSize(16, 16), 2.0, Mode);
            EXPECT_EQ(Drawn.size(), QSize(32, 32));
            EXPECT_EQ(Drawn.devicePixelRatio(), 2.0);
        }
        EXPECT_EQ(Icon.pixmap(QSize(16, 16), 1.0).size(), QSize(16, 16));
    }
    for (int Size : {16, 24, 32}) {
        const QPixmap Drawn = WindowIcon().pixmap(QSize(Size, Size), 2.0);
        EXPECT_EQ(Drawn.size(), QSize(2 * Size, 2 * Size)) << Size;
    }
    const QPixmap Logo = AboutLogo();
    EXPECT_EQ(Logo.deviceIndependentSize().toSize(), QSize(95, 127));
    EXPECT_EQ(Logo.size(), QSize(190, 254));
}

TEST_F(ScaleTest, TheListsRowsFollowTheFontInLogicalPixels)
{
    TKsListView *List = Main->AlarmListView;
    Main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Main.get()));
    QCoreApplication::processEvents();
    EXPECT_EQ(List->ItemHeight, TKsListView::ItemHeightFor(List->Font().Size));
    EXPECT_EQ(List->VisibleRows(), List->height() / List->ItemHeight);
}

TEST_F(ScaleTest, EveryControlAListenerReachesHasAName)
{
    for (QWidget *Window : Windows()) {
        SCOPED_TRACE(Window->windowTitle().toStdString());
        Window->show();
        QCoreApplication::processEvents();
        std::vector<QAccessibleInterface *> Walk = {QAccessible::queryAccessibleInterface(Window)};
        while (!Walk.empty()) {
            QAccessibleInterface *Node = Walk.back();
            Walk.pop_back();
            if (!Node || Node->state().invisible)
                continue;
            for (int I = 0; I < Node->childCount(); ++I)
                Walk.push_back(Node->child(I));
            if (!NeedsName(Node))
                continue;
            const QString Name = Node->text(QAccessible::Name);
            EXPECT_FALSE(Name.trimmed().isEmpty())
                << "role " << Node->role() << " "
                << (Node->object() ? Node->object()->objectName().toStdString() : std::string());
            EXPECT_FALSE(Name.contains(QRegularExpression("&(?!&)"))) << Name.toStdString();
            if (Node->role() == QAccessible::Graphic) {
                EXPECT_FALSE(Node->text(QAccessible::Description).isEmpty()) << Name.toStdString();
            }
        }
        Window->hide();
    }
}

// Tab from the control that has the focus when a window opens: every stop is a control the
// user can see, the round reaches every control that takes Tab, and it comes back to where
// it began, so no window holds the focus in a corner.
using KeyboardTest = ScaleTest;

// Of a set of choices Tab stops at the one taken; the arrow keys go to the others.
bool ReachedByArrows(const QWidget *Control)
{
    const auto *Radio = qobject_cast<const QRadioButton *>(Control);
    return Radio && Radio->autoExclusive() && !Radio->isChecked();
}

TEST_F(KeyboardTest, TabGoesRoundEveryWindowOnVisibleControls)
{
    for (QWidget *Window : Windows()) {
        SCOPED_TRACE(Window->windowTitle().toStdString());
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window));
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
        QCoreApplication::processEvents();
        QWidget *First = QApplication::focusWidget();
        ASSERT_NE(First, nullptr);
        std::set<QWidget *> Reachable;
        for (QWidget *Child : Window->findChildren<QWidget *>()) {
            // Of a set of choices Tab stops on the chosen one; arrows go to the others.
            auto *Radio = qobject_cast<QRadioButton *>(Child);
            if (Radio && !Radio->isChecked() && Radio->group() && Radio->group()->checkedButton())
                continue;
            if (Child->isVisibleTo(Window) && Child->isEnabled() && (Child->focusPolicy() & Qt::TabFocus) &&
                !Child->focusProxy() && !ReachedByArrows(Child))
                Reachable.insert(Child);
        }
        std::set<QWidget *> Visited;
        bool Back = false;
        for (size_t Step = 0; Step <= Reachable.size() + 1 && !Back; ++Step) {
            QWidget *Focus = QApplication::focusWidget();
            ASSERT_NE(Focus, nullptr);
            EXPECT_TRUE(Focus->isVisible() && Window->isAncestorOf(Focus)) << Focus->objectName().toStdString();
            Visited.insert(Focus);
            QTest::keyClick(Focus, Qt::Key_Tab);
            Back = QApplication::focusWidget() == First;
        }
        EXPECT_TRUE(Back) << "Tab came back to the first control";
        for (QWidget *Control : Reachable)
            EXPECT_TRUE(Visited.count(Control)) << Control->metaObject()->className() << " "
                                                << Control->objectName().toStdString();
        Window->hide();
    }
}

} // namespace
