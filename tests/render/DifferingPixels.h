// How many pixels of two images differ in their red, green and blue (the
// fourth byte, alpha or unused, is not compared); -1 when either is null or
// their sizes differ.
#pragma once

#include <QImage>

inline int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += (a.pixel(x, y) & 0xffffff) != (b.pixel(x, y) & 0xffffff);
    return differing;
}
