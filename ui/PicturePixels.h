// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pictures kept as their pixels (premultiplied ARGB32, rows without padding), written at the
// build from the PNG files of the same name.
struct TPicturePixels
{
    int Width;
    int Height;
    const unsigned char *Pixels;
};

// The window icon's sizes in ascending order: kestrun_16.png up to kestrun_64.png.
extern const TPicturePixels WindowIconPixels[];
extern const int WindowIconPixelsCount;
