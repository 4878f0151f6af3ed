// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/EndOfRun.h"
#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <optional>

namespace {

// Runs the end-of-run functions against a host that only counts and records, so no real file, box
// or exit is involved. Each test sets the failure flags, makes one call such as EndRunNow and then
// reads the records. EndNow returns to its caller here, which lets the assertions after the call
// run. The last test needs no host: it writes real recovery files in a temporary folder and takes
// their notes back.
struct TFakeHost : TEndOfRunHost
{
    bool SaveFails = false;
    bool RecoveryFails = false;
    int Saves = 0;
    QStringList Boxes;
    // Empty until EndNow is called, so a run that never ended can be told from one that ended with
    // code 0.
    std::optional<int> Ended;
    int Recoveries = 0;

    void SaveSettings() override
    {
        // Counted before the throw, so Saves is the number of attempts, failed ones included.
        ++Saves;
        if (SaveFails)
            throw EWriteError(QStringLiteral("/x/Kestrun.ini"));
    }
    void ShowErrorBox(const QString &Text) override { Boxes.append(Text); }
    QString WriteRecovery(QString &Error) override
    {
        ++Recoveries;
        if (RecoveryFails) {
            // A failed recovery returns an empty path and puts the reason in Error.
            Error = QStringLiteral("disk full");
            return {};
        }
        return QStringLiteral("/home/u/.config/kestrun/Kestrun-recovered-1.ini");
    }
    void EndNow(int Code) override { Ended = Code; }
};

} // namespace

// The session manager's request to save never ends the program (the logout may still be
// cancelled); a failure asks whether a box may be shown only then, and shows one only
// when it may.
TEST(EndOfRun, CommitDataSavesAndGoesOn)
{
    struct TCase
    {
        bool SaveFails, Allows;
        int Asked;
        int BoxesShown;
    };
    // A good save asks nothing. After a failed one the question is asked once, and its answer
    // decides between no box and one.
    for (const TCase C : {TCase{false, true, 0, 0}, TCase{true, false, 1, 0}, TCase{true, true, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "save fails " << C.SaveFails << ", allows " << C.Allows);
        TFakeHost Host;
        Host.SaveFails = C.SaveFails;
        int Asked = 0;
        CommitSessionData(Host, [&] {
            ++Asked;
            return C.Allows;
        });
        EXPECT_EQ(Host.Saves, 1);
        EXPECT_EQ(Asked, C.Asked);
        EXPECT_EQ(Host.Boxes.size(), qsizetype(C.BoxesShown));
        // EXPECT_EQ does not stop the test, and Boxes[0] on an empty list would be out of range,
        // so the text is read only in the case that expects a box.
        if (C.BoxesShown) {
            EXPECT_EQ(Host.Boxes[0], "Unable to write to /x/Kestrun.ini");
        }
        EXPECT_FALSE(Host.Ended.has_value());
        EXPECT_EQ(Host.Recoveries, 0);
    }
}

// An end nobody can answer ends the program whatever happens, never with a box.
TEST(EndOfRun, AForcedEndAlwaysEnds)
{
    struct TCase
    {
        bool SaveFails, RecoveryFails;
        int Recoveries, Code;
    };
    // A good save ends with code 0 and writes no recovery file. A failed save tries recovery once
    // and ends with code 1, whether or not the recovery works.
    for (const TCase C : {TCase{false, false, 0, 0}, TCase{true, false, 1, 1}, TCase{true, true, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << "save fails " << C.SaveFails << ", recovery fails " << C.RecoveryFails);
        TFakeHost Host;
        Host.SaveFails = C.SaveFails;
        Host.RecoveryFails = C.RecoveryFails;
        EndRunNow(Host, QStringLiteral("SIGTERM received"));
        EXPECT_EQ(Host.Recoveries, C.Recoveries);
        // An empty optional equals no int, so this also fails when EndNow was never called.
        EXPECT_EQ(Host.Ended, C.Code);
        EXPECT_TRUE(Host.Boxes.isEmpty());
    }
}

TEST(EndOfRun, RecoveryFilesAreNewEachTimeAndToldOnce)
{
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    // Neither level of this path exists yet; the first write has to make both.
    const QString Folder = Dir.filePath(QStringLiteral("config/kestrun"));
    // One fixed time for all three writes makes their names clash: the second gets "-2" instead of
    // replacing the first.
    const QDateTime Now(QDate(2026, 12, 24), QTime(18, 5, 9));
    QString Error;
    const QString First = WriteRecoveryFile("[Sound]\nTone1=350\n", Folder, QStringLiteral("/opt/k/Kestrun.ini"), Now, Error);
    const QString Second = WriteRecoveryFile("[Sound]\nTone1=400\n", Folder, QStringLiteral("/opt/k/Kestrun.ini"), Now, Error);
    const QString Gone = WriteRecoveryFile("x", Folder, QStringLiteral("/opt/k/Kestrun.ini"), Now, Error);
    EXPECT_EQ(First, Folder + "/Kestrun-recovered-20261224-180509.ini");
    EXPECT_EQ(Second, Folder + "/Kestrun-recovered-20261224-180509-2.ini");
    // The mask 0x7077 leaves out Qt's 0x0700 bits, which repeat the rights for the current user.
    // What remains must be 0x7000: all rights for the owner, none for group or others.
    EXPECT_EQ(QFile::permissions(Folder) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QFile F(First);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    // The first line is an INI comment, so the file can still be read as settings; the bytes
    // handed in follow unchanged.
    EXPECT_EQ(F.readAll(), "; Kestrun could not save /opt/k/Kestrun.ini on 2026-12-24T18:05:09; these are the "
                           "settings and events it held.\n[Sound]\nTone1=350\n");
    EXPECT_EQ(F.permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A file the user has meanwhile removed is not told of.
    ASSERT_TRUE(QFile::remove(Gone));
    // Notes come back in the order of writing, and taking them uses them up: the next call finds
    // none.
    EXPECT_EQ(TakeRecoveryNotes(Folder), (QStringList{First, Second}));
    EXPECT_TRUE(TakeRecoveryNotes(Folder).isEmpty());
    EXPECT_TRUE(RecoveryNoticeText({}, QStringLiteral("/opt/k/Kestrun.ini")).isEmpty());

    // A folder that cannot be made: no file, and why.
    QFile Blocker(Dir.filePath(QStringLiteral("plain")));
    // A plain file where a folder is needed makes the creation fail whatever rights the user
    // running the test has.
    ASSERT_TRUE(Blocker.open(QIODevice::WriteOnly));
    Blocker.close();
    // Cleared so that the text found below can only come from this call.
    Error.clear();
    EXPECT_TRUE(WriteRecoveryFile("x", Dir.filePath(QStringLiteral("plain/kestrun")), {}, Now, Error).isEmpty());
    EXPECT_FALSE(Error.isEmpty());
}
