// SPDX-License-Identifier: GPL-3.0-or-later
// A command-line request's round trip against a running program's socket: connect, send,
// the program applies it, the answer comes back and is read (and for a list, printed).
// Targets: a command at most 20 ms; a list of 10,000 events at most 100 ms.
#include "core/Requests.h"
#include "platform/system/SingleInstance.h"
#include "tests/support/FakeEventList.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Measures whole request round trips between a client on the benchmark's thread and a server on
// another thread of the same process. TServer fills a THost with events, listens through
// TSingleInstance and passes each request to AnswerRequest; Ask connects anew for every request.
// Both sides must be built with the same settings path, since that is how the client finds the
// server. The host has a fixed time and date and its Save does nothing, so no settings file is
// written within the measured time.
class THost : public TRequestHost
{
public:
    TFakeEventList List;
    TAlarmPool EventPool;
    TEventListControl &Events() override { return List; }
    TAlarmPool &Pool() override { return EventPool; }
    TDateTime Now() const override { return 0.5; }
    TDateTime Today() const override { return 46000; }
    void Save() override {}
    void Quit() override {}
    void Show(const QString &, const QString &) override {}
};

// The running program: a socket server with its own event loop on a thread of its own.
class TServer
{
public:
    explicit TServer(int Events)
    {
        // Set before the thread starts, so that both sides see the same runtime directory; it
        // holds for the whole process.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        m_settings = m_dir.filePath(QStringLiteral("Kestrun.ini"));
        // The host, the socket owner and the timer are made inside the thread because Qt objects
        // belong to the thread that creates them, and their events must be handled by this loop.
        m_thread.reset(QThread::create([this, Events] {
            THost Host;
            for (int I = 0; I < Events; ++I)
                Host.List.Add(Host.EventPool, (I + 1) / (Events + 2.0), TAlarm::Persistent,
                              QStringLiteral("Event number %1 with a message of some length").arg(I));
            TSingleInstance Owner(m_settings);
            Owner.AskRunningOrListen();
            Owner.SetHandler([&Host](const QByteArray &Line) { return AnswerRequest(Line, Host); });
            QEventLoop Loop;
            QTimer Poll;
            // The destructor only sets a flag from its own thread; the timer sees it within about
            // 20 ms and ends the loop from inside.
            QObject::connect(&Poll, &QTimer::timeout, &Loop, [&] {
                if (m_stop)
                    Loop.quit();
            });
            Poll.start(20);
            // Set only after listening has begun and the handler is in place, so the constructor
            // does not return before a client can be answered.
            m_ready = true;
            Loop.exec();
        }));
        m_thread->start();
        while (!m_ready)
            std::this_thread::yield();
    }
    ~TServer()
    {
        // The flag must come before the wait, or the loop would never end; the wait keeps the
        // members alive until the thread is done with them.
        m_stop = true;
        m_thread->wait();
    }
    const QString &Settings() const { return m_settings; }

private:
    QTemporaryDir m_dir;
    QString m_settings;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_ready {false};
    std::atomic<bool> m_stop {false};
};

void EnsureApp()
{
    // QCoreApplication keeps references to these, so they must live as long as it does.
    static int Argc = 1;
    static char Name[] = "bench_Requests";
    static char *Argv[] = {Name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(Argc, Argv);
}

QByteArray Ask(const QString &Settings, const TRequest &R)
{
    TSingleInstance Client(Settings);
    QByteArray Answer;
    // Any outcome but an answer gives an empty array, which the callers' checks turn into a
    // skipped benchmark.
    if (Client.Claim(EncodeRequest(R), &Answer, 2000) != TSingleInstance::Answered)
        return QByteArray();
    return Answer;
}

void BM_CommandRoundTrip(benchmark::State &State)
{
    EnsureApp();
    TServer Server(int(State.range(0)));
    TRequest Add;
    Add.Verb = TRequest::Add;
    TRequest Remove;
    Remove.Verb = TRequest::Remove;
    // Later than every event the server starts with: of 10,000, the last is at 10000/10002 of a
    // day, about 23:59:42. Each remove takes back the add before it, so the list does not grow.
    Add.Time = Remove.Time = QStringLiteral("23:59:59");
    Add.Message = QStringLiteral("tea");
    for (auto _ : State) {
        const QByteArray Added = Ask(Server.Settings(), Add);
        const QByteArray Removed = Ask(Server.Settings(), Remove);
        if (!Added.startsWith("ok ") || !Removed.startsWith("ok ")) {
            State.SkipWithError("no answer");
            break;
        }
    }
    State.SetLabel("one add and one remove per iteration");
}
// The round trip is the wall time; the default CPU figure leaves out the server's thread.
BENCHMARK(BM_CommandRoundTrip)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ListRoundTrip(benchmark::State &State)
{
    EnsureApp();
    TServer Server(int(State.range(0)));
    TRequest List;
    List.Verb = TRequest::List;
    for (auto _ : State) {
        const std::optional<TAnswer> Answer = DecodeAnswer(Ask(Server.Settings(), List));
        if (!Answer || Answer->Events.size() != State.range(0)) {
            State.SkipWithError("no list");
            break;
        }
        benchmark::DoNotOptimize(FormatEventList(Answer->Events, false).size());
    }
}
BENCHMARK(BM_ListRoundTrip)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
