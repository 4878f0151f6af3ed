// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/SingleInstance.h"
#include "support/AsNobody.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Sockets need an event loop; the test drives it until a condition holds (bounded).
class SingleInstance : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int Argc = 1;
        static char Name[] = "unit_test_SingleInstance";
        static char *Argv[] = {Name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(Argc, Argv);
    }

    void SetUp() override
    {
        ASSERT_TRUE(Runtime.isValid());
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime.path()));
        Settings = Runtime.path() + QStringLiteral("/Kestrun.ini");
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_savedRuntime); }

    template <class F> static bool RunUntil(F Done, int Ms = 5000)
    {
        QDeadlineTimer Deadline(Ms);
        while (!Done()) {
            if (Deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    QTemporaryDir Runtime;
    QString Settings;

private:
    QByteArray m_savedRuntime;
};

// A raw client, for what the program itself never sends: connects, sends Data, and
// tells whether the server answered anything before it closed. -1: could not connect.
int RawExchange(const QString &Path, const QByteArray &Data, QByteArray *Answer = nullptr)
{
    const int Fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Fd < 0)
        return -1;
    sockaddr_un Addr {};
    Addr.sun_family = AF_UNIX;
    const QByteArray Native = QFile::encodeName(Path);
    ::strncpy(Addr.sun_path, Native.constData(), sizeof Addr.sun_path - 1);
    if (::connect(Fd, reinterpret_cast<sockaddr *>(&Addr), sizeof Addr) != 0) {
        const int Err = errno;
        ::close(Fd);
        return Err == EACCES ? -2 : -1;
    }
    if (!Data.isEmpty() && ::write(Fd, Data.constData(), Data.size()) != Data.size()) {
        ::close(Fd);
        return -1;
    }
    char Buf[64];
    int Total = 0;
    pollfd P {Fd, POLLIN, 0};
    while (::poll(&P, 1, 5000) > 0) {
        const ssize_t N = ::read(Fd, Buf, sizeof Buf);
        if (N <= 0)
            break;
        Total += static_cast<int>(N);
        if (Answer)
            Answer->append(Buf, N);
    }
    ::close(Fd);
    return Total;
}

// RawExchange in a child that runs as NobodyId; its result is the exit status.
int RawExchangeAsNobody(const QString &Path, const QByteArray &Data, const std::function<void()> &Pump)
{
    const pid_t Child = ForkAsNobody([&] {
        const int R = RawExchange(Path, Data);
        return R < 0 ? 200 + R : (R > 0 ? 1 : 0);
    });
    if (Child < 0)
        return -100;
    int Status = 0;
    QDeadlineTimer Deadline(10000);
    while (::waitpid(Child, &Status, WNOHANG) == 0) {
        if (Deadline.hasExpired()) {
            ::kill(Child, SIGKILL);
            ::waitpid(Child, &Status, 0);
            return -101;
        }
        Pump();
    }
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -102;
}

// A Unix socket bound at Name, as a program of ours leaves it; -1 when it cannot be made.
int BoundSocket(const QString &Name)
{
    const int Fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (Fd < 0)
        return -1;
    sockaddr_un Addr {};
    Addr.sun_family = AF_UNIX;
    ::strncpy(Addr.sun_path, QFile::encodeName(Name).constData(), sizeof Addr.sun_path - 1);
    if (::bind(Fd, reinterpret_cast<sockaddr *>(&Addr), sizeof Addr) != 0) {
        ::close(Fd);
        return -1;
    }
    return Fd;
}

mode_t ModeOf(const QString &Path)
{
    struct stat St {};
    return ::lstat(QFile::encodeName(Path).constData(), &St) == 0 ? St.st_mode : 0;
}

} // namespace

TEST_F(SingleInstance, NameFromTheUserAndTheSettingsFilesCanonicalPath)
{
    QTemporaryDir Other;
    ASSERT_TRUE(QDir().mkpath(Runtime.path() + QStringLiteral("/sub")));
    const QString Name = TSingleInstance::ServerName(Settings);
    EXPECT_TRUE(Name.startsWith(Runtime.path() + QStringLiteral("/kestrun-%1-").arg(::geteuid())))
        << Name.toStdString();
    EXPECT_EQ(TSingleInstance::ServerName(Runtime.path() + QStringLiteral("/sub/../Kestrun.ini")), Name);
    EXPECT_NE(TSingleInstance::ServerName(Other.path() + QStringLiteral("/Kestrun.ini")), Name)
        << "two copies in two folders run side by side";
    EXPECT_NE(TSingleInstance::ServerName(Runtime.path() + QStringLiteral("/sub/Kestrun.ini")), Name);

    // Without a runtime folder: a bare name, which Qt puts in its temporary folder.
    qunsetenv("XDG_RUNTIME_DIR");
    const QString Bare = TSingleInstance::ServerName(Settings);
    EXPECT_FALSE(Bare.contains(QLatin1Char('/'))) << Bare.toStdString();
    EXPECT_EQ(Bare, QFileInfo(Name).fileName());
}

