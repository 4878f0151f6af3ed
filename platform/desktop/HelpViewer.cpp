// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop/HelpViewer.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString &HelpPath()
{
    static QString Path;
    return Path;
}

// One help window for the whole program, made on first use.
QPointer<QWidget> &HelpWindow()
{
    static QPointer<QWidget> Window;
    return Window;
}

// Only links inside the help file are followed; anything else (another file, the web) stays put.
void FollowLink(QTextBrowser *Browser, const QUrl &Link)
{
    const QUrl Target = Browser->document()->baseUrl().resolved(Link);
    const bool SameFile = Link.path().isEmpty() ||
                          (Target.isLocalFile() && QFileInfo(Target.toLocalFile()) == QFileInfo(HelpPath()));
    if (!SameFile || !Link.hasFragment())
        return;
    Browser->scrollToAnchor(Link.fragment());
}

QWidget *CreateHelpWindow(QWidget *Parent)
{
    auto *Window = new QWidget(Parent, Qt::Window);
    Window->setObjectName(QStringLiteral("HelpWindow"));
    Window->setWindowTitle(QStringLiteral("Kestrun Help"));
    Window->resize(520, 480);

    auto *Browser = new QTextBrowser(Window);
    Browser->setObjectName(QStringLiteral("HelpBrowser"));
    // Links are handled by FollowLink, never opened by the browser or handed to the desktop.
    Browser->setOpenLinks(false);
    Browser->setOpenExternalLinks(false);
    QObject::connect(Browser, &QTextBrowser::anchorClicked, Browser,
                     [Browser](const QUrl &Link) { FollowLink(Browser, Link); });

    auto *CloseButton = new QPushButton(QObject::tr("&Close"), Window);
    CloseButton->setObjectName(QStringLiteral("HelpCloseButton"));
    QObject::connect(CloseButton, &QPushButton::clicked, Window, &QWidget::close);
    auto *Escape = new QShortcut(QKeySequence(Qt::Key_Escape), Window);
    QObject::connect(Escape, &QShortcut::activated, Window, &QWidget::close);

    auto *Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(CloseButton);
    auto *Layout = new QVBoxLayout(Window);
    Layout->addWidget(Browser);
    Layout->addLayout(Buttons);
    return Window;
}

// Reads the file afresh each time, so an edited or newly installed help file shows at once.
void LoadHelp(QTextBrowser *Browser)
{
    const QString Path = HelpPath();
    QFile File(Path);
    if (Path.isEmpty() || !QFileInfo(Path).isFile() || !File.open(QIODevice::ReadOnly)) {
        Browser->document()->setBaseUrl(QUrl());
        Browser->setHtml(QObject::tr("<p>The help file <b>%1</b> was not found.</p>")
                             .arg((Path.isEmpty() ? QObject::tr("Kestrun.hlp") : Path).toHtmlEscaped()));
        return;
    }
    Browser->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(Path).absoluteFilePath()));
    Browser->setHtml(QString::fromUtf8(File.readAll()));
}

void ShowHelpAt(const QString &Anchor)
{
    // Input to any window but an open modal dialog and its children is blocked, so the help
    // window joins the dialog whose Help button opened it, and leaves it when opened with no
    // dialog up.
    QWidget *Modal = QApplication::activeModalWidget();
    QPointer<QWidget> &Window = HelpWindow();
    if (!Window) {
        Window = CreateHelpWindow(Modal);
    } else if (Window->parentWidget() != Modal) {
        // Changing the parent hides the window and forgets its place on the screen.
        const bool Placed = Window->property("Placed").toBool();
        const QPoint Place = Window->pos();
        Window->setParent(Modal, Qt::Window);
        if (Placed)
            Window->move(Place);
    }

    auto *Browser = Window->findChild<QTextBrowser *>(QStringLiteral("HelpBrowser"));
    LoadHelp(Browser);
    Browser->verticalScrollBar()->setValue(0);
    if (!Anchor.isEmpty())
        Browser->scrollToAnchor(Anchor);

    Window->setWindowState(Window->windowState() & ~Qt::WindowMinimized);
    Window->show();
    Window->setProperty("Placed", true);
    Window->raise();
    Window->activateWindow();
}

} // namespace

void SetHelpFile(const QString &Path)
{
    HelpPath() = Path;
}

QString HelpFile()
{
    return HelpPath();
}

void ShowHelpTopic(int HelpContext)
{
    ShowHelpAt(QStringLiteral("topic%1").arg(HelpContext));
}

void ShowHelpContents()
{
    // The contents page opens the file, so its top is the contents.
    ShowHelpAt(QString());
}
