// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/SingleInstance.h"

#include "core/Log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What a connection may take before it is dropped: a peer that sends nothing, or reads
// no answer, must not hold the socket.
constexpr int RequestTimeoutMs = 2000;
constexpr int AnswerTimeoutMs = 5000;
// A wait shorter than this is a busy moment, not worth a word.
constexpr int QuietWaitMs = 1000;
constexpr int RetryMs = 50;
// The longest answer a start reads (a list of every event).
constexpr qsizetype MaxAnswerBytes = 64 * 1024 * 1024;

QString CanonicalSettingsPath(const QString &Path)
{
    const QFileInfo Info(Path);
    // The file may not exist yet; its folder does (it is made before this is asked), or
    // the name still stands for itself.
    const QString Dir = QFileInfo(Info.absolutePath()).canonicalFilePath();
    return (Dir.isEmpty() ? Info.absolutePath() : Dir) + QLatin1Char('/') + Info.fileName();
}

// The bare name of a socket without a runtime folder lives in the temporary folder.
QString SocketPath(const QString &Name)
{
    return QDir::isAbsolutePath(Name) ? Name : QDir::temp().filePath(Name);
}

bool FillAddress(const QString &Path, sockaddr_un &Addr)
{
    const QByteArray Native = QFile::encodeName(Path);
    if (Native.isEmpty() || Native.size() >= static_cast<qsizetype>(sizeof Addr.sun_path))
        return false;
    Addr = {};
    Addr.sun_family = AF_UNIX;
    std::memcpy(Addr.sun_path, Native.constData(), Native.size());
    return true;
}

long long PeerUid(int Fd)
{
    struct ucred Cred {};
    socklen_t Len = sizeof Cred;
    if (::getsockopt(Fd, SOL_SOCKET, SO_PEERCRED, &Cred, &Len) != 0 || Len != sizeof Cred)
        return -1;
    return static_cast<long long>(Cred.uid);
}

int RemainingMs(const QDeadlineTimer &Deadline)
{
    return static_cast<int>(qMax<qint64>(0, Deadline.remainingTime()));
}

// What the owner wrote into its lock: its process id, then its socket's path.
struct TOwnerNote
{
    long long Pid = 0;
    QString Socket;
};

TOwnerNote ReadOwnerNote(const QString &LockPath)
{
    TOwnerNote Note;
    QFile F(LockPath);
    if (!F.open(QIODevice::ReadOnly))
        return Note;
    const QList<QByteArray> Lines = F.read(4096).split('\n');
    if (!Lines.isEmpty())
        Note.Pid = Lines[0].trimmed().toLongLong();
    if (Lines.size() > 1)
        Note.Socket = QFile::decodeName(Lines[1]);
    return Note;
}

enum class TExchange
{
    Answered,
    NotListening, // nothing at the path, nobody accepting, or not our user
    Dropped,      // connected, and closed without an answer
    TimedOut,
};

// One request on one connection; the answer is read to the end. The wait looks at
// KeepWaiting every so often, so a caller can give up early or say why it waits.
TExchange Exchange(const QString &Path, const QByteArray &Request, QByteArray *Answer, const QDeadlineTimer &Deadline,
                   const std::function<bool()> &KeepWaiting)
{
    sockaddr_un Addr;
    if (!FillAddress(Path, Addr))
        return TExchange::NotListening;
    const int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (Fd < 0)
        return TExchange::NotListening;
    const auto Done = [Fd](TExchange R) {
        ::close(Fd);
        return R;
    };
    // A local connect never waits: it goes through, or the backlog is full (EAGAIN).
    if (::connect(Fd, reinterpret_cast<const sockaddr *>(&Addr), sizeof Addr) != 0)
        return Done(TExchange::NotListening);
    // Someone else's socket under our name is no program of ours.
    if (PeerUid(Fd) != static_cast<long long>(::geteuid())) {
        qCWarning(lcUi, "single instance: %s belongs to another user", qUtf8Printable(Path));
        return Done(TExchange::NotListening);
    }
    qsizetype Sent = 0;
    QByteArray Got;
    while (true) {
        pollfd P {Fd, static_cast<short>(Sent < Request.size() ? POLLOUT : POLLIN), 0};
        const int Ready = ::poll(&P, 1, qMin(RemainingMs(Deadline), 100));
        if (Ready < 0 && errno != EINTR)
            return Done(TExchange::Dropped);
        if (Ready <= 0) {
            if (Deadline.hasExpired() || (KeepWaiting && !KeepWaiting()))
                return Done(TExchange::TimedOut);
            continue;
        }
        if (Sent < Request.size()) {
            const ssize_t N = ::send(Fd, Request.constData() + Sent, Request.size() - Sent, MSG_NOSIGNAL);
            if (N < 0 && errno != EAGAIN && errno != EINTR)
                return Done(TExchange::Dropped);
            if (N > 0)
                Sent += N;
            continue;
        }
        char Buf[65536];
        const ssize_t N = ::read(Fd, Buf, sizeof Buf);
        if (N < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (N <= 0)
            break;
        Got.append(Buf, N);
        if (Got.size() > MaxAnswerBytes)
            return Done(TExchange::Dropped);
    }
    // The owner answers with whole lines; a half line is a program that went away.
    if (Got.isEmpty() || !Got.endsWith('\n'))
        return Done(TExchange::Dropped);
    if (Answer)
        *Answer = Got;
    return Done(TExchange::Answered);
}

} // namespace

