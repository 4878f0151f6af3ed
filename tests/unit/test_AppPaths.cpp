// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/AppPaths.h"
#include "support/AsNobody.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks where the program looks for its settings and help files by running the path functions
// against temporary folders. Most settings tests work in two steps: ChooseSettingsLocation picks a
// path from the program's folder, the config home and a writability callback, and
// PrepareSettingsFile then acts on the location it returned. The rules about users and owners are
// tested once as plain data and once against real permissions, where root hands the checks to a
// child process. Tests that change the working directory or XDG_CONFIG_HOME put the old state
// back, because both belong to the whole process.
bool WriteFile(const QString &Path, const QByteArray &Data)
{
    QFile F(Path);
    return F.open(QIODevice::WriteOnly) && F.write(Data) == Data.size();
}

// A file that cannot be opened reads as "<missing>", so an expected empty content matches only a
// file that exists.
QByteArray ReadFile(const QString &Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<missing>");
}

// The mask keeps the permission bits and drops the file type. A failed stat gives 0, which equals
// neither 0700 nor 0600, so a missing path fails the mode checks.
mode_t ModeOf(const QString &Path)
{
    struct stat St {};
    return ::stat(QFile::encodeName(Path).constData(), &St) == 0 ? (St.st_mode & 07777) : 0;
}

// The program's folder and a config home, both in a temporary folder.
struct Folders
{
    // Must stay the first member: the paths below are initialised from it in declaration order.
    // Its destructor removes the whole tree.
    QTemporaryDir Tmp;
    QString Exe = Tmp.path() + QStringLiteral("/bin/");
    QString Config = Tmp.path() + QStringLiteral("/config");
    QString Beside = Exe + QStringLiteral("Kestrun.ini");
    QString PerUser = Config + QStringLiteral("/kestrun/Kestrun.ini");
    // Only the program's folder is made. Config stays absent, so a test can see whether the tested
    // code creates it.
    Folders() { QDir().mkpath(Exe); }
};

} // namespace

TEST(AppPaths, ExecutableDirIsTheRunningExecutablesNotTheWorkingDirectory)
{
    const QString Dir = ExecutableDir();
    EXPECT_TRUE(QFileInfo(Dir).isAbsolute());
    EXPECT_TRUE(Dir.endsWith(QLatin1Char('/')));
    // Finding this test's own binary in the folder proves that it is the right one. The name has
    // to follow the test target if that is renamed.
    EXPECT_TRUE(QFileInfo::exists(Dir + QStringLiteral("unit_test_AppPaths"))) << Dir.toStdString();
    // The build tree is writable: the settings stay beside the program.
    EXPECT_EQ(SettingsFilePath(), Dir + QStringLiteral("Kestrun.ini"));

    QTemporaryDir Elsewhere;
    const QString Cwd = QDir::currentPath();
    // From here until the old folder is restored, a result built from the working directory would
    // differ from Dir.
    ASSERT_TRUE(QDir::setCurrent(Elsewhere.path()));
    EXPECT_EQ(ExecutableDir(), Dir);
    QDir::setCurrent(Cwd);
}

