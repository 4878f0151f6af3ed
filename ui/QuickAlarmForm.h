// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Other…" of the quick alarms: a length (minutes or h:mm) and a message. OK with a length
// it cannot read keeps the dialog open, says why and selects the field.
class TQuickAlarmForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQuickAlarmForm(QWidget *Parent = nullptr);

    QLineEdit *LengthEdit = nullptr;
    QLineEdit *MessageEdit = nullptr;
    QCheckBox *SilentCheckBox = nullptr;
    QLabel *ErrorLabel = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;

    // Fresh fields for another quick alarm: the last silent choice is kept.
    void Prepare(bool Silent);
    // After OK: the length in seconds.
    qint64 Seconds() const { return m_seconds; }
    QString Message() const;
    bool Silent() const;
    // Shows a refusal of the alarm itself (no free second) and keeps the dialog open.
    void Refuse(const QString &Why);

    void accept() override;

private:
    qint64 m_seconds = 0;
};
