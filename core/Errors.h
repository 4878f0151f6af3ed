// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <exception>
#include <string>

// Failures travel as exceptions carrying the user-facing text; the application
// object shows them in the error box (nothing else reports them).
class Exception : public std::exception
{
public:
    explicit Exception(QString Message) : m_message(std::move(Message)), m_utf8(m_message.toStdString()) {}
    const QString &Message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// "List index out of bounds (%d)"
class EListError : public Exception
{
public:
    explicit EListError(int Index) : Exception(QStringLiteral("List index out of bounds (%1)").arg(Index)) {}
};

// "'%s' is not a valid time"
class EConvertError : public Exception
{
public:
    explicit EConvertError(const QString &Text)
        : Exception(QStringLiteral("'%1' is not a valid time").arg(Text))
    {
    }
};

// "Unable to write to %s"
class EWriteError : public Exception
{
public:
    explicit EWriteError(const QString &Path) : Exception(QStringLiteral("Unable to write to %1").arg(Path)) {}
};

// The settings file is not saved over when the backup of what a load could not keep
// cannot be written first.
class EBackupError : public Exception
{
public:
    explicit EBackupError(const QString &BackupPath, const QString &Path)
        : Exception(QStringLiteral("Unable to write to %1, the backup of %2; the settings were not saved")
                        .arg(BackupPath, Path))
    {
    }
};

// The text to show for any failure: our own message, or the library's.
inline QString ErrorText(const std::exception &E)
{
    if (auto *Own = dynamic_cast<const Exception *>(&E))
        return Own->Message();
    return QString::fromUtf8(E.what());
}