struct TSingleInstance::TConnection
{
    int Fd = -1;
    QSocketNotifier *Read = nullptr;
    QSocketNotifier *Write = nullptr;
    QTimer *Timeout = nullptr;
    QByteArray In;
    QByteArray Out;
    qsizetype Written = 0;
};

bool ProcessAlive(long long Pid)
{
    return Pid > 0 && (::kill(static_cast<pid_t>(Pid), 0) == 0 || errno == EPERM);
}

TSingleInstance::TSingleInstance(const QString &SettingsPath, QObject *Parent)
    : QObject(Parent), m_settingsPath(SettingsPath), m_name(ServerName(SettingsPath)),
      m_socketPath(SocketPath(m_name))
{
}

TSingleInstance::~TSingleInstance()
{
    Release();
}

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

QString TSingleInstance::LockPath(const QString &SettingsPath)
{
    return CanonicalSettingsPath(SettingsPath) + QStringLiteral(".lock");
}

QByteArray TSingleInstance::ShowRequest()
{
    return QByteArrayLiteral("kestrun show 1\n");
}

TSingleInstance::TLock TSingleInstance::TryLock()
{
    if (m_owner)
        return TLock::Taken;
    const QString Path = LockPath(m_settingsPath);
    const QByteArray Native = QFile::encodeName(Path);
    // Never through a link: the lock is a file of the user's own.
    int Fd = ::open(Native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Fd < 0) {
        // A folder the user cannot write (settings made read-only on purpose): the lock
        // goes beside the socket instead, named from the same file.
        const QString Beside = m_socketPath + QStringLiteral(".lock");
        qCWarning(lcUi, "single instance: cannot open %s (%s); locking %s", Native.constData(), std::strerror(errno),
                  qUtf8Printable(Beside));
        Fd = ::open(QFile::encodeName(Beside).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (Fd < 0) {
            // Nothing to lock anywhere: the start goes on, as it always could.
            qCWarning(lcUi, "single instance: no lock at all (%s)", std::strerror(errno));
            m_owner = true;
            return TLock::Taken;
        }
    }
    if (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(Fd);
        return TLock::Busy;
    }
    m_lockFd = Fd;
    m_owner = true;
    // Who holds it and where it listens, for a start whose runtime folder differs.
    const QByteArray Note =
        QByteArray::number(static_cast<long long>(::getpid())) + '\n' + QFile::encodeName(m_socketPath) + '\n';
    if (::ftruncate(Fd, 0) != 0 || ::pwrite(Fd, Note.constData(), Note.size(), 0) != Note.size())
        qCWarning(lcUi, "single instance: cannot note the owner in %s", Native.constData());
    return TLock::Taken;
}

TSingleInstance::TClaim TSingleInstance::Claim(const QByteArray &Request, QByteArray *Answer, int WaitMs,
                                               const std::function<void(long long Pid)> &Waiting,
                                               const QByteArray &Fallback)
{
    QByteArray Asked = Request;
    const QDeadlineTimer Deadline(WaitMs);
    const QDeadlineTimer Quiet(qMin(WaitMs, QuietWaitMs));
    bool Said = false;
    long long Pid = 0;
    const auto SayOnce = [&] {
        if (!Said && Quiet.hasExpired()) {
            Said = true;
            qCInfo(lcUi, "single instance: waiting for process %lld to answer", Pid);
            if (Waiting)
                Waiting(Pid);
        }
        return true;
    };
    while (true) {
        // A free lock is the whole check when no other program runs: no wait at all.
        if (TryLock() == TLock::Taken)
            return Owner;
        const TOwnerNote Note = ReadOwnerNote(LockPath(m_settingsPath));
        Pid = Note.Pid;
        const QString Path = Note.Socket.isEmpty() ? m_socketPath : Note.Socket;
        const TExchange R = Exchange(Path, Asked, Answer, Deadline, SayOnce);
        if (R == TExchange::Answered) {
            qCInfo(lcUi, "single instance: asked the running program (process %lld): %s", Pid,
                   Asked.trimmed().constData());
            return Answered;
        }
        if (R == TExchange::Dropped && !Fallback.isEmpty() && Asked != Fallback) {
            qCInfo(lcUi, "single instance: process %lld does not take %s", Pid, Request.trimmed().constData());
            Asked = Fallback;
            continue;
        }
        // Not listening yet (still starting), or on its way out: it keeps the lock until
        // it has ended, and then this start takes over.
        SayOnce();
        if (Deadline.hasExpired())
            break;
        ::poll(nullptr, 0, qMin(RemainingMs(Deadline), R == TExchange::Dropped ? 4 * RetryMs : RetryMs));
    }
    qCInfo(lcUi, "single instance: process %lld holds %s and does not answer", Pid,
              qUtf8Printable(LockPath(m_settingsPath)));
    return NoAnswer;
}

TSingleInstance::TClaim TSingleInstance::AskOwner(const QString &SettingsPath, const QByteArray &Request,
                                                  QByteArray *Answer, int WaitMs, const std::function<bool()> &Alive)
{
    const QDeadlineTimer Deadline(WaitMs);
    const QString Own = SocketPath(ServerName(SettingsPath));
    while (!Deadline.hasExpired()) {
        const TOwnerNote Note = ReadOwnerNote(LockPath(SettingsPath));
        const QString Path = Note.Socket.isEmpty() ? Own : Note.Socket;
        if (Exchange(Path, Request, Answer, Deadline, Alive) == TExchange::Answered)
            return Answered;
        if (Alive && !Alive())
            break;
        ::poll(nullptr, 0, qMin(RemainingMs(Deadline), RetryMs));
    }
    return NoAnswer;
}

bool TSingleInstance::AskRunningOrListen()
{
    switch (Claim(ShowRequest())) {
    case Owner:
        if (!Listen())
            qCWarning(lcUi, "single instance: cannot listen at %s", qUtf8Printable(m_socketPath));
        return false;
    case Answered:
        return true;
    case NoAnswer:
        break;
    }
    return true;
}

bool TSingleInstance::Listen()
{
    if (m_listenFd >= 0)
        return true;
    if (!m_owner)
        return false;
    // Bound in a private folder beside the name and moved into place: the socket is never
    // reachable by others, not even for a moment, and a crashed run's socket is replaced
    // in one step (only the lock's holder ever does that).
    QByteArray Template = QFile::encodeName(m_socketPath) + ".XXXXXX";
    if (!::mkdtemp(Template.data())) {
        qCWarning(lcUi, "single instance: cannot make a folder beside %s: %s", qUtf8Printable(m_socketPath),
                  std::strerror(errno));
        return false;
    }
    const QString Staged = QFile::decodeName(Template) + QStringLiteral("/s");
    sockaddr_un Addr;
    sockaddr_un Final;
    const int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    bool Ok = Fd >= 0 && FillAddress(Staged, Addr) && FillAddress(m_socketPath, Final) &&
              ::bind(Fd, reinterpret_cast<const sockaddr *>(&Addr), sizeof Addr) == 0 &&
              ::chmod(Addr.sun_path, 0700) == 0 && ::listen(Fd, 16) == 0 &&
              ::rename(Addr.sun_path, Final.sun_path) == 0;
    const int Err = errno;
    ::unlink(QFile::encodeName(Staged).constData());
    ::rmdir(Template.constData());
    if (!Ok) {
        qCWarning(lcUi, "single instance: cannot listen at %s: %s", qUtf8Printable(m_socketPath), std::strerror(Err));
        if (Fd >= 0)
            ::close(Fd);
        return false;
    }
    struct stat St {};
    if (::lstat(Final.sun_path, &St) == 0)
        m_socketInode = St.st_ino;
    m_listenFd = Fd;
    m_acceptNotifier = new QSocketNotifier(Fd, QSocketNotifier::Read, this);
    connect(m_acceptNotifier, &QSocketNotifier::activated, this, &TSingleInstance::onAcceptable);
    return true;
}

void TSingleInstance::Release()
{
    while (!m_connections.empty())
        drop(m_connections.back().get());
    if (m_listenFd >= 0) {
        delete m_acceptNotifier;
        m_acceptNotifier = nullptr;
        ::close(m_listenFd);
        m_listenFd = -1;
        // Only our own socket: a later owner may have put its own there.
        struct stat St {};
        const QByteArray Native = QFile::encodeName(m_socketPath);
        if (::lstat(Native.constData(), &St) == 0 && St.st_ino == m_socketInode)
            ::unlink(Native.constData());
    }
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    m_owner = false;
}

void TSingleInstance::onAcceptable()
{
    while (true) {
        const int Fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (Fd < 0)
            return;
        if (PeerUid(Fd) != static_cast<long long>(::geteuid())) {
            qCWarning(lcUi, "single instance: refused a connection of another user");
            ::close(Fd);
            continue;
        }
        auto C = std::make_unique<TConnection>();
        TConnection *Raw = C.get();
        C->Fd = Fd;
        C->Read = new QSocketNotifier(Fd, QSocketNotifier::Read, this);
        connect(C->Read, &QSocketNotifier::activated, this, [this, Raw] { onReadable(Raw); });
        C->Timeout = new QTimer(this);
        C->Timeout->setSingleShot(true);
        connect(C->Timeout, &QTimer::timeout, this, [this, Raw] { drop(Raw); });
        C->Timeout->start(RequestTimeoutMs);
        m_connections.push_back(std::move(C));
        onReadable(Raw);
    }
}

void TSingleInstance::onReadable(TConnection *C)
{
    if (!C->Read || !C->Read->isEnabled())
        return;
    char Buf[MaxRequestBytes];
    while (true) {
        const ssize_t N = ::read(C->Fd, Buf, sizeof Buf);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0 && errno == EAGAIN)
            return;
        if (N <= 0) {
            // Closed before a whole line came.
            drop(C);
            return;
        }
        C->In.append(Buf, N);
        const qsizetype End = C->In.indexOf('\n');
        if (End < 0 && C->In.size() < MaxRequestBytes)
            continue;
        // One line, nothing after it, never longer than the limit.
        if (End < 0 || End + 1 != C->In.size()) {
            drop(C);
            return;
        }
        // A sender that gave up waiting (this program was busy) has closed its end: what
        // it asked for is not done behind its back after it said it failed.
        char Probe;
        const ssize_t After = ::recv(C->Fd, &Probe, 1, MSG_PEEK | MSG_DONTWAIT);
        if (After >= 0) {
            drop(C);
            return;
        }
        break;
    }
    C->Read->setEnabled(false);
    const QByteArray Line = C->In;
    if (Line == ShowRequest()) {
        answer(C, QByteArrayLiteral("ok\n"));
        emit showRequested();
        return;
    }
    const QByteArray Answer = m_handler ? m_handler(Line.left(Line.size() - 1)) : QByteArray();
    if (Answer.isEmpty() || !Answer.endsWith('\n')) {
        drop(C);
        return;
    }
    answer(C, Answer);
}

