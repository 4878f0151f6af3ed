// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MaskEdit.h"

#include "platform/desktop/Application.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>

namespace {

// Focus moves inside the window (the field is really left or entered), as opposed
// to the window losing or getting activation, or a popup opening.
bool IsInWindowMove(Qt::FocusReason Reason)
{
    switch (Reason) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        return true;
    default:
        return false;
    }
}

} // namespace

TMaskEdit::TMaskEdit(const QString &EditMask, QWidget *Parent) : QLineEdit(Parent)
{
    setInputMask(EditMask);
}

QChar TMaskEdit::BlankChar() const
{
    const QString Mask = inputMask();
    const qsizetype Semi = Mask.lastIndexOf(QLatin1Char(';'));
    return Semi >= 0 && Semi + 1 < Mask.size() ? Mask[Semi + 1] : QLatin1Char(' ');
}

QString TMaskEdit::EditText() const
{
    QString Text = displayText();
    Text.replace(BlankChar(), QLatin1Char(' '));
    return Text;
}

int TMaskEdit::FirstMissingPosition() const
{
    const QString Mask = inputMask();
    const qsizetype Semi = Mask.lastIndexOf(QLatin1Char(';'));
    const QString Positions = Semi >= 0 ? Mask.left(Semi) : Mask;
    const QChar Blank = BlankChar();
    const QString Shown = displayText();
    int Pos = 0;
    for (qsizetype I = 0; I < Positions.size(); ++I) {
        const QChar C = Positions[I];
        if (C == QLatin1Char('<') || C == QLatin1Char('>') || C == QLatin1Char('!') ||
            C == QLatin1Char('[') || C == QLatin1Char(']') || C == QLatin1Char('{') || C == QLatin1Char('}'))
            continue;
        if (C == QLatin1Char('\\')) {
            ++I; // an escaped literal
        } else if (QStringLiteral("ANX9DHB").contains(C) && Pos < Shown.size() && Shown[Pos] == Blank) {
            return Pos;
        }
        ++Pos;
    }
    return -1;
}

bool TMaskEdit::ValidateEdit()
{
    if (!NeedsCheck())
        return true;
    // A report is already coming or open: one is enough.
    if (!m_checkQueued && !m_reporting)
        ValidateError();
    return false;
}

void TMaskEdit::Reset()
{
    // setText() does not keep an empty required position where the old text had one;
    // fill them in, then empty them again one by one.
    const QChar Blank = BlankChar();
    QString Filled = m_oldValue;
    for (qsizetype I = 0; I < Filled.size(); ++I) {
        if (Filled[I] == Blank)
            Filled[I] = QLatin1Char('0');
    }
    setText(Filled);
    for (qsizetype I = 0; I < m_oldValue.size(); ++I) {
        if (m_oldValue[I] == Blank) {
            setCursorPosition(static_cast<int>(I));
            del();
        }
    }
    setModified(false);
    selectAll();
}

void TMaskEdit::focusInEvent(QFocusEvent *Event)
{
    // The text to restore is the one found on entering the field. Coming back into
    // the window keeps the old one while there is a change to undo; our own call
    // after a failed check is no new entry either.
    if (!m_reEnter && (IsInWindowMove(Event->reason()) || !isModified()))
        m_oldValue = displayText();
    QLineEdit::focusInEvent(Event);
}

void TMaskEdit::focusOutEvent(QFocusEvent *Event)
{
    QLineEdit::focusOutEvent(Event);
    // The check runs once the focus change is complete: taking the focus back from
    // inside the change is not safe, and it also releases a button pressed to leave
    // the field, so that the press does not become a click.
    if (IsInWindowMove(Event->reason()) && NeedsCheck() && !m_checkQueued && !m_reporting) {
        m_checkQueued = true;
        QMetaObject::invokeMethod(this, &TMaskEdit::CheckAfterExit, Qt::QueuedConnection);
    }
}

void TMaskEdit::keyPressEvent(QKeyEvent *Event)
{
    const bool Plain = (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (Plain && Event->key() == Qt::Key_Escape && isModified()) {
        Reset();
        Event->accept();
        return;
    }
    if (Plain && (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && !ValidateEdit()) {
        Event->accept();
        return;
    }
    QLineEdit::keyPressEvent(Event);
}

void TMaskEdit::CheckAfterExit()
{
    m_checkQueued = false;
    if (NeedsCheck() && isVisible() && isEnabled())
        ValidateError();
}

void TMaskEdit::ValidateError()
{
    m_reporting = true;
    if (!hasFocus()) {
        m_reEnter = true;
        setFocus();
        m_reEnter = false;
    }
    const int Missing = FirstMissingPosition();
    setCursorPosition(Missing >= 0 ? Missing : 0);
    QApplication::beep();
    QMessageBox Box(QMessageBox::Warning, TApplication::Title(), InvalidInputText(), QMessageBox::Ok,
                    window());
    Box.setTextFormat(Qt::PlainText);
    Box.exec();
    m_reporting = false;
}
