// Palettes from colour tables, the nearest-colour search, and mapping a DIB
// onto a palette.
#include "render/DIB.h"
#include "render/DIBPal.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Index of the entry among the first count nearest to (r, g, b): least
// squared distance, the lowest index on a tie; 0 for count < 1.
int NearestEntry(const PALETTEENTRY* entries, int count, int r, int g, int b)
{
    // Starting from the largest int lets entry 0 win its test, and strict less-than keeps the
    // earliest of equal distances; the largest distance, 3 x 255 x 255, fits an int.
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < count; ++i) {
        const int dr = entries[i].peRed - r;
        const int dg = entries[i].peGreen - g;
        const int db = entries[i].peBlue - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// The palette's first 256 entries; empty when it holds none.
std::vector<PALETTEENTRY> FirstEntries(const CDIBPal& palette)
{
    const int count = palette.GetEntryCount();
    // GetEntryCount gives -1 for an unmade palette, which also lands here.
    if (count < 1)
        return {};
    std::vector<PALETTEENTRY> entries(static_cast<std::size_t>(std::min(count, 256)));
    // Shrinks to the count actually copied, leaving no zero-filled tail.
    entries.resize(static_cast<std::size_t>(
        palette.GetPaletteEntries(0, static_cast<int>(entries.size()), entries.data())));
    return entries;
}

// Every 24-bit pixel (blue, green, red) becomes its nearest entry's colour.
void RemapTrueColor(BYTE* bits, int width, int height, int rowBytes,
                    const std::vector<PALETTEENTRY>& entries)
{
    const int n = static_cast<int>(entries.size());
    if (width <= 0)
        return;
    for (int y = 0; y < height; ++y) {
        BYTE* p = bits + static_cast<std::size_t>(y) * rowBytes;
        for (int x = 0; x < width; ++x, p += 3) {
            // Pixels are stored blue, green, red, so p[2] is passed as red; the caller refuses an
            // empty palette, so the index is valid.
            const PALETTEENTRY& e = entries[NearestEntry(entries.data(), n, p[2], p[1], p[0])];
            p[0] = e.peBlue;
            p[1] = e.peGreen;
            p[2] = e.peRed;
        }
    }
}

}  // namespace

BOOL CDIB::RemapToPalette(CDIBPal* palette)
{
    if (palette == nullptr || m_pInfo == nullptr || m_pBits == nullptr)
        return FALSE;
    const int bitCount = m_pInfo->bmiHeader.biBitCount;
    const std::vector<PALETTEENTRY> entries = FirstEntries(*palette);
    // All checks come before any pixel changes, so a refused call leaves the image as it was.
    if (entries.empty() || (bitCount != 4 && bitCount != 8 && bitCount != 24))
        return FALSE;
    const int n = static_cast<int>(entries.size());
    const std::size_t total = static_cast<std::size_t>(GetRowBytes()) * GetHeight();
    if (bitCount == 24) {
        RemapTrueColor(m_pBits, GetWidth(), GetHeight(), GetRowBytes(), entries);
    } else {
        // A 4-bit pixel can only name the first 16 entries.
        const int reach = bitCount == 4 ? std::min(n, 16) : n;
        // Maps each old table index to its nearest new palette index; it is built before the table
        // is overwritten below, since it reads the old colours.
        BYTE map[256];
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD& q = m_pInfo->bmiColors[i];
            map[i] = static_cast<BYTE>(NearestEntry(entries.data(), reach, q.rgbRed, q.rgbGreen,
                                                    q.rgbBlue));
        }
        for (std::size_t i = 0; i < total; ++i) {
            const BYTE v = m_pBits[i];
            // A 4-bit byte holds two pixels, each mapped on its own: 0x3A becomes map[3] << 4 |
            // map[10]; reach keeps each result below 16.
            m_pBits[i] = bitCount == 8 ? map[v]
                                       : static_cast<BYTE>(map[v >> 4] << 4 | map[v & 0x0f]);
        }
    }
    for (int i = 0; i < 256; ++i) {
        // Entries past the palette's count are zeroed, so no old colour survives.
        const PALETTEENTRY e = i < n ? entries[static_cast<std::size_t>(i)] : PALETTEENTRY{};
        m_pInfo->bmiColors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
    }
    m_pInfo->bmiHeader.biClrUsed = static_cast<std::uint32_t>(n);
    return TRUE;
}

BOOL CDIBSurface::RemapToPalette(CDIBPal* palette)
{
    // Only a successful remap records the palette pointer.
    if (!CDIB::RemapToPalette(palette))
        return FALSE;
    SetColorTableFromPalette(palette);
    return TRUE;
}

void CDIBSurface::SetColorTableFromPalette(CDIBPal* palette)
{
    // The pointer is kept even when null; entries past the palette's count keep their old colours,
    // unlike RemapToPalette, which zeroes them.
    m_hPalette = palette;
    if (palette == nullptr || m_pInfo == nullptr)
        return;
    const std::vector<PALETTEENTRY> entries = FirstEntries(*palette);
    for (std::size_t i = 0; i < entries.size(); ++i)
        m_pInfo->bmiColors[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
}

// ---------------------------------------------------------------- CDIBPal

BOOL CDIBPal::CreateFromColorTable(const RGBQUAD* quads, int count)
{
    if (quads == nullptr || count < 1)
        return FALSE;
    std::vector<PALETTEENTRY> entries(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = PALETTEENTRY{quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue, 0};
    // The old palette is dropped only after the input has passed its checks; CreatePalette then
    // cannot refuse, as the data is non-null and count is at least 1.
    DeleteObject();
    return CreatePalette(entries.data(), count);
}

BOOL CDIBPal::CreateFromDIB(CDIB* dib)
{
    if (dib == nullptr || dib->GetInfo() == nullptr)
        return FALSE;
    // Clamped to the 256 entries the colour table holds.
    const int n = std::min(dib->GetColorCount(), 256);
    if (n < 1)
        return FALSE;
    return CreateFromColorTable(dib->GetInfo()->bmiColors, n);
}

int CDIBPal::GetNearestPaletteIndex(COLORREF color) const
{
    if (!m_created || m_entries.empty())
        return -1;
    // Red sits in the low byte, then green, then blue: 0x00336699 gives red 0x99, green 0x66, blue
    // 0x33.
    return NearestEntry(m_entries.data(), static_cast<int>(m_entries.size()),
                        static_cast<int>(color & 0xff), static_cast<int>((color >> 8) & 0xff),
                        static_cast<int>((color >> 16) & 0xff));
}