TEST_F(SingleInstance, SecondStartAsksTheFirstToShowItsWindowAndEnds)
{
    TSingleInstance First(Settings);
    int Shown = 0;
    QObject::connect(&First, &TSingleInstance::showRequested, [&] { ++Shown; });
    ASSERT_FALSE(First.AskRunningOrListen());
    ASSERT_TRUE(First.Listening());
    EXPECT_EQ(ModeOf(First.Name()) & 0777, 0700u) << "user-only access";

    // The second start blocks on its socket, so it runs on a thread of its own.
    std::atomic<int> SecondResult {-1};
    std::thread Second([&] {
        TSingleInstance Again(Settings);
        SecondResult = Again.AskRunningOrListen() ? 1 : 0;
    });
    EXPECT_TRUE(RunUntil([&] { return SecondResult != -1 && Shown > 0; }));
    Second.join();
    EXPECT_EQ(SecondResult, 1);
    EXPECT_EQ(Shown, 1);
    EXPECT_TRUE(First.Listening()) << "the first one goes on";

    // Another folder's copy is not this one.
    QTemporaryDir Other;
    TSingleInstance Elsewhere(Other.path() + QStringLiteral("/Kestrun.ini"));
    EXPECT_FALSE(Elsewhere.AskRunningOrListen());
    EXPECT_TRUE(Elsewhere.Listening());
    EXPECT_EQ(Shown, 1);
}

TEST_F(SingleInstance, SocketLeftByACrashDoesNotBlockTheNextStart)
{
    const QString Name = TSingleInstance::ServerName(Settings);
    // A bound socket whose process is gone: the file stays, nobody accepts.
    const int Fd = BoundSocket(Name);
    ASSERT_GE(Fd, 0);
    ::close(Fd);
    ASSERT_TRUE(S_ISSOCK(ModeOf(Name)));
    TSingleInstance Next(Settings);
    EXPECT_FALSE(Next.AskRunningOrListen());
    EXPECT_TRUE(Next.Listening());
}

TEST_F(SingleInstance, ProgramThatNoLongerAnswersDoesNotEndTheNextStart)
{
    // A program on its way out (its window closed, its settings being saved) still listens
    // but takes no request: the connection and the request go through, no answer comes.
    const QString Name = TSingleInstance::ServerName(Settings);
    const int Fd = BoundSocket(Name);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(::listen(Fd, 4), 0);
    TSingleInstance Next(Settings);
    EXPECT_FALSE(Next.AskRunningOrListen()) << "the start goes on";
    EXPECT_TRUE(Next.Listening());
    ::close(Fd);
}

TEST_F(SingleInstance, AnythingButTheOneRequestIsDroppedUnanswered)
{
    TSingleInstance First(Settings);
    int Shown = 0;
    QObject::connect(&First, &TSingleInstance::showRequested, [&] { ++Shown; });
    ASSERT_FALSE(First.AskRunningOrListen());

    const QByteArray Request = TSingleInstance::ShowRequest();
    const QByteArray Wrong[] = {
        QByteArray(),
        QByteArray("kestrun quit\n"),
        Request.left(Request.size() - 1) + 'X',
        Request + Request,
        Request + "extra",
        QByteArray(4096, 'k'),
    };
    for (const QByteArray &Data : Wrong) {
        SCOPED_TRACE(Data.left(40).toStdString());
        std::atomic<int> Answered {-100};
        std::thread Client([&] { Answered = RawExchange(First.Name(), Data); });
        EXPECT_TRUE(RunUntil([&] { return Answered != -100; }, 8000));
        Client.join();
        EXPECT_EQ(Answered, 0) << "closed without an answer";
        EXPECT_EQ(Shown, 0);
    }
    // Still serving the real request after all that.
    QByteArray Answer;
    std::atomic<int> Answered {-100};
    std::thread Client([&] { Answered = RawExchange(First.Name(), Request, &Answer); });
    EXPECT_TRUE(RunUntil([&] { return Answered != -100; }));
    Client.join();
    EXPECT_EQ(Answer, QByteArray("ok\n"));
    EXPECT_EQ(Shown, 1);
}

