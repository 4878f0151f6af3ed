// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

// One running program per settings file. A lock beside the settings file decides who owns
// the file, and the owner holds it for its whole run; a later start with the same file
// hands its request to the owner over a user-only local socket and ends. The socket only
// carries requests: losing it, or a runtime folder of its own, never lets a second
// program start beside the owner.
class TSingleInstance : public QObject
{
    Q_OBJECT

public:
    enum TClaim
    {
        Owner,    // the lock was free: this start owns the settings file
        Answered, // the owner took the request and answered
        NoAnswer, // an owner holds the lock but did not answer in time
    };

    // Longest request line taken, its newline included; anything longer is dropped.
    static constexpr int MaxRequestBytes = 4096;
    // How long a start waits for a busy owner before it gives up.
    static constexpr int DefaultWaitMs = 10000;

    explicit TSingleInstance(const QString &SettingsPath, QObject *Parent = nullptr);
    ~TSingleInstance() override;

    TSingleInstance(const TSingleInstance &) = delete;
    TSingleInstance &operator=(const TSingleInstance &) = delete;

    // The socket's name for this user and settings file: a full path in
    // $XDG_RUNTIME_DIR where there is one, else a bare name in the temporary folder.
    static QString ServerName(const QString &SettingsPath);
    // The lock: "<settings file>.lock", whatever the runtime folder.
    static QString LockPath(const QString &SettingsPath);
    // The request a plain second start sends: show the main window.
    static QByteArray ShowRequest();

    // Takes the lock when it is free; otherwise sends Request (one line) to the owner and
    // waits at most WaitMs for its answer, trying again while the owner is not listening
    // yet or is on its way out. Waiting runs once, with the owner's process id, when
    // the wait lasts longer than a moment. An owner that drops Request unanswered (an
    // older program that does not know it) is sent Fallback instead, when there is one.
    TClaim Claim(const QByteArray &Request, QByteArray *Answer = nullptr, int WaitMs = DefaultWaitMs,
                 const std::function<void(long long Pid)> &Waiting = {}, const QByteArray &Fallback = {});
    // The owner starts taking requests.
    bool Listen();
    // Claim with the show request, then Listen when this start is the owner. True: this
    // start ends (the owner has the request, or it holds the file and does not answer).
    bool AskRunningOrListen();
    bool Owns() const { return m_owner; }
    bool Listening() const { return m_listenFd >= 0; }
    // Gives up the socket and the lock, as the end of the run does.
    void Release();
    const QString &Name() const { return m_name; }

    // Answers a request line (without its newline) other than the show request. An empty
    // answer drops the connection unanswered, as for anything malformed.
    using THandler = std::function<QByteArray(const QByteArray &Line)>;
    void SetHandler(THandler Handler) { m_handler = std::move(Handler); }

    // Sends Request to whoever owns the settings file now, without ever taking the lock:
    // for a start that has just launched the owner. Alive tells whether that owner is
    // still starting; false ends the wait.
    static TClaim AskOwner(const QString &SettingsPath, const QByteArray &Request, QByteArray *Answer, int WaitMs,
                           const std::function<bool()> &Alive);

signals:
    // The owner was asked to show its main window.
    void showRequested();

private:
    struct TConnection;
    enum class TLock
    {
        Taken,
        Busy,
    };

    TLock TryLock();
    void onAcceptable();
    void onReadable(TConnection *C);
    void onWritable(TConnection *C);
    void answer(TConnection *C, const QByteArray &Answer);
    void drop(TConnection *C);

    QString m_settingsPath;
    QString m_name;
    QString m_socketPath;
    int m_lockFd = -1;
    bool m_owner = false;
    int m_listenFd = -1;
    unsigned long long m_socketInode = 0;
    QSocketNotifier *m_acceptNotifier = nullptr;
    std::vector<std::unique_ptr<TConnection>> m_connections;
    THandler m_handler;
};

// Whether the process Pid still runs.
bool ProcessAlive(long long Pid);
