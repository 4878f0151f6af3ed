// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class QSessionManager;
class QSocketNotifier;

// Tells when the program must save or end for the session: the session manager's request
// to save (xcb), the session's real end, SIGTERM and SIGHUP. Everything arrives inside
// the event loop, so what runs then is ordinary handler code. One instance at a time.
class TSessionEnd : public QObject
{
    Q_OBJECT

public:
    explicit TSessionEnd(QObject *Parent = nullptr);
    ~TSessionEnd() override;

    TSessionEnd(const TSessionEnd &) = delete;
    TSessionEnd &operator=(const TSessionEnd &) = delete;

    // False when the signal handlers could not be set up (the session manager's
    // request still arrives).
    bool SignalsHooked() const { return m_notifier != nullptr; }

    // Inside commitData() only: whether the session manager lets the program show a box
    // now. Asking may wait for the manager's answer; false outside commitData().
    bool AllowsInteraction();
    // The program ends by its own choice (its window closed): the quit that follows is
    // not the session's end.
    void SetQuitting() { m_quitting = true; }

signals:
    // Save now: the session may end soon, or the user may still cancel the logout.
    void commitData();
    // The program must end now; Why says what asked ("SIGTERM", "the session ended").
    void endNow(const QString &Why);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void onSignalByte();
    void onCommitDataRequest(QSessionManager &Manager);

    QSocketNotifier *m_notifier = nullptr;
    QSessionManager *m_manager = nullptr;
    bool m_interacting = false;
    bool m_quitting = false;
};

// Ends the process at once with Code: buffered output is flushed, but no window is
// closed, no destructor and no exit handler runs.
[[noreturn]] void EndProgramNow(int Code);