// Another user can neither connect (user-only socket) nor, with the socket opened to all,
// be heard (the server checks who is at the other end).
TEST_F(SingleInstance, AnotherUsersConnectionIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a client as another user (CI runs as root)";
    // A folder the other user may search, so that only the socket's own mode stands guard.
    ASSERT_EQ(::chmod(QFile::encodeName(Runtime.path()).constData(), 0755), 0);
    TSingleInstance First(Settings);
    int Shown = 0;
    QObject::connect(&First, &TSingleInstance::showRequested, [&] { ++Shown; });
    ASSERT_FALSE(First.AskRunningOrListen());
    const auto Pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };

    EXPECT_EQ(RawExchangeAsNobody(First.Name(), TSingleInstance::ShowRequest(), Pump), 198)
        << "connect refused with EACCES (0: connected, 1: answered, " << NobodyUnreachable << ": no user change)";
    EXPECT_EQ(Shown, 0);

    ASSERT_EQ(::chmod(QFile::encodeName(First.Name()).constData(), 0777), 0);
    EXPECT_EQ(RawExchangeAsNobody(First.Name(), TSingleInstance::ShowRequest(), Pump), 0)
        << "connected, and closed unanswered (1: answered)";
    Pump();
    EXPECT_EQ(Shown, 0);
}

// Without a runtime folder the socket sits in the shared temporary folder, still user-only.
TEST_F(SingleInstance, WithoutARuntimeFolderTheSocketIsStillUserOnly)
{
    qunsetenv("XDG_RUNTIME_DIR");
    QTemporaryDir Own;
    TSingleInstance First(Own.path() + QStringLiteral("/Kestrun.ini"));
    ASSERT_FALSE(First.AskRunningOrListen());
    ASSERT_TRUE(First.Listening());
    const QString Full = QDir::temp().filePath(First.Name());
    EXPECT_TRUE(S_ISSOCK(ModeOf(Full))) << Full.toStdString();
    EXPECT_EQ(ModeOf(Full) & 0777, 0700u);
}

// A first start that is busy (loading a large file, or its machine loaded) for longer than
// a second start used to wait is waited for, and keeps the file to itself.
TEST_F(SingleInstance, BusyFirstStartIsWaitedForAndNotJoined)
{
    TSingleInstance First(Settings);
    int Shown = 0;
    QObject::connect(&First, &TSingleInstance::showRequested, [&] { ++Shown; });
    ASSERT_FALSE(First.AskRunningOrListen());
    struct stat Before {};
    ASSERT_EQ(::lstat(QFile::encodeName(First.Name()).constData(), &Before), 0);

    std::atomic<int> SecondResult {-1};
    std::atomic<bool> SecondListens {false};
    std::thread Second([&] {
        TSingleInstance Again(Settings);
        SecondResult = Again.AskRunningOrListen() ? 1 : 0;
        SecondListens = Again.Listening();
    });
    // Busy: no event is handled for 3.5 s.
    std::this_thread::sleep_for(std::chrono::milliseconds(3500));
    EXPECT_TRUE(RunUntil([&] { return SecondResult != -1; }, 10000));
    Second.join();
    EXPECT_EQ(SecondResult, 1) << "the second start ends";
    EXPECT_FALSE(SecondListens);
    EXPECT_EQ(Shown, 1) << "once the first one could, it took the request";
    EXPECT_TRUE(First.Listening());
    struct stat After {};
    ASSERT_EQ(::lstat(QFile::encodeName(First.Name()).constData(), &After), 0);
    EXPECT_EQ(After.st_ino, Before.st_ino) << "the first one's socket is still its own";
}

