// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/SystemClock.h"
#include "platform/system/TimeZoneWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Puts TZ back as it was when the test ends.
class TzGuard
{
public:
    TzGuard() : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {}
    ~TzGuard()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

class TimeZone : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int Argc = 1;
        static char Name[] = "unit_test_TimeZone";
        static char *Argv[] = {Name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(Argc, Argv);
    }

    // Events for up to Ms, or until Done holds.
    static void Pump(int Ms, const std::function<bool()> &Done = {})
    {
        QElapsedTimer T;
        T.start();
        while (T.elapsed() < Ms && !(Done && Done()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    TzGuard Guard;
};

} // namespace

// The offset and the next daylight-saving change are worked out from the zone in force:
// after ZoneChanged at once, where localtime_r alone keeps the old zone for good.
TEST_F(TimeZone, ClockReadsTheZoneAgainWhenItChanges)
{
    qputenv("TZ", "UTC");
    tzset();
    TSystemClock Clock;
    const int64_t Utc = Clock.LocalMSecs();
    EXPECT_EQ(Clock.MSecsToOffsetChange(), -1);

    qputenv("TZ", "Asia/Kolkata");
    Clock.ZoneChanged();
    EXPECT_NEAR(double(Clock.LocalMSecs() - Utc), 5.5 * 3600 * 1000, 1000);
    EXPECT_EQ(Clock.MSecsToOffsetChange(), -1);

    qputenv("TZ", "Europe/Berlin");
    Clock.ZoneChanged();
    const int64_t Berlin = Clock.LocalMSecs() - Utc;
    EXPECT_TRUE(std::abs(Berlin - 3600000) < 1000 || std::abs(Berlin - 7200000) < 1000) << Berlin;
    const int64_t ToChange = Clock.MSecsToOffsetChange();
    EXPECT_GT(ToChange, 0);
    EXPECT_LT(ToChange, int64_t(366) * 86400 * 1000);
}

// A new zone comes as a link renamed over localtime (or timezone rewritten): one notice
// per burst; other files of the folder are no change. A TZ set by the user stays theirs.
TEST_F(TimeZone, WatchSeesANewZoneFileAndNothingElse)
{
    qunsetenv("TZ");
    QTemporaryDir Etc;
    ASSERT_TRUE(Etc.isValid());
    const QString LocalTime = Etc.filePath(QStringLiteral("localtime"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/zoneinfo/UTC"), LocalTime));
    TTimeZoneWatch Watch(nullptr, Etc.path());
    ASSERT_TRUE(Watch.IsWatching());
    int Changes = 0;
    QObject::connect(&Watch, &TTimeZoneWatch::changed, [&] { ++Changes; });

    QFile Other(Etc.filePath(QStringLiteral("hostname")));
    ASSERT_TRUE(Other.open(QIODevice::WriteOnly));
    Other.write("box\n");
    Other.close();
    Pump(200);
    EXPECT_EQ(Changes, 0);

    const QString New = Etc.filePath(QStringLiteral(".localtime.new"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/share/zoneinfo/Asia/Kolkata"), New));
    ASSERT_EQ(std::rename(QFile::encodeName(New).constData(), QFile::encodeName(LocalTime).constData()), 0);
    Pump(2000, [&] { return Changes > 0; });
    EXPECT_EQ(Changes, 1);

    QFile Name(Etc.filePath(QStringLiteral("timezone")));
    ASSERT_TRUE(Name.open(QIODevice::WriteOnly));
    Name.write("Asia/Kolkata\n");
    Name.close();
    Pump(2000, [&] { return Changes > 1; });
    EXPECT_EQ(Changes, 2);

    for (const char *Users : {"Europe/Berlin", ""}) {
        qputenv("TZ", Users);
        TTimeZoneWatch UsersOwn(nullptr, Etc.path());
        EXPECT_FALSE(UsersOwn.IsWatching()) << Users;
    }
}
