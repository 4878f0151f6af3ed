#include "core/Version.h"

QString ProgramVersion()
{
    return QStringLiteral(KESTRUN_VERSION);
}
