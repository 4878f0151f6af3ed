#include "platform/system/SingleInstance.h"

#include "core/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// What a connection may take before it is dropped: a peer that sends nothing must not
// hold the socket.
constexpr int RequestTimeoutMs = 2000;
constexpr int ConnectTimeoutMs = 1000;

QString CanonicalSettingsPath(const QString &Path)
{
    const QFileInfo Info(Path);
    // The file may not exist yet; its folder does, or the name still stands for itself.
    const QString Dir = QFileInfo(Info.absolutePath()).canonicalFilePath();
    return (Dir.isEmpty() ? Info.absolutePath() : Dir) + QLatin1Char('/') + Info.fileName();
}

} // namespace

long long PeerUid(const QLocalSocket &Socket)
{
    const qintptr Fd = Socket.socketDescriptor();
    if (Fd < 0)
        return -1;
    struct ucred Cred {};
    socklen_t Len = sizeof Cred;
    if (::getsockopt(static_cast<int>(Fd), SOL_SOCKET, SO_PEERCRED, &Cred, &Len) != 0 || Len != sizeof Cred)
        return -1;
    return static_cast<long long>(Cred.uid);
}

TSingleInstance::TSingleInstance(const QString &SettingsPath, QObject *Parent)
    : QObject(Parent), m_name(ServerName(SettingsPath))
{
}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::ServerName(const QString &SettingsPath)
{
    const QByteArray Key = QByteArray::number(static_cast<qulonglong>(::geteuid())) + '\0' +
                           QFile::encodeName(CanonicalSettingsPath(SettingsPath));
    // Short enough for a socket path under any runtime folder.
    const QString Name = QStringLiteral("kestrun-%1-%2")
                             .arg(::geteuid())
                             .arg(QString::fromLatin1(
                                 QCryptographicHash::hash(Key, QCryptographicHash::Sha256).toHex().left(20)));
    const QString Runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!Runtime.isEmpty() && QDir::isAbsolutePath(Runtime) && QFileInfo(Runtime).isDir())
        return QDir(Runtime).filePath(Name);
    return Name;
}

QByteArray TSingleInstance::ShowRequest()
{
    return QByteArrayLiteral("kestrun show 1\n");
}

bool TSingleInstance::Listening() const
{
    return m_server && m_server->isListening();
}

bool TSingleInstance::AskRunningOrListen()
{
    // Two starts at the same moment: one asks while the other listens, never both listen.
    const QString LockPath =
        (QDir::isAbsolutePath(m_name) ? m_name : QDir::temp().filePath(m_name)) + QStringLiteral(".lock");
    QLockFile Lock(LockPath);
    Lock.setStaleLockTime(0); // stale only when its process is gone
    const bool Locked = Lock.tryLock(3000);
    if (!Locked)
        qCWarning(lcUi, "single instance: no lock at %s", qUtf8Printable(LockPath));
    if (AskRunning())
        return true;
    if (!Listen())
        qCWarning(lcUi, "single instance: cannot listen at %s: %s", qUtf8Printable(m_name),
                  qUtf8Printable(m_server ? m_server->errorString() : QString()));
    return false;
}

bool TSingleInstance::AskRunning()
{
    QLocalSocket Socket;
    Socket.connectToServer(m_name);
    if (!Socket.waitForConnected(ConnectTimeoutMs))
        return false; // nobody, or a socket left by a crash
    // Someone else's socket under our name is no instance of ours.
    if (PeerUid(Socket) != static_cast<long long>(::geteuid())) {
        qCWarning(lcUi, "single instance: %s belongs to another user", qUtf8Printable(m_name));
        return false;
    }
    Socket.write(ShowRequest());
    if (!Socket.waitForBytesWritten(ConnectTimeoutMs))
        return false;
    // The running one answers once it has taken the request. One on its way out still
    // holds its socket but answers nothing: this start must not end on its account.
    QByteArray Answer;
    while (Answer.size() < 3 && Socket.waitForReadyRead(RequestTimeoutMs))
        Answer += Socket.read(3 - Answer.size());
    if (Answer != "ok\n") {
        qCWarning(lcUi, "single instance: no answer at %s; starting", qUtf8Printable(m_name));
        return false;
    }
    qCInfo(lcUi, "single instance: asked the running program to show its window");
    Socket.disconnectFromServer();
    return true;
}

bool TSingleInstance::Listen()
{
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(4);
    if (!m_server->listen(m_name)) {
        if (m_server->serverError() != QAbstractSocket::AddressInUseError)
            return false;
        // Nobody answered there: a crashed run's socket.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, &TSingleInstance::onNewConnection);
    return true;
}

void TSingleInstance::onNewConnection()
{
    while (QLocalSocket *Socket = m_server->nextPendingConnection()) {
        connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
        if (PeerUid(*Socket) != static_cast<long long>(::geteuid())) {
            qCWarning(lcUi, "single instance: refused a connection of another user");
            Socket->abort();
            Socket->deleteLater();
            continue;
        }
        QTimer::singleShot(RequestTimeoutMs, Socket, [Socket] { Socket->abort(); });
        connect(Socket, &QLocalSocket::readyRead, this, [this, Socket] { onReadyRead(Socket); });
        if (Socket->bytesAvailable() > 0)
            onReadyRead(Socket);
    }
}

void TSingleInstance::onReadyRead(QLocalSocket *Socket)
{
    const QByteArray Request = ShowRequest();
    const qsizetype Have = Socket->property("kestrunHave").toLongLong();
    const QByteArray Got = Socket->read(Request.size() - Have);
    // Byte by byte against the one request: a wrong byte or anything more drops it.
    if (Got != Request.mid(Have, Got.size()) || Socket->bytesAvailable() > 0) {
        Socket->abort();
        return;
    }
    Socket->setProperty("kestrunHave", Have + Got.size());
    if (Have + Got.size() < Request.size())
        return;
    Socket->write("ok\n");
    Socket->flush();
    Socket->disconnectFromServer();
    emit showRequested();
}
