#include "ui/ParaForm.h"

#include "core/EditSession.h"
#include "core/KsCommon.h"
#include "platform/desktop/HelpViewer.h"
#include "ui/KsLstBox.h"
#include "ui/MaskEdit.h"
#include "ui/Pictures.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>

TAlarmParametersForm::TAlarmParametersForm(TKsListView *AlarmListView, const TClock &Clock, int32_t EditX,
                                           int32_t EditY, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_listView(AlarmListView), m_clock(Clock)
{
    setObjectName(QStringLiteral("AlarmParametersForm"));
    setWindowTitle(QStringLiteral("Event Parameters"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(303, 229);

    MessageLabel = new QLabel(QStringLiteral("&Message:"), this);
    MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
    // The labels of the first row sit 4 px above their designed place: centred on the
    // time field's height, their text shares its baseline, as in a form layout.
    MessageLabel->setGeometry(8, 20, 60, 16);
    // The accelerator is shown but leads nowhere: the label is its own buddy, which
    // takes no focus.
    MessageLabel->setBuddy(MessageLabel);

    TimeMEditLabel = new QLabel(QStringLiteral("&Time for the event:"), this);
    TimeMEditLabel->setObjectName(QStringLiteral("TimeMEditLabel"));
    TimeMEditLabel->setGeometry(124, 20, 109, 16);

    TimeMEdit = new TMaskEdit(TMaskEdit::TimeMask(), this);
    TimeMEdit->setObjectName(QStringLiteral("TimeMEdit"));
    TimeMEdit->setGeometry(236, 16, 57, 24);
    TimeMEditLabel->setBuddy(TimeMEdit);

    MessageInputLine = new QLineEdit(this);
    MessageInputLine->setObjectName(QStringLiteral("MessageInputLine"));
    MessageInputLine->setGeometry(8, 48, 285, 24);
    MessageInputLine->setMaxLength(255);

    ChecksGroup = new QGroupBox(QStringLiteral("Options"), this);
    ChecksGroup->setObjectName(QStringLiteral("ChecksGroup"));
    ChecksGroup->setGeometry(8, 80, 285, 89);

    auto MakeCheckBox = [this](const char *Name, const char *Caption, int X, int Y, int W) {
        auto *Box = new QCheckBox(QString::fromLatin1(Caption), ChecksGroup);
        Box->setObjectName(QString::fromLatin1(Name));
        Box->setGeometry(X, Y, W, 17);
        return Box;
    };
    DisabledCheckBox = MakeCheckBox("DisabledCheckBox", "Disable", 8, 20, 89);
    SilentCheckBox = MakeCheckBox("SilentCheckBox", "Silent", 124, 20, 113);
    PersistentCheckBox = MakeCheckBox("PersistentCheckBox", "Persistent", 8, 40, 97);
    EndLessCheckBox = MakeCheckBox("EndLessCheckBox", "Till Message Closed", 124, 40, 145);
    PeriodicCheckBox = MakeCheckBox("PeriodicCheckBox", "Periodic", 8, 60, 77);

    PeriodMEditLabel = new QLabel(QStringLiteral("Periodicity:"), ChecksGroup);
    PeriodMEditLabel->setObjectName(QStringLiteral("PeriodMEditLabel"));
    PeriodMEditLabel->setGeometry(124, 60, 66, 16);

    PeriodMEdit = new TMaskEdit(TMaskEdit::TimeMask(), ChecksGroup);
    PeriodMEdit->setObjectName(QStringLiteral("PeriodMEdit"));
    PeriodMEdit->setGeometry(209, 56, 57, 24);
    PeriodMEdit->setEnabled(false);

    auto MakeButton = [this](const char *Name, const char *Caption, const char *Picture, int X, int W) {
        QPushButton *Button = PictureButton(this, Picture, QString::fromLatin1(Caption), {X, 180, W, 33});
        Button->setObjectName(QString::fromLatin1(Name));
        return Button;
    };
    OKButton = MakeButton("OKButton", "&OK", "ok", 8, 73);
    CancelButton = MakeButton("CancelButton", "Cancel", "cancel", 116, 73);
    BitBtn1 = MakeButton("BitBtn1", "&Help", "help", 224, 69);
    OKButton->setDefault(true);

    // The tab sequence: the window's own controls, the options group in its place.
    setTabOrder(TimeMEdit, MessageInputLine);
    setTabOrder(MessageInputLine, SilentCheckBox);
    setTabOrder(SilentCheckBox, EndLessCheckBox);
    setTabOrder(EndLessCheckBox, DisabledCheckBox);
    setTabOrder(DisabledCheckBox, PersistentCheckBox);
    setTabOrder(PersistentCheckBox, PeriodicCheckBox);
    setTabOrder(PeriodicCheckBox, PeriodMEdit);
    setTabOrder(PeriodMEdit, OKButton);
    setTabOrder(OKButton, CancelButton);
    setTabOrder(CancelButton, BitBtn1);

    connect(PeriodicCheckBox, &QCheckBox::clicked, this, &TAlarmParametersForm::PeriodicCheckBoxClick);
    connect(DisabledCheckBox, &QCheckBox::clicked, this, [this] { m_disabledClicked = true; });
    PeriodicCheckBox->installEventFilter(this);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    // Esc reaches QDialog::reject() by itself, unless a changed masked field uses it up.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, &TAlarmParametersForm::BitBtn1Click);
    auto *HelpKey = new QShortcut(QKeySequence::HelpContents, this);
    connect(HelpKey, &QShortcut::activated, this, &TAlarmParametersForm::BitBtn1Click);

    FormCreate(EditX, EditY);
}

void TAlarmParametersForm::FormCreate(int32_t EditX, int32_t EditY)
{
    move(EditX, EditY);
}

void TAlarmParametersForm::showEvent(QShowEvent *Event)
{
    if (!Event->spontaneous())
        FormActivate();
    QDialog::showEvent(Event);
}

void TAlarmParametersForm::FormActivate()
{
    const TAlarm *E = EditedAlarm;
    if (!E)
        return;
    TimeMEdit->setText(E->GetTimeText());
    TimeMEdit->setFocus();
    MessageInputLine->setText(E->Message);
    SilentCheckBox->setChecked(E->Flags & TAlarm::Silent);
    EndLessCheckBox->setChecked(E->Flags & TAlarm::TillClosed);
    DisabledCheckBox->setChecked(E->Flags & TAlarm::DoneToday);
    m_disabledClicked = false;
    PersistentCheckBox->setChecked(E->Flags & TAlarm::Persistent);
    PeriodMEdit->setText(E->GetPeriodText());
    // Setting the box does not run PeriodicCheckBoxClick (it follows clicks only), so
    // the period stays the event's own.
    const bool Periodic = E->Flags & TAlarm::Periodic;
    PeriodicCheckBox->setChecked(Periodic);
    PeriodMEdit->setEnabled(Periodic);
}

bool TAlarmParametersForm::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == PeriodicCheckBox) {
        if (Event->type() == QEvent::KeyPress)
            m_periodicByKey = true;
        else if (Event->type() == QEvent::MouseButtonPress)
            m_periodicByKey = false;
    }
    return QDialog::eventFilter(Watched, Event);
}

void TAlarmParametersForm::PeriodicCheckBoxClick()
{
    if (PeriodicCheckBox->isChecked()) {
        PeriodMEdit->setEnabled(true);
        PeriodMEdit->setText(QStringLiteral("00:15:00"));
        // A click takes the user to the period; from the keyboard the focus stays on the
        // box, so that Tab reaches the period next, as the tab order has it.
        if (!m_periodicByKey)
            PeriodMEdit->setFocus();
    } else {
        PeriodMEdit->setEnabled(false);
    }
}

void TAlarmParametersForm::done(int Result)
{
    // OK by Enter or by its accelerator does not leave a masked field: its own check
    // comes first here.
    if (Result == Accepted) {
        if (!TimeMEdit->ValidateEdit())
            return;
        if (PeriodMEdit->isEnabled() && !PeriodMEdit->ValidateEdit())
            return;
    }
    setResult(Result);
    bool CanClose = true;
    FormCloseQuery(CanClose);
    if (CanClose)
        QDialog::done(Result);
    else
        setResult(Rejected);
}

void TAlarmParametersForm::FormCloseQuery(bool &CanClose)
{
    CanClose = true;
    TAlarm *E = EditedAlarm;
    if (result() != Accepted || !E)
        return;

    TEventFields Fields;
    Fields.TimeText = TimeMEdit->EditText();
    Fields.Message = MessageInputLine->text();
    Fields.Silent = SilentCheckBox->isChecked();
    Fields.TillClosed = EndLessCheckBox->isChecked();
    Fields.Disabled = DisabledCheckBox->isChecked();
    Fields.DisabledChanged = m_disabledClicked;
    Fields.Persistent = PersistentCheckBox->isChecked();
    Fields.Periodic = PeriodicCheckBox->isChecked();
    Fields.PeriodText = PeriodMEdit->EditText();
    const TEventVerdict Verdict = checkEventEdit(*E, Fields, m_clock.CurrentTimeOfDay(), m_listView->List,
                                                 m_clock.CurrentDate());

    switch (Verdict.Outcome) {
    case TEventVerdict::Accepted:
        applyEventEdit(*m_listView, *E, Verdict);
        return;
    case TEventVerdict::BadTime:
    case TEventVerdict::TimeTaken:
        ShowRefusal(Verdict.Message);
        TimeMEdit->setFocus();
        TimeMEdit->selectAll();
        break;
    case TEventVerdict::BadPeriod:
        PeriodMEdit->setEnabled(true);
        PeriodMEdit->setFocus();
        break;
    case TEventVerdict::NoPeriod:
        PeriodMEdit->setFocus();
        break;
    case TEventVerdict::NoDays:
    case TEventVerdict::PastDate:
        ShowRefusal(Verdict.Message);
        break;
    }
    CanClose = false;
}

void TAlarmParametersForm::ShowRefusal(const QString &Text)
{
    QMessageBox Box(QMessageBox::Warning, windowTitle(), Text, QMessageBox::Ok, this);
    Box.setTextFormat(Qt::PlainText);
    Box.exec();
}

void TAlarmParametersForm::BitBtn1Click()
{
    ShowHelpTopic(HelpContext);
}
