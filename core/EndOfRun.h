// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// What the end of a run needs of the program. The main window implements it; tests use
// a fake.
class TEndOfRunHost
{
public:
    virtual ~TEndOfRunHost() = default;
    // Writes the settings file; raises on failure, leaving the old file as it was.
    virtual void SaveSettings() = 0;
    virtual void ShowErrorBox(const QString &Text) = 0;
    // Keeps what a save would have written somewhere else: the recovery file's path, or
    // empty with Error set when that fails too.
    virtual QString WriteRecovery(QString &Error) = 0;
    // Ends the process at once (in the program it does not return).
    virtual void EndNow(int Code) = 0;
};

// The session manager asks the program to save before the session may end. The program
// goes on running: the user may still cancel the logout, and the session's real end
// comes later (EndRunNow). A failed save is shown only when AllowsInteraction, asked
// only then, says the session manager lets the program talk to the user.
void CommitSessionData(TEndOfRunHost &Host, const std::function<bool()> &AllowsInteraction);

// The program must end now (SIGTERM, SIGHUP, the session's end) and nobody can answer a
// box: save and end; when the save fails, keep what it holds in a recovery file, say
// where in the log, and end all the same (status 1). Why names the cause for the log.
void EndRunNow(TEndOfRunHost &Host, const QString &Why);

// Recovery files: "Kestrun-recovered-<date>-<time>.ini" in Folder, which is made (0700)
// when missing. The file (0600) begins with a comment naming the settings file it stands
// for and the moment, so it loads as a settings file of its own. Each one written is
// noted in Folder's "recovered.txt" until the next start has told the user. The path
// written, or empty with Error set.
QString WriteRecoveryFile(const QByteArray &Text, const QString &Folder, const QString &SettingsPath,
                          const QDateTime &Now, QString &Error);
// The recovery files noted and still there, oldest first; the note is gone afterwards,
// so each is told once.
QStringList TakeRecoveryNotes(const QString &Folder);
// The text of the box that tells of them at start; empty for none.
QString RecoveryNoticeText(const QStringList &Files, const QString &SettingsPath);
