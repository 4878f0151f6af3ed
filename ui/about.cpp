// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about.h"

#include "core/Colors.h"
#include "core/Version.h"
#include "platform/desktop/HelpViewer.h"
#include "platform/desktop/SystemColors.h"
#include "ui/Pictures.h"

#include <QFontDatabase>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>

TAboutForm::TAboutForm(int32_t AboutX, int32_t AboutY, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("About Kestrun"));
    setWindowIcon(WindowIcon());
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(292, 212);

    Panel1 = new QFrame(this);
    Panel1->setGeometry(4, 0, 289, 161);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    // The logo at its own size from the top left; the box is shorter, so its foot is cut off.
    Image1 = new QLabel(Panel1);
    Image1->setGeometry(8, 24, 101, 113);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setScaledContents(false);
    Image1->setPixmap(AboutLogo());
    Image1->setAccessibleName(QStringLiteral("Kestrun logo"));
    Image1->setAccessibleDescription(QStringLiteral("A kestrel perched on an alarm bell"));

    Label1 = new QLabel(QStringLiteral("Kestrun"), Panel1);
    Label1->setGeometry(120, 12, 153, 46);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label1->setFont(QFont(QStringLiteral("Times New Roman"), 30));
    QPalette Blue = Label1->palette();
    Blue.setColor(QPalette::WindowText, ToQColor(clBlue));
    Label1->setPalette(Blue);

    Label2 = new QLabel(QStringLiteral("Alarm clock for Linux. "), Panel1);
    Label2->setGeometry(116, 60, 164, 16);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // "Arial CE" is Arial under a Central European code page. Where it is not installed, Arial
    // (or its metric-compatible stand-in) keeps the line inside the panel; the general fallback is wider.
    QFont DescriptionFont(QStringLiteral("Arial CE"), 10, QFont::Bold);
    if (!QFontDatabase::families().contains(DescriptionFont.family(), Qt::CaseInsensitive))
        DescriptionFont.setFamily(QStringLiteral("Arial"));
    Label2->setFont(DescriptionFont);

    Label3 = new QLabel(QStringLiteral("Ver. %1.").arg(ProgramVersion()), Panel1);
    Label3->setGeometry(116, 78, 169, 13);
    Label3->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    OKButton = new QPushButton(QStringLiteral("&OK"), this);
    OKButton->setGeometry(116, 172, 73, 26);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // No Help button here: F1 opens the help's contents.
    auto *Help = new QShortcut(QKeySequence::HelpContents, this);
    connect(Help, &QShortcut::activated, this, [] { ShowHelpContents(); });

    FormCreate(AboutX, AboutY);
}

void TAboutForm::FormCreate(int32_t AboutX, int32_t AboutY)
{
    move(AboutX, AboutY);
}

void TAboutForm::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (!Event->spontaneous())
        OKButton->setFocus(Qt::OtherFocusReason);
}
