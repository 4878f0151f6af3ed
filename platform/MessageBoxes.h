#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

// The box an alarm shows: caption "Timer message!", the text as plain text (markup
// is shown as written), the warning icon, one OK button, application-modal and
// above every other window.
std::unique_ptr<QMessageBox> MakeAlarmMessageBox(const QString &Text);

// Shows the alarm box and returns when it is answered. Timers keep running inside
// it; a box opened while another is open comes up on top of it.
void ShowAlarmMessageBox(const QString &Text);

// Tests answer the box themselves: the hook gets the finished box in place of
// exec(). An empty function restores exec().
using AlarmBoxFunction = std::function<void(QMessageBox &Box)>;
void SetAlarmMessageBoxHook(AlarmBoxFunction Hook);