TEST(AppPaths, LocationRule)
{
    // Writable is the callback's answer, the two file flags say what is on disk beforehand, and
    // the two Expect flags are the wanted result.
    struct Case
    {
        const char *Name;
        bool Writable;
        bool BesideFile;
        bool PerUserFile;
        bool ExpectPerUser;
        bool ExpectSeed;
    };
    // A location is per user exactly when the folder is not writable. The seed is named whenever
    // such a row has a file beside the program, even if the per-user file exists: the last row
    // expects a seed path, yet its content must stay Tone1=500.
    const Case Cases[] = {
        {"writable folder", true, false, false, false, false},
        {"writable folder with a file", true, true, false, false, false},
        {"writable folder, a per-user file is ignored", true, true, true, false, false},
        {"read-only folder, no file anywhere", false, false, false, true, false},
        {"read-only folder, the file beside is the default", false, true, false, true, true},
        {"read-only folder, the per-user file exists", false, false, true, true, false},
        {"read-only folder, both exist", false, true, true, true, true},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        // New folders for each row, so that files made for one row cannot influence the next.
        Folders F;
        if (C.BesideFile) {
            ASSERT_TRUE(WriteFile(F.Beside, "[Sound]\nTone1=400\n"));
        }
        if (C.PerUserFile) {
            ASSERT_TRUE(QDir().mkpath(F.Config + QStringLiteral("/kestrun")));
            ASSERT_TRUE(WriteFile(F.PerUser, "[Sound]\nTone1=500\n"));
        }
        QString Asked;
        // The callback replaces the real permission check and records its argument, which shows
        // that the program's folder is the one asked about, not the config home.
        const TSettingsLocation L = ChooseSettingsLocation(F.Exe, F.Config, [&](const QString &Dir) {
            Asked = Dir;
            return C.Writable;
        });
        EXPECT_EQ(Asked, F.Exe);
        EXPECT_EQ(L.PerUser, C.ExpectPerUser);
        EXPECT_EQ(L.Path, C.ExpectPerUser ? F.PerUser : F.Beside);
        EXPECT_EQ(L.SeedPath, C.ExpectSeed ? F.Beside : QString());

        // Starting up: the per-user file is made once, from the default when there is one,
        // and a file the user already has is never replaced.
        ASSERT_TRUE(PrepareSettingsFile(L));
        if (C.ExpectPerUser) {
            // Modes are checked only for what PrepareSettingsFile made. Files and folders written
            // by the test itself get their modes from the umask.
            if (!C.PerUserFile) {
                EXPECT_EQ(ModeOf(F.Config + QStringLiteral("/kestrun")), 0700u);
            }
            // The user's 500 wins over the default's 400. With neither file an empty one is
            // expected, which ReadFile tells apart from a missing one.
            const QByteArray Expected = C.PerUserFile ? "[Sound]\nTone1=500\n"
                                        : C.BesideFile ? "[Sound]\nTone1=400\n"
                                                       : "";
            EXPECT_EQ(ReadFile(F.PerUser), Expected);
            if (!C.PerUserFile) {
                EXPECT_EQ(ModeOf(F.PerUser), 0600u);
            }
        } else if (!C.PerUserFile) {
            // The row with an ignored per-user file is left out here, because the test made the
            // config folder itself.
            EXPECT_FALSE(QFileInfo::exists(F.Config)) << "nothing made per user";
        }
        if (C.BesideFile) {
            EXPECT_EQ(ReadFile(F.Beside), "[Sound]\nTone1=400\n") << "the default is only read";
        }
    }
}

