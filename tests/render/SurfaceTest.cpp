// The pixel surface: row layout, channel layout per depth, colour counts, and
// the device context writing into the very memory that the painter writes.
#include "SurfaceProbe.h"
#include "render/DIB.h"
#include "render/DIBPal.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One row-padding case: a width in pixels at a bit depth, and the bytes per row expected once each
// row is rounded up to a multiple of four bytes.
struct RowBytesCase {
    const char* name;
    int width;
    int bitCount;
    int rowBytes;
};

// Worked values: 3 pixels at 16 bits is 6 bytes, padded to 8. 5 pixels at 8 bits is 5 bytes,
// padded to 8. 16 pixels at 8 bits is already 16 and stays 16.
const RowBytesCase kRowBytes[] = {
    {"Width1At24Bits", 1, 24, 4},  {"Width5At8Bits", 5, 8, 8},    {"Width3At16Bits", 3, 16, 8},
    {"Width3At24Bits", 3, 24, 12}, {"Width1At32Bits", 1, 32, 4},  {"Width16At8Bits", 16, 8, 16},
};

TEST(SurfaceLayout, RowsArePaddedToFourBytes)
{
    for (const RowBytesCase& c : kRowBytes) {
        SCOPED_TRACE(c.name);
        // 8-bit rows go through a plain CDIB because CDIBSurface::Create refuses 8 bits (see the
        // refusal test below). Surface pixels are not owned by the DIB, unlike those of a plain
        // CDIB.
        if (c.bitCount == 8) {
            CDIB dib;
            ASSERT_TRUE(dib.Create(c.width, 2));
            EXPECT_EQ(dib.GetRowBytes(), c.rowBytes);
        } else {
            CDIBSurface surface;
            ASSERT_TRUE(surface.Create(c.width, 2, nullptr, c.bitCount));
            EXPECT_EQ(surface.GetRowBytes(), c.rowBytes);
            EXPECT_EQ(surface.GetInfo()->bmiHeader.biBitCount, c.bitCount);
            EXPECT_FALSE(surface.OwnsBits());
        }
    }
}

// A default-constructed CDIB already holds an image: a grey ramp where entry i is (i, i, i), with
// biClrUsed 0 meaning a full table for the depth. Every pixel byte is 0, which selects entry 0,
// black.
TEST(SurfaceLayout, NewDibIsSixteenSquareGreyAndBlack)
{
    CDIB dib;
    const BITMAPINFOHEADER& h = dib.GetInfo()->bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(dib.GetWidth(), 16);
    EXPECT_EQ(dib.GetHeight(), 16);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_TRUE(dib.OwnsBits());
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD q = dib.GetInfo()->bmiColors[i];
        ASSERT_TRUE(q.rgbRed == i && q.rgbGreen == i && q.rgbBlue == i && q.rgbReserved == 0) << i;
    }
    // 16 pixels at 8 bits give 16 bytes per row, so 256 bytes are checked.
    for (int i = 0; i < dib.GetRowBytes() * dib.GetHeight(); ++i)
        ASSERT_EQ(dib.GetBits()[i], 0) << i;
}

// Of the 300 palette entries only the first 256 fit. Entry 255 therefore holds the filler (1, 2,
// 3), and biClrUsed reports 256.
TEST(SurfaceLayout, PaletteOverwritesTheStartOfTheGreyTableUpTo256Entries)
{
    std::vector<PALETTEENTRY> entries(300, PALETTEENTRY{1, 2, 3, 0});
    entries[0] = PALETTEENTRY{200, 100, 50, 0};
    CDIBPal palette;
    ASSERT_TRUE(palette.CreatePalette(entries.data(), static_cast<int>(entries.size())));
    CDIB dib;
    ASSERT_TRUE(dib.Create(4, 4, &palette));
    EXPECT_EQ(dib.GetInfo()->bmiHeader.biClrUsed, 256u);
    EXPECT_EQ(dib.GetInfo()->bmiColors[0].rgbRed, 200);
    EXPECT_EQ(dib.GetInfo()->bmiColors[0].rgbBlue, 50);
    EXPECT_EQ(dib.GetInfo()->bmiColors[255].rgbGreen, 2);

    // An empty palette makes Create fail, and the failure empties the DIB: no header and width 0.
    // The surface's Create, tested below, instead keeps its old image.
    CDIBPal empty;
    EXPECT_FALSE(dib.Create(4, 4, &empty));
    EXPECT_EQ(dib.GetInfo(), nullptr);
    EXPECT_EQ(dib.GetWidth(), 0);
}

