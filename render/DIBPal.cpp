/*
 * Stores a palette as a copied vector of entries plus a made flag; the readers return -1 or 0
 * until CreatePalette has run.
 */
#include "render/DIBPal.h"

#include <algorithm>

BOOL CDIBPal::CreatePalette(const PALETTEENTRY* entries, int count)
{
    if (entries == nullptr || count < 1)
        return FALSE;
    m_entries.assign(entries, entries + count);
    m_created = true;
    return TRUE;
}

void CDIBPal::DeleteObject()
{
    m_entries.clear();
    m_created = false;
}

int CDIBPal::GetEntryCount() const
{
    return m_created ? static_cast<int>(m_entries.size()) : -1;
}

int CDIBPal::GetPaletteEntries(int start, int count, PALETTEENTRY* out) const
{
    const int size = static_cast<int>(m_entries.size());
    if (!m_created || out == nullptr || start < 0 || count < 1 || start >= size)
        return 0;
    // Clamps to the entries past start: with 10 entries, start 8 and count 5, it copies 2.
    const int n = std::min(count, size - start);
    std::copy_n(m_entries.begin() + start, n, out);
    return n;
}