// Beside the program only in a folder of the user's own outside /usr; root is no exception.
TEST(AppPaths, SettingsBesideTheProgramOnlyInAFolderOfTheUsersOwn)
{
    // Ids and writability are passed in as plain values, so a row can describe users and folders
    // that this machine does not have.
    struct Case
    {
        const char *Name;
        const char *Dir;
        uint32_t User;
        uint32_t Owner;
        bool Writable;
        bool Beside;
    };
    // Three conditions must hold together: the owner is the user, the folder is writable, and the
    // path does not lie in /usr. The path is judged after resolving "..": "/usr/../home/ann/bin"
    // becomes "/home/ann/bin" and passes. "/usrdata/kestrun" passes too, so comparing the first
    // four letters would not be enough.
    const Case Cases[] = {
        {"build tree of one's own", "/home/ann/kestrun/build/default/bin", 1000, 1000, true, true},
        {"a copy in one's own folder, trailing slash", "/home/ann/opt/kestrun/bin/", 1000, 1000, true, true},
        {"one's own folder, mode 0555", "/home/ann/opt/kestrun/bin", 1000, 1000, false, false},
        {"another user's folder that one may write (0777, or the group's)", "/srv/shared/kestrun", 1000, 1001, true,
         false},
        {"another user's folder, read-only", "/home/bob/kestrun", 1000, 1001, false, false},
        {"root in its own build tree", "/root/kestrun/build/bin", 0, 0, true, true},
        {"root, the installed program (sudo kestrun)", "/usr/bin", 0, 0, true, false},
        {"root, /usr/local/bin", "/usr/local/bin", 0, 0, true, false},
        {"a member of group staff, /usr/local/bin root:staff 2775", "/usr/local/bin", 1000, 0, true, false},
        {"the owner of a folder under /usr", "/usr/local/opt/kestrun", 1000, 1000, true, false},
        {"/usr itself", "/usr", 0, 0, true, false},
        {"a path through /usr that leaves it", "/usr/../home/ann/bin", 1000, 1000, true, true},
        {"a folder whose name only begins like /usr", "/usrdata/kestrun", 1000, 1000, true, true},
    };
    for (const Case &C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(SettingsBesideProgram(QString::fromUtf8(C.Dir), C.User, C.Owner, C.Writable), C.Beside);
    }
}

TEST(AppPaths, ConfigFolderOfItsOwnUnderTheConfigHome)
{
    // The slashes are the other way round from LocationRule: none after the program's folder, one
    // after the config home. The same per-user path must come out.
    Folders F;
    const TSettingsLocation L =
        ChooseSettingsLocation(F.Exe.chopped(1), F.Config + QLatin1Char('/'), [](const QString &) { return false; });
    EXPECT_EQ(L.Path, F.PerUser);
    // A config home that does not exist yet is made on the way.
    ASSERT_TRUE(PrepareSettingsFile(L));
    EXPECT_TRUE(QFileInfo(F.PerUser).isFile());
}

TEST(AppPaths, ConfigHomeFromTheEnvironmentOnlyWhenAbsolute)
{
    const QByteArray Saved = qgetenv("XDG_CONFIG_HOME");
    // Presence is kept apart from the value, so that a variable set to an empty string is put back
    // as set and an absent one ends absent.
    const bool Had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(UserConfigHome(), QStringLiteral("/somewhere/config/"));
    // A relative value counts as no value: it gives the same folder under the home directory as
    // the unset variable below.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(UserConfigHome(), QDir::homePath() + QStringLiteral("/.config/"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(UserConfigHome(), QDir::homePath() + QStringLiteral("/.config/"));
    if (Had)
        qputenv("XDG_CONFIG_HOME", Saved);
}

TEST(AppPaths, PerUserFileThatCannotBeMadeIsReported)
{
    Folders F;
    // A plain file where the config home should be.
    ASSERT_TRUE(WriteFile(F.Config, "x"));
    // Filled in by hand to reach PrepareSettingsFile directly. No folder can be made below a plain
    // file, not even by root, so the failure does not depend on who runs the test.
    TSettingsLocation L;
    L.PerUser = true;
    L.Path = F.PerUser;
    EXPECT_FALSE(PrepareSettingsFile(L));
}

