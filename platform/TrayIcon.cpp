#include "platform/TrayIcon.h"

TTrayIcon::TTrayIcon(const QIcon &Icon, QObject *Parent) : QObject(Parent), m_icon(Icon)
{
    m_icon.setToolTip(QStringLiteral("Kestrun"));
    connect(&m_icon, &QSystemTrayIcon::activated, this, &TTrayIcon::onActivated);
}

bool TTrayIcon::Available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::Add()
{
    // Qt keeps the icon and embeds it when a notification area appears later.
    if (!m_icon.isVisible())
        m_icon.show();
}

void TTrayIcon::Remove()
{
    m_icon.hide();
}

bool TTrayIcon::IsAdded() const
{
    return m_icon.isVisible();
}

void TTrayIcon::onActivated(QSystemTrayIcon::ActivationReason Reason)
{
    // Trigger is the left press; releases, double-clicks and the context button are
    // ignored, as the main window ignores every other mouse message.
    if (Reason == QSystemTrayIcon::Trigger)
        emit mouseMessage(LeftButtonDown);
}
