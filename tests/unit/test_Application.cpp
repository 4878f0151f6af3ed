// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Errors.h"
#include "platform/desktop/Application.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QProxyStyle>
#include <QTimer>
#include <QToolButton>
#include <gmock/gmock.h>

#include <memory>
#include <stdexcept>

namespace {

// The application object must be the one QApplication of the process.
class ApplicationEnvironment : public testing::Environment
{
public:
    // Runs once, before the first test. The platform plugin is chosen while the application object
    // is constructed, so the variable has to be set first; a value from the caller is kept.
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        m_app = std::make_unique<TApplication>(m_argc, m_argv);
        TApplication::SetTitle(QStringLiteral("Kestrun"));
    }
    // Destroys the application while main is still running, not during the destruction of static
    // objects.
    void TearDown() override { m_app.reset(); }

private:
    // QApplication needs argc and argv for as long as it lives, so they are members, declared
    // before m_app to be destroyed after it.
    int m_argc = 1;
    char m_name[8] = "kestrun";
    char *m_argv[2] = {m_name, nullptr};
    std::unique_ptr<TApplication> m_app;
};

// The initialiser runs before main, so the environment is registered before the tests start.
// GoogleTest takes ownership and deletes it.
[[maybe_unused]] const auto *const environment =
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// An object whose event handler fails the way the program's handlers do.
class Failing : public QObject
{
public:
    std::function<void()> Throw;
    // The exception leaves through Qt's event delivery, where the application object has to stop
    // it.
    bool event(QEvent *Event) override
    {
        if (Event->type() == QEvent::User)
            Throw();
        return QObject::event(Event);
    }
};

struct Box
{
    QString Caption;
    QString Text;
};

class Application : public testing::Test
{
protected:
    void SetUp() override
    {
        // Replaces the real box, which would wait for a click. The hook captures this fixture, so
        // TearDown must clear it before the fixture is destroyed.
        TApplication::SetErrorBoxHook([this](const QString &Caption, const QString &Text) {
            Boxes.push_back({Caption, Text});
            // Runs inside the hook, that is, while the program takes the box to be open.
            if (WhileOpen)
                WhileOpen();
        });
    }
    void TearDown() override { TApplication::SetErrorBoxHook({}); }

    // Delivers at once, without the queue. An exception that got past the application would
    // surface here and fail the test; a stopped one makes sendEvent return false.
    void deliverUserEvent(QObject *Receiver)
    {
        QEvent event(QEvent::User);
        EXPECT_FALSE(QCoreApplication::sendEvent(Receiver, &event));
    }

    std::vector<Box> Boxes;
    std::function<void()> WhileOpen;
};

TEST_F(Application, HandlerErrorIsShownLaterWithAFullStopAndTheProgramGoesOn)
{
    Failing receiver;
    receiver.Throw = [] { throw EListError(0); };
    deliverUserEvent(&receiver);
    // Queued: the box must not open inside the failing handler.
    EXPECT_TRUE(Boxes.empty());
    // Runs the queued call that shows the box.
    QCoreApplication::processEvents();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Caption, "Kestrun");
    EXPECT_EQ(Boxes[0].Text, "List index out of bounds (0).");

    // Nothing is left broken: the next error is shown again.
    receiver.Throw = [] { throw std::runtime_error("disk on fire"); };
    deliverUserEvent(&receiver);
    QCoreApplication::processEvents();
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[1].Text, "disk on fire.");
}

TEST_F(Application, ErrorTexts)
{
    struct Case
    {
        std::function<void()> Throw;
        QString Text;
    };
    // A full stop is added unless the text already ends in one: "Already stopped." stays, "Stop!"
    // becomes "Stop!." and an empty text becomes a lone full stop. The last row shows that what()
    // is read as UTF-8.
    const std::vector<Case> cases = {
        {[] { throw EConvertError("25:00:00"); }, "'25:00:00' is not a valid time."},
        {[] { throw EWriteError("/tmp/d\u00e9j\u00e0/Kestrun.ini"); },
         "Unable to write to /tmp/d\u00e9j\u00e0/Kestrun.ini."},
        {[] { throw Exception("Already stopped."); }, "Already stopped."},
        {[] { throw Exception("Stop!"); }, "Stop!."},
        {[] { throw Exception(""); }, "."},
        {[] { throw std::runtime_error("\xc3\xa4rger"); }, "\u00e4rger."},
    };
    for (const Case &c : cases) {
        try {
            // Thrown and caught as std::exception, so ErrorText has to find the program's own text
            // through the base class.
            c.Throw();
        } catch (const std::exception &E) {
            EXPECT_EQ(TApplication::ErrorText(E), c.Text);
        }
    }
}

