// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/MessageBoxes.h"
#include "platform/desktop/OutlineOverlay.h"
#include "platform/desktop/ScreenMetrics.h"
#include "platform/system/SessionEnd.h"
#include "platform/desktop/TitleBar.h"
#include "platform/desktop/TrayIcon.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QSignalSpy>
#include <QTextDocument>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>

#include <csignal>
#include <memory>

namespace {

// --- Alarm box -------------------------------------------------------------

void expectAlarmBox(const QMessageBox &Box, const QString &Text)
{
    // These are EXPECT checks, so one run reports each property that differs instead of stopping
    // at the first. The tests call this on a box that was only built, on one that is showing, and
    // on one handed to the hook, so all three are held to the same list.
    EXPECT_EQ(Box.windowTitle(), "Timer message!");
    EXPECT_EQ(Box.text(), Text);
    EXPECT_EQ(Box.textFormat(), Qt::PlainText);
    EXPECT_EQ(Box.icon(), QMessageBox::Warning);
    EXPECT_EQ(Box.standardButtons(), QMessageBox::Ok);
    EXPECT_EQ(Box.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(Box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST(AlarmBox, IsAModalStayOnTopWarningWithThePlainMessage)
{
    // Tags and an ampersand are used because rich text would drop or change them; a plain word
    // would look the same in both formats and prove nothing.
    const QString text = "<b>Tea</b> & <i>biscuits</i>";
    std::unique_ptr<QMessageBox> box = MakeAlarmMessageBox(text);
    expectAlarmBox(*box, text);
    // Markup reaches the screen as written.
    auto *label = box->findChild<QLabel *>("qt_msgbox_label");
    // The label is looked up by Qt's own object name for it. ASSERT ends the test here if it is
    // missing, before the pointer is used below.
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), text);
}

TEST(AlarmBox, ShownBoxKeepsItsModalityAndStaysOnTop)
{
    // The flags must survive the box being shown, not only its construction.
    bool checked = false;
    // ShowAlarmMessageBox blocks until the box is answered, so the checks are queued first and run
    // inside the box's own event loop. The click at the end is what lets the blocked call return.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        expectAlarmBox(*box, "Wake up");
        // A widget has a window handle only once its native window exists. The widget's flags and
        // the native window's flags are separate, so both are checked.
        ASSERT_NE(box->windowHandle(), nullptr);
        EXPECT_TRUE(box->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(box->windowHandle()->modality(), Qt::ApplicationModal);
        checked = true;
        box->button(QMessageBox::Ok)->click();
    });
    ShowAlarmMessageBox("Wake up");
    // Guards against a silent pass: if the queued lambda did not run, or left early at a failed
    // ASSERT, checked is still false.
    EXPECT_TRUE(checked);
}

TEST(AlarmBox, BoxesStackAndEachReturnsWhenAnswered)
{
    std::vector<QString> order;
    // Two event loops are nested here. "first" opens and runs this lambda, which queues the inner
    // one and opens "second"; the inner lambda answers "second", so that call returns and "second
    // closed" is recorded. Only then is "first" answered, which lets the outermost call return and
    // record "first closed".
    QTimer::singleShot(0, [&] {
        // A second alarm while the first box is open: it comes up as the modal one.
        QTimer::singleShot(0, [&] {
            auto *second = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->text(), "second");
            second->button(QMessageBox::Ok)->click();
        });
        ShowAlarmMessageBox("second");
        order.push_back("second closed");
        // With the second box gone, the first must be the active modal window again, otherwise the
        // user could not answer it.
        auto *first = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->text(), "first");
        first->button(QMessageBox::Ok)->click();
    });
    ShowAlarmMessageBox("first");
    order.push_back("first closed");
    EXPECT_THAT(order, testing::ElementsAre("second closed", "first closed"));
}

