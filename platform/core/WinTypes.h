// The Windows-style names the drawing and bitmap code is written in, and what
// each stands for in Qt. They are plain values with no Qt in them, so the
// bitmap code reads like the BMP layout it handles; the conversions to Qt
// live where the values meet Qt (platform/Gdi.cpp, views/ScrollViewEnh.cpp).
//
//   BYTE        one unsigned byte (quint8, uchar)
//   BOOL        an int used as a truth value, TRUE (1) or FALSE (0); bool
//   COLORREF    a colour 0x00BBGGRR, red in the low byte: the byte order of
//               QRgb reversed and no alpha (QColor(r, g, b))
//   RGB(r,g,b)  makes a COLORREF (qRgb)
//   CPoint      a point x, y in pixels (QPoint)
//   CSize       a size cx, cy in pixels (QSize)
//   CRect       left, top, right, bottom with right and bottom outside the
//               rectangle (QRect(left, top, Width(), Height()); QRect's own
//               right() is one less)
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using BOOL = int;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b)
{
    return static_cast<COLORREF>((r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16));
}

struct CPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const CPoint&, const CPoint&) = default;
};

struct CSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const CSize&, const CSize&) = default;
};

struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const CRect&, const CRect&) = default;
};