// The real check against the file system's permissions. Root writes anywhere, so under
// root the check runs in a child as an unprivileged user.
TEST(AppPaths, ReadOnlyFolderByItsRealPermissions)
{
    QTemporaryDir Tmp;
    const QString Own = Tmp.path() + QStringLiteral("/own");
    const QString Shut = Tmp.path() + QStringLiteral("/shut");
    ASSERT_TRUE(QDir().mkpath(Own));
    ASSERT_TRUE(QDir().mkpath(Shut));
    // QTemporaryDir makes its folder for the owner alone. Without this the other user could not
    // reach the folders inside, and the checks in the child would fail for the wrong reason.
    ASSERT_EQ(::chmod(QFile::encodeName(Tmp.path()).constData(), 0755), 0);
    if (::geteuid() != 0) {
        // An ordinary user owns both folders, so dropping the write bits is enough to shut one.
        // They are put back before the temporary folder is removed.
        ASSERT_EQ(::chmod(QFile::encodeName(Shut).constData(), 0555), 0);
        EXPECT_TRUE(DirWritable(Own));
        EXPECT_FALSE(DirWritable(Shut));
        ::chmod(QFile::encodeName(Shut).constData(), 0755);
        // The remaining cases change owners, which takes root.
        return;
    }
    // Root-owned 0755 for the other user; its own folder is the other one. A third folder
    // is the other user's but shut (0555), a fourth root's but open to all (0777).
    const QString OwnShut = Tmp.path() + QStringLiteral("/own-shut");
    const QString Open = Tmp.path() + QStringLiteral("/open");
    ASSERT_TRUE(QDir().mkpath(OwnShut));
    ASSERT_TRUE(QDir().mkpath(Open));
    ASSERT_EQ(::chown(QFile::encodeName(Own).constData(), NobodyId, NobodyId), 0);
    ASSERT_EQ(::chown(QFile::encodeName(OwnShut).constData(), NobodyId, NobodyId), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(OwnShut).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(Open).constData(), 0777), 0);
    EXPECT_TRUE(DirWritable(Shut)) << "root";
    EXPECT_TRUE(ProgramFolderIsOwn(Shut)) << "root's own folder";
    // Root can write into this folder, so the refusal must come from the owner and not from the
    // permissions.
    EXPECT_FALSE(ProgramFolderIsOwn(Own)) << "root in another user's folder";
    // The child's results come back as bits of one number, each set bit being a failure. A status
    // of 6, for example, means 2 + 4: root's folder seemed writable and the location was not per
    // user.
    const int Status = RunAsNobody([&] {
        const bool OwnOk = DirWritable(Own);
        const bool ShutOk = DirWritable(Shut);
        const TSettingsLocation L =
            ChooseSettingsLocation(Shut, Own, [](const QString &D) { return ProgramFolderIsOwn(D); });
        return (OwnOk ? 0 : 1) | (ShutOk ? 2 : 0) | (L.PerUser ? 0 : 4) | (ProgramFolderIsOwn(Own) ? 0 : 8) |
               (ProgramFolderIsOwn(OwnShut) ? 16 : 0) | (ProgramFolderIsOwn(Open) ? 32 : 0);
    });
    EXPECT_EQ(Status, 0) << "1: own folder not writable, 2: root's folder writable, 4: not per user, "
                         << "8: own folder not taken, 16: own shut folder taken, 32: root's open folder taken, "
                         << NobodyUnreachable << ": could not change user";
}

TEST(AppPaths, HelpFileBesideTheProgramElseInTheDataFolder)
{
    QTemporaryDir Tmp;
    const QString Bin = Tmp.path() + QStringLiteral("/usr/bin/");
    const QString Share = Tmp.path() + QStringLiteral("/usr/share/kestrun/");
    ASSERT_TRUE(QDir().mkpath(Bin));
    ASSERT_TRUE(QDir().mkpath(Share));
    // The three states build on each other: no file, then only the one in the data folder, then
    // both. The order of the writes matters, since the file beside the program hides the other
    // from then on.
    EXPECT_EQ(HelpFilePath(Bin), Bin + QStringLiteral("Kestrun.hlp")) << "neither: the usual place, reported missing";
    ASSERT_TRUE(WriteFile(Share + QStringLiteral("Kestrun.hlp"), "<html/>"));
    EXPECT_EQ(HelpFilePath(Bin), Share + QStringLiteral("Kestrun.hlp"));
    ASSERT_TRUE(WriteFile(Bin + QStringLiteral("Kestrun.hlp"), "<html/>"));
    EXPECT_EQ(HelpFilePath(Bin), Bin + QStringLiteral("Kestrun.hlp"));
}