TEST(AlarmBox, HookTakesTheFinishedBoxInPlaceOfExec)
{
    int calls = 0;
    // No timer is queued to press OK, so the test would hang if the box were still run after the
    // hook took it.
    SetAlarmMessageBoxHook([&](QMessageBox &Box) {
        ++calls;
        expectAlarmBox(Box, "hooked");
    });
    ShowAlarmMessageBox("hooked");
    // The hook holds references to this test's locals. An empty function takes it out before they
    // go out of scope and before later tests show boxes of their own.
    SetAlarmMessageBoxHook({});
    EXPECT_EQ(calls, 1);
}

// A box on a simulated clock, shown, with the focus on its button as the platform puts it.
struct ShownAlarmBox
{
    // Simulated time in milliseconds. It is declared before the box because members are
    // initialised in that order and the box's clock reads it through this. Tests advance it by
    // hand, so none of them has to wait for real time.
    int64_t now = 5000;
    std::unique_ptr<QMessageBox> box = MakeAlarmMessageBox("Wake up", [this] { return now; });
    // Counts how often the box was answered, by key or by mouse. It needs the box to exist
    // already, so it stays below it.
    QSignalSpy answered{box.get(), &QMessageBox::finished};

    ShownAlarmBox()
    {
        box->show();
        box->activateWindow();
        box->button(QMessageBox::Ok)->setFocus();
        // Activation and focus changes arrive as events. Processing them here means the box has
        // seen its focus at clock 5000, before a test moves the clock.
        QCoreApplication::processEvents();
    }
    // Falls back to the box itself when no child has the focus, so a key has a receiver in either
    // case.
    QWidget *Focus() const { return box->focusWidget() ? box->focusWidget() : box.get(); }
    // Sends one half of a keystroke, with the repeat mark and timestamp under the test's control,
    // which QTest::keyClick does not offer. The event goes straight to the focused widget, and
    // whatever it set off is processed before returning.
    void Key(QEvent::Type Type, int Key, bool AutoRepeat = false, quint64 Timestamp = 0)
    {
        // Space carries its character as a real key event would; the other keys are sent with
        // empty text.
        QKeyEvent event(Type, Key, Qt::NoModifier, Key == Qt::Key_Space ? QStringLiteral(" ") : QString(), AutoRepeat);
        event.setTimestamp(Timestamp);
        QApplication::sendEvent(Focus(), &event);
        QCoreApplication::processEvents();
    }
};

TEST(AlarmBox, KeysDoNotAnswerItDuringItsFirstSecond)
{
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        // QTest::toString hands back a buffer of its own: keep it only for the trace.
        SCOPED_TRACE(std::unique_ptr<char[]>(QTest::toString(key)).get());
        // Each key gets a fresh box, since the third click answers it and hides it.
        ShownAlarmBox shown;
        QTest::keyClick(shown.Focus(), key);
        // The box got the focus at 5000. The first click comes at 5000 and the second at 5000 plus
        // the delay minus 1, the last moment that must still be refused; one millisecond later the
        // key counts, so the limit itself is already outside the delay.
        shown.now += AlarmBoxKeyDelayMs - 1;
        QTest::keyClick(shown.Focus(), key);
        EXPECT_EQ(shown.answered.count(), 0);
        EXPECT_TRUE(shown.box->isVisible());
        // From then on the box answers keys as any box does.
        shown.now += 1;
        QTest::keyClick(shown.Focus(), key);
        EXPECT_EQ(shown.answered.count(), 1);
        EXPECT_FALSE(shown.box->isVisible());
    }
}

TEST(AlarmBox, AKeyHeldThroughTheFirstSecondDoesNotAnswerIt)
{
    ShownAlarmBox shown;
    // The press comes at 5300, inside the delay, and everything after it comes once the delay is
    // over. Time alone would therefore let the rest through; the box has to remember that this key
    // went down too early.
    shown.now += 300;
    shown.Key(QEvent::KeyPress, Qt::Key_Space);
    shown.now += AlarmBoxKeyDelayMs;
    shown.Key(QEvent::KeyRelease, Qt::Key_Space, true);
    shown.Key(QEvent::KeyPress, Qt::Key_Space, true);
    // A push button clicks when Space is released, so the release of a refused press has to be
    // swallowed too, or it would answer the box.
    shown.Key(QEvent::KeyRelease, Qt::Key_Space);
    EXPECT_EQ(shown.answered.count(), 0);
    // The next press after the release is a new one.
    QTest::keyClick(shown.Focus(), Qt::Key_Space);
    EXPECT_EQ(shown.answered.count(), 1);
}

