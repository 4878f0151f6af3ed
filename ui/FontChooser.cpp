// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FontChooser.h"

#include "platform/desktop/SystemColors.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

TFontChooser::TFontChooser(const TFontDesc &Initial, QWidget *Parent)
    : QDialog(Parent), m_initialName(Initial.Name), m_color(Initial.Color)
{
    setWindowTitle(QStringLiteral("Font"));

    // The font dialog as a plain panel inside this one; our own buttons end the choice.
    FontPanel = new QFontDialog(this);
    FontPanel->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    FontPanel->setWindowFlags(Qt::Widget);
    FontPanel->setSizeGripEnabled(false);
    FontPanel->setCurrentFont(ToQFont(Initial));
    // A face that is not installed shows as its stand-in; left alone, the stored name is kept.
    m_shownFamily = FontPanel->currentFont().family();

    auto *ColorLabel = new QLabel(QStringLiteral("&Colour:"), this);
    ColorButton = new QPushButton(this);
    ColorButton->setAutoDefault(false);
    ColorButton->setToolTip(QStringLiteral("Colour of the text"));
    ColorLabel->setBuddy(ColorButton);

    auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OKButton = Buttons->button(QDialogButtonBox::Ok);
    CancelButton = Buttons->button(QDialogButtonBox::Cancel);
    OKButton->setDefault(true);

    auto *Bottom = new QHBoxLayout;
    Bottom->addWidget(ColorLabel);
    Bottom->addWidget(ColorButton);
    Bottom->addStretch(1);
    Bottom->addWidget(Buttons);
    auto *Layout = new QVBoxLayout(this);
    Layout->addWidget(FontPanel);
    Layout->addLayout(Bottom);

    connect(ColorButton, &QPushButton::clicked, this, &TFontChooser::ColorButtonClick);
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The panel ends itself on Enter in its lists and on Esc; the keys are caught before
    // it sees them (later filters run first), so it never hides inside this dialog.
    FontPanel->installEventFilter(this);
    const QList<QWidget *> Parts = FontPanel->findChildren<QWidget *>();
    for (QWidget *Part : Parts)
        Part->installEventFilter(this);

    ShowColor();
}

std::optional<TFontDesc> TFontChooser::GetFont(const TFontDesc &Initial, QWidget *Parent)
{
    TFontChooser Chooser(Initial, Parent);
    if (Chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    return Chooser.Font();
}

TFontDesc TFontChooser::Font() const
{
    const QFont Chosen = FontPanel->currentFont();
    TFontDesc Desc = FromQFont(Chosen, m_color);
    if (Chosen.family() == m_shownFamily)
        Desc.Name = m_initialName;
    return Desc;
}

void TFontChooser::SetColor(TColor Color)
{
    m_color = Color;
    ShowColor();
}

bool TFontChooser::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *Key = static_cast<QKeyEvent *>(Event);
        auto *Widget = qobject_cast<QWidget *>(Watched);
        // Popups of the panel (a drop-down list) handle their own keys.
        if (Widget && Widget->window() == this) {
            if (Key->matches(QKeySequence::Cancel)) {
                reject();
                return true;
            }
            const bool Plain = Key->modifiers() == Qt::NoModifier ||
                               (Key->modifiers() == Qt::KeypadModifier && Key->key() == Qt::Key_Enter);
            if (Plain && (Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter)) {
                accept();
                return true;
            }
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

void TFontChooser::changeEvent(QEvent *Event)
{
    QDialog::changeEvent(Event);
    // A system colour is drawn from the palette of the moment.
    if (Event->type() == QEvent::PaletteChange && ColorButton)
        ShowColor();
}

void TFontChooser::ColorButtonClick()
{
    const QColor Chosen = QColorDialog::getColor(ToQColor(m_color, palette()), this);
    if (Chosen.isValid())
        SetColor(FromQColor(Chosen));
}

void TFontChooser::ShowColor()
{
    QPixmap Swatch(32, 14);
    Swatch.fill(ToQColor(m_color, palette()));
    QPainter Painter(&Swatch);
    Painter.setPen(palette().color(QPalette::WindowText));
    Painter.drawRect(Swatch.rect().adjusted(0, 0, -1, -1));
    Painter.end();
    ColorButton->setIcon(QIcon(Swatch));
    ColorButton->setIconSize(Swatch.size());

    // The panel's sample shows face and effects; the colour is ours to give it.
    if (auto *Sample = FontPanel->findChild<QLineEdit *>(QStringLiteral("qt_fontDialog_sampleEdit"))) {
        QPalette Ink = Sample->palette();
        Ink.setColor(QPalette::Text, ToQColor(m_color, palette()));
        Sample->setPalette(Ink);
    }
}