// Two starts on one settings file with different runtime folders, or none, are still one
// program: the lock lives beside the settings file and names the owner's socket.
TEST_F(SingleInstance, AnotherRuntimeFolderOnTheSameFileFindsTheOwner)
{
    TSingleInstance First(Settings);
    int Shown = 0;
    QObject::connect(&First, &TSingleInstance::showRequested, [&] { ++Shown; });
    ASSERT_FALSE(First.AskRunningOrListen());

    QTemporaryDir OtherRuntime;
    for (const QByteArray &Folder : {QFile::encodeName(OtherRuntime.path()), QByteArray()}) {
        SCOPED_TRACE(Folder.isEmpty() ? "no runtime folder" : "another runtime folder");
        if (Folder.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", Folder);
        const int Before = Shown;
        std::atomic<int> SecondResult {-1};
        std::thread Second([&] {
            TSingleInstance Again(Settings);
            SecondResult = Again.AskRunningOrListen() ? 1 : 0;
        });
        EXPECT_TRUE(RunUntil([&] { return SecondResult != -1 && Shown > Before; }));
        Second.join();
        EXPECT_EQ(SecondResult, 1);
        EXPECT_EQ(Shown, Before + 1);
    }
}

// An owner that never answers (stopped, hung) is not joined: the wait ends, bounded, and
// the start does not take the file.
TEST_F(SingleInstance, OwnerThatNeverAnswersIsNotJoined)
{
    TSingleInstance First(Settings);
    ASSERT_FALSE(First.AskRunningOrListen());
    std::atomic<int> Claimed {-1};
    std::atomic<bool> Listens {true};
    std::atomic<long long> WaitedFor {0};
    std::thread Second([&] {
        TSingleInstance Again(Settings);
        Claimed = Again.Claim(TSingleInstance::ShowRequest(), nullptr, 1500, [&](long long Pid) { WaitedFor = Pid; });
        Listens = Again.Listening() || Again.Owns();
    });
    Second.join(); // the first one handles no event meanwhile
    EXPECT_EQ(Claimed, TSingleInstance::NoAnswer);
    EXPECT_FALSE(Listens);
    EXPECT_EQ(WaitedFor, static_cast<long long>(::getpid())) << "the wait names the owner";
}

// Starts racing on one file: exactly one owns it, whatever the order.
TEST_F(SingleInstance, RacingStartsMakeExactlyOneOwner)
{
    constexpr int Starts = 8;
    std::atomic<int> Owners {0};
    std::atomic<int> Go {0};
    std::vector<std::unique_ptr<TSingleInstance>> Kept(Starts);
    std::vector<std::thread> Threads;
    for (int I = 0; I < Starts; ++I)
        Threads.emplace_back([&, I] {
            auto Start = std::make_unique<TSingleInstance>(Settings);
            ++Go;
            while (Go < Starts)
                std::this_thread::yield();
            if (Start->Claim(TSingleInstance::ShowRequest(), nullptr, 300) == TSingleInstance::Owner)
                ++Owners;
            Kept[I] = std::move(Start); // the owner keeps the lock until the end
        });
    for (std::thread &T : Threads)
        T.join();
    EXPECT_EQ(Owners, 1);
}

// A settings folder reached through a link (the user's config folder elsewhere) is one
// file: the lock is taken on the file itself, whichever path names it.
TEST_F(SingleInstance, ALinkedSettingsFolderIsTheSameFile)
{
    QTemporaryDir Real;
    const QString Link = Runtime.path() + QStringLiteral("/linked");
    ASSERT_TRUE(QFile::link(Real.path(), Link));
    TSingleInstance First(Real.path() + QStringLiteral("/Kestrun.ini"));
    ASSERT_FALSE(First.AskRunningOrListen());
    TSingleInstance Through(Link + QStringLiteral("/Kestrun.ini"));
    EXPECT_EQ(Through.Claim(TSingleInstance::ShowRequest(), nullptr, 300), TSingleInstance::NoAnswer)
        << "never a second owner";
}

// Requests other than the show request go to the handler: only a whole line of our own
// user, within the limit, with nothing after it; the answer, however long, arrives whole.
TEST_F(SingleInstance, RequestsReachTheHandlerOnlyWhole)
{
    TSingleInstance First(Settings);
    ASSERT_FALSE(First.AskRunningOrListen());
    QList<QByteArray> Handled;
    const QByteArray Long = "ok " + QByteArray(1 << 20, 'x') + '\n';
    First.SetHandler([&](const QByteArray &Line) -> QByteArray {
        Handled << Line;
        if (Line == "kestrun 2 ping")
            return "ok running\n";
        if (Line == "kestrun 2 list")
            return Long;
        return QByteArray();
    });
    const auto Exchange = [&](const QByteArray &Data, QByteArray *Answer) {
        std::atomic<int> Got {-100};
        std::thread Client([&] { Got = RawExchange(First.Name(), Data, Answer); });
        EXPECT_TRUE(RunUntil([&] { return Got != -100; }, 8000));
        Client.join();
        return int(Got);
    };

    const QByteArray Oversized = "kestrun 2 add message=" + QByteArray(TSingleInstance::MaxRequestBytes, 'm') + '\n';
    for (const QByteArray &Bad : {QByteArray("kestrun 2 frobnicate\n"), Oversized, QByteArray("kestrun 2 ping\nmore"),
                                  QByteArray("kestrun 2 ping\nkestrun 2 ping\n")}) {
        SCOPED_TRACE(Bad.left(30).toStdString());
        EXPECT_EQ(Exchange(Bad, nullptr), 0) << "dropped unanswered";
    }
    EXPECT_EQ(Handled, QList<QByteArray>({"kestrun 2 frobnicate"})) << "only the malformed whole line was looked at";

    QByteArray Answer;
    EXPECT_EQ(Exchange("kestrun 2 ping\n", &Answer), 11);
    EXPECT_EQ(Answer, QByteArray("ok running\n"));
    Answer.clear();
    Exchange("kestrun 2 list\n", &Answer);
    EXPECT_EQ(Answer.size(), Long.size());
    EXPECT_TRUE(Answer == Long);

    // Another user, even with the socket opened to all, is never heard.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(QFile::encodeName(Runtime.path()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(First.Name()).constData(), 0777), 0);
        Handled.clear();
        const auto Pump = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); };
        EXPECT_EQ(RawExchangeAsNobody(First.Name(), "kestrun 2 ping\n", Pump), 0) << "connected, closed unanswered";
        Pump();
        EXPECT_TRUE(Handled.isEmpty());
    }
}