TEST(AlarmBox, AKeyReleasedInAnotherWindowAnswersItLater)
{
    ShownAlarmBox shown;
    // This press falls inside the delay and is refused, which leaves the box with a key it has
    // seen go down but will not see come up.
    shown.Key(QEvent::KeyPress, Qt::Key_Return);
    // The focus goes elsewhere while the key is down: its release is not the box's.
    QWidget other;
    other.show();
    other.activateWindow();
    QCoreApplication::processEvents();
    // The rest means something only if the focus really left the box, so the test stops here when
    // the platform did not move it.
    ASSERT_FALSE(shown.box->isActiveWindow());
    QTest::keyRelease(&other, Qt::Key_Return);
    shown.box->activateWindow();
    shown.box->button(QMessageBox::Ok)->setFocus();
    QCoreApplication::processEvents();
    // Getting the focus back starts the delay anew, so the clock has to pass it again before a key
    // may count.
    shown.now += AlarmBoxKeyDelayMs;
    // If the box went on treating Return as held because its release went to the other window,
    // this click would be ignored and the box could not be answered with that key.
    QTest::keyClick(shown.Focus(), Qt::Key_Return);
    EXPECT_EQ(shown.answered.count(), 1);
}

TEST(AlarmBox, ItsFirstSecondCountsFromWhenItGetsTheFocus)
{
    ShownAlarmBox shown;
    QWidget other;
    other.show();
    other.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_FALSE(shown.box->isActiveWindow());
    // Long after it came up, the user gives it the focus while still typing.
    shown.now += 5 * AlarmBoxKeyDelayMs;
    shown.box->activateWindow();
    shown.box->button(QMessageBox::Ok)->setFocus();
    QCoreApplication::processEvents();
    // Without this, a box that did not get the focus would also leave the count at 0, and the next
    // check would pass for the wrong reason.
    ASSERT_TRUE(shown.box->isActiveWindow());
    shown.now += AlarmBoxKeyDelayMs - 1;
    QTest::keyClick(shown.Focus(), Qt::Key_Space);
    EXPECT_EQ(shown.answered.count(), 0);
    shown.now += 1;
    QTest::keyClick(shown.Focus(), Qt::Key_Space);
    EXPECT_EQ(shown.answered.count(), 1);
}

TEST(AlarmBox, AnAutoRepeatedKeyNeverAnswersIt)
{
    // Enter held on the box above, which it answered, repeats into this one; Qt does not
    // always mark the server's repeats, which come as a release and a press at one moment.
    for (bool marked : {true, false}) {
        SCOPED_TRACE(marked);
        ShownAlarmBox shown;
        // Well past the delay, so the first-second rule cannot be what refuses these keys; only
        // recognising them as repeats can.
        shown.now += 3 * AlarmBoxKeyDelayMs;
        // Each repeat is a release and a press with the same timestamp, first at 5040, then at
        // 5080. The sequence opens with a release because the original press went to another box.
        // In the unmarked round the equal timestamps are the only sign of a repeat.
        for (quint64 at : {5040, 5080}) {
            shown.Key(QEvent::KeyRelease, Qt::Key_Return, marked, at);
            shown.Key(QEvent::KeyPress, Qt::Key_Return, marked, at);
        }
        // The real release has no press at its own moment. The press at 5300 comes 200 ms later,
        // so it cannot be the second half of a repeat.
        shown.Key(QEvent::KeyRelease, Qt::Key_Return, false, 5100);
        EXPECT_EQ(shown.answered.count(), 0);
        // A new press after the release answers it.
        shown.Key(QEvent::KeyPress, Qt::Key_Return, false, 5300);
        // No release was sent after the press at 5300: Return answers the box as it goes down,
        // unlike Space.
        EXPECT_EQ(shown.answered.count(), 1);
    }
}

