// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TrayMenu.h"

#include "platform/system/Autostart.h"

#include <QApplication>
#include <QEvent>

// Builds the notification icon's menu and keeps its items matching the program's state.
// UpdateItems pulls that state in when the menu is about to show, while eventFilter reacts as soon
// as the submenu's entries change. What the items do is left to whoever connects to them.
TTrayMenu::TTrayMenu(QWidget *Parent) : QMenu(Parent)
{
    setObjectName(QStringLiteral("TrayMenu"));
    ShowKestrun1 = addAction(QStringLiteral("Show Kestrun"));
    ShowKestrun1->setObjectName(QStringLiteral("ShowKestrun1"));
    // Bold where the desktop draws it: the same as a left click.
    setDefaultAction(ShowKestrun1);
    NewEvent1 = addAction(QStringLiteral("New Event\u2026"));
    NewEvent1->setObjectName(QStringLiteral("NewEvent1"));
    AlarmIn1 = addMenu(QStringLiteral("Alarm in"));
    AlarmIn1->setObjectName(QStringLiteral("AlarmIn1"));
    AlarmIn1->menuAction()->setVisible(false);
    addSeparator();
    StartAtLogin1 = addAction(QStringLiteral("Start at Login"));
    StartAtLogin1->setObjectName(QStringLiteral("StartAtLogin1"));
    StartAtLogin1->setCheckable(true);
    addSeparator();
    AboutKestrun1 = addAction(QStringLiteral("About Kestrun"));
    AboutKestrun1->setObjectName(QStringLiteral("AboutKestrun1"));
    ExitKestrun1 = addAction(QStringLiteral("Exit"));
    ExitKestrun1->setObjectName(QStringLiteral("ExitKestrun1"));
    WindowItems = {NewEvent1, AboutKestrun1};

    connect(this, &QMenu::aboutToShow, this, &TTrayMenu::UpdateItems);
    AlarmIn1->installEventFilter(this);
    // ModalOpen cannot be set yet, so this first pass goes by Qt's active modal widget.
    UpdateItems();
}

void TTrayMenu::UpdateItems()
{
    const bool Modal = ModalOpen ? ModalOpen() : QApplication::activeModalWidget() != nullptr;
    // Show and Exit are not in this list, so they stay enabled during a modal window.
    for (QAction *A : std::as_const(WindowItems))
        A->setEnabled(!Modal);
    // A click flips the check mark by itself; this sets it back to the real autostart state.
    // setChecked does not emit triggered, so no handler runs.
    StartAtLogin1->setChecked(AutostartEnabled());
    AlarmIn1->menuAction()->setVisible(!AlarmIn1->isEmpty());
}

bool TTrayMenu::eventFilter(QObject *Watched, QEvent *Event)
{
    // Entries added to or taken from the submenu show or hide its item.
    if (Watched == AlarmIn1 &&
        (Event->type() == QEvent::ActionAdded || Event->type() == QEvent::ActionRemoved))
        AlarmIn1->menuAction()->setVisible(!AlarmIn1->isEmpty());
    // The event is passed on, so the submenu still processes its own change.
    return QMenu::eventFilter(Watched, Event);
}
