// SPDX-License-Identifier: GPL-3.0-or-later
// The help window over the program's own help file, on the offscreen platform.
#include "platform/desktop/HelpViewer.h"
#include "core/EditSession.h"
#include "support/FakeClock.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <gmock/gmock.h>

using testing::HasSubstr;

namespace {

// The help file of the source tree, found from this file's own place.
QString SourceHelpFile()
{
    return QStringLiteral(KESTRUN_SOURCE_DIR "/resources/Kestrun.hlp");
}

QWidget *FindHelpWindow()
{
    QWidget *Found = nullptr;
    int Count = 0;
    for (QWidget *Window : QApplication::topLevelWidgets()) {
        if (Window->objectName() == QLatin1String("HelpWindow")) {
            Found = Window;
            ++Count;
        }
    }
    EXPECT_LE(Count, 1) << "one help window for the whole program";
    return Found;
}

QTextBrowser *FindBrowser()
{
    QWidget *Window = FindHelpWindow();
    return Window ? Window->findChild<QTextBrowser *>(QStringLiteral("HelpBrowser")) : nullptr;
}

// Where an anchor's text starts in the document, in the browser's scroll units (pixels).
int AnchorTop(QTextBrowser *Browser, const QString &Name)
{
    QTextDocument *Document = Browser->document();
    for (QTextBlock Block = Document->begin(); Block.isValid(); Block = Block.next()) {
        for (auto It = Block.begin(); !It.atEnd(); ++It) {
            const QTextFragment Fragment = It.fragment();
            if (Fragment.charFormat().anchorNames().contains(Name)) {
                const QRectF Rect = Document->documentLayout()->blockBoundingRect(Block);
                return qRound(Rect.top());
            }
        }
    }
    return -1;
}

// Tells whether Qt blocked a window's input because of a modal window.
class TBlockWatcher : public QObject
{
public:
    bool Blocked = false;

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::WindowBlocked)
            Blocked = true;
        else if (Event->type() == QEvent::WindowUnblocked)
            Blocked = false;
        return false;
    }
};

class HelpViewerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(SourceHelpFile())) << SourceHelpFile().toStdString();
        SetHelpFile(SourceHelpFile());
    }
    void TearDown() override
    {
        if (QWidget *Window = FindHelpWindow())
            Window->close();
        QApplication::processEvents();
    }
};

TEST(HelpFileTest, HasTheContentsAndEveryTopicTheWindowsAskFor)
{
    QFile File(SourceHelpFile());
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Bytes = File.readAll();
    const QString Text = QString::fromUtf8(Bytes);
    EXPECT_EQ(Text.toUtf8(), Bytes) << "the help file is UTF-8";

    // The anchors as the help window's HTML reader sees them, and every internal link lands on one.
    QTextDocument Document;
    Document.setHtml(Text);
    QSet<QString> Anchors;
    QStringList Links;
    for (QTextBlock Block = Document.begin(); Block.isValid(); Block = Block.next()) {
        for (auto It = Block.begin(); !It.atEnd(); ++It) {
            const QTextCharFormat Format = It.fragment().charFormat();
            for (const QString &Name : Format.anchorNames())
                Anchors.insert(Name);
            if (Format.isAnchor() && !Format.anchorHref().isEmpty())
                Links.append(Format.anchorHref());
        }
    }
    for (int Topic : {2, 4, 5, 6, 7})
        EXPECT_TRUE(Anchors.contains(QStringLiteral("topic%1").arg(Topic))) << "topic" << Topic;
    ASSERT_FALSE(Links.isEmpty());
    for (const QString &Link : Links) {
        ASSERT_TRUE(Link.startsWith(u'#')) << Link.toStdString() << ": links stay inside the file";
        EXPECT_TRUE(Anchors.contains(Link.mid(1))) << Link.toStdString() << " has no target";
    }

    // The window captions the topics are about.
    for (const char *Caption : {"Kestrun", "Event Parameters", "Sound Options", "Kestrun Appearance",
                                "Kestrun.ini", "Timer message!"})
        EXPECT_THAT(Document.toPlainText().toStdString(), HasSubstr(Caption));
}

