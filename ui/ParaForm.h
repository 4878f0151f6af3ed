// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Clock.h"
#include "core/Struct.h"

#include <QDialog>
#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QRadioButton;
class QToolButton;
class QLabel;
class QLineEdit;
class QPushButton;
class TKsListView;
class TMaskEdit;

// The event parameters dialog: time, message, options and period of one event.
// Created once and shown modally for every New and Edit; it writes straight into
// EditedAlarm, and only when the user accepts with OK.
class TAlarmParametersForm : public QDialog
{
    Q_OBJECT
public:
    static constexpr int HelpContext = 5;

    // AlarmListView holds the event list that accepted events go into; EditX/EditY is
    // the stored outer position of the dialog.
    TAlarmParametersForm(TKsListView *AlarmListView, const TClock &Clock, int32_t EditX, int32_t EditY,
                         QWidget *Parent = nullptr);

    // The event to edit; set by the main window before the dialog is shown.
    TAlarm *EditedAlarm = nullptr;

    // Controls, named as the form names them.
    QLabel *MessageLabel = nullptr;
    QLabel *TimeMEditLabel = nullptr;
    TMaskEdit *TimeMEdit = nullptr;
    QLineEdit *MessageInputLine = nullptr;
    QGroupBox *ChecksGroup = nullptr;
    QCheckBox *DisabledCheckBox = nullptr;
    QCheckBox *SilentCheckBox = nullptr;
    QCheckBox *PersistentCheckBox = nullptr;
    QCheckBox *EndLessCheckBox = nullptr;
    QCheckBox *PeriodicCheckBox = nullptr;
    QLabel *PeriodMEditLabel = nullptr;
    TMaskEdit *PeriodMEdit = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QPushButton *BitBtn1 = nullptr; // Help
    // The Repeat row, below the buttons: on which days the event fires.
    QGroupBox *RepeatGroup = nullptr;
    QRadioButton *EveryDayRadio = nullptr;
    QRadioButton *OnceRadio = nullptr;
    QLabel *OnceDateLabel = nullptr; // the date a "once" event takes, as things stand
    QRadioButton *OnDaysRadio = nullptr;
    QToolButton *DayButtons[7] = {}; // Monday .. Sunday
    QRadioButton *OnDateRadio = nullptr;
    QDateEdit *DateEdit = nullptr;

    // Handlers.
    void FormCreate(int32_t EditX, int32_t EditY);
    void FormActivate();
    void PeriodicCheckBoxClick();
    // A choice in the Repeat row: the days or the date field in use, the other not.
    void RepeatRadioClick();
    void UpdateOnceDate();
    // Decides whether the dialog may close with its current result; only OK writes.
    void FormCloseQuery(bool &CanClose);
    void BitBtn1Click();

    // Every way of closing passes FormCloseQuery; a refused close keeps the dialog open.
    void done(int Result) override;

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void ShowRefusal(const QString &Text);
    void EnableRepeatFields();
    void KeepOnScreen();

    TKsListView *m_listView;
    const TClock &m_clock;
    // Periodic was last pressed from the keyboard.
    bool m_periodicByKey = false;
    // "Disable" clicked since the dialog was filled: its tick is then the user's.
    bool m_disabledClicked = false;
    QButtonGroup *m_repeatChoice = nullptr;
};