TEST(AlarmBox, TheMouseAnswersItAtOnce)
{
    ShownAlarmBox shown;
    // The clock still stands where the box got its focus, so a delay that covered the mouse as
    // well would refuse this click.
    QTest::mouseClick(shown.box->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_EQ(shown.answered.count(), 1);
    EXPECT_FALSE(shown.box->isVisible());
}

// The field that shows the message in a shown box, laid out as the user sees it.
QPlainTextEdit *MessageField(QMessageBox &Box)
{
    // A widget counts as visible only when its window is shown too, so the box must be shown
    // before this is called. A missing field and a hidden one both give null, and the callers
    // assert on that.
    auto *field = Box.findChild<QPlainTextEdit *>(QStringLiteral("kestrun_message"));
    return field && field->isVisible() ? field : nullptr;
}

// Lines of the shown message, and whether every one of them fits the field's width.
struct LaidOut
{
    // Counts lines as wrapped on screen, not paragraphs. With no lines at all fitsWidth stays
    // true, so that flag alone does not prove that anything was laid out.
    int lines = 0;
    bool fitsWidth = true;
    qreal height = 0;
};

LaidOut LayoutOf(QPlainTextEdit &Field)
{
    LaidOut result;
    // The viewport is the area left for text once frame and scroll bars are taken off, which makes
    // it the right width to compare with.
    const qreal width = Field.viewport()->width();
    // A block is one paragraph and its layout holds the wrapped lines. The layout depends on the
    // field's current width, so the field has to be shown and its events processed first.
    for (QTextBlock block = Field.document()->begin(); block.isValid(); block = block.next()) {
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // The natural width is what the text of the line really takes up, so a long word that
            // could not be broken and sticks out is caught even though the line was given the
            // right width.
            result.fitsWidth = result.fitsWidth && line.naturalTextWidth() <= width;
            result.height += line.height();
            ++result.lines;
        }
    }
    return result;
}

TEST(AlarmBox, AFullLengthMessageWrapsAndShowsEveryCharacter)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QString words = "Remember to call the dentist and book the appointment for next week, then pick up the "
                    "parcel from the post office before it closes, buy bread, milk and apples on the way "
                    "home, water the plants on the balcony and answer the bank's letter about the card.";
    // Pads with dots or cuts, whichever is needed, so the text is exactly 255 characters long even
    // if the sentences above are reworded.
    words = words.leftJustified(255, QChar('.'), true);
    // 36 characters repeated 8 times make 288, cut to 255. There is no space in it, so it fits
    // only if the field may break inside a word.
    const QString unbroken = QString("0123456789abcdefghijklmnopqrstuvwxyz").repeated(8).left(255);
    // 5 + 240 + 4 = 249 characters. A wide run without breaks between short words tests both kinds
    // of wrapping in one message.
    const QString mixed = "Call " + QString(240, QChar('W')) + " now";
    for (const QString &text : {words, unbroken, mixed}) {
        SCOPED_TRACE(text.left(20).toStdString());
        ASSERT_EQ(text.size(), text == mixed ? 249 : 255);
        std::unique_ptr<QMessageBox> box = MakeAlarmMessageBox(text);
        box->show();
        QCoreApplication::processEvents();
        QPlainTextEdit *field = MessageField(*box);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->toPlainText(), text);
        const LaidOut laidOut = LayoutOf(*field);
        EXPECT_GT(laidOut.lines, 1) << "wrapped over several lines";
        EXPECT_TRUE(laidOut.fitsWidth) << "no line runs past the box's edge";
        // The summed line heights are compared with the visible area, which shows that the last
        // line is on screen and not just present in the document.
        EXPECT_LE(laidOut.height, field->viewport()->height()) << "no line below it";
        EXPECT_EQ(field->verticalScrollBar()->maximum(), 0) << "nothing to scroll to";
        EXPECT_FALSE(field->verticalScrollBar()->isVisible());
        // The box grows with the text, but stays within the screen.
        EXPECT_GT(box->width(), 300);
        EXPECT_LE(box->width(), screen.width());
        EXPECT_LE(box->height(), screen.height());
        EXPECT_TRUE(box->rect().contains(field->geometry()));
    }
}

