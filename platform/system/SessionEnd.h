#pragma once

#include <QObject>

class QSocketNotifier;

// Tells when the user session ends: the session manager's request to save (xcb),
// SIGTERM and SIGHUP. The signals are turned into endSession() inside the event
// loop, so what runs then is ordinary handler code. One instance at a time.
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

signals:
    void endSession();

private:
    void onSignalByte();

    QSocketNotifier *m_notifier = nullptr;
};

// Ends the process at once with Code: buffered output is flushed, but no window is
// closed, no destructor and no exit handler runs.
[[noreturn]] void EndProgramNow(int Code);