// The pixel memory is bottom-up, so with a height of 3 the top row starts at 2 * rowBytes. Its
// bytes run blue, green, red.
TEST(SurfaceLayout, TopLeftPixelIsTheStartOfTheLastRow)
{
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(5, 3, nullptr, 32));
    surface.GetMemDC()->FillSolidRect(CRect{0, 0, 1, 1}, RGB(0xff, 0x20, 0x10));
    const BYTE* last = surface.GetBits() + 2 * surface.GetRowBytes();
    EXPECT_EQ(last[0], 0x10);  // blue
    EXPECT_EQ(last[1], 0x20);  // green
    EXPECT_EQ(last[2], 0xff);  // red
    EXPECT_EQ(surface.GetBits()[0], 0);  // bottom row untouched
}

// FillSolidRect excludes the right and bottom edges, so (1,2)-(4,5) covers x 1..3 and y 2..4, and
// (4,4) and (1,5) stay black. The 0xf8f8f8 mask keeps only the five high bits that a 16-bit pixel
// stores.
TEST(SurfaceLayout, FillsLandInThePixelMemoryAtEveryDepth)
{
    for (const int bits : {16, 24, 32}) {
        SCOPED_TRACE(bits);
        CDIBSurface surface;
        ASSERT_TRUE(surface.Create(7, 6, nullptr, bits));
        surface.GetMemDC()->FillSolidRect(CRect{1, 2, 4, 5}, RGB(0x08, 0x10, 0xf8));
        EXPECT_EQ(Rgb(surface, 1, 2) & 0xf8f8f8, 0x0810f8u);
        EXPECT_EQ(Rgb(surface, 3, 4) & 0xf8f8f8, 0x0810f8u);
        EXPECT_EQ(Rgb(surface, 4, 4), 0u);
        EXPECT_EQ(Rgb(surface, 1, 5), 0u);
        EXPECT_EQ(Rgb(surface, 0, 2), 0u);
    }
}

// If rows were flipped, the bar of the T would land in the lower half of its box. Only the blue
// byte is tested, with a threshold of 0x80, so faint edge pixels are not counted.
TEST(SurfaceLayout, TextIsUprightInTheTopDownPicture)
{
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(40, 30, nullptr, 32));
    CDC* dc = surface.GetMemDC();
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(255, 255, 255));
    dc->TextOut(5, 4, "T");
    const CSize extent = dc->GetTextExtent("T");
    // Every lit pixel lies inside the text box; the bar of the T is its widest row.
    int widestRow = -1;
    int widest = 0;
    for (int y = 0; y < 30; ++y) {
        int lit = 0;
        for (int x = 0; x < 40; ++x) {
            if ((Rgb(surface, x, y) & 0xff) > 0x80) {
                ++lit;
                EXPECT_TRUE(x >= 5 && x < 5 + extent.cx && y >= 4 && y < 4 + extent.cy) << x << "," << y;
            }
        }
        if (lit > widest) {
            widest = lit;
            widestRow = y;
        }
    }
    // At least four lit pixels are required, so a blank surface, where widestRow stays -1, cannot
    // pass the next check.
    ASSERT_GT(widest, 3);
    EXPECT_LT(widestRow, 4 + extent.cy / 2);
}

// Seven zeros at 7 pixels each make 49, which pins the default font's digit width.
TEST(SurfaceLayout, DefaultFontMeasuresSevenZerosAs49Pixels)
{
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(8, 8, nullptr, 32));
    EXPECT_EQ(surface.GetMemDC()->GetTextExtent("0000000").cx, 49);
}

// Each pixel gets red x*30, green y*40 and blue 7, so its colour names its position. For example,
// source (4,1) is (120, 40, 7).
TEST(SurfaceLayout, BlitCopiesTheTopDownRectangle)
{
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(8, 6, nullptr, 32));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            surface.GetMemDC()->FillSolidRect(CRect{x, y, x + 1, y + 1}, RGB(x * 30, y * 40, 7));
    QImage target(10, 10, QImage::Format_RGB32);
    target.fill(Qt::black);
    {
        QPainter painter(&target);
        // The arguments are destination x and y, width 3, height 4, then source x and y.
        surface.BlitTo(&painter, 1, 2, 3, 4, 4, 1);  // source x 4..6, y 1..4
        // A null painter is accepted and draws nothing.
        surface.BlitTo(nullptr, 0, 0, 8, 6, 0, 0);   // nothing
    }
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 1 && x < 4 && y >= 2 && y < 6;
            // Worked example: target (3,5) maps to source (6,4), giving red 180 and green 160.
            const QRgb expected = inside ? qRgb((x - 1 + 4) * 30, (y - 2 + 1) * 40, 7) : qRgb(0, 0, 0);
            ASSERT_EQ(target.pixel(x, y), expected) << x << "," << y;
        }
    }
}