TEST_F(Application, SeveralErrorsGiveSeveralBoxesInTheirOrder)
{
    Failing receiver;
    int n = 0;
    // The counter numbers the errors, so the texts show their order. Both are raised before the
    // queue runs, so neither may replace the other.
    receiver.Throw = [&n] { throw EListError(++n); };
    deliverUserEvent(&receiver);
    deliverUserEvent(&receiver);
    QCoreApplication::processEvents();
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].Text, "List index out of bounds (1).");
    EXPECT_EQ(Boxes[1].Text, "List index out of bounds (2).");
}

TEST_F(Application, TimerKeepsTickingWhileItsErrorBoxIsOpen)
{
    QTimer timer;
    int ticks = 0;
    int ticksInBox = 0;
    // Only the first tick fails; the later ones just count.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 1)
            throw EListError(3);
    });
    QEventLoop boxLoop;
    WhileOpen = [&] {
        // Ticks are counted from the opening of the box. If it opens at tick 1, the loop below
        // ends once the timer has reached tick 4.
        const int atOpen = ticks;
        QTimer enough;
        QObject::connect(&enough, &QTimer::timeout, [&] {
            ticksInBox = ticks - atOpen;
            if (ticksInBox >= 3)
                boxLoop.quit();
        });
        enough.start(0);
        // Bounded: a stuck timer ends the wait instead of hanging the test.
        QTimer::singleShot(5000, &boxLoop, &QEventLoop::quit);
        // A nested event loop, as a modal box runs one. The timer can go on only if the error
        // handling left it able to fire again.
        boxLoop.exec();
    };
    timer.start(0);
    // The limit of 1000 ticks ends the loop if no box ever comes, and the size check then reports
    // it.
    while (Boxes.empty() && ticks < 1000)
        QCoreApplication::processEvents();
    timer.stop();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_GE(ticksInBox, 3);
}

TEST_F(Application, RealErrorBoxIsACriticalPlainTextBoxWithOneOkButton)
{
    // An empty hook brings back the real message box for this test.
    TApplication::SetErrorBoxHook({});
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::StandardButtons buttons;
    // Queued beforehand, because ShowErrorBox returns only when the box is closed. The lambda runs
    // in the box's own event loop, copies the properties out while the box exists and then clicks
    // it shut.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        format = box->textFormat();
        buttons = box->standardButtons();
        box->button(QMessageBox::Ok)->click();
    });
    // The markup must come through as typed, which is why the text format is checked as well.
    TApplication::ShowErrorBox("Unable to write to <b>/x</b>");
    EXPECT_EQ(caption, "Kestrun");
    EXPECT_EQ(text, "Unable to write to <b>/x</b>.");
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(buttons, QMessageBox::Ok);
}

// Linux lists the files mapped into the process here, and Qt's image plugins lie in a folder named
// imageformats. A list that cannot be opened counts as not loaded.
bool ImagePluginsLoaded()
{
    QFile Maps(QStringLiteral("/proc/self/maps"));
    return Maps.open(QIODevice::ReadOnly) && Maps.readAll().contains("/imageformats/");
}

// A menu bar's hidden extension button shows the style's own picture, read when it is first
// drawn: making the bar loads none of Qt's image plugins (unless another test here has).
TEST(ApplicationStyle, MenuBarExtensionPictureIsTheStylesOwnReadWhenFirstDrawn)
{
    // A plugin stays mapped once loaded, so the check after making the bar means something only if
    // none was there before.
    const bool LoadedBefore = ImagePluginsLoaded();
    QMenuBar Bar;
    Bar.addMenu(QStringLiteral("&Event"));
    // The extension button is a child of the bar from the start, even while all entries fit.
    const auto *Extension = Bar.findChild<QToolButton *>();
    ASSERT_NE(Extension, nullptr);
    if (!LoadedBefore) {
        EXPECT_FALSE(ImagePluginsLoaded());
    }

    const auto *Style = qobject_cast<QProxyStyle *>(QApplication::style());
    ASSERT_NE(Style, nullptr);
    // Asks the style beneath the proxy, so the expected picture does not pass through the code
    // under test.
    const QIcon Own = Style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, &Bar);
    const QIcon Shown = Extension->icon();
    EXPECT_EQ(Shown.availableSizes(), Own.availableSizes());
    for (const QIcon::Mode Mode : {QIcon::Normal, QIcon::Disabled}) {
        for (const qreal Ratio : {1.0, 2.0}) {
            for (const int Side : {12, 16, 24, 32}) {
                // Sixteen combinations: two modes, two ratios and four sizes. A side of 16 at
                // ratio 2 asks for 32 device pixels, so sharper pictures are compared too.
                const QPixmap Want = Own.pixmap(QSize(Side, Side), Ratio, Mode);
                const QPixmap Got = Shown.pixmap(QSize(Side, Side), Ratio, Mode);
                EXPECT_EQ(Got.devicePixelRatio(), Want.devicePixelRatio()) << Side << " at " << Ratio;
                EXPECT_EQ(Got.toImage(), Want.toImage()) << Side << " at " << Ratio << " mode " << Mode;
            }
        }
    }
}

} // namespace