// The help and the README say the same about what the program does, in the program's own
// words where it has them: where the settings live, and what the event dialog says when
// it refuses a time.
TEST(HelpFileTest, SaysWhatTheProgramDoesAsTheReadmeDoes)
{
    QFile Help(SourceHelpFile());
    QFile Readme(QStringLiteral(KESTRUN_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(Help.open(QIODevice::ReadOnly));
    ASSERT_TRUE(Readme.open(QIODevice::ReadOnly));
    QTextDocument Document;
    Document.setHtml(QString::fromUtf8(Help.readAll()));
    // Lines joined: both wrap their text.
    const auto Flat = [](QString S) { return S.replace(QChar::Nbsp, u' ').simplified().toStdString(); };
    const std::string HelpText = Flat(Document.toPlainText());
    const std::string ReadmeText = Flat(QString::fromUtf8(Readme.readAll()));

    TAlarm Fresh;
    TAlarmList Taken(CompareAlarmTimes);
    TAlarm Other;
    Other.Time = Hms(9, 0);
    Taken.AddSorted(&Other);
    TEventFields Fields;
    Fields.PeriodText = QStringLiteral("00:00:00");
    Fields.TimeText = QStringLiteral("25:00:00");
    const QString NoTime = checkEventEdit(Fresh, Fields, 0, nullptr, 0).Message;
    Fields.TimeText = QStringLiteral("09:00:00");
    const QString TimeTaken = checkEventEdit(Fresh, Fields, 0, &Taken, 0).Message;
    Fields.TimeText = QStringLiteral("10:00:00");
    Fields.Rule = TRepeatRule::Weekly(0);
    const QString NoDays = checkEventEdit(Fresh, Fields, 0, nullptr, 0).Message;
    ASSERT_FALSE(NoTime.isEmpty());
    ASSERT_FALSE(TimeTaken.isEmpty());
    ASSERT_FALSE(NoDays.isEmpty());

    for (const std::string &Fact : {std::string("~/.config/kestrun/Kestrun.ini"), std::string("Kestrun.ini.bak"),
                                    NoTime.toStdString(), TimeTaken.toStdString(), NoDays.toStdString(),
                                    std::string("07:30:00=Mon,Tue,Wed,Thu,Fri"), std::string("Was due at 07:30:00 on")}) {
        EXPECT_THAT(HelpText, HasSubstr(Fact)) << "the help";
        EXPECT_THAT(ReadmeText, HasSubstr(Fact)) << "the README";
    }
    // What the program no longer does.
    for (const char *Gone : {"OK does not write", "the event keeps its previous time",
                             "in the folder that holds the program itself", "creates the file at the first save"})
        EXPECT_THAT(HelpText, testing::Not(HasSubstr(Gone)));
    EXPECT_THAT(HelpText, HasSubstr("makes it at its first start"));
}

TEST_F(HelpViewerTest, OpensOneWindowAtEachTopicInTurn)
{
    EXPECT_EQ(HelpFile(), SourceHelpFile());

    int PreviousTop = -1;
    for (int Topic : {4, 5, 6, 7}) {
        ShowHelpTopic(Topic);
        QWidget *Window = FindHelpWindow();
        ASSERT_NE(Window, nullptr);
        EXPECT_TRUE(Window->isVisible());
        EXPECT_TRUE(Window->isWindow());
        EXPECT_EQ(Window->windowTitle(), QStringLiteral("Kestrun Help"));
        EXPECT_FALSE(Window->isModal());

        QTextBrowser *Browser = FindBrowser();
        ASSERT_NE(Browser, nullptr);
        const int Top = AnchorTop(Browser, QStringLiteral("topic%1").arg(Topic));
        ASSERT_GT(Top, PreviousTop) << "topics follow each other in the file";
        QScrollBar *Bar = Browser->verticalScrollBar();
        EXPECT_EQ(Bar->value(), std::min(Top, Bar->maximum())) << "topic" << Topic;
        EXPECT_GT(Bar->value(), 0) << "topic" << Topic;
        PreviousTop = Top;
    }

    // Contents goes back to the top, in the same window.
    QWidget *Before = FindHelpWindow();
    ShowHelpContents();
    EXPECT_EQ(FindHelpWindow(), Before);
    EXPECT_EQ(FindBrowser()->verticalScrollBar()->value(), 0);
}

TEST_F(HelpViewerTest, FirstOpeningScrollsToTheTopicToo)
{
    // A fresh window has no layout until shown; the topic must still be the first thing seen.
    if (QWidget *Old = FindHelpWindow())
        delete Old;
    ShowHelpTopic(6);
    QTextBrowser *Browser = FindBrowser();
    ASSERT_NE(Browser, nullptr);
    QScrollBar *Bar = Browser->verticalScrollBar();
    EXPECT_EQ(Bar->value(), std::min(AnchorTop(Browser, QStringLiteral("topic6")), Bar->maximum()));
    EXPECT_GT(Bar->value(), 0);
}

TEST_F(HelpViewerTest, MissingFileSaysSoInTheWindow)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    // Markup in the path is shown as it stands.
    const QString Missing = Dir.filePath(QStringLiteral("<b>odd</b>/Kestrun.hlp"));
    SetHelpFile(Missing);
    ShowHelpTopic(4);
    QTextBrowser *Browser = FindBrowser();
    ASSERT_NE(Browser, nullptr);
    EXPECT_TRUE(FindHelpWindow()->isVisible());
    EXPECT_EQ(Browser->toPlainText(), QStringLiteral("The help file %1 was not found.").arg(Missing));

    // A help file that appears later is shown at the next call.
    const QString Present = Dir.filePath(QStringLiteral("Kestrun.hlp"));
    ASSERT_TRUE(QFile::copy(SourceHelpFile(), Present));
    SetHelpFile(Present);
    ShowHelpContents();
    EXPECT_THAT(Browser->toPlainText().toStdString(), HasSubstr("Kestrun Help"));

    SetHelpFile(QString());
    ShowHelpContents();
    EXPECT_EQ(Browser->toPlainText(), QStringLiteral("The help file Kestrun.hlp was not found."));
}

TEST_F(HelpViewerTest, FollowsLinksInsideTheFileOnly)
{
    ShowHelpContents();
    QTextBrowser *Browser = FindBrowser();
    ASSERT_NE(Browser, nullptr);
    EXPECT_FALSE(Browser->openExternalLinks());
    EXPECT_FALSE(Browser->openLinks());
    const QString Text = Browser->toPlainText();
    QScrollBar *Bar = Browser->verticalScrollBar();

    emit Browser->anchorClicked(QUrl(QStringLiteral("#topic6")));
    EXPECT_EQ(Bar->value(), std::min(AnchorTop(Browser, QStringLiteral("topic6")), Bar->maximum()));
    EXPECT_GT(Bar->value(), 0);

    const int Before = Bar->value();
    for (const char *Link : {"https://example.com/#topic2", "file:///etc/passwd#topic2", "other.hlp#topic2",
                             "mailto:someone@example.com"}) {
        emit Browser->anchorClicked(QUrl(QString::fromLatin1(Link)));
        EXPECT_EQ(Browser->toPlainText(), Text) << Link;
        EXPECT_EQ(Bar->value(), Before) << Link;
    }
}

TEST_F(HelpViewerTest, CloseButtonAndEscapeHideTheWindowForReuse)
{
    ShowHelpTopic(5);
    QWidget *Window = FindHelpWindow();
    ASSERT_NE(Window, nullptr);
    auto *Close = Window->findChild<QPushButton *>(QStringLiteral("HelpCloseButton"));
    ASSERT_NE(Close, nullptr);
    QTest::mouseClick(Close, Qt::LeftButton);
    EXPECT_FALSE(Window->isVisible());

    ShowHelpTopic(5);
    EXPECT_EQ(FindHelpWindow(), Window);
    EXPECT_TRUE(Window->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
    QTest::keyClick(FindBrowser(), Qt::Key_Escape);
    EXPECT_FALSE(Window->isVisible());
}

TEST_F(HelpViewerTest, StaysUsableWhileAModalDialogIsOpen)
{
    ShowHelpContents();
    QWidget *Window = FindHelpWindow();
    ASSERT_NE(Window, nullptr);
    EXPECT_EQ(Window->parentWidget(), nullptr);
    TBlockWatcher Watcher;
    Window->installEventFilter(&Watcher);

    // A plain window shown while the dialog is up is blocked: the watcher does see blocking.
    QWidget Plain;
    TBlockWatcher PlainWatcher;
    Plain.installEventFilter(&PlainWatcher);

    {
        QDialog Dialog;
        Dialog.setWindowModality(Qt::ApplicationModal);
        Dialog.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &Dialog);
        Plain.show();
        QApplication::processEvents();
        EXPECT_TRUE(PlainWatcher.Blocked);

        // The dialog's Help button: the help window joins the dialog and takes input.
        ShowHelpTopic(6);
        QApplication::processEvents();
        EXPECT_EQ(FindHelpWindow(), Window);
        EXPECT_EQ(Window->parentWidget(), &Dialog);
        EXPECT_TRUE(Window->isWindow());
        EXPECT_TRUE(Window->isVisible());
        EXPECT_FALSE(Watcher.Blocked);
        EXPECT_GT(FindBrowser()->verticalScrollBar()->value(), 0);

        Dialog.hide();
        QApplication::processEvents();
        // With no dialog up it is a window of its own again.
        ShowHelpTopic(4);
        EXPECT_EQ(Window->parentWidget(), nullptr);
        EXPECT_TRUE(Window->isVisible());
        Window->removeEventFilter(&Watcher);
        Window->close();
        // The dialog goes; the help window it once held must not go with it.
    }
    ShowHelpContents();
    EXPECT_EQ(FindHelpWindow(), Window);
    EXPECT_TRUE(Window->isVisible());
}

TEST_F(HelpViewerTest, ADialogThatGoesTakesItsHelpWindowAlongSafely)
{
    ShowHelpContents();
    {
        QDialog Dialog;
        Dialog.setWindowModality(Qt::ApplicationModal);
        Dialog.show();
        ShowHelpTopic(7);
        ASSERT_EQ(FindHelpWindow()->parentWidget(), &Dialog);
    }
    // The window went with its dialog; the next call makes a new one.
    EXPECT_EQ(FindHelpWindow(), nullptr);
    ShowHelpTopic(5);
    ASSERT_NE(FindHelpWindow(), nullptr);
    EXPECT_TRUE(FindHelpWindow()->isVisible());
    EXPECT_EQ(FindHelpWindow()->parentWidget(), nullptr);
}

} // namespace
