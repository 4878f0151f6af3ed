// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QString>

// A single-line edit with an input mask and the masked field's own exit check:
// once the user has changed the text, leaving the field or pressing Enter while a
// required position is empty beeps, keeps the focus and reports InvalidInputText.
// Esc restores the text the field had when it got the focus; it is used up by the
// field only when there is a change to undo, otherwise it goes on to the dialog.
// Made for masks of digit positions, such as TimeMask.
class TMaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    // hh:mm:ss with the colons fixed; the first hour digit may be left out.
    static QString TimeMask() { return QStringLiteral("09:99:99;_"); }
    static QString InvalidInputText()
    {
        return QStringLiteral("Invalid input value.  Use escape key to abandon changes");
    }

    explicit TMaskEdit(const QString &EditMask, QWidget *Parent = nullptr);

    // Every position of the text, literals included and empty positions as blanks:
    // " 7:05:00" when the first digit is left out, "  :  :  " when nothing is filled.
    // QLineEdit::text() drops empty positions instead, which would join the numbers.
    QString EditText() const;
    // Whether every required position is filled.
    bool IsComplete() const { return hasAcceptableInput(); }
    // Index of the first empty required position, or -1.
    int FirstMissingPosition() const;

    // The exit check, run now: true when the text may be left as it is. Otherwise the
    // field takes the focus back, beeps and reports, and false is returned.
    bool ValidateEdit();
    // Back to the text the field had when it got the focus; the change is undone.
    void Reset();

protected:
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;

private:
    QChar BlankChar() const;
    bool NeedsCheck() const { return isModified() && !IsComplete(); }
    void CheckAfterExit();
    void ValidateError();

    QString m_oldValue;
    bool m_reEnter = false;     // our own focus call after a failed check
    bool m_checkQueued = false; // a check after leaving the field is on its way
    bool m_reporting = false;   // the report is open
};