// Create refuses a zero width, a negative height, 8 bits, and 100000 x 100000 at 4 bytes per pixel
// (about 40 GB). After each refusal the earlier bits pointer and width remain.
TEST(SurfaceLayout, CreateRefusesWhatItCannotMakeAndKeepsTheSurface)
{
    CDIBSurface surface;
    // Before Create, the memory DC has no painter to draw with.
    EXPECT_EQ(surface.GetMemDC()->GetPainter(), nullptr);  // draws nowhere yet
    ASSERT_TRUE(surface.Create(4, 4, nullptr, 32));
    BYTE* bits = surface.GetBits();
    EXPECT_FALSE(surface.Create(0, 4, nullptr, 32));
    EXPECT_FALSE(surface.Create(4, -1, nullptr, 32));
    EXPECT_FALSE(surface.Create(4, 4, nullptr, 8));
    EXPECT_FALSE(surface.Create(100000, 100000, nullptr, 32));
    EXPECT_EQ(surface.GetBits(), bits);
    EXPECT_EQ(surface.GetWidth(), 4);
}

TEST(SurfaceLayout, ScreenDepthIs32BitsOnTheOffscreenPlatform)
{
    BITMAPINFO info{};
    // QueryScreenFormat returns 1 and fills a 40-byte header with the screen depth. Given null, it
    // returns 0.
    ASSERT_EQ(QueryScreenFormat(&info), 1);
    EXPECT_EQ(info.bmiHeader.biSize, 40u);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
    EXPECT_EQ(QueryScreenFormat(nullptr), 0);
    CDIBSurface surface;
    // Without a depth argument, Create uses the screen depth, which is 32 here.
    ASSERT_TRUE(surface.Create(3, 3));
    EXPECT_EQ(surface.GetInfo()->bmiHeader.biBitCount, 32);
}

// ------------------------------------------------------------ channel layout

struct LayoutCase {
    // The bits and shifts arrays are ordered red, green, blue, then the fourth channel.
    const char* name;
    int bitCount;
    BYTE bits[4];
    BYTE shifts[4];
};

// In 5-5-5 layout red sits at shift 10. At 32 bits the fourth byte is reported as an 8-bit channel
// at shift 24.
const LayoutCase kLayouts[] = {
    {"Rgb555", 16, {5, 5, 5, 0}, {10, 5, 0, 0}},
    {"Bgr24", 24, {8, 8, 8, 0}, {16, 8, 0, 0}},
    {"Bgrx32", 32, {8, 8, 8, 8}, {16, 8, 0, 24}},
};

TEST(ChannelLayout, DefaultsPerDepthWhenTheSurfaceReportsNoMasks)
{
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(c.name);
        CDIBSurface surface;
        ASSERT_TRUE(surface.Create(2, 2, nullptr, c.bitCount));
        BYTE b[4] = {};
        BYTE s[4] = {};
        ASSERT_TRUE(surface.GetChannelBits(&b[0], &b[1], &b[2], &b[3]));
        ASSERT_TRUE(surface.GetChannelShifts(&s[0], &s[1], &s[2], &s[3]));
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(b[i], c.bits[i]) << i;
            EXPECT_EQ(s[i], c.shifts[i]) << i;
        }
    }
}

// Before Create there is no layout to report. Afterwards, null outputs are skipped and only the
// pointers given are filled.
TEST(ChannelLayout, NullPointersStillComputeTheLayout)
{
    CDIBSurface surface;
    EXPECT_FALSE(surface.GetChannelBits(nullptr, nullptr, nullptr, nullptr));  // not made yet
    ASSERT_TRUE(surface.Create(2, 2, nullptr, 16));
    EXPECT_TRUE(surface.GetChannelBits(nullptr, nullptr, nullptr, nullptr));
    BYTE green = 0;
    EXPECT_TRUE(surface.GetChannelShifts(nullptr, &green, nullptr, nullptr));
    EXPECT_EQ(green, 5);
}

// Recreating at 16 bits must replace the 8-bit red and shift 16 of the 32-bit layout with 5 bits
// at shift 10.
TEST(ChannelLayout, RegressionLayoutIsRenewedWhenRecreatedAtAnotherDepth)
{
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(2, 2, nullptr, 32));
    BYTE red = 0;
    ASSERT_TRUE(surface.GetChannelBits(&red, nullptr, nullptr, nullptr));
    EXPECT_EQ(red, 8);
    ASSERT_TRUE(surface.Create(2, 2, nullptr, 16));
    ASSERT_TRUE(surface.GetChannelBits(&red, nullptr, nullptr, nullptr));
    EXPECT_EQ(red, 5);
    ASSERT_TRUE(surface.GetChannelShifts(&red, nullptr, nullptr, nullptr));
    EXPECT_EQ(red, 10);
}

