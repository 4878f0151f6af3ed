// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/SessionEnd.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The pair the signal handler writes to; [0] is written, [1] is read in the event loop.
int signalPipe[2] = {-1, -1};
struct sigaction previousTerm;
struct sigaction previousHup;

void onSignal(int Signal)
{
    // Only async-signal-safe calls here.
    const int saved = errno;
    const char byte = char(Signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = saved;
}

bool hookSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return false;
    // A full socket must never block the handler; one pending byte is enough.
    ::fcntl(signalPipe[0], F_SETFL, ::fcntl(signalPipe[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(signalPipe[1], F_SETFL, ::fcntl(signalPipe[1], F_GETFL) | O_NONBLOCK);

    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, &previousTerm) != 0 ||
        ::sigaction(SIGHUP, &action, &previousHup) != 0) {
        ::sigaction(SIGTERM, &previousTerm, nullptr);
        ::close(signalPipe[0]);
        ::close(signalPipe[1]);
        signalPipe[0] = signalPipe[1] = -1;
        return false;
    }
    return true;
}

void unhookSignals()
{
    ::sigaction(SIGTERM, &previousTerm, nullptr);
    ::sigaction(SIGHUP, &previousHup, nullptr);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

} // namespace

TSessionEnd::TSessionEnd(QObject *Parent) : QObject(Parent)
{
    if (signalPipe[0] < 0 && hookSignals()) {
        m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &TSessionEnd::onSignalByte);
    }
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, &TSessionEnd::onCommitDataRequest,
                Qt::DirectConnection);
        // The session manager's "die" reaches the program only as a quit sent to the
        // application, which would close the windows (and refuse on a failed save).
        app->installEventFilter(this);
    }
}

TSessionEnd::~TSessionEnd()
{
    if (m_notifier) {
        delete m_notifier;
        unhookSignals();
    }
}

void TSessionEnd::onSignalByte()
{
    char bytes[64];
    int Signal = 0;
    for (ssize_t n; (n = ::read(signalPipe[1], bytes, sizeof bytes)) > 0;)
        Signal = bytes[0];
    if (Signal)
        emit endNow(Signal == SIGHUP ? QStringLiteral("SIGHUP received") : QStringLiteral("SIGTERM received"));
}

void TSessionEnd::onCommitDataRequest(QSessionManager &Manager)
{
    // Qt: a program must not end here; the logout may still be cancelled.
    m_manager = &Manager;
    m_interacting = false;
    emit commitData();
    if (m_interacting)
        Manager.release();
    m_manager = nullptr;
}

bool TSessionEnd::AllowsInteraction()
{
    if (!m_manager)
        return false;
    m_interacting = m_manager->allowsInteraction();
    return m_interacting;
}

bool TSessionEnd::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::Quit && Watched == QCoreApplication::instance() && !m_quitting)
        emit endNow(QStringLiteral("the session ended"));
    return QObject::eventFilter(Watched, Event);
}

[[noreturn]] void EndProgramNow(int Code)
{
    std::fflush(nullptr);
    std::_Exit(Code);
}
