// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

// Tells when the system's time zone changes: /etc/localtime or /etc/timezone replaced or
// rewritten. The folder /etc is watched, since a new zone comes as a new link renamed
// over the old one. Nothing is polled. A zone set by the user's TZ stays theirs: then
// nothing is watched.
class TTimeZoneWatch : public QObject
{
    Q_OBJECT
public:
    // Folder is where localtime and timezone live; tests pass their own.
    explicit TTimeZoneWatch(QObject *Parent = nullptr, const QString &Folder = QStringLiteral("/etc"));
    ~TTimeZoneWatch() override;

    TTimeZoneWatch(const TTimeZoneWatch &) = delete;
    TTimeZoneWatch &operator=(const TTimeZoneWatch &) = delete;

    bool IsWatching() const { return m_fd >= 0; }

signals:
    // Once for each burst of changes, after they happened.
    void changed();

private:
    void Readable();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
};
