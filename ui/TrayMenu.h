// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMenu>
#include <functional>

// The notification icon's menu. The main window connects the items to its handlers.
class TTrayMenu : public QMenu
{
    Q_OBJECT
public:
    explicit TTrayMenu(QWidget *Parent = nullptr);

    QAction *ShowKestrun1 = nullptr;  // as a left click on the icon
    QAction *NewEvent1 = nullptr;     // the main window and the event dialog for a new event
    QMenu *AlarmIn1 = nullptr;        // quick alarms; the item shows once it has entries
    QAction *StartAtLogin1 = nullptr; // check item: the autostart entry exists
    QAction *AboutKestrun1 = nullptr;
    QAction *ExitKestrun1 = nullptr; // as the main window's Exit

    // Items that open a window, disabled while a modal window is open. Entries of
    // AlarmIn1 that open one are added here too.
    QList<QAction *> WindowItems;
    // Whether a modal window is open; Qt's own view when unset.
    std::function<bool()> ModalOpen;

    // Brings enabling and the check mark up to date; before every showing, and after
    // anything that may change them.
    void UpdateItems();

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
};
