// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The first Count characters of Text, never ending in half a surrogate pair.
QString LeftCharacters(const QString &Text, qsizetype Count);
// Text without the blanks and tabs at its end.
QString WithoutTrailingBlanks(QString Text);