// Bits and shifts are packed one byte per channel: red in the low byte, green in the next, blue in
// the third.
struct MaskCase {
    const char* name;
    std::uint32_t masks[3];
    std::uint32_t bits;
    std::uint32_t shifts;
};

// For example, 0xF800 has 5 set bits starting at bit 11, so the 565 row packs 5|6<<8|5<<16 and
// 11|5<<8.
const MaskCase kMasks[] = {
    {"Rgb565", {0xF800, 0x07E0, 0x001F}, 5 | 6 << 8 | 5 << 16, 11 | 5 << 8 | 0 << 16},
    {"Rgb888", {0xFF0000, 0x00FF00, 0x0000FF}, 8 | 8 << 8 | 8 << 16, 16 | 8 << 8 | 0 << 16},
    {"Rgb555", {0x7C00, 0x03E0, 0x001F}, 5 | 5 << 8 | 5 << 16, 10 | 5 << 8 | 0 << 16},
    {"NoMasks", {0, 0, 0}, 0, 0},
};

TEST(ChannelLayout, MasksGiveBitsAndShifts)
{
    for (const MaskCase& c : kMasks) {
        SCOPED_TRACE(c.name);
        // The outputs start at 1, so the NoMasks case proves that zeros are written.
        std::uint32_t bits = 1;
        std::uint32_t shifts = 1;
        ChannelLayoutFromMasks(c.masks, &bits, &shifts);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(shifts, c.shifts);
    }
}

// The count is the number of set bits, and the length is the highest set bit plus one. For
// example, 0xF0 gives 4 and 8, and 0x80000001 gives 2 and 32.
TEST(ChannelLayout, CountMaskBitsGivesCountAndLength)
{
    struct Row {
        std::uint32_t mask;
        int count;
        int length;
    };
    const Row rows[] = {{0, 0, 0}, {1, 1, 1}, {0xF0, 4, 8}, {0x80000001u, 2, 32}, {0xFFFFFFFFu, 32, 32}};
    for (const Row& r : rows) {
        int length = -1;
        EXPECT_EQ(CountMaskBits(r.mask, &length), r.count) << r.mask;
        EXPECT_EQ(length, r.length) << r.mask;
    }
    // The length pointer may be null.
    EXPECT_EQ(CountMaskBits(0x3, nullptr), 2);
}

// ------------------------------------------------------------ colour counts

struct ColorCountCase {
    const char* name;
    int bitCount;
    std::uint32_t clrUsed;
    int entries;
};

// Up to 8 bits, a clrUsed of 0 means 2^bits entries, and a nonzero clrUsed is capped at 2^bits
// (300 becomes 256, 5 at 1 bit becomes 2). Above 8 bits, clrUsed is taken as it stands (7, 3, or
// 0).
const ColorCountCase kColorCounts[] = {
    {"OneBit", 1, 0, 2},          {"FourBits", 4, 0, 16},         {"EightBits", 8, 0, 256},
    {"EightBitsUsed16", 8, 16, 16}, {"EightBitsUsed300", 8, 300, 256}, {"OneBitUsed5", 1, 5, 2},
    {"TrueColour", 24, 0, 0},     {"TrueColourUsed7", 24, 7, 7},  {"ThirtyTwoUsed3", 32, 3, 3},
    {"SixteenBits", 16, 0, 0},
};

TEST(ColorTable, EntriesFollowDepthAndColoursUsed)
{
    for (const ColorCountCase& c : kColorCounts) {
        SCOPED_TRACE(c.name);
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biBitCount = static_cast<std::uint16_t>(c.bitCount);
        h.biClrUsed = c.clrUsed;
        EXPECT_EQ(ColorTableEntries(&h), c.entries);
    }
}

// A biSize of 12 is read as a core header, whose 4 bits give 16 entries. A null header gives 0.
TEST(ColorTable, CoreHeaderTakesItsOwnBitCount)
{
    BITMAPINFOHEADER h{};  // room enough to read a core header from
    auto* core = reinterpret_cast<BITMAPCOREHEADER*>(&h);
    core->bcSize = 12;
    core->bcBitCount = 4;
    EXPECT_EQ(ColorTableEntries(&h), 16);
    EXPECT_EQ(ColorTableEntries(nullptr), 0);
}

}  // namespace
