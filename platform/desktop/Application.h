// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

// The application object. Whatever escapes an event handler (button, menu, timer,
// paint) is shown in the error box and the program goes on.
class TApplication : public QApplication
{
    Q_OBJECT

public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *Receiver, QEvent *Event) override;

    // The application title, the caption of the error box. It is kept as the
    // application name, not the display name: on X11 Qt appends a display name to
    // every window title, which would change the alarm box's caption.
    static void SetTitle(const QString &Title);
    static QString Title();

    // The text an exception shows: its message, ending in a full stop.
    static QString ErrorText(const std::exception &Error);
    static QString WithFullStop(const QString &Message);

    // The error box (stop icon, caption = the title, one OK button), shown modally
    // now; returns when it is answered. A full stop is added when missing.
    static void ShowErrorBox(const QString &Message);
    // The same box, run from the event loop once the current handler has returned,
    // so that a failing timer slot does not hold its timer up while the box is open.
    static void QueueErrorBox(const QString &Message);

    // Tests put their own box in place of the real one (caption, text); an empty
    // function restores the real box.
    using ErrorBoxFunction = std::function<void(const QString &Caption, const QString &Text)>;
    static void SetErrorBoxHook(ErrorBoxFunction Hook);
};
