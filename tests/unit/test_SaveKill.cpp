// SPDX-License-Identifier: GPL-3.0-or-later
// A save killed at any moment leaves the settings file whole: either the version before
// the save or the one after it, never a mix. A child process saves in a loop and is
// killed with SIGKILL after a random delay; the file is then read back.
#include "core/Settings.h"
#include "support/FakeSettingsTarget.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <new>
#include <random>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<unreadable>");
}

// A file of a few kilobytes: a save takes well under the longest delay, so the kills
// land in every phase of it, the write of the new file included.
void Fill(TFakeSettingsTarget &T, char Tag)
{
    T.Sound.Tone1 = Tag == 'A' ? 440 : 880;
    const QString Text = QString(100, QLatin1Char(Tag));
    for (int I = 0; I < 30; ++I)
        T.Add((I * 60 + 1) / 86400.0, TAlarm::Persistent, QStringLiteral("%1 %2").arg(I).arg(Text));
}

void SleepMicroseconds(long Us)
{
    timespec Ts{Us / 1000000, (Us % 1000000) * 1000};
    while (nanosleep(&Ts, &Ts) != 0) {
    }
}

// Written by the child around each save: save k has started, save k is done.
struct TProgress
{
    std::atomic<int> Started{0};
    std::atomic<int> Done{0};
};

TEST(SaveKill, FileIsAlwaysTheOldOrTheNewVersion)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Path = Dir.filePath(QStringLiteral("Kestrun.ini"));
    TFakeSettingsTarget A, B;
    Fill(A, 'A');
    Fill(B, 'B');

    // The two versions the file alternates between, each written over the other. These
    // saves also tell how long one takes on this machine and build.
    const auto Begin = std::chrono::steady_clock::now();
    SaveSettings(A, Path);
    SaveSettings(B, Path);
    const QByteArray VersionB = ReadAll(Path);
    SaveSettings(A, Path);
    const QByteArray VersionA = ReadAll(Path);
    SaveSettings(B, Path);
    const long SaveUs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Begin)
            .count() /
        4);
    ASSERT_EQ(ReadAll(Path), VersionB);
    ASSERT_NE(VersionA, VersionB);
    ASSERT_GT(VersionA.size(), 3000);
    // Save k writes A when k is odd and B when it is even; before the first, the file is B.
    auto VersionAfter = [&](int K) { return K % 2 ? VersionA : VersionB; };

    void *Shared =
        mmap(nullptr, sizeof(TProgress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(Shared, MAP_FAILED);
    auto *Progress = new (Shared) TProgress;

    std::mt19937 Random(20240607);
    // Kills spread over the first few saves of the loop: at least 0-2 ms, more on a slow build.
    std::uniform_int_distribution<long> Delay(0, std::max(2000L, 3 * SaveUs));
    int InsideSave = 0, SavesDone = 0, LeftBehind = 0;
    constexpr int Rounds = 200;
    for (int Round = 0; Round < Rounds; ++Round) {
        Progress->Started = 0;
        Progress->Done = 0;
        int Ready[2];
        ASSERT_EQ(pipe(Ready), 0);
        const pid_t Child = fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            close(Ready[0]);
            [[maybe_unused]] const ssize_t Sent = write(Ready[1], "r", 1);
            for (int K = 1;; ++K) {
                Progress->Started = K;
                try {
                    SaveSettings(K % 2 ? A : B, Path);
                } catch (...) {
                    _exit(2);
                }
                Progress->Done = K;
            }
        }
        // The delay counts from the start of the child's loop, not from the fork.
        close(Ready[1]);
        char Byte = 0;
        [[maybe_unused]] const ssize_t Got = read(Ready[0], &Byte, 1);
        close(Ready[0]);
        SleepMicroseconds(Delay(Random));
        ASSERT_EQ(kill(Child, SIGKILL), 0);
        int Status = 0;
        ASSERT_EQ(waitpid(Child, &Status, 0), Child);
        ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL) << "the save loop ended by itself";

        const int Started = Progress->Started, Done = Progress->Done;
        const QByteArray Now = ReadAll(Path);
        if (Started == Done) {
            EXPECT_EQ(Now, VersionAfter(Done)) << "round " << Round << ", killed after save " << Done;
        } else {
            ASSERT_EQ(Started, Done + 1);
            ++InsideSave;
            EXPECT_TRUE(Now == VersionAfter(Done) || Now == VersionAfter(Started))
                << "round " << Round << ", killed inside save " << Started << ": neither version ("
                << Now.size() << " bytes)";
        }
        SavesDone += Done;

        // A kill between naming the new file and renaming it may leave that name behind.
        const QStringList Files = QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &Name : Files) {
            if (Name == QLatin1String("Kestrun.ini"))
                continue;
            ++LeftBehind;
            QFile::remove(Dir.filePath(Name));
        }
        // The next round starts from the file as this one left it: B or A, whichever it is.
        if (Now == VersionA)
            SaveSettings(B, Path);
    }
    Progress->~TProgress();
    munmap(Shared, sizeof(TProgress));
    RecordProperty("MicrosecondsPerSave", int(SaveUs));
    RecordProperty("KilledInsideSave", InsideSave);
    RecordProperty("SavesCompleted", SavesDone);
    RecordProperty("TemporaryFilesLeft", LeftBehind);
    // Nearly every kill lands inside a save (they run back to back); if they did not, the
    // test would prove nothing.
    EXPECT_GT(InsideSave, Rounds / 2);
    EXPECT_GT(SavesDone, 0);
}

} // namespace
