// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// The directory of the running executable, with its trailing '/': where the program's
// own files live, whatever the working directory or a symbolic link it was started by.
QString ExecutableDir();

// Where the settings live for this run.
struct TSettingsLocation
{
    // The file read at start and written at every save.
    QString Path;
    // Per user only: the file beside the executable, read as the starting point while
    // Path does not exist yet. Empty when there is none.
    QString SeedPath;
    bool PerUser = false;
};

// The rule: "Kestrun.ini" beside the executable when its directory is the user's own
// (OwnFolder, below), else ConfigHome/kestrun/Kestrun.ini, where a file beside the program
// seeds a new user's file. ExeDir and ConfigHome end in '/' or not, either way.
TSettingsLocation ChooseSettingsLocation(const QString &ExeDir, const QString &ConfigHome,
                                         const std::function<bool(const QString &)> &OwnFolder);

// Whether the program's folder may hold the settings: the running user owns it and can
// write it, and it is not under /usr (a build tree, a copy in one's own folder). Root is no
// exception: run from an installed program it keeps its own file per user like anyone, and
// the members of a group that may write /usr/local/bin do not share one there.
bool SettingsBesideProgram(const QString &ExeDir, uint32_t User, uint32_t FolderOwner, bool Writable);
// The same for this process and the folder as it is on disk (effective user, real owner).
bool ProgramFolderIsOwn(const QString &ExeDir);
// The rule for this process, logged in kestrun.settings.
TSettingsLocation SettingsLocation();
// The settings file of this run (SettingsLocation().Path).
QString SettingsFilePath();

// Whether this process may create and replace files in Dir.
bool DirWritable(const QString &Dir);
// $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
QString UserConfigHome();
// Per user: makes the settings folder (0700), so that its real path is known before
// anything is named after it. False when it cannot be made.
bool MakeSettingsFolder(const TSettingsLocation &Location);
// Per user: makes the folder (0700) and, while there is no file yet, creates it (0600)
// from the seed, or empty, so that every later save keeps that mode. Beside the
// executable: nothing. False when the folder or the file cannot be made; the first
// save then reports the path.
bool PrepareSettingsFile(const TSettingsLocation &Location);

// "Kestrun.hlp" beside the executable, else in the installed data folder
// (<prefix>/share/kestrun beside <prefix>/bin); the former when neither exists.
QString HelpFilePath(const QString &ExeDir);
QString HelpFilePath();