TEST(AlarmBox, AShortMessageKeepsOneLineAndRoomForTheCaption)
{
    std::unique_ptr<QMessageBox> box = MakeAlarmMessageBox("Tea");
    box->show();
    QCoreApplication::processEvents();
    QPlainTextEdit *field = MessageField(*box);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(LayoutOf(*field).lines, 1);
    // Sized by the text alone, "Tea" would give a box too narrow for its title. The caption is
    // measured in the box's own font, and the box must be at least twice that wide.
    EXPECT_GE(box->width(), 2 * QFontMetrics(box->font()).horizontalAdvance(box->windowTitle()));
}

TEST(AlarmBox, LongMessagesStayInsideTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // "reminder " has 9 characters, so the loop stops at 1112 repeats, or 10008 characters. This
    // text can wrap at spaces, while the 10000 x's below can only break inside the run.
    QString words;
    while (words.size() < 10000)
        words += "reminder ";
    const QString unbroken(10000, QChar('x'));
    for (const QString &text : {QString(255, QChar('m')), words, unbroken}) {
        std::unique_ptr<QMessageBox> box = MakeAlarmMessageBox(text);
        box->show();
        QCoreApplication::processEvents();
        EXPECT_LE(box->width(), screen.width()) << text.size();
        EXPECT_LE(box->height(), screen.height()) << text.size();
        // The message is shown in the separate field, yet text() must still return it whole, since
        // that is how callers and the hook read it.
        EXPECT_EQ(box->text(), text);
        // Whatever its length, the whole message is there, as plain text, read-only; the
        // box's own label is not shown.
        QPlainTextEdit *field = MessageField(*box);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->toPlainText(), text);
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_FALSE(box->findChild<QLabel *>("qt_msgbox_label")->isVisible());
        EXPECT_TRUE(LayoutOf(*field).fitsWidth);
        // Only a text taller than half the screen scrolls.
        EXPECT_EQ(field->verticalScrollBar()->maximum() > 0, text.size() > 255) << text.size();
        box->hide();
    }
}

// --- Session end -----------------------------------------------------------

