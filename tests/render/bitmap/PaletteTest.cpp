// Palettes from colour tables, the nearest-colour search, and mapping DIBs of
// 4, 8 and 24 bits onto a palette, checked against a brute-force search
// written here.
#include "BmpBuilder.h"
#include "render/DIB.h"
#include "render/DIBPal.h"
#include "render/File.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

namespace {

// Builds palette entries from {red, green, blue} triples with zero flags.
std::vector<PALETTEENTRY> Entries(std::initializer_list<std::array<int, 3>> colors)
{
    std::vector<PALETTEENTRY> out;
    for (const auto& c : colors)
        out.push_back(PALETTEENTRY{static_cast<BYTE>(c[0]), static_cast<BYTE>(c[1]),
                                   static_cast<BYTE>(c[2]), 0});
    return out;
}

void MakePalette(CDIBPal& palette, const std::vector<PALETTEENTRY>& entries)
{
    ASSERT_TRUE(palette.CreatePalette(entries.data(), static_cast<int>(entries.size())));
}

// Brute force: the first entry among the first reach with the least squared distance.
int Nearest(const std::vector<PALETTEENTRY>& entries, int reach, int r, int g, int b)
{
    int best = -1;
    long long bestDistance = 0;
    // Only the first reach entries are searched. A 4-bit image uses 16, because its nibbles cannot
    // name more. With no entries, best stays -1.
    for (int i = 0; i < reach && i < static_cast<int>(entries.size()); ++i) {
        const PALETTEENTRY& e = entries[static_cast<std::size_t>(i)];
        const long long d = (e.peRed - r) * (e.peRed - r) + (e.peGreen - g) * (e.peGreen - g)
            + (e.peBlue - b) * (e.peBlue - b);
        // The strict < keeps the earliest entry when distances tie.
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

void LoadDib(CDIB& dib, BmpSpec spec)
{
    const std::vector<BYTE> bytes = MakeBmp(spec);
    CMemoryFile file(bytes.data(), bytes.size());
    ASSERT_TRUE(dib.ReadFrom(&file));
}

BmpSpec Spec(int width, int height, int bitCount)
{
    BmpSpec s;
    s.width = width;
    s.height = height;
    s.bitCount = static_cast<std::uint16_t>(bitCount);
    return s;
}

// biClrUsed must equal the palette size. All 256 table slots are checked, and those past the
// palette must be zero.
void ExpectTableIsPalette(const CDIB& dib, const std::vector<PALETTEENTRY>& entries)
{
    EXPECT_EQ(dib.GetInfo()->bmiHeader.biClrUsed, entries.size());
    for (std::size_t i = 0; i < 256; ++i) {
        const RGBQUAD q = dib.GetInfo()->bmiColors[i];
        const PALETTEENTRY e = i < entries.size() ? entries[i] : PALETTEENTRY{0, 0, 0, 0};
        ASSERT_TRUE(q.rgbRed == e.peRed && q.rgbGreen == e.peGreen && q.rgbBlue == e.peBlue
                    && q.rgbReserved == 0)
            << "entry " << i;
    }
}

TEST(NearestColour, LeastSquaredDistanceAndTheLowestIndexOnATie)
{
    const std::vector<PALETTEENTRY> entries =
        Entries({{0, 0, 0}, {10, 10, 10}, {200, 0, 0}, {10, 10, 10}, {0, 0, 255}, {40, 40, 40}});
    CDIBPal palette;
    MakePalette(palette, entries);
    // RGB(5, 5, 5) is 75 from both entry 0 and entry 1, so the tie goes to 0; (6, 5, 5) is 86 from
    // 0 but 66 from 1. For (90, 0, 0), entry 5 at 5700 beats entry 0 at 8100, though summed
    // channel differences, 130 against 90, would pick 0.
    const struct {
        const char* name;
        COLORREF color;
        int index;
    } kCases[] = {
        {"ExactBlack", RGB(0, 0, 0), 0},
        {"TieBetweenZeroAndOne", RGB(5, 5, 5), 0},
        {"CloserToOne", RGB(6, 5, 5), 1},
        {"DuplicateEntryTakesTheFirst", RGB(10, 10, 10), 1},
        {"RedByChannel", RGB(150, 20, 0), 2},
        {"SquaredNotSummedDistance", RGB(90, 0, 0), 5},
        {"Blue", RGB(0, 20, 200), 4},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(palette.GetNearestPaletteIndex(c.color), c.index) << c.name;
    CDIBPal none;
    // An empty palette has no nearest index.
    EXPECT_EQ(none.GetNearestPaletteIndex(0), -1);
}

TEST(RemapToPalette, EightBitMapsEveryByteThroughItsColour)
{
    CDIB dib;
    ASSERT_TRUE(dib.Create(7, 3));  // grey table; rows of 8 bytes, one of padding
    // Every byte, padding included, gets i * 11 cut to a byte, so the rows span many grey levels.
    for (int i = 0; i < dib.GetRowBytes() * 3; ++i)
        dib.GetBits()[i] = static_cast<BYTE>(i * 11);
    const std::vector<BYTE> before = DibSnapshot(dib).pixels;
    const std::vector<PALETTEENTRY> entries =
        Entries({{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {255, 0, 0}, {60, 60, 60}});
    CDIBPal palette;
    MakePalette(palette, entries);
    ASSERT_TRUE(dib.RemapToPalette(&palette));
    for (std::size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(dib.GetBits()[i], Nearest(entries, 5, before[i], before[i], before[i])) << i;
    // The colour table is replaced by the palette, and the colour count follows its five entries.
    ExpectTableIsPalette(dib, entries);
    EXPECT_EQ(dib.GetColorCount(), 5);
}

TEST(RemapToPalette, FourBitMapsBothNibblesOntoTheFirstSixteenEntries)
{
    CDIB dib;
    LoadDib(dib, Spec(9, 2, 4));
    const std::vector<BYTE> before = DibSnapshot(dib).pixels;
    // Twenty entries; entry 17 is exactly colour 3 of the table, but a 4-bit
    // pixel cannot name it.
    std::vector<PALETTEENTRY> entries;
    // Entries step through every channel; entry 17 is then overwritten with colour 3 of the file's
    // table.
    for (int i = 0; i < 20; ++i)
        entries.push_back(PALETTEENTRY{static_cast<BYTE>(i * 12), static_cast<BYTE>(i * 5),
                                       static_cast<BYTE>(250 - i * 9), 0});
    const RGBQUAD three = TableColor(3);
    entries[17] = PALETTEENTRY{three.rgbRed, three.rgbGreen, three.rgbBlue, 0};
    CDIBPal palette;
    MakePalette(palette, entries);
    ASSERT_TRUE(dib.RemapToPalette(&palette));
    const auto map = [&entries](int index) {
        const RGBQUAD q = TableColor(index);
        return Nearest(entries, 16, q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    // Colour 3 must still map inside the first 16 entries, so the search stops short of the exact
    // match at 17.
    EXPECT_LT(map(3), 16);
    for (std::size_t i = 0; i < before.size(); ++i)
        ASSERT_EQ(dib.GetBits()[i], map(before[i] >> 4) << 4 | map(before[i] & 15)) << i;
    // The table takes all 20 entries, biClrUsed included, yet the count a 4-bit image reports
    // stays 16.
    ExpectTableIsPalette(dib, entries);
    EXPECT_EQ(dib.GetColorCount(), 16);
}

TEST(RemapToPalette, TwentyFourBitSnapsEveryPixelAndLeavesThePadding)
{
    CDIB dib;
    LoadDib(dib, Spec(3, 2, 24));  // rows of 12 bytes: 9 of pixels, 3 of padding
    const std::vector<BYTE> before = DibSnapshot(dib).pixels;
    const std::vector<PALETTEENTRY> entries = Entries({{0, 0, 0}, {255, 255, 255}, {200, 30, 90}});
    CDIBPal palette;
    MakePalette(palette, entries);
    ASSERT_TRUE(dib.RemapToPalette(&palette));
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 3; ++x) {
            // Pixel x of a row starts at byte 3 * x and holds blue, green, red, so the search gets
            // those bytes in reverse order.
            const std::size_t at = static_cast<std::size_t>(row * 12 + 3 * x);
            const PALETTEENTRY& e = entries[static_cast<std::size_t>(
                Nearest(entries, 3, before[at + 2], before[at + 1], before[at]))];
            EXPECT_EQ(dib.GetBits()[at], e.peBlue);
            EXPECT_EQ(dib.GetBits()[at + 1], e.peGreen);
            EXPECT_EQ(dib.GetBits()[at + 2], e.peRed);
        }
        // Bytes 9..11 of each row are padding and must come through unchanged.
        for (std::size_t pad = 9; pad < 12; ++pad)
            EXPECT_EQ(dib.GetBits()[row * 12 + pad], before[row * 12 + pad]);
    }
    // A 24-bit image also receives the palette as its colour table.
    ExpectTableIsPalette(dib, entries);
}

TEST(RemapToPalette, OtherDepthsAndMissingPalettesChangeNothing)
{
    CDIBPal palette;
    MakePalette(palette, Entries({{1, 2, 3}}));
    // 1, 16 and 32 bits are not remapped: the call reports FALSE and the whole snapshot stays
    // equal.
    for (const int bitCount : {1, 16, 32}) {
        CDIB dib;
        LoadDib(dib, Spec(5, 2, bitCount));
        const DibSnapshot before(dib);
        EXPECT_FALSE(dib.RemapToPalette(&palette)) << bitCount;
        EXPECT_TRUE(DibSnapshot(dib) == before) << bitCount;
    }
    CDIB dib;
    const DibSnapshot before(dib);
    CDIBPal empty;
    // A null or empty palette fails the same way on a default image.
    EXPECT_FALSE(dib.RemapToPalette(nullptr));
    EXPECT_FALSE(dib.RemapToPalette(&empty));
    EXPECT_TRUE(DibSnapshot(dib) == before);
}

TEST(RemapToPalette, PaletteContributesAtMost256Entries)
{
    // 300 identical greys, of which only the first 256 are used.
    std::vector<PALETTEENTRY> entries(300, PALETTEENTRY{9, 9, 9, 0});
    entries[299] = PALETTEENTRY{0, 0, 0, 0};  // exact for black, but beyond 256
    CDIBPal palette;
    MakePalette(palette, entries);
    CDIB dib;  // all pixels 0, black
    // The exact black at 299 lies past the cut, so pixel 0 goes to the first (9, 9, 9) entry,
    // index 0. The table then holds 256 entries.
    ASSERT_TRUE(dib.RemapToPalette(&palette));
    EXPECT_EQ(dib.GetBits()[0], 0);
    EXPECT_EQ(dib.GetInfo()->bmiHeader.biClrUsed, 256u);
}

// ---------------------------------------------------------------- CDIBPal

TEST(DibPalette, FromColourTable)
{
    // RGBQUAD order is blue, green, red, reserved, so the first quad becomes red 3, green 2, blue
    // 1. Its reserved 99 must not reach peFlags.
    const RGBQUAD quads[3] = {{1, 2, 3, 99}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    CDIBPal palette;
    // A null table or a zero count fails.
    EXPECT_FALSE(palette.CreateFromColorTable(nullptr, 3));
    EXPECT_FALSE(palette.CreateFromColorTable(quads, 0));
    ASSERT_TRUE(palette.CreateFromColorTable(quads, 3));
    ASSERT_EQ(palette.GetEntryCount(), 3);
    PALETTEENTRY e[3];
    ASSERT_EQ(palette.GetPaletteEntries(0, 3, e), 3);
    EXPECT_TRUE(e[0].peRed == 3 && e[0].peGreen == 2 && e[0].peBlue == 1 && e[0].peFlags == 0);
    EXPECT_EQ(e[2].peRed, 9);
    // A second call replaces the palette, leaving one entry.
    ASSERT_TRUE(palette.CreateFromColorTable(quads, 1));
    EXPECT_EQ(palette.GetEntryCount(), 1);
}

TEST(DibPalette, FromDibTakesItsColourCount)
{
    const struct {
        const char* name;
        int bitCount;
        std::uint32_t clrUsed;
        int entries;  // 0: FALSE
    } kCases[] = {
        {"EightBitFull", 8, 0, 256},
        {"EightBitFive", 8, 5, 5},
        {"FourBit", 4, 0, 16},
        {"TwentyFourBitNone", 24, 0, 0},
        {"TwentyFourBitThree", 24, 3, 3},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        BmpSpec spec = Spec(3, 2, c.bitCount);
        spec.clrUsed = c.clrUsed;
        CDIB dib;
        LoadDib(dib, spec);
        CDIBPal palette;
        // Entries come from the header's colour count, or the full 16 or 256 when an indexed
        // header gives zero. A 24-bit image with count 0 has none, so creation fails and the count
        // reads -1.
        EXPECT_EQ(palette.CreateFromDIB(&dib), c.entries > 0 ? TRUE : FALSE);
        EXPECT_EQ(palette.GetEntryCount(), c.entries > 0 ? c.entries : -1);
        PALETTEENTRY first{};
        // The first entry must carry the table's first colour.
        if (c.entries > 0 && palette.GetPaletteEntries(0, 1, &first) == 1) {
            EXPECT_EQ(first.peRed, TableColor(0).rgbRed);
        }
    }
    CDIBPal palette;
    // A null dib fails.
    EXPECT_FALSE(palette.CreateFromDIB(nullptr));
}

TEST(DibPalette, RegressionColourCountAboveTheTableIsCutTo256)
{
    // A true-colour header may claim any colour count; the table holds 256.
    CDIB dib;
    LoadDib(dib, Spec(3, 2, 24));
    // The header is edited in place to claim far more colours than the 256-slot table holds.
    dib.GetInfo()->bmiHeader.biClrUsed = 100000;
    CDIBPal palette;
    ASSERT_TRUE(palette.CreateFromDIB(&dib));
    // The palette is cut at 256 entries.
    EXPECT_EQ(palette.GetEntryCount(), 256);
}

// ---------------------------------------------------------------- surfaces

TEST(SurfacePalette, SetColorTableFromPaletteKeepsThePaletteAndCopiesItsEntries)
{
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(4, 4, nullptr, 32));
    const std::vector<PALETTEENTRY> entries = Entries({{10, 20, 30}, {40, 50, 60}});
    CDIBPal palette;
    MakePalette(palette, entries);
    // The surface keeps the palette's address, so GetPalette returns this very object. Its table
    // takes the entries with reserved 0.
    surface.SetColorTableFromPalette(&palette);
    EXPECT_EQ(surface.GetPalette(), &palette);
    const RGBQUAD q = surface.GetInfo()->bmiColors[1];
    EXPECT_TRUE(q.rgbRed == 40 && q.rgbGreen == 50 && q.rgbBlue == 60 && q.rgbReserved == 0);
    // Null clears the kept palette.
    surface.SetColorTableFromPalette(nullptr);
    EXPECT_EQ(surface.GetPalette(), nullptr);
}

TEST(SurfacePalette, RemapOfATwentyFourBitSurfaceSetsItsColourTable)
{
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(2, 1, nullptr, 24));
    // The first pixel is stored blue, green, red as (250, 5, 5), nearest to entry 1 (0, 0, 255).
    // Bytes 3..5 of the second pixel are left as Create made them.
    BYTE* p = surface.GetBits();
    p[0] = 250;  // blue
    p[1] = 5;
    p[2] = 5;
    const std::vector<PALETTEENTRY> entries = Entries({{0, 0, 0}, {0, 0, 255}});
    CDIBPal palette;
    MakePalette(palette, entries);
    // Remapping a 24-bit surface snaps the pixel to (0, 0, 255) and also makes the palette the
    // surface's own, as SetColorTableFromPalette does.
    ASSERT_TRUE(surface.RemapToPalette(&palette));
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[3], 0);  // the black second pixel stays black
    EXPECT_EQ(surface.GetPalette(), &palette);
    EXPECT_EQ(surface.GetInfo()->bmiColors[1].rgbBlue, 255);

    CDIBSurface deep;
    ASSERT_TRUE(deep.Create(2, 1, nullptr, 32));
    // A 32-bit surface is refused and keeps no palette.
    EXPECT_FALSE(deep.RemapToPalette(&palette));
    EXPECT_EQ(deep.GetPalette(), nullptr);
}

}  // namespace
