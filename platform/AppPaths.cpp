#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

QString ExecutableDir()
{
    // The kernel's link names the real file, links resolved.
    QString Exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    QString Dir;
    if (!Exe.isEmpty())
        Dir = QFileInfo(Exe).absolutePath();
    else if (QCoreApplication::instance())
        Dir = QCoreApplication::applicationDirPath();
    else
        Dir = QFileInfo(QStringLiteral(".")).absoluteFilePath();
    if (!Dir.endsWith(QLatin1Char('/')))
        Dir += QLatin1Char('/');
    return Dir;
}

QString SettingsFilePath()
{
    return ExecutableDir() + QStringLiteral("Kestrun.ini");
}
