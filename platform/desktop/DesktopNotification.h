// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QPointer>
#include <QString>
#include <cstdint>

class TNotificationPost;

// An alarm that is always seen: while its box is open, the alarm is also posted to
// the desktop's notification server (org.freedesktop.Notifications on the session
// bus) as a critical notification, which desktops show even above a full-screen
// window, and the box asks for attention (the urgency hint) until it gets the focus.
// Where no server answers nothing else happens. Nothing here waits for the bus: a
// slow or hung server never holds up the alarm.
class TAlarmNotification
{
public:
    // Posts Text (shown as written, never as markup) with summary "Timer message!"
    // and the program's icon, and watches for the alarm box that is shown next.
    // With SnoozeMinutes not 0, where the server shows actions, the notification also offers
    // "Snooze 10 min" and "OK", which answer the box as its buttons do.
    explicit TAlarmNotification(const QString &Text, int32_t SnoozeMinutes = 0);
    TAlarmNotification(const QString &Text, const QDBusConnection &Bus, int32_t SnoozeMinutes = 0);
    // Adds a paragraph to the text, in the notification already shown too.
    void AddLine(const QString &Line);
    // Withdraws the notification.
    ~TAlarmNotification();
    TAlarmNotification(const TAlarmNotification &) = delete;
    TAlarmNotification &operator=(const TAlarmNotification &) = delete;

private:
    QPointer<TNotificationPost> m_post;
};

// Withdraws every notification still posted, for a program that ends without returning
// to its event loop (SIGTERM, the session's end) or ends with a box still open: none may
// stay on the screen after it. Waits for the bus at most a couple of seconds.
void WithdrawAlarmNotifications();