TEST(SessionEnd, TermAndHangupArriveAsEndNowInTheEventLoop)
{
    TSessionEnd session;
    // This has to hold before anything is raised: with no handler in place, SIGTERM and SIGHUP end
    // the whole test process.
    ASSERT_TRUE(session.SignalsHooked());
    QSignalSpy spy(&session, &TSessionEnd::endNow);
    for (int sig : {SIGTERM, SIGHUP}) {
        spy.clear();
        // raise returns only after the handler has run in this thread, so the count of 0 below is
        // no matter of timing.
        std::raise(sig);
        // The handler only wrote a byte: nothing is emitted outside the event loop.
        EXPECT_EQ(spy.count(), 0);
        // The byte may need more than one pass of the event loop to turn into a signal. The limit
        // of 100 passes makes a missing one a failed check instead of an endless wait.
        for (int i = 0; i < 100 && spy.isEmpty(); ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(spy.count(), 1) << sig;
    }
}

TEST(SessionEnd, SeveralSignalsBeforeTheLoopRunsEndTheSessionOnce)
{
    TSessionEnd session;
    QSignalSpy spy(&session, &TSessionEnd::endNow);
    std::raise(SIGTERM);
    std::raise(SIGTERM);
    std::raise(SIGHUP);
    for (int i = 0; i < 100 && spy.isEmpty(); ++i)
        QCoreApplication::processEvents();
    // The loop above stops at the first emission. Ten more passes give leftover bytes from the
    // other two signals the chance to cause a second one, which the count would then show.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
}

TEST(SessionEnd, OneInstanceHooksAndTheHandlersGoBackAfterIt)
{
    struct sigaction before = {};
    // With a null new action, sigaction only reads the current handler and changes nothing.
    sigaction(SIGTERM, nullptr, &before);
    {
        TSessionEnd first;
        // Signal handlers belong to the process, so a second instance must leave them to the
        // first. It is also destroyed first, being declared last.
        TSessionEnd second;
        EXPECT_TRUE(first.SignalsHooked());
        EXPECT_FALSE(second.SignalsHooked());
        struct sigaction during = {};
        sigaction(SIGTERM, nullptr, &during);
        EXPECT_NE(during.sa_handler, before.sa_handler);
    }
    struct sigaction after = {};
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    sigaction(SIGHUP, nullptr, &after);
    // Compared with the default because no earlier value was saved for SIGHUP; this expects the
    // process to have started without ignoring it.
    EXPECT_EQ(after.sa_handler, SIG_DFL);
    // And a new instance can hook again.
    TSessionEnd again;
    EXPECT_TRUE(again.SignalsHooked());
}

// --- Title bar -------------------------------------------------------------

// A window shaped like the main window: menu bar over a fixed 308 x 132 panel.
class FramedWindow : public QMainWindow
{
public:
    FramedWindow()
    {
        menuBar()->addMenu("&Event");
        // setCentralWidget takes ownership, so the window deletes the panel and the public pointer
        // is valid only as long as the window.
        panel = new QWidget;
        panel->setFixedSize(308, 132);
        setCentralWidget(panel);
        // Equal minimum and maximum sizes make the frame fixed, the state the title bar code has
        // to preserve while it changes the size.
        setFixedSize(308, 132 + menuBar()->sizeHint().height());
        // Away from the screen's corner, so a shift by a title bar's height or by one pixel shows
        // and is not hidden by clamping at the edge.
        move(200, 150);
    }
    QRect clientOnScreen() const
    {
        // The contents rectangle leaves out the margins, so a frame drawn inside them does not
        // count as client area. Mapping it to the screen lets position and size be compared in one
        // go.
        return QRect(mapToGlobal(contentsRect().topLeft()), contentsRect().size());
    }
    QWidget *panel;
};

TEST(TitleBar, HidingAndShowingKeepsTheClientAreaAndItsPlace)
{
    // Runs once on a window not yet shown, where only the widget's own state can change, and once
    // on a visible one, where the window manager takes part.
    for (const bool shown : {false, true}) {
        FramedWindow w;
        if (shown) {
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        }
        const QRect client = w.clientOnScreen();
        const QSize outer = w.size();
        ASSERT_TRUE(HasTitleBar(&w));

        SetTitleBarVisible(&w, false);
        QCoreApplication::processEvents();
        EXPECT_FALSE(HasTitleBar(&w));
        EXPECT_EQ(w.isVisible(), shown);
        EXPECT_EQ(w.clientOnScreen(), client);
        // One pixel on each side: the width goes from 308 to 310. The client area is compared on
        // its own above, so the growth must go outwards and not move or shrink the contents.
        EXPECT_EQ(w.size(), outer + QSize(2, 2)) << "room for the one-pixel frame";
        EXPECT_EQ(w.panel->size(), QSize(308, 132));
        EXPECT_EQ(w.minimumSize(), w.maximumSize()) << "still a fixed frame";

        // Asking again for the same state changes nothing.
        SetTitleBarVisible(&w, false);
        QCoreApplication::processEvents();
        EXPECT_EQ(w.clientOnScreen(), client);
        EXPECT_EQ(w.size(), outer + QSize(2, 2));

        SetTitleBarVisible(&w, true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(HasTitleBar(&w));
        EXPECT_EQ(w.clientOnScreen(), client);
        EXPECT_EQ(w.size(), outer);
        // The margins that held the thin frame must be gone again, or each hide and show would
        // leave the contents a pixel further in.
        EXPECT_EQ(w.contentsMargins(), QMargins());
        SetTitleBarVisible(&w, true);
        EXPECT_EQ(w.size(), outer);
    }
}

TEST(TitleBar, QuickTogglesEndWhereTheLastOneWanted)
{
    FramedWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QRect client = w.clientOnScreen();
    // Ten changes and a final hide follow each other with no event processed in between. Should
    // one of them measure a position that has not settled yet, the error would add up and move the
    // client area.
    for (int i = 0; i < 5; ++i) {
        SetTitleBarVisible(&w, false);
        SetTitleBarVisible(&w, true);
    }
    SetTitleBarVisible(&w, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.clientOnScreen(), client);
}

TEST(TitleBar, ThinFrameRunsAlongTheEdgesOnly)
{
    QWidget w;
    // Small enough to name the pixels that matter: columns run from 0 to 19 and rows from 0 to 9.
    w.resize(20, 10);
    QPalette palette = w.palette();
    // The frame takes its colour from the palette's WindowText. Red differs from the white fill,
    // so a painted pixel is easy to tell from an untouched one.
    palette.setColor(QPalette::WindowText, Qt::red);
    w.setPalette(palette);
    QImage image(w.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        PaintThinFrame(&w, painter);
    }
    for (const QPoint p : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 9), QPoint(19, 9), QPoint(10, 0),
                           QPoint(0, 5), QPoint(19, 5), QPoint(10, 9)})
        EXPECT_EQ(image.pixelColor(p), QColor(Qt::red)) << p.x() << "," << p.y();
    // (1, 1) and (18, 8) lie diagonally next to two corners, so a frame two pixels thick would
    // turn them red.
    for (const QPoint p : {QPoint(1, 1), QPoint(18, 8), QPoint(10, 5)})
        EXPECT_EQ(image.pixelColor(p), QColor(Qt::white)) << p.x() << "," << p.y();
}

