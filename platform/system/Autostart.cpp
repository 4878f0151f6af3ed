// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/Autostart.h"

#include "core/Errors.h"
#include "platform/system/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The escapes of a desktop entry's string value.
QString EscapedValue(const QString &Text)
{
    QString Value;
    for (const QChar C : Text) {
        switch (C.unicode()) {
        case '\\':
            Value += QStringLiteral("\\\\");
            break;
        case '\n':
            Value += QStringLiteral("\\n");
            break;
        case '\t':
            Value += QStringLiteral("\\t");
            break;
        case '\r':
            Value += QStringLiteral("\\r");
            break;
        default:
            Value += C;
        }
    }
    return Value;
}

} // namespace

QString AutostartEntryPath()
{
    return UserConfigHome() + QStringLiteral("autostart/kestrun.desktop");
}

QString DesktopExecArgument(const QString &Argument)
{
    static const QString Reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool Quote = Argument.isEmpty();
    for (const QChar C : Argument)
        Quote = Quote || Reserved.contains(C);
    QString Arg;
    for (const QChar C : Argument) {
        // Inside quotes these four are escaped with a backslash.
        if (Quote && (C == u'"' || C == u'`' || C == u'$' || C == u'\\'))
            Arg += u'\\';
        // A lone '%' would be read as a field code.
        if (C == u'%')
            Arg += u'%';
        Arg += C;
    }
    if (Quote)
        Arg = u'"' + Arg + u'"';
    // The value is a string first: its own escapes are undone before the line is split.
    return EscapedValue(Arg);
}

QString AutostartEntryText(const QString &Program, const QStringList &Arguments)
{
    QStringList Exec{DesktopExecArgument(Program)};
    for (const QString &A : Arguments)
        Exec << DesktopExecArgument(A);
    // TryExec takes a plain string: a copy that was moved or deleted is then skipped
    // by the session instead of failing at every login.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Kestrun\n"
                          "Comment=Alarm clock and reminder in the notification area\n"
                          "Icon=kestrun\n"
                          "TryExec=%1\n"
                          "Exec=%2\n"
                          "Terminal=false\n")
        .arg(EscapedValue(Program), Exec.join(u' '));
}

bool AutostartEnabled()
{
    return QFileInfo::exists(AutostartEntryPath());
}

void SetAutostart(bool On)
{
    const QString Path = AutostartEntryPath();
    if (!On) {
        if (QFileInfo::exists(Path) && !QFile::remove(Path))
            throw EWriteError(Path);
        return;
    }
    if (!QDir().mkpath(QFileInfo(Path).absolutePath()))
        throw EWriteError(Path);
    QSaveFile Out(Path);
    if (!Out.open(QIODevice::WriteOnly))
        throw EWriteError(Path);
    Out.write(
        AutostartEntryText(QCoreApplication::applicationFilePath(), {QStringLiteral("--tray")}).toUtf8());
    if (!Out.commit())
        throw EWriteError(Path);
}
