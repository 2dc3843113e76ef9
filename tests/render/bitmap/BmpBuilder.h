// BMP file images made byte by byte for the tests, independent of the
// writer under test, and small helpers to compare DIBs.
#pragma once

#include "render/DIB.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

struct BmpSpec {
    std::uint16_t magic = 0x4D42;
    std::uint32_t headerSize = 40;  // 12: a core header with RGB triples
    std::int32_t width = 5;
    std::int32_t height = 3;
    std::uint16_t bitCount = 8;
    std::uint32_t compression = 0;
    std::uint32_t clrUsed = 0;
    int tableEntries = -1;                    // -1: as many as the header implies
    long long pixelBytes = -1;                // -1: rows times the height
    int gap = 0;                              // bytes between the table and the pixels
    std::optional<std::uint32_t> bfSize;      // none: the honest size
    std::optional<std::uint32_t> bfOffBits;   // none: right after the table
    std::optional<std::uint32_t> headerSizeField;  // none: headerSize
};

inline long long RowBytesOf(long long width, int bitCount)
{
    return ((width * bitCount + 31) / 32) * 4;
}

inline void PutLe(std::vector<BYTE>& out, std::size_t at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
}

inline std::uint32_t GetLe32(const std::vector<BYTE>& in, std::size_t at)
{
    return static_cast<std::uint32_t>(in[at] | in[at + 1] << 8 | in[at + 2] << 16)
        | static_cast<std::uint32_t>(in[at + 3]) << 24;
}

// Colour i of the made-up tables: distinct, not grey.
inline RGBQUAD TableColor(int i)
{
    return RGBQUAD{static_cast<BYTE>(i * 7 + 1), static_cast<BYTE>(255 - i),
                   static_cast<BYTE>(i * 3 + 40), 0};
}

// Pixel byte k of the made-up pixel data.
inline BYTE PixelByte(long long k)
{
    return static_cast<BYTE>((k * 37 + 11) % 251);
}

inline std::vector<BYTE> MakeBmp(const BmpSpec& s)
{
    const bool core = s.headerSize == 12;
    const int tableSize = s.bitCount <= 8 ? 1 << s.bitCount : 0;
    int entries = s.tableEntries;
    if (entries < 0)
        entries = !core && s.clrUsed != 0 ? static_cast<int>(s.clrUsed) : tableSize;
    const int entryBytes = core ? 3 : 4;
    const long long pixels = s.pixelBytes >= 0
        ? s.pixelBytes
        : RowBytesOf(s.width, s.bitCount) * (s.height < 0 ? -s.height : s.height);
    const std::size_t offBits =
        14 + s.headerSize + static_cast<std::size_t>(entries * entryBytes + s.gap);
    std::vector<BYTE> out(offBits + static_cast<std::size_t>(pixels));
    PutLe(out, 0, s.magic, 2);
    PutLe(out, 2, s.bfSize.value_or(static_cast<std::uint32_t>(out.size())), 4);
    PutLe(out, 10, s.bfOffBits.value_or(static_cast<std::uint32_t>(offBits)), 4);
    PutLe(out, 14, s.headerSizeField.value_or(s.headerSize), 4);
    if (core) {
        PutLe(out, 18, static_cast<std::uint16_t>(s.width), 2);
        PutLe(out, 20, static_cast<std::uint16_t>(s.height), 2);
        PutLe(out, 22, 1, 2);
        PutLe(out, 24, s.bitCount, 2);
    } else if (s.headerSize >= 40) {
        PutLe(out, 18, static_cast<std::uint32_t>(s.width), 4);
        PutLe(out, 22, static_cast<std::uint32_t>(s.height), 4);
        PutLe(out, 26, 1, 2);
        PutLe(out, 28, s.bitCount, 2);
        PutLe(out, 30, s.compression, 4);
        PutLe(out, 46, s.clrUsed, 4);
    }
    for (int i = 0; i < entries; ++i) {
        const RGBQUAD q = TableColor(i);
        const std::size_t at = 14 + s.headerSize + static_cast<std::size_t>(i * entryBytes);
        out[at] = q.rgbBlue;
        out[at + 1] = q.rgbGreen;
        out[at + 2] = q.rgbRed;
    }
    for (long long k = 0; k < pixels; ++k)
        out[offBits + static_cast<std::size_t>(k)] = PixelByte(k);
    return out;
}

// Header block and pixel memory of a DIB, for before/after comparisons.
struct DibSnapshot {
    const BYTE* bits = nullptr;
    std::vector<BYTE> info;
    std::vector<BYTE> pixels;

    explicit DibSnapshot(const CDIB& dib) : bits(dib.GetBits())
    {
        if (dib.GetInfo() != nullptr) {
            const auto* p = reinterpret_cast<const BYTE*>(dib.GetInfo());
            info.assign(p, p + sizeof(BITMAPINFO));
        }
        if (dib.GetBits() != nullptr)
            pixels.assign(dib.GetBits(),
                          dib.GetBits() + static_cast<std::size_t>(dib.GetRowBytes()) * dib.GetHeight());
    }
    friend bool operator==(const DibSnapshot&, const DibSnapshot&) = default;
};