// --- Notification icon -----------------------------------------------------

QIcon someIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkGreen);
    return QIcon(pixmap);
}

TEST(TrayIcon, OnlyTheLeftPressReachesTheWindow)
{
    TTrayIcon tray(someIcon());
    EXPECT_EQ(tray.Icon().toolTip(), "Kestrun");
    QSignalSpy spy(&tray, &TTrayIcon::mouseMessage);
    // Qt's signals are public, so the test emits them on the icon itself and needs neither a real
    // tray nor a mouse.
    for (auto reason : {QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick,
                        QSystemTrayIcon::Unknown})
        emit tray.Icon().activated(reason);
    EXPECT_EQ(spy.count(), 0);
    emit tray.Icon().activated(QSystemTrayIcon::Trigger);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), 0x0201);
}

TEST(TrayIcon, AddedOnceAndRemoved)
{
    TTrayIcon tray(someIcon());
    EXPECT_FALSE(tray.IsAdded());
    tray.Add();
    // The second Add must not stack up: a single Remove has to be enough below.
    tray.Add();
    EXPECT_TRUE(tray.IsAdded());
    tray.Remove();
    EXPECT_FALSE(tray.IsAdded());
}

// The tip goes as plain text: its first line is "Kestrun", so a message that looks like
// markup on the second is not taken for rich text by the tip's label either.
TEST(TrayIcon, TipIsPlainText)
{
    TTrayIcon tray(someIcon());
    for (const QString &Text : {QStringLiteral("Kestrun\nNext: 07:30:00 Pay rent"),
                                QStringLiteral("Kestrun\nNext: 07:30:00 <b>Pay</b> rent"),
                                QStringLiteral("Kestrun\nNext: 07:30:00 <img src=\"/etc/x\"> &amp; more")}) {
        tray.SetToolTip(Text);
        EXPECT_EQ(tray.Icon().toolTip(), Text);
        // A label in automatic text format uses this same Qt test to choose between plain and rich
        // text, so false here means the tags are shown as typed.
        EXPECT_FALSE(Qt::mightBeRichText(tray.Icon().toolTip())) << Text.toStdString();
    }
}

// --- Outline ---------------------------------------------------------------

