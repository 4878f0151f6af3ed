// SPDX-License-Identifier: GPL-3.0-or-later
// A save that runs into the file-size limit (the way a full disk fails a write, but
// reachable without privileges) raises the write error and leaves the old file as it
// was. The limit is set in a child process so that it touches nothing else.
#include "core/Errors.h"
#include "core/Settings.h"
#include "support/FakeSettingsTarget.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

enum TOutcome
{
    WriteErrorWithPath = 10,
    NoError = 11,
    OtherError = 12,
    WrongMessage = 13
};

// Runs SaveSettings in a child under a file-size limit of Limit bytes.
int SaveUnderLimit(TFakeSettingsTarget &Target, const QString &Path, rlim_t Limit)
{
    const pid_t Child = fork();
    if (Child == 0) {
        // The program ignores SIGXFSZ at start for the same reason: the write must fail, not kill.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit L{Limit, Limit};
        setrlimit(RLIMIT_FSIZE, &L);
        try {
            SaveSettings(Target, Path);
        } catch (const EWriteError &E) {
            _exit(E.Message() == QStringLiteral("Unable to write to ") + Path ? WriteErrorWithPath
                                                                              : WrongMessage);
        } catch (...) {
            _exit(OtherError);
        }
        _exit(NoError);
    }
    int Status = 0;
    if (Child < 0 || waitpid(Child, &Status, 0) != Child)
        return -1;
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
}

class SaveLimit : public testing::TestWithParam<rlim_t>
{
};

// Limits below the new file's size: nothing written, one block, most of the file.
TEST_P(SaveLimit, FailsWithThePathAndKeepsTheOldFile)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("Kestrun.ini"));
    {
        QFile F(Path);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("; hand-written\n[Sound]\nTone1=350\n");
    }
    const QByteArray Before = ReadAll(Path);

    TFakeSettingsTarget Target;
    for (int I = 0; I < 50; ++I)
        Target.Add((I * 60 + 1) / 86400.0, TAlarm::Persistent, QString(100, QLatin1Char('x')));

    EXPECT_EQ(SaveUnderLimit(Target, Path, GetParam()), WriteErrorWithPath);
    EXPECT_EQ(ReadAll(Path), Before);
    EXPECT_THAT(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), testing::ElementsAre("Kestrun.ini"));

    // Without a limit the same save goes through.
    EXPECT_EQ(SaveUnderLimit(Target, Path, RLIM_INFINITY), NoError);
    EXPECT_TRUE(ReadAll(Path).contains("Event49="));
}

INSTANTIATE_TEST_SUITE_P(Limits, SaveLimit, testing::Values(rlim_t(0), rlim_t(1024), rlim_t(6000)));

} // namespace
