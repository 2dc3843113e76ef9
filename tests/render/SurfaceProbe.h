// Reading pixels of a surface in top-down coordinates, for the tests.
#pragma once

#include "render/DIB.h"

#include <cstdint>

// The bytes of pixel (x, y), y from the top, least significant first.
inline std::uint32_t RawPixel(const CDIB& dib, int x, int y)
{
    const int bpp = dib.GetInfo()->bmiHeader.biBitCount / 8;
    const BYTE* p = dib.GetBits() + static_cast<std::ptrdiff_t>(dib.GetHeight() - 1 - y) * dib.GetRowBytes()
        + static_cast<std::ptrdiff_t>(x) * bpp;
    std::uint32_t v = 0;
    for (int i = 0; i < bpp; ++i)
        v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return v;
}

// Red, green and blue of pixel (x, y) as 0xRRGGBB, whatever the depth.
inline std::uint32_t Rgb(const CDIB& dib, int x, int y)
{
    const std::uint32_t v = RawPixel(dib, x, y);
    switch (dib.GetInfo()->bmiHeader.biBitCount) {
    case 16: {
        const auto expand = [](std::uint32_t c) { return (c << 3) | (c >> 2); };
        return expand((v >> 10) & 31) << 16 | expand((v >> 5) & 31) << 8 | expand(v & 31);
    }
    default:
        return v & 0xffffff;  // bytes blue, green, red
    }
}