TEST(OutlineOverlay, FollowsTheRectangleAsAOnePixelRingThatTakesNoInput)
{
    TOutlineOverlay outline;
    EXPECT_TRUE(outline.windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(outline.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(outline.windowType(), Qt::ToolTip);
    EXPECT_EQ(outline.focusPolicy(), Qt::NoFocus);

    outline.Show(QRect(100, 50, 312, 174));
    EXPECT_TRUE(outline.isVisible());
    EXPECT_EQ(outline.geometry(), QRect(100, 50, 312, 174));
    // Mask points are relative to the window. For 312 x 174 the last pixel is (311, 173), while
    // (1, 1) already lies in the hole, so the ring is one pixel wide.
    EXPECT_TRUE(outline.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(outline.mask().contains(QPoint(311, 173)));
    EXPECT_FALSE(outline.mask().contains(QPoint(1, 1)));
    EXPECT_FALSE(outline.mask().contains(QPoint(150, 80)));

    outline.Move(QRect(150, 70, 312, 174));
    EXPECT_EQ(outline.geometry(), QRect(150, 70, 312, 174));
    // A change of size needs a new mask. In the old one (39, 29) was part of the hole, so the ring
    // would be missing from the new corner if the mask were kept.
    outline.Move(QRect(150, 70, 40, 30));
    EXPECT_TRUE(outline.mask().contains(QPoint(39, 29)));
    EXPECT_FALSE(outline.mask().contains(QPoint(38, 28)));

    outline.Hide();
    EXPECT_FALSE(outline.isVisible());
}

TEST(OutlineOverlay, OnACompositedScreenARingOfOpaquePixelsOverSeeThrough)
{
    TOutlineOverlay outline;
    // Forces the composited case whatever the screen running the test can do; 0 further down
    // forces the other. Both times it is set while the outline is hidden, before Show.
    outline.SetTranslucentForTest(1);
    outline.Show(QRect(100, 50, 60, 40));
    EXPECT_TRUE(outline.Translucent());
    EXPECT_TRUE(outline.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(outline.mask().isEmpty()) << "no shape: some compositors leave its copies behind";
    // The format has an alpha channel and starts fully transparent, so each pixel the outline does
    // not paint reads as alpha 0.
    QImage Image(outline.size(), QImage::Format_ARGB32);
    Image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps Qt from filling in the window's background,
    // so the image holds only what the overlay paints itself.
    outline.render(&Image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (const QPoint Edge : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 39), QPoint(59, 39), QPoint(30, 0)})
        EXPECT_EQ(qAlpha(Image.pixel(Edge)), 255) << Edge.x() << "," << Edge.y();
    for (const QPoint Inside : {QPoint(1, 1), QPoint(30, 20), QPoint(58, 38)})
        EXPECT_EQ(qAlpha(Image.pixel(Inside)), 0) << Inside.x() << "," << Inside.y() << ": never a solid block";

    // The compositor went away: the next drag's outline is a shaped window again.
    outline.Hide();
    outline.SetTranslucentForTest(0);
    outline.Show(QRect(100, 50, 60, 40));
    EXPECT_FALSE(outline.Translucent());
    // The same object is reused, so the attribute from the first Show must be taken back and the
    // mask set again.
    EXPECT_FALSE(outline.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(outline.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(outline.mask().contains(QPoint(30, 20)));
    outline.Hide();
}

TEST(OutlineOverlay, DoesNotTakeTheFocus)
{
    QWidget window;
    window.show();
    window.activateWindow();
    // If the window were not active to begin with, the last check would fail without the outline
    // having done anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    TOutlineOverlay outline;
    outline.Show(QRect(10, 10, 50, 50));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &window);
}

// --- Screen ----------------------------------------------------------------

TEST(ScreenMetrics, FullScreenAreaLeavesRoomForATitleBar)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Only the bottom edge moves up. With 1040 available pixels and a caption of 24, for example,
    // the area would be 1016 high, and the title bar still fits on the screen.
    EXPECT_EQ(FullScreenArea(), available.adjusted(0, 0, 0, -CaptionHeight()));
    EXPECT_GT(CaptionHeight(), 0);
    QWidget unshown;
    // A window that was not shown has no frame to measure, so the height has to come from the
    // style.
    EXPECT_EQ(CaptionHeight(&unshown), QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight));
    EXPECT_GE(FrameWidth(&unshown), 0);
    EXPECT_EQ(OuterGeometry(&unshown), unshown.geometry()) << "no frame before the window manager's";
}

} // namespace
