// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/QtSignalTimer.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <QTimerEvent>
#include <gmock/gmock.h>

namespace {

// Records timer registrations instead of running them, so restarts can be counted without a clock.
class TRecordingDispatcher : public QAbstractEventDispatcher
{
public:
    // One timer start as Qt asked for it. The id and the object are dropped, so Registered keeps
    // just the order, interval and type of the starts.
    struct TRegistration
    {
        qint64 Interval;
        Qt::TimerType Type;
    };
    std::vector<TRegistration> Registered;
    int Unregistered = 0;

    bool processEvents(QEventLoop::ProcessEventsFlags) override { return false; }
    void registerSocketNotifier(QSocketNotifier *) override {}
    void unregisterSocketNotifier(QSocketNotifier *) override {}
    void registerTimer(int, qint64 Interval, Qt::TimerType Type, QObject *) override
    {
        Registered.push_back({Interval, Type});
    }
    // Reports success after counting. Qt restarts a running QTimer by killing it and starting it
    // again, so a restart shows up both here and in Registered.
    bool unregisterTimer(int) override
    {
        ++Unregistered;
        return true;
    }
    bool unregisterTimers(QObject *) override { return true; }
    QList<TimerInfo> registeredTimers(QObject *) const override { return {}; }
    int remainingTime(int) override { return 0; }
    void wakeUp() override {}
    void interrupt() override {}
};

// Call this first in a test: it sets up the dispatcher and the application once, then clears the
// counts, including any stop left by a previous test's timer going out of scope.
TRecordingDispatcher &Dispatcher()
{
    static TRecordingDispatcher *D = [] {
        auto *New = new TRecordingDispatcher; // owned by the application's thread
        // Qt takes a custom dispatcher for the main thread only before the application object
        // exists, so this must run ahead of App below.
        QCoreApplication::setEventDispatcher(New);
        return New;
    }();
    // The application keeps a reference to the count and to the argument array, so they must live
    // as long as it does.
    static int Argc = 1;
    static char Name[] = "test";
    static char *Argv[] = {Name, nullptr};
    static QCoreApplication App(Argc, Argv);
    D->Registered.clear();
    D->Unregistered = 0;
    return *D;
}

TEST(QtSignalTimer, StartsPreciseAndDisabled)
{
    TRecordingDispatcher &D = Dispatcher();
    TQtSignalTimer T;
    EXPECT_FALSE(T.Enabled());
    T.SetInterval(500);
    EXPECT_TRUE(D.Registered.empty());
    T.SetEnabled(true);
    ASSERT_EQ(D.Registered.size(), 1u);
    EXPECT_EQ(D.Registered[0].Interval, 500);
    EXPECT_EQ(D.Registered[0].Type, Qt::PreciseTimer);
    EXPECT_TRUE(T.Enabled());
}

TEST(QtSignalTimer, SameIntervalAndEnablingAgainKeepTheRhythm)
{
    TRecordingDispatcher &D = Dispatcher();
    TQtSignalTimer T;
    T.SetInterval(500);
    T.SetEnabled(true);
    // What a second event's StartAlarmSignal does to the running timer.
    T.SetInterval(500);
    T.SetEnabled(true);
    // A second registration here would mean that the running period had begun anew.
    EXPECT_EQ(D.Registered.size(), 1u);
    EXPECT_EQ(D.Unregistered, 0);
    // A different interval does restart it.
    T.SetInterval(250);
    ASSERT_EQ(D.Registered.size(), 2u);
    EXPECT_EQ(D.Registered[1].Interval, 250);
}

TEST(QtSignalTimer, DisablingStopsOnce)
{
    TRecordingDispatcher &D = Dispatcher();
    TQtSignalTimer T;
    T.SetInterval(500);
    T.SetEnabled(true);
    T.SetEnabled(false);
    T.SetEnabled(false);
    EXPECT_FALSE(T.Enabled());
    EXPECT_EQ(D.Unregistered, 1);
}

TEST(QtSignalTimer, TimeoutComesFromTheExposedTimer)
{
    Dispatcher();
    TQtSignalTimer T;
    int Steps = 0;
    QObject::connect(T.Timer(), &QTimer::timeout, [&Steps] { ++Steps; });
    T.SetInterval(500);
    T.SetEnabled(true);
    // The dispatcher runs no timers, so the tick is sent by hand. QTimer ignores events with
    // another id, so the timer must be enabled first to have an id to pass.
    QTimerEvent Tick(T.Timer()->timerId());
    QCoreApplication::sendEvent(T.Timer(), &Tick);
    EXPECT_EQ(Steps, 1);
}

} // namespace
