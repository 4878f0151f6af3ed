// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MainFormRequests.h"

#include "ui/KsLstBox.h"
#include "ui/alarm1.h"

#include <QGuiApplication>
#include <QTimer>

TEventListControl &TMainFormRequests::Events()
{
    return *m_form.AlarmListView;
}

TAlarmPool &TMainFormRequests::Pool()
{
    return m_form.Pool;
}

TDateTime TMainFormRequests::Now() const
{
    return m_clock.CurrentTimeOfDay();
}

TDateTime TMainFormRequests::Today() const
{
    return m_clock.CurrentDate();
}

void TMainFormRequests::Save()
{
    // The next tick may now be sooner, or a removed event's no longer due.
    m_form.ScheduleTimer();
    m_form.CollectRetired();
    m_form.SaveSettings();
}

void TMainFormRequests::Quit()
{
    // Saved here so that a failure is the answer; the close then saves once more and
    // ends the program as the menu's Exit does, once the answer has gone.
    m_form.SaveSettings();
    QTimer::singleShot(0, &m_form, [Form = &m_form] { Form->close(); });
}

void TMainFormRequests::Show(const QString &Token, const QString &StartupId)
{
    // A Wayland window takes only the compositor's activation token; under X11 the startup
    // id is the window manager's, and under Xwayland the compositor knows the token as one.
    const bool Wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    m_form.BringBack(Wayland || StartupId.isEmpty() ? Token : StartupId);
}