// A start that gave up waiting (its owner was busy) has said the command failed; the owner
// must not carry it out later behind its back.
TEST_F(SingleInstance, ARequestWhoseSenderGaveUpIsNotCarriedOut)
{
    TSingleInstance First(Settings);
    ASSERT_FALSE(First.AskRunningOrListen());
    int Handled = 0;
    First.SetHandler([&](const QByteArray &) -> QByteArray {
        ++Handled;
        return "ok done\n";
    });
    std::atomic<int> Claimed {-1};
    std::thread Second([&] {
        TSingleInstance Again(Settings);
        Claimed = Again.Claim("kestrun 2 ping\n", nullptr, 300);
    });
    Second.join(); // the owner is busy all along
    EXPECT_EQ(Claimed, TSingleInstance::NoAnswer);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(Handled, 0);
}

// A second start with its launcher's token asks in the newer form; a program from before
// that drops it unanswered and is asked the plain way, which every version answers.
TEST_F(SingleInstance, ANewerShowRequestFallsBackToThePlainOne)
{
    TSingleInstance First(Settings);
    ASSERT_FALSE(First.AskRunningOrListen());
    int Shown = 0;
    QObject::connect(&First, &TSingleInstance::showRequested, [&] { ++Shown; });
    QList<QByteArray> Handled;
    QByteArray Known; // what the running program understands besides the plain request
    First.SetHandler([&](const QByteArray &Line) -> QByteArray {
        Handled << Line;
        return Line == Known ? QByteArray("ok shown\n") : QByteArray();
    });
    const QByteArray Newer = "kestrun 2 show token=abc\n";
    const auto Ask = [&](QByteArray *Answer) {
        std::atomic<int> Result {-1};
        std::thread Second([&] {
            TSingleInstance Again(Settings);
            Result = Again.Claim(Newer, Answer, 5000, {}, TSingleInstance::ShowRequest());
        });
        EXPECT_TRUE(RunUntil([&] { return Result != -1; }, 8000));
        Second.join();
        return int(Result);
    };

    QByteArray Answer;
    EXPECT_EQ(Ask(&Answer), TSingleInstance::Answered);
    EXPECT_EQ(Answer, QByteArray("ok\n"));
    EXPECT_TRUE(RunUntil([&] { return Shown == 1; }));
    EXPECT_EQ(Handled, QList<QByteArray>({"kestrun 2 show token=abc"})) << "asked once the newer way";

    Known = Newer.chopped(1);
    Handled.clear();
    EXPECT_EQ(Ask(&Answer), TSingleInstance::Answered);
    EXPECT_EQ(Answer, QByteArray("ok shown\n"));
    EXPECT_EQ(Handled.size(), 1);
    EXPECT_EQ(Shown, 1) << "a program that knows it is not asked twice";
}
