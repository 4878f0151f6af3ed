// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QObject>
#include <QSystemTrayIcon>
#include <memory>

class QAbstractNativeEventFilter;
class QMenu;

// The program's icon in the notification area, tip "Kestrun".
class TTrayIcon : public QObject
{
    Q_OBJECT

public:
    // The mouse message a left press on the icon is delivered as.
    static constexpr int LeftButtonDown = 0x0201;

    explicit TTrayIcon(const QIcon &Icon, QObject *Parent = nullptr);
    ~TTrayIcon() override;

    // False on a desktop with no notification area.
    static bool Available();

    // Puts the icon into the notification area; a second call changes nothing.
    void Add();
    void Remove();
    bool IsAdded() const;

    QSystemTrayIcon &Icon() { return m_icon; }

    // The menu of the context button (XEmbed) or of the desktop's own (StatusNotifier).
    void SetMenu(QMenu *Menu);
    // Changes the tip only when the text differs: each change is sent to the desktop.
    void SetToolTip(const QString &Text);

signals:
    // A mouse message over the icon; only the left press (LeftButtonDown) is sent.
    void mouseMessage(int Message);

private:
    void onActivated(QSystemTrayIcon::ActivationReason Reason);

    QSystemTrayIcon m_icon;
    QString m_tip;
    void popUpMenu();

    // The presses while a modal window blocks the icon (X11 only).
    std::unique_ptr<QAbstractNativeEventFilter> m_modalPresses;
};
