#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

// One running program per settings file and user. The first start listens on a local
// socket named from the user and the file's canonical path; a later start with the same
// file asks it to show its main window and ends. The socket takes one fixed request,
// from the same user only; anything else is dropped unanswered.
class TSingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit TSingleInstance(const QString &SettingsPath, QObject *Parent = nullptr);
    ~TSingleInstance() override;

    TSingleInstance(const TSingleInstance &) = delete;
    TSingleInstance &operator=(const TSingleInstance &) = delete;

    // The socket's name for this user and settings file: a full path in
    // $XDG_RUNTIME_DIR where there is one, else a bare name (Qt's temporary folder).
    static QString ServerName(const QString &SettingsPath);
    // The one request a second start sends.
    static QByteArray ShowRequest();

    // Asks a running instance with the same file to show its window, or starts listening
    // when none answers (a socket left by a crash is removed first). True: another
    // instance has the request, and this start should end.
    bool AskRunningOrListen();
    bool Listening() const;
    const QString &Name() const { return m_name; }

signals:
    // The running instance was asked to show its main window.
    void showRequested();

private:
    bool AskRunning();
    bool Listen();
    void onNewConnection();
    void onReadyRead(QLocalSocket *Socket);

    QString m_name;
    QLocalServer *m_server = nullptr;
};

// The user id at the other end of a connected local socket; -1 when unknown.
long long PeerUid(const QLocalSocket &Socket);
