// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Version.h"

QString ProgramVersion()
{
    return QStringLiteral(KESTRUN_VERSION);
}

QString ApplicationId()
{
    return QStringLiteral(KESTRUN_APP_ID);
}
