// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ParaForm.h"

#include "core/EditSession.h"
#include "core/KsCommon.h"
#include "core/Repeat.h"
#include "platform/desktop/HelpViewer.h"
#include "platform/desktop/ScreenMetrics.h"
#include "ui/KsLstBox.h"
#include "ui/MaskEdit.h"
#include "ui/Pictures.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QShowEvent>
#include <QToolButton>
#include <algorithm>

namespace {

// The Repeat row sits below the dialog's own controls, which keep their places.
constexpr int RepeatTop = 222;
constexpr int RepeatHeight = 92;

const QDate DayZero(1899, 12, 30);

int32_t DayOf(const QDate &D)
{
    return static_cast<int32_t>(DayZero.daysTo(D));
}

} // namespace

TAlarmParametersForm::TAlarmParametersForm(TKsListView *AlarmListView, const TClock &Clock, int32_t EditX,
                                           int32_t EditY, QWidget *Parent)
    : QDialog(Parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_listView(AlarmListView), m_clock(Clock)
{
    setObjectName(QStringLiteral("AlarmParametersForm"));
    setWindowTitle(QStringLiteral("Event Parameters"));
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
    setFixedSize(303, RepeatTop + RepeatHeight + 8);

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

    RepeatGroup = new QGroupBox(QStringLiteral("Repeat"), this);
    RepeatGroup->setObjectName(QStringLiteral("RepeatGroup"));
    RepeatGroup->setGeometry(8, RepeatTop, 285, RepeatHeight);
    m_repeatChoice = new QButtonGroup(this);
    auto MakeRadio = [this](const char *Name, const char *Caption, int X, int Y, int W) {
        auto *Radio = new QRadioButton(QString::fromUtf8(Caption), RepeatGroup);
        Radio->setObjectName(QString::fromLatin1(Name));
        Radio->setGeometry(X, Y, W, 17);
        m_repeatChoice->addButton(Radio);
        return Radio;
    };
    // Accelerators D, N, Y and A: the dialog's own are M, T, O and H.
    EveryDayRadio = MakeRadio("EveryDayRadio", "Every &day", 8, 20, 100);
    OnceRadio = MakeRadio("OnceRadio", "O&nce", 124, 20, 56);
    OnceDateLabel = new QLabel(RepeatGroup);
    OnceDateLabel->setObjectName(QStringLiteral("OnceDateLabel"));
    OnceDateLabel->setGeometry(182, 20, 96, 17);
    OnDaysRadio = MakeRadio("OnDaysRadio", "On da&ys", 8, 42, 78);
    static const char *const DayNames[7] = {"Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"};
    static const char *const LongDayNames[7] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                "Friday", "Saturday", "Sunday"};
    for (int D = 0; D < 7; ++D) {
        auto *Day = new QToolButton(RepeatGroup);
        Day->setObjectName(QStringLiteral("Day%1Button").arg(D));
        Day->setText(QString::fromLatin1(DayNames[D]));
        Day->setAccessibleName(QString::fromLatin1(LongDayNames[D]));
        Day->setToolTip(QString::fromLatin1(LongDayNames[D]));
        Day->setCheckable(true);
        Day->setAutoRaise(false);
        Day->setFocusPolicy(Qt::StrongFocus);
        Day->setGeometry(88 + 27 * D, 39, 26, 22);
        DayButtons[D] = Day;
    }
    OnDateRadio = MakeRadio("OnDateRadio", "On d&ate", 8, 66, 78);
    DateEdit = new QDateEdit(RepeatGroup);
    DateEdit->setObjectName(QStringLiteral("DateEdit"));
    DateEdit->setGeometry(88, 63, 110, 22);
    DateEdit->setCalendarPopup(true);
    {
        // The user's own short date, with a four-digit year.
        QString Format = QLocale().dateFormat(QLocale::ShortFormat);
        if (!Format.contains(QLatin1String("yyyy")))
            Format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        DateEdit->setDisplayFormat(Format);
    }
    DateEdit->setAccessibleName(QStringLiteral("Date"));
    EveryDayRadio->setChecked(true);
    EnableRepeatFields();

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
    // The Repeat row after the buttons, line by line.
    setTabOrder(BitBtn1, EveryDayRadio);
    setTabOrder(EveryDayRadio, OnceRadio);
    setTabOrder(OnceRadio, OnDaysRadio);
    setTabOrder(OnDaysRadio, DayButtons[0]);
    for (int D = 0; D < 6; ++D)
        setTabOrder(DayButtons[D], DayButtons[D + 1]);
    setTabOrder(DayButtons[6], OnDateRadio);
    setTabOrder(OnDateRadio, DateEdit);

    connect(PeriodicCheckBox, &QCheckBox::clicked, this, &TAlarmParametersForm::PeriodicCheckBoxClick);
    for (QAbstractButton *Radio : m_repeatChoice->buttons()) {
        connect(Radio, &QAbstractButton::clicked, this, &TAlarmParametersForm::RepeatRadioClick);
        Radio->installEventFilter(this);
    }
    connect(TimeMEdit, &QLineEdit::textChanged, this, &TAlarmParametersForm::UpdateOnceDate);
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
    if (!Event->spontaneous()) {
        FormActivate();
        KeepOnScreen();
    }
    QDialog::showEvent(Event);
}

