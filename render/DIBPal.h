// A logical palette: a list of RGB entries that a DIB's colour table can be
// built from. Kept small: the palette operations on bitmaps build on it.
#pragma once

#include "platform/Gdi.h"

#include <cstdint>
#include <vector>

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

private:
    std::vector<PALETTEENTRY> m_entries;
    bool m_created = false;
};
