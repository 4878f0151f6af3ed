#pragma once

#include <QString>

// The first Count characters of Text, never ending in half a surrogate pair.
QString LeftCharacters(const QString &Text, qsizetype Count);
