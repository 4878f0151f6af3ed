// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Text.h"

QString LeftCharacters(const QString &Text, qsizetype Count)
{
    if (Text.size() <= Count)
        return Text;
    if (Count > 0 && Text[Count - 1].isHighSurrogate())
        --Count;
    return Text.left(Count);
}

QString WithoutTrailingBlanks(QString Text)
{
    while (!Text.isEmpty() && (Text.back() == QLatin1Char(' ') || Text.back() == QLatin1Char('\t')))
        Text.chop(1);
    return Text;
}
