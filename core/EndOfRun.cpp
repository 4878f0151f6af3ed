// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/EndOfRun.h"

#include "core/Errors.h"
#include "core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QString NotesName = QStringLiteral("recovered.txt");

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions OwnerDir = OwnerOnly | QFileDevice::ExeOwner;

bool MakeFolder(const QString &Folder)
{
    if (QFileInfo(Folder).isDir())
        return true;
    return QDir().mkpath(Folder) && QFile::setPermissions(Folder, OwnerDir);
}

QString WithSlash(QString Folder)
{
    if (!Folder.endsWith(QLatin1Char('/')))
        Folder += QLatin1Char('/');
    return Folder;
}

} // namespace

void CommitSessionData(TEndOfRunHost &Host, const std::function<bool()> &AllowsInteraction)
{
    try {
        Host.SaveSettings();
        qCInfo(lcSettings) << "saved at the session manager's request; the session may still go on";
    } catch (const std::exception &E) {
        // The session may end without asking again: its end keeps a recovery file then.
        qCWarning(lcSettings).noquote() << "saving at the session manager's request failed:" << ErrorText(E);
        if (AllowsInteraction && AllowsInteraction())
            Host.ShowErrorBox(ErrorText(E));
    }
}

void EndRunNow(TEndOfRunHost &Host, const QString &Why)
{
    try {
        Host.SaveSettings();
    } catch (const std::exception &E) {
        QString Error;
        const QString Recovery = Host.WriteRecovery(Error);
        if (!Recovery.isEmpty())
            qCWarning(lcSettings).noquote() << Why << "and the save failed:" << ErrorText(E)
                                            << "- what the program held is in" << Recovery;
        else
            qCWarning(lcSettings).noquote() << Why << "and the save failed:" << ErrorText(E)
                                            << "- no recovery file either:" << Error;
        Host.EndNow(1);
        return;
    }
    qCInfo(lcSettings).noquote() << Why << "- saved, ending";
    Host.EndNow(0);
}

QString WriteRecoveryFile(const QByteArray &Text, const QString &Folder, const QString &SettingsPath,
                          const QDateTime &Now, QString &Error)
{
    if (Folder.isEmpty() || !MakeFolder(Folder)) {
        Error = QStringLiteral("cannot create %1").arg(Folder);
        return {};
    }
    const QString Stem = WithSlash(Folder) + QStringLiteral("Kestrun-recovered-") +
                         Now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString Path = Stem + QStringLiteral(".ini");
    for (int N = 2; QFileInfo::exists(Path); ++N)
        Path = Stem + QStringLiteral("-%1.ini").arg(N);

    QByteArray Bytes = QStringLiteral("; Kestrun could not save %1 on %2; these are the settings and events it held.\n")
                           .arg(SettingsPath, Now.toString(Qt::ISODate))
                           .toUtf8();
    Bytes += Text;
    QSaveFile F(Path);
    F.setDirectWriteFallback(false);
    if (!F.open(QIODevice::WriteOnly) || !F.setPermissions(OwnerOnly) || F.write(Bytes) != Bytes.size() ||
        !F.flush() || !F.commit()) {
        Error = QStringLiteral("cannot write %1: %2").arg(Path, F.errorString());
        return {};
    }
    // The note only tells the next start; the file itself is what counts.
    QFile Notes(WithSlash(Folder) + NotesName);
    if (Notes.open(QIODevice::Append | QIODevice::Text)) {
        Notes.setPermissions(OwnerOnly);
        Notes.write(Path.toUtf8() + '\n');
    }
    return Path;
}

QStringList TakeRecoveryNotes(const QString &Folder)
{
    if (Folder.isEmpty())
        return {};
    QFile Notes(WithSlash(Folder) + NotesName);
    if (!Notes.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList Files;
    for (const QByteArray &Line : Notes.readAll().split('\n')) {
        const QString File = QString::fromUtf8(Line);
        if (!File.isEmpty() && !Files.contains(File) && QFileInfo(File).isFile())
            Files.append(File);
    }
    Notes.close();
    if (!Notes.remove())
        qCWarning(lcSettings) << "cannot remove" << Notes.fileName() << Notes.errorString();
    return Files;
}

QString RecoveryNoticeText(const QStringList &Files, const QString &SettingsPath)
{
    if (Files.isEmpty())
        return {};
    QString Text = QStringLiteral("When Kestrun last had to end, it could not save its settings file %1.\n\n"
                                  "The settings and events it held then are kept in:\n\n")
                       .arg(SettingsPath);
    for (const QString &File : Files)
        Text += QStringLiteral("\u2022 ") + File + QLatin1Char('\n');
    Text += QStringLiteral("\nTo take them back, end Kestrun and copy that file over the settings file.");
    return Text;
}
