// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/TimeZoneWatch.h"

#include "core/Log.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

bool IsZoneFile(const char *Name)
{
    return std::strcmp(Name, "localtime") == 0 || std::strcmp(Name, "timezone") == 0;
}

} // namespace

TTimeZoneWatch::TTimeZoneWatch(QObject *Parent, const QString &Folder) : QObject(Parent)
{
    // Even an empty TZ is a choice (UTC).
    if (qEnvironmentVariableIsSet("TZ")) {
        qCInfo(lcTick) << "time zone from TZ" << qgetenv("TZ") << "- not watching" << Folder;
        return;
    }
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        qCWarning(lcTick) << "cannot watch the time zone:" << strerror(errno);
        return;
    }
    const QByteArray Native = QFile::encodeName(Folder);
    if (inotify_add_watch(m_fd, Native.constData(),
                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ONLYDIR) < 0) {
        qCWarning(lcTick) << "cannot watch" << Folder << "for time-zone changes:" << strerror(errno);
        close(m_fd);
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TTimeZoneWatch::Readable);
}

TTimeZoneWatch::~TTimeZoneWatch()
{
    delete m_notifier;
    if (m_fd >= 0)
        close(m_fd);
}

void TTimeZoneWatch::Readable()
{
    alignas(inotify_event) char Buffer[4096];
    bool Zone = false;
    for (;;) {
        const ssize_t N = read(m_fd, Buffer, sizeof Buffer);
        if (N <= 0)
            break;
        for (ssize_t At = 0; At < N;) {
            const auto *E = reinterpret_cast<const inotify_event *>(Buffer + At);
            if (E->len > 0 && IsZoneFile(E->name))
                Zone = true;
            if (E->mask & IN_Q_OVERFLOW)
                Zone = true;
            At += ssize_t(sizeof(inotify_event) + E->len);
        }
    }
    if (Zone)
        emit changed();
}