void TSingleInstance::answer(TConnection *C, const QByteArray &Answer)
{
    C->Out = Answer;
    C->Written = 0;
    C->Timeout->start(AnswerTimeoutMs);
    C->Write = new QSocketNotifier(C->Fd, QSocketNotifier::Write, this);
    connect(C->Write, &QSocketNotifier::activated, this, [this, C] { onWritable(C); });
    onWritable(C);
}

void TSingleInstance::onWritable(TConnection *C)
{
    while (C->Written < C->Out.size()) {
        const ssize_t N = ::send(C->Fd, C->Out.constData() + C->Written, C->Out.size() - C->Written, MSG_NOSIGNAL);
        if (N < 0 && errno == EINTR)
            continue;
        if (N < 0 && errno == EAGAIN)
            return;
        if (N <= 0)
            break;
        C->Written += N;
    }
    drop(C);
}

void TSingleInstance::drop(TConnection *C)
{
    for (auto It = m_connections.begin(); It != m_connections.end(); ++It) {
        if (It->get() != C)
            continue;
        // Deleted later: this may run inside one of their own signals.
        for (QObject *O : {static_cast<QObject *>(C->Read), static_cast<QObject *>(C->Write),
                           static_cast<QObject *>(C->Timeout)})
            if (O)
                O->deleteLater();
        if (C->Read)
            C->Read->setEnabled(false);
        if (C->Write)
            C->Write->setEnabled(false);
        C->Timeout->stop();
        ::close(C->Fd);
        m_connections.erase(It);
        return;
    }
}