void TAlarmParametersForm::KeepOnScreen()
{
    // The Repeat row made the dialog taller than the place stored for it (near the
    // bottom of the screen by default) allows for: it comes up as far as needed to be
    // seen whole. Its left stays.
    const QRect Free = AvailableGeometryOf(this);
    const int Outer = height() + CaptionHeight(this) + 2 * FrameWidth(this);
    const int Bottom = Free.top() + Free.height();
    if (y() + Outer > Bottom)
        move(pos().x(), std::max(Free.top(), Bottom - Outer));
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

    // The Repeat row from the event's rule; a "once" event shows as the date it took.
    const QDate Today = DayZero.addDays(WholeDay(m_clock.CurrentDate()));
    const TRepeatRule &Rule = E->Rule;
    for (int D = 0; D < 7; ++D)
        DayButtons[D]->setChecked(Rule.Kind == TRepeatRule::OnDays && (Rule.Days & (1u << D)));
    DateEdit->setDate(Rule.Kind == TRepeatRule::OnDate ? DayZero.addDays(Rule.Date) : Today);
    switch (Rule.Kind) {
    case TRepeatRule::EveryDay:
        EveryDayRadio->setChecked(true);
        break;
    case TRepeatRule::OnDays:
        OnDaysRadio->setChecked(true);
        break;
    case TRepeatRule::OnDate:
        OnDateRadio->setChecked(true);
        break;
    }
    EnableRepeatFields();
    UpdateOnceDate();
}

void TAlarmParametersForm::EnableRepeatFields()
{
    for (QToolButton *Day : DayButtons)
        Day->setEnabled(OnDaysRadio->isChecked());
    DateEdit->setEnabled(OnDateRadio->isChecked());
}

void TAlarmParametersForm::RepeatRadioClick()
{
    // The focus stays on the choice: arrows move between the choices, Tab leads on to the
    // days or the date.
    EnableRepeatFields();
}

void TAlarmParametersForm::UpdateOnceDate()
{
    // The date a "once" event would take if accepted now.
    try {
        const TDateTime Time = ParseTimeText(TimeMEdit->EditText());
        const int32_t Date = OnceDate(Time, m_clock.CurrentDate(), m_clock.CurrentTimeOfDay());
        OnceDateLabel->setText(FormatLocaleDate(Date));
    } catch (const std::exception &) {
        OnceDateLabel->clear();
    }
}

bool TAlarmParametersForm::eventFilter(QObject *Watched, QEvent *Event)
{
    // Tab into the Repeat choices lands on the one chosen, as in any group of choices; Qt
    // would take the first of them in the tab order.
    if (Event->type() == QEvent::FocusIn && m_repeatChoice) {
        const auto Reason = static_cast<QFocusEvent *>(Event)->reason();
        auto *Radio = qobject_cast<QAbstractButton *>(Watched);
        QAbstractButton *Chosen = m_repeatChoice->checkedButton();
        if (Radio && Radio->group() == m_repeatChoice && Chosen && Chosen != Radio &&
            (Reason == Qt::TabFocusReason || Reason == Qt::BacktabFocusReason)) {
            Chosen->setFocus(Reason);
            return false;
        }
    }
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
    if (OnDaysRadio->isChecked()) {
        uint8_t Days = 0;
        for (int D = 0; D < 7; ++D)
            if (DayButtons[D]->isChecked())
                Days |= uint8_t(1u << D);
        Fields.Rule = TRepeatRule::Weekly(Days);
    } else if (OnDateRadio->isChecked()) {
        Fields.Rule = TRepeatRule::Dated(DayOf(DateEdit->date()));
    }
    Fields.Once = OnceRadio->isChecked();
    const TEventVerdict Verdict =
        checkEventEdit(*E, Fields, m_clock.CurrentTimeOfDay(), m_listView->List, m_clock.CurrentDate());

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
        ShowRefusal(Verdict.Message);
        DayButtons[0]->setFocus();
        break;
    case TEventVerdict::PastDate:
        ShowRefusal(Verdict.Message);
        DateEdit->setFocus();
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
