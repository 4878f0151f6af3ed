// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

// Runs Dialog modally with Action queued inside its loop. A guard ends a dialog that
// Action failed to close, so a fault fails the test instead of hanging the run.
inline int ExecWith(QDialog &Dialog, const std::function<void()> &Action)
{
    QTimer Guard;
    Guard.setSingleShot(true);
    QObject::connect(&Guard, &QTimer::timeout, &Dialog, [&Dialog] {
        ADD_FAILURE() << "the dialog did not close";
        Dialog.done(-1);
    });
    Guard.start(5000);
    QTimer::singleShot(0, &Dialog, Action);
    return Dialog.exec();
}

// The same for a dialog that a static call creates and runs: Action gets the active modal window.
inline void QueueOnModal(const std::function<void(QWidget *)> &Action)
{
    QTimer::singleShot(0, [Action] {
        QWidget *Modal = QApplication::activeModalWidget();
        if (!Modal) {
            ADD_FAILURE() << "no modal dialog";
            return;
        }
        Action(Modal);
    });
}
