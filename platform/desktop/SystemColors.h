// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/Colors.h"

#include <QColor>
#include <QFont>
#include <QPalette>

// A program colour on screen: RGB values as they are, system colours through the palette.
QColor ToQColor(TColor Color, const QPalette &Palette = QPalette());
// A colour picked on screen, as an RGB program colour.
TColor FromQColor(const QColor &Color);

// The face, size and styles of a program font (its colour is drawn separately).
QFont ToQFont(const TFontDesc &Desc);
// Name, size and styles of Font, with Color as its colour.
TFontDesc FromQFont(const QFont &Font, TColor Color);
