// SPDX-License-Identifier: GPL-3.0-or-later
// The autostart entry: its Exec line by the desktop entry rules, written and removed in a
// private XDG_CONFIG_HOME.
#include "core/Errors.h"
#include "platform/system/Autostart.h"
#include "support/AsNobody.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gmock/gmock.h>

namespace {

// Checks the autostart entry from its smallest part upwards: the quoting of one argument, the text
// of a whole entry, then the file on disk. A table drives the quoting test, while the file tests
// share a fixture that points XDG_CONFIG_HOME to a temporary folder, so the user's real entry is
// not touched. The write failure needs a user whom permissions bind, so under root the attempt is
// made in a child process with another user id.
struct TQuoteCase
{
    const char *Name;
    const char *Argument;
    const char *Written;
};

class DesktopExec : public testing::TestWithParam<TQuoteCase>
{
};

class Autostart : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        m_old = qgetenv("XDG_CONFIG_HOME");
        // Has to be set before the test body asks for the entry's path, which lies below this
        // folder.
        qputenv("XDG_CONFIG_HOME", Dir.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_old); }

    // A missing file also gives an empty string, so a test checks AutostartEnabled before it
    // compares the text.
    QString Entry() const
    {
        QFile F(AutostartEntryPath());
        return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()) : QString();
    }

    QTemporaryDir Dir;

private:
    QByteArray m_old;
};

} // namespace

// A dollar sign forces quotes and gets a backslash, which the second step doubles, so two stand
// before it in the file. A backslash in the path becomes two and then four. A percent sign is
// doubled without needing quotes, and an empty argument becomes a pair of quotes so that it still
// counts as one.
TEST_P(DesktopExec, Argument)
{
    EXPECT_EQ(DesktopExecArgument(QString::fromUtf8(GetParam().Argument)).toStdString(), GetParam().Written);
}

// Quoting first (the reserved characters, then \" \` \$ \\ inside quotes), then the
// string escapes of the value, which double every backslash again.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopExec,
    testing::Values(TQuoteCase{"Program", "/usr/bin/kestrun", "/usr/bin/kestrun"},
                    TQuoteCase{"Option", "--tray", "--tray"},
                    TQuoteCase{"Blank", "/home/ann/My Programs/kestrun", "\"/home/ann/My Programs/kestrun\""},
                    TQuoteCase{"Apostrophe", "/opt/a'b/kestrun", "\"/opt/a'b/kestrun\""},
                    TQuoteCase{"Dollar", "/opt/$HOME/kestrun", "\"/opt/\\\\$HOME/kestrun\""},
                    TQuoteCase{"DoubleQuotes", "/opt/say \"hi\"/k", "\"/opt/say \\\\\"hi\\\\\"/k\""},
                    TQuoteCase{"Backslash", "/opt/back\\slash/k", "\"/opt/back\\\\\\\\slash/k\""},
                    TQuoteCase{"Backticks", "/opt/`x`/k", "\"/opt/\\\\`x\\\\`/k\""},
                    TQuoteCase{"Percent", "/opt/100%/k", "/opt/100%%/k"},
                    TQuoteCase{"ShellCharacters", "/opt/a~b;c&d|e*f?g#h(i)j<k>l",
                               "\"/opt/a~b;c&d|e*f?g#h(i)j<k>l\""},
                    TQuoteCase{"LineBreak", "/opt/new\nline/k", "\"/opt/new\\nline/k\""},
                    TQuoteCase{"NonAscii", "/opt/Wecker äöü/k", "\"/opt/Wecker äöü/k\""},
                    TQuoteCase{"Empty", "", "\"\""}),
    [](const testing::TestParamInfo<TQuoteCase> &I) { return std::string(I.param.Name); });

TEST(AutostartEntry, Text)
{
    // The same path appears in two forms: TryExec names a single file and takes it bare, blanks
    // included, while Exec is a command line, where the blank would split the path without quotes.
    EXPECT_EQ(AutostartEntryText(QStringLiteral("/home/ann/My Programs/kestrun"), {QStringLiteral("--tray")})
                  .toStdString(),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Kestrun\n"
              "Comment=Alarm clock and reminder in the notification area\n"
              "Icon=kestrun\n"
              "TryExec=/home/ann/My Programs/kestrun\n"
              "Exec=\"/home/ann/My Programs/kestrun\" --tray\n"
              "Terminal=false\n");
}

TEST_F(Autostart, WrittenForTheRunningProgramAndRemoved)
{
    EXPECT_EQ(AutostartEntryPath(), Dir.filePath(QStringLiteral("autostart/kestrun.desktop")));
    EXPECT_FALSE(AutostartEnabled());
    SetAutostart(true);
    ASSERT_TRUE(AutostartEnabled()) << "the folder is made as well";
    // The expected path is that of the running executable, here the test itself.
    EXPECT_EQ(Entry(),
              AutostartEntryText(QCoreApplication::applicationFilePath(), {QStringLiteral("--tray")}));
    SetAutostart(true);
    EXPECT_TRUE(AutostartEnabled()) << "a second write replaces the first";
    SetAutostart(false);
    EXPECT_FALSE(AutostartEnabled());
    EXPECT_TRUE(QFileInfo(Dir.filePath(QStringLiteral("autostart"))).isDir()) << "the folder stays";
    SetAutostart(false);
    EXPECT_FALSE(AutostartEnabled()) << "removing what is not there is no failure";
}

// A folder the user cannot write to: the failure names the entry, and nothing is left.
TEST_F(Autostart, WriteFailureNamesTheEntry)
{
    const QString Folder = Dir.filePath(QStringLiteral("autostart"));
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("autostart")));
    // Read and enter, but no write: existing entries could be seen, yet no file can be created in
    // the folder.
    ASSERT_TRUE(QFile::setPermissions(Folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // True only if EWriteError came and no check has failed so far. The child needs this as a
    // value, because failures recorded there do not reach the parent process.
    const auto Refused = [] {
        try {
            SetAutostart(true);
        } catch (const EWriteError &E) {
            EXPECT_EQ(E.Message(), QStringLiteral("Unable to write to %1").arg(AutostartEntryPath()));
            EXPECT_FALSE(AutostartEnabled());
            return !testing::Test::HasFailure();
        }
        ADD_FAILURE() << "written into a read-only folder";
        return false;
    };
    // Tries a real write instead of looking at the user id: if it works, permissions do not bind
    // this user and the child is needed.
    QFile Probe(Folder + QStringLiteral("/probe"));
    if (!Probe.open(QIODevice::WriteOnly)) {
        Refused();
        return;
    }
    // Root writes into read-only folders: the write runs as an ordinary user who owns them.
    Probe.close();
    // Leaves the folder empty again for the real attempt.
    Probe.remove();
    // The outer folder changes hands too: it is open to its owner alone, so the other user could
    // not even reach the inner one.
    for (const QString &P : {Dir.path(), Folder})
        ASSERT_EQ(::chown(QFile::encodeName(P).constData(), NobodyId, NobodyId), 0);
    const int Status = RunAsNobody([&] { return Refused() ? 0 : 1; });
    EXPECT_EQ(Status, 0) << "1: refused wrongly as the other user, " << NobodyUnreachable
                         << ": could not change user";
}
