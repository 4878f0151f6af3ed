// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/AppPaths.h"

#include "core/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Works out where the settings and help files are and creates the settings file when it has to.
// SettingsLocation combines ExecutableDir, UserConfigHome and ProgramFolderIsOwn through
// ChooseSettingsLocation: the file lies beside the program if that folder is the user's own, and
// otherwise in the per-user configuration folder, with a file beside the program as its seed.
// PrepareSettingsFile then acts on that result. Choosing a location writes nothing to disk; only
// MakeSettingsFolder and PrepareSettingsFile do.
const QString IniName = QStringLiteral("Kestrun.ini");
const QString HelpName = QStringLiteral("Kestrun.hlp");

QString WithSlash(QString Dir)
{
    if (!Dir.endsWith(QLatin1Char('/')))
        Dir += QLatin1Char('/');
    return Dir;
}

// mkdir -p, the last level with Mode; an existing folder keeps its mode.
bool MakeDir(const QString &Dir, mode_t Mode)
{
    const QFileInfo Info(Dir);
    if (Info.isDir())
        return true;
    if (!QDir().mkpath(Info.absolutePath()))
        return false;
    const QByteArray Native = QFile::encodeName(Dir);
    // Another process may create the folder between the check above and this call. EEXIST
    // therefore counts as success, provided that a folder is what exists.
    return ::mkdir(Native.constData(), Mode) == 0 || (errno == EEXIST && QFileInfo(Dir).isDir());
}

} // namespace

QString ExecutableDir()
{
    // The kernel's link names the real file, links resolved.
    QString Exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    QString Dir;
    // Without a readable link the application's own answer is used, and before there is an
    // application object, the current folder.
    if (!Exe.isEmpty())
        Dir = QFileInfo(Exe).absolutePath();
    else if (QCoreApplication::instance())
        Dir = QCoreApplication::applicationDirPath();
    else
        Dir = QFileInfo(QStringLiteral(".")).absoluteFilePath();
    return WithSlash(Dir);
}

TSettingsLocation ChooseSettingsLocation(const QString &ExeDir, const QString &ConfigHome,
                                         const std::function<bool(const QString &)> &OwnFolder)
{
    TSettingsLocation Location;
    const QString Beside = WithSlash(ExeDir) + IniName;
    // The ownership test is passed in, so the choice itself does not depend on the real owner of
    // ExeDir.
    if (OwnFolder(ExeDir)) {
        Location.Path = Beside;
        return Location;
    }
    Location.PerUser = true;
    Location.Path = WithSlash(ConfigHome) + QStringLiteral("kestrun/") + IniName;
    // The seed is set only when the file is there; an empty SeedPath means that there are no
    // defaults to copy.
    if (QFileInfo(Beside).isFile())
        Location.SeedPath = Beside;
    return Location;
}

bool SettingsBesideProgram(const QString &ExeDir, uint32_t User, uint32_t FolderOwner, bool Writable)
{
    // Cleaned first, so that a path like /opt/../usr/bin is recognised, and ended with a slash, so
    // that /usr itself matches while /usrlocal does not.
    const QString Dir = WithSlash(QDir::cleanPath(ExeDir));
    return User == FolderOwner && Writable && !Dir.startsWith(QStringLiteral("/usr/"));
}

bool ProgramFolderIsOwn(const QString &ExeDir)
{
    struct stat St {};
    // A folder that cannot be examined counts as not the user's own, which leads to the per-user
    // file.
    if (::stat(QFile::encodeName(ExeDir).constData(), &St) != 0)
        return false;
    return SettingsBesideProgram(ExeDir, ::geteuid(), St.st_uid, DirWritable(ExeDir));
}

bool DirWritable(const QString &Dir)
{
    // Creating the temporary file of a save and renaming it needs write and search
    // rights; the effective ids decide, as they do for the save itself.
    const QByteArray Native = QFile::encodeName(Dir);
    return ::faccessat(AT_FDCWD, Native.constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

QString UserConfigHome()
{
    const QString Xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the base directory specification asks; it would
    // depend on the current folder.
    if (!Xdg.isEmpty() && QDir::isAbsolutePath(Xdg))
        return WithSlash(Xdg);
    return WithSlash(QDir::homePath()) + QStringLiteral(".config/");
}

TSettingsLocation SettingsLocation()
{
    const TSettingsLocation Location =
        ChooseSettingsLocation(ExecutableDir(), UserConfigHome(), [](const QString &Dir) { return ProgramFolderIsOwn(Dir); });
    if (!Location.PerUser)
        qCInfo(lcSettings, "settings file %s (beside the program)", qUtf8Printable(Location.Path));
    else if (Location.SeedPath.isEmpty())
        qCInfo(lcSettings, "settings file %s (per user: the program's folder is not the user's own)",
               qUtf8Printable(Location.Path));
    else
        qCInfo(lcSettings, "settings file %s (per user: the program's folder is not the user's own; default %s)",
               qUtf8Printable(Location.Path), qUtf8Printable(Location.SeedPath));
    return Location;
}

QString SettingsFilePath()
{
    return SettingsLocation().Path;
}

bool MakeSettingsFolder(const TSettingsLocation &Location)
{
    return !Location.PerUser || MakeDir(QFileInfo(Location.Path).absolutePath(), 0700);
}

bool PrepareSettingsFile(const TSettingsLocation &Location)
{
    if (!Location.PerUser)
        return true;
    const QFileInfo File(Location.Path);
    if (!MakeDir(File.absolutePath(), 0700)) {
        qCWarning(lcSettings, "cannot create %s", qUtf8Printable(File.absolutePath()));
        return false;
    }
    // An existing file is left alone, so the seed matters only the first time.
    if (File.exists())
        return true;
    // Stays empty without a seed or when the seed cannot be read. The file is then created empty,
    // and this is not a failure.
    QByteArray Seed;
    if (!Location.SeedPath.isEmpty()) {
        QFile In(Location.SeedPath);
        if (In.open(QIODevice::ReadOnly))
            Seed = In.readAll();
        else
            qCWarning(lcSettings, "cannot read the default %s", qUtf8Printable(Location.SeedPath));
    }
    // Written whole or not at all: a half copy would pass for the user's own file.
    QSaveFile Out(Location.Path);
    // With the fallback off, opening fails where no temporary file can be made, instead of writing
    // into the target directly.
    Out.setDirectWriteFallback(false);
    // The permissions are set on the temporary file before commit renames it, so the settings file
    // appears under its name already limited to its owner. A failure at any step leaves no new
    // file there.
    if (!Out.open(QIODevice::WriteOnly) || Out.write(Seed) != Seed.size() ||
        !Out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !Out.commit()) {
        qCWarning(lcSettings, "cannot create %s", qUtf8Printable(Location.Path));
        return false;
    }
    return true;
}

QString HelpFilePath(const QString &ExeDir)
{
    const QString Beside = WithSlash(ExeDir) + HelpName;
    if (QFileInfo(Beside).isFile())
        return Beside;
    // For a program in /usr/bin this gives /usr/share/kestrun/Kestrun.hlp.
    const QString Installed =
        QDir::cleanPath(WithSlash(ExeDir) + QStringLiteral("../share/kestrun/") + HelpName);
    // When neither file exists the path beside the program is returned all the same, so a result
    // does not prove that the file is there.
    return QFileInfo(Installed).isFile() ? Installed : Beside;
}

QString HelpFilePath()
{
    return HelpFilePath(ExecutableDir());
}
