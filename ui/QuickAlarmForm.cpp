// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/QuickAlarmForm.h"

#include "core/QuickAlarm.h"
#include "core/Requests.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TQuickAlarmForm::TQuickAlarmForm(QWidget *Parent)
    : QDialog(Parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("QuickAlarmForm"));
    setWindowTitle(QStringLiteral("Alarm in"));
    LengthEdit = new QLineEdit(this);
    LengthEdit->setObjectName(QStringLiteral("LengthEdit"));
    LengthEdit->setPlaceholderText(QStringLiteral("20 or 1:30"));
    MessageEdit = new QLineEdit(this);
    MessageEdit->setObjectName(QStringLiteral("MessageEdit"));
    MessageEdit->setMaxLength(MaxMessageLength);
    SilentCheckBox = new QCheckBox(QStringLiteral("&Silent"), this);
    SilentCheckBox->setObjectName(QStringLiteral("SilentCheckBox"));
    ErrorLabel = new QLabel(this);
    ErrorLabel->setObjectName(QStringLiteral("ErrorLabel"));
    ErrorLabel->setTextFormat(Qt::PlainText);
    ErrorLabel->setWordWrap(true);
    ErrorLabel->hide();
    // A refusal is about the text it refused.
    connect(LengthEdit, &QLineEdit::textEdited, ErrorLabel, &QWidget::hide);

    auto *Form = new QFormLayout;
    Form->addRow(QStringLiteral("&Minutes or h:mm:"), LengthEdit);
    Form->addRow(QStringLiteral("M&essage:"), MessageEdit);
    Form->addRow(QString(), SilentCheckBox);
    auto *Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    OKButton = Buttons->button(QDialogButtonBox::Ok);
    CancelButton = Buttons->button(QDialogButtonBox::Cancel);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TQuickAlarmForm::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TQuickAlarmForm::reject);
    auto *Layout = new QVBoxLayout(this);
    Layout->addLayout(Form);
    Layout->addWidget(ErrorLabel);
    Layout->addWidget(Buttons);
    Layout->setSizeConstraint(QLayout::SetFixedSize);
    Prepare(false);
}

void TQuickAlarmForm::Prepare(bool Silent)
{
    LengthEdit->clear();
    MessageEdit->setText(QuickAlarmDefaultMessage());
    SilentCheckBox->setChecked(Silent);
    ErrorLabel->hide();
    LengthEdit->setFocus();
    m_seconds = 0;
}

QString TQuickAlarmForm::Message() const
{
    return MessageEdit->text();
}

bool TQuickAlarmForm::Silent() const
{
    return SilentCheckBox->isChecked();
}

void TQuickAlarmForm::Refuse(const QString &Why)
{
    ErrorLabel->setText(Why);
    ErrorLabel->show();
    LengthEdit->selectAll();
    LengthEdit->setFocus();
}

void TQuickAlarmForm::accept()
{
    const std::optional<qint64> S = ParseQuickAlarmLength(LengthEdit->text());
    if (!S && LengthEdit->text().trimmed().isEmpty()) {
        Refuse(QStringLiteral("Type a length: minutes (20) or hours and minutes (1:30), less than a day."));
        return;
    }
    if (!S) {
        Refuse(QStringLiteral("'%1' is not a length: type minutes (20) or hours and minutes (1:30), "
                              "less than a day.")
                   .arg(LengthEdit->text().trimmed()));
        return;
    }
    m_seconds = *S;
    QDialog::accept();
}
