// A logical palette: a list of RGB entries that a DIB's colour table can be
// built from. Kept small: the palette operations on bitmaps build on it.
#pragma once

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <vector>

class CDIB;
struct RGBQUAD;

struct PALETTEENTRY {
    std::uint8_t peRed;
    std::uint8_t peGreen;
    std::uint8_t peBlue;
    std::uint8_t peFlags;
};

class CDIBPal {
public:
    CDIBPal() = default;
    virtual ~CDIBPal() = default;

    // Replaces the palette with count entries copied from entries; FALSE (and
    // the palette left as it was) for a null pointer or a count below 1.
    BOOL CreatePalette(const PALETTEENTRY* entries, int count);
    // Releases the palette; afterwards it holds nothing.
    void DeleteObject();
    // Whether a palette has been made.
    bool IsCreated() const { return m_created; }
    // Number of entries; -1 when no palette has been made (GetObject fails).
    int GetEntryCount() const;
    // Copies up to count entries from start into out; returns the number copied.
    int GetPaletteEntries(int start, int count, PALETTEENTRY* out) const;

    // Replaces the palette with count colour-table entries (red, green, blue,
    // flags 0); FALSE, the palette then empty, for null quads or count < 1.
    BOOL CreateFromColorTable(const RGBQUAD* quads, int count);
    // The palette of dib's colour table (GetColorCount entries, at most the
    // 256 the table holds); FALSE for no DIB or a DIB without colours.
    BOOL CreateFromDIB(CDIB* dib);
    // Index of the entry nearest to color: least squared RGB distance, the
    // lowest index on a tie; -1 when no palette has been made.
    int GetNearestPaletteIndex(COLORREF color) const;

private:
    std::vector<PALETTEENTRY> m_entries;
    bool m_created = false;
};
