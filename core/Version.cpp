#include "core/Version.h"

QString ProgramVersion()
{
    return QStringLiteral(KESTRUN_VERSION);
}

QString ApplicationId()
{
    return QStringLiteral(KESTRUN_APP_ID);
}
