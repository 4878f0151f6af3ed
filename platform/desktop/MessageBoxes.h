// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// Milliseconds on a clock that only moves forwards; tests pass a simulated one.
using MonotonicClock = std::function<int64_t()>;

// For this long after the alarm box gets the focus it ignores the keyboard: keys typed
// into another window as the focus comes over must not answer it unseen. The mouse works
// at once.
inline constexpr int64_t AlarmBoxKeyDelayMs = 1000;

// The alarm box's caption, "Timer message!"; its desktop notification takes it as its summary
// and knows the box by it.
QString AlarmBoxCaption();

// The box an alarm shows: caption AlarmBoxCaption(), the text as plain text (markup
// is shown as written), the warning icon, one OK button, application-modal and
// above every other window. Without a clock the system's monotonic clock is used.
// With SnoozeMinutes not 0 a second button follows OK, "&Snooze 10 min" (the length in its
// caption, object name "kestrun_snooze"); OK stays the default and Escape's button, and
// the first second's key guard holds for both.
std::unique_ptr<QMessageBox> MakeAlarmMessageBox(const QString &Text, MonotonicClock Clock = {},
                                                 int32_t SnoozeMinutes = 0);
// Whether the box was answered with its Snooze button.
bool AlarmBoxSnoozed(const QMessageBox &Box);

// Shows the alarm box and returns when it is answered: true when with Snooze. Timers keep
// running inside it; a box opened while another is open comes up on top of it. It takes
// the keyboard focus only where one of the program's own windows has it (AlarmBoxTakesFocus).
bool ShowAlarmMessageBox(const QString &Text, int32_t SnoozeMinutes = 0);
bool AlarmBoxTakesFocus();

// Tests answer the box themselves: the hook gets the finished box in place of
// exec(). An empty function restores exec().
using AlarmBoxFunction = std::function<void(QMessageBox &Box)>;
void SetAlarmMessageBoxHook(AlarmBoxFunction Hook);

// The box that tells the user what the settings file could not keep: captioned with the
// application title, the warning icon, the text as plain text, one OK button. Tests
// take it through the hook (caption and text) instead.
void ShowSettingsNoticeBox(const QString &Caption, const QString &Text);
using NoticeBoxFunction = std::function<void(const QString &Caption, const QString &Text)>;
void SetSettingsNoticeBoxHook(NoticeBoxFunction Hook);
