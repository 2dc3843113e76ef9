// Pixel addressing and the 8-bit copy family against a plain reference loop
// over every destination pixel: transparency, clipping of every rectangle to
// both bitmaps (the padding and every byte outside the rectangle compared),
// and the doubling shortcut of StretchRectTo.
#include "BmpBuilder.h"
#include "render/DIB.h"
#include "render/File.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// ---------------------------------------------------------------- addressing

// dib read from a made-up width x height file at bitCount.
void LoadDib(CDIB& dib, int width, int height, int bitCount)
{
    // Builds the file bytes with MakeBmp and reads them through an in-memory file. A failed
    // ASSERT_TRUE here returns only from this helper, so the calling test goes on and its own
    // checks report what the dib then holds.
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitCount = static_cast<std::uint16_t>(bitCount);
    const std::vector<BYTE> bytes = MakeBmp(spec);
    CMemoryFile file(bytes.data(), bytes.size());
    ASSERT_TRUE(dib.ReadFrom(&file));
}

// One addressing probe: a depth, a pixel given top-down, and the byte offset GetPixelAddress must
// return for it.
struct AddressCase {
    const char* name;
    int bitCount;
    int x;
    int y;
    long long offset;  // from the start of the pixel memory; -1: nullptr
};

// 9 x 4 images: rows of 4 (1 bit), 8 (4), 12 (8), 20 (16) and 28 (24) bytes.
const AddressCase kAddresses[] = {
    {"OneBitTopLeftIsTheLastRow", 1, 0, 0, 3 * 4},
    {"OneBitEighthPixel", 1, 8, 3, 1},
    {"FourBitOddPixel", 4, 5, 1, 2 * 8 + 2},
    {"EightBit", 8, 7, 2, 12 + 7},
    {"SixteenBit", 16, 3, 0, 3 * 20 + 6},
    {"TwentyFourBit", 24, 8, 3, 24},
    {"XAtTheWidth", 8, 9, 0, -1},
    {"YAtTheHeight", 8, 0, 4, -1},
    {"NegativeX", 8, -1, 0, -1},
    {"NegativeY", 24, 0, -1, -1},
    {"ThirtyTwoBit", 32, 0, 0, -1},
};

// Each row width follows from 9 pixels padded to four bytes. 1 bit needs 2 bytes, so 4; 4 bits
// need 5, so 8; 8 bits need 9, so 12; 16 bits need 18, so 20; 24 bits need 27, so 28.
TEST(PixelAddress, FollowsTheBottomUpRowsAtEveryDepth)
{
    for (const AddressCase& c : kAddresses) {
        SCOPED_TRACE(c.name);
        CDIB dib;
        LoadDib(dib, 9, 4, c.bitCount);
        // y counts from the top while rows are stored bottom-up, so the offset is (4 - 1 - y) *
        // rowBytes + x * bitCount / 8. For 4 bits at (5, 1) that is 2 * 8 + 2; for 16 bits at (3,
        // 0) it is 3 * 20 + 6.
        const BYTE* p = dib.GetPixelAddress(c.x, c.y);
        // A negative expected offset covers x or y outside the image and the 32-bit depth, for
        // which even (0, 0) gives no address.
        if (c.offset < 0)
            EXPECT_EQ(p, nullptr);
        else
            EXPECT_EQ(p, dib.GetBits() + c.offset);
    }
}

// Indexed depths report 2 to the power of bitCount colours and 24 bits report none. GetRect spans
// the whole image from the origin at every depth.
TEST(PixelAddress, ColourCountAndRect)
{
    const struct {
        int bitCount;
        int colors;
    } kCounts[] = {{1, 2}, {4, 16}, {8, 256}, {24, 0}};
    for (const auto& c : kCounts) {
        CDIB dib;
        LoadDib(dib, 9, 4, c.bitCount);
        EXPECT_EQ(dib.GetColorCount(), c.colors) << c.bitCount;
        EXPECT_EQ(dib.GetRect(), (CRect{0, 0, 9, 4}));
    }
    // A dib whose Create failed on a negative width still answers: zero colours and a null address
    // even at (0, 0).
    CDIB none;
    ASSERT_FALSE(none.Create(-1, 1));
    EXPECT_EQ(none.GetColorCount(), 0);
    EXPECT_EQ(none.GetPixelAddress(0, 0), nullptr);
}

// ---------------------------------------------------------------- copies

enum class Op { Copy, Stretch, Double };

// One copy call and its arguments, run by RunCopy and predicted by Reference.
struct CopyCase {
    const char* name;
    Op op;
    int xDest, yDest, wDest, hDest;  // Copy: wDest x hDest is the size; Double: unused
    int xSrc, ySrc, wSrc, hSrc;      // Copy: unused sizes
    // -1 means no transparent value; any other value counts only by its low byte.
    // CopyTransparentAsAByte passes 256 + 40 = 296, which the reference casts to 40, a value the
    // source holds.
    int transparent;
};

// Source 7 x 5, destination 9 x 6 (both rows padded).
const CopyCase kCopies[] = {
    {"CopyInside", Op::Copy, 1, 1, 4, 3, 2, 1, 0, 0, -1},
    {"CopyWholeSource", Op::Copy, 0, 0, 7, 5, 0, 0, 0, 0, -1},
    {"CopyTransparentZero", Op::Copy, 0, 0, 7, 5, 0, 0, 0, 0, 0},
    {"CopyTransparentAsAByte", Op::Copy, 0, 0, 7, 5, 0, 0, 0, 0, 256 + 40},
    {"CopyClippedAtTheDestinationsTopLeft", Op::Copy, -2, -3, 6, 6, 0, 0, 0, 0, -1},
    {"CopyClippedAtTheDestinationsBottomRight", Op::Copy, 6, 4, 7, 5, 0, 0, 0, 0, -1},
    {"CopyClippedToTheSource", Op::Copy, 0, 0, 9, 6, -2, -1, 0, 0, -1},
    {"CopyHugeSize", Op::Copy, 0, 0, INT_MAX, INT_MAX, 0, 0, 0, 0, -1},
    {"CopyFarOutside", Op::Copy, INT_MIN, INT_MIN, 5, 5, 0, 0, 0, 0, -1},
    {"CopySourceFarOutside", Op::Copy, 0, 0, 5, 5, INT_MAX - 2, 0, 0, 0, -1},
    {"CopyZeroWidth", Op::Copy, 0, 0, 0, 5, 0, 0, 0, 0, -1},
    {"CopyNegativeHeight", Op::Copy, 0, 0, 5, -5, 0, 0, 0, 0, -1},
    {"StretchShrink", Op::Stretch, 0, 0, 3, 2, 0, 0, 7, 5, -1},
    {"StretchGrowRowsRepeat", Op::Stretch, 1, 0, 8, 6, 1, 1, 3, 2, -1},
    {"StretchGrowTransparent", Op::Stretch, 1, 0, 8, 6, 1, 1, 3, 2, 0},
    {"StretchClippedEverywhere", Op::Stretch, -3, -2, 20, 15, -1, -1, 9, 7, -1},
    {"StretchHugeDestination", Op::Stretch, 0, 0, INT_MAX, INT_MAX, 0, 0, 7, 5, -1},
    {"StretchHugeSource", Op::Stretch, 0, 0, 9, 6, 0, 0, INT_MAX, INT_MAX, -1},
    {"StretchNegativeHeight", Op::Stretch, 0, 0, 5, -5, 0, 0, 2, 2, -1},
    {"StretchNegativeSourceWidth", Op::Stretch, 0, 0, 5, 5, 6, 0, -3, 2, -1},
    {"DoubleInside", Op::Double, 1, 1, 0, 0, 2, 1, 3, 2, -1},
    {"DoubleTransparent", Op::Double, 0, 0, 0, 0, 0, 0, 4, 3, 0},
    {"DoubleClipped", Op::Double, -1, 3, 0, 0, 5, 3, 4, 4, -1},
    {"DoubleHuge", Op::Double, 0, 0, 0, 0, 0, 0, INT_MAX, INT_MAX, -1},
};

// Source and destination of one copy, built fresh per case so no case sees another's writes.
struct Pair {
    CDIB src;
    CDIB dest;
};

// Source pixels (x * 31 + y * 17) % 7 * 40 (so some are 0 and 40), the
// destination and every padding byte 0xEE.
void MakePair(Pair& p)
{
    // Both images are 8-bit. The 7-wide source has rows of 8 bytes and the 9-wide destination rows
    // of 12, so both carry padding the checks can see.
    ASSERT_TRUE(p.src.Create(7, 5));
    ASSERT_TRUE(p.dest.Create(9, 6));
    // Rows are stored bottom-up, so pixel row y goes to stored row 4 - y. Pixel (0, 0) gets 0 and
    // (1, 0) gets 31 % 7 * 40 = 120.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            p.src.GetBits()[(5 - 1 - y) * p.src.GetRowBytes() + x] =
                static_cast<BYTE>((x * 31 + y * 17) % 7 * 40);
    // Filling all 72 destination bytes, padding included, makes any write outside the rectangle
    // show up as a changed 0xEE.
    std::fill_n(p.dest.GetBits(), p.dest.GetRowBytes() * 6, BYTE{0xEE});
}

// The plain reference: every destination pixel inside the rectangle whose
// source pixel lies inside the source takes it unless it is transparent.
std::vector<BYTE> Reference(const CDIB& src, const CDIB& dest, const CopyCase& c)
{
    // Widened to long long so that INT_MAX sizes, twice a source size, and i * wSrc cannot
    // overflow.
    long long wDest = c.wDest;
    long long hDest = c.hDest;
    long long wSrc = c.wSrc;
    long long hSrc = c.hSrc;
    // Copy is a 1:1 stretch at the destination size, and Double is a stretch to twice the source
    // size, so one loop serves all three operations.
    if (c.op == Op::Copy) {
        wSrc = wDest;
        hSrc = hDest;
    } else if (c.op == Op::Double) {
        wDest = 2 * wSrc;
        hDest = 2 * hSrc;
    }
    const int rs = src.GetRowBytes();
    const int rd = dest.GetRowBytes();
    // Starts from the current destination bytes, so anything the loop skips must stay as it was.
    std::vector<BYTE> out(dest.GetBits(), dest.GetBits() + rd * dest.GetHeight());
    // A zero or negative size on either side leaves the destination untouched, as CopyZeroWidth,
    // CopyNegativeHeight and StretchNegativeSourceWidth expect.
    if (wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0)
        return out;
    for (long long dy = 0; dy < dest.GetHeight(); ++dy) {
        for (long long dx = 0; dx < dest.GetWidth(); ++dx) {
            // i and j place the destination pixel inside the rectangle. Pixels outside it are
            // skipped, including the parts of a rectangle that hang past the destination's edges.
            const long long i = dx - c.xDest;
            const long long j = dy - c.yDest;
            if (i < 0 || i >= wDest || j < 0 || j >= hDest)
                continue;
            // Nearest-neighbour mapping by integer division. StretchShrink (7 to 3 columns) reads
            // source columns 0, 2 and 4. StretchGrowRowsRepeat (2 to 6 rows) reads row ySrc for j
            // = 0..2 and ySrc + 1 for j = 3..5.
            const long long sx = c.xSrc + i * wSrc / wDest;
            const long long sy = c.ySrc + j * hSrc / hDest;
            // A destination pixel whose source pixel falls outside the source image is left as it
            // was.
            if (sx < 0 || sx >= src.GetWidth() || sy < 0 || sy >= src.GetHeight())
                continue;
            // Both images are bottom-up, so row sy is read at height - 1 - sy, and the destination
            // row is written the same way.
            const BYTE v = src.GetBits()[(src.GetHeight() - 1 - sy) * rs + sx];
            if (c.transparent == -1 || v != static_cast<BYTE>(c.transparent))
                out[static_cast<std::size_t>((dest.GetHeight() - 1 - dy) * rd + dx)] = v;
        }
    }
    return out;
}

// Calls the member the case names. DoubleRectTo takes no destination size; the reference assumes
// twice the source size.
void RunCopy(Pair& p, const CopyCase& c)
{
    switch (c.op) {
    case Op::Copy:
        p.src.CopyRectTo(&p.dest, c.xDest, c.yDest, c.wDest, c.hDest, c.xSrc, c.ySrc, c.transparent);
        break;
    case Op::Stretch:
        p.src.StretchRectTo(&p.dest, c.xDest, c.yDest, c.wDest, c.hDest, c.xSrc, c.ySrc, c.wSrc,
                            c.hSrc, c.transparent);
        break;
    case Op::Double:
        p.src.DoubleRectTo(&p.dest, c.xDest, c.yDest, c.xSrc, c.ySrc, c.wSrc, c.hSrc, c.transparent);
        break;
    }
}

TEST(CopyFamily, MatchesThePlainLoopAndNeverWritesOutsideTheRectangle)
{
    for (const CopyCase& c : kCopies) {
        SCOPED_TRACE(c.name);
        Pair p;
        MakePair(p);
        // The expected bytes are taken before the call changes the destination. The source
        // snapshot checks that no operation writes into its own source.
        const std::vector<BYTE> want = Reference(p.src, p.dest, c);
        const std::vector<BYTE> source = DibSnapshot(p.src).pixels;
        RunCopy(p, c);
        EXPECT_EQ(DibSnapshot(p.dest).pixels, want);
        EXPECT_EQ(DibSnapshot(p.src).pixels, source);
    }
}

// With transparent 0, a source byte of 0 must leave 0xEE below it, and every other byte is copied.
// GetPixelAddress takes top-down coordinates on both images, so the same (x, y) names matching
// pixels.
TEST(CopyFamily, TransparentZeroLeavesEveryDestinationByteWhoseSourceIsZero)
{
    Pair p;
    MakePair(p);
    p.src.CopyRectTo(&p.dest, 0, 0, 7, 5, 0, 0, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x) {
            const BYTE s = *p.src.GetPixelAddress(x, y);
            EXPECT_EQ(*p.dest.GetPixelAddress(x, y), s == 0 ? 0xEE : s) << x << "," << y;
        }
}

// Stretching a w x h source to 2w x 2h must give exactly the bytes DoubleRectTo gives, with
// transparency and clipping included.
TEST(CopyFamily, StretchToTwiceTheSizeIsExactlyDoubleRectTo)
{
    const struct {
        const char* name;
        int xDest, yDest, xSrc, ySrc, wSrc, hSrc, transparent;
    } kDoublings[] = {
        {"Inside", 1, 0, 1, 1, 3, 3, -1},
        {"Transparent", 0, 0, 0, 0, 4, 3, 0},
        {"Clipped", -3, 2, -1, 1, 6, 5, -1},
    };
    for (const auto& c : kDoublings) {
        SCOPED_TRACE(c.name);
        Pair stretched;
        Pair doubled;
        MakePair(stretched);
        MakePair(doubled);
        stretched.src.StretchRectTo(&stretched.dest, c.xDest, c.yDest, 2 * c.wSrc, 2 * c.hSrc, c.xSrc,
                                    c.ySrc, c.wSrc, c.hSrc, c.transparent);
        doubled.src.DoubleRectTo(&doubled.dest, c.xDest, c.yDest, c.xSrc, c.ySrc, c.wSrc, c.hSrc,
                                 c.transparent);
        EXPECT_EQ(DibSnapshot(stretched.dest).pixels, DibSnapshot(doubled.dest).pixels);
        // 6 rows of 12 bytes of 0xEE is the untouched destination. This check stops the equality
        // above from passing when neither call writes anything.
        EXPECT_NE(DibSnapshot(stretched.dest).pixels, std::vector<BYTE>(6 * 12, 0xEE));
    }
}

// The copies act only between two 8-bit images. A 24-bit image as destination or as source, or a
// null destination, leaves every byte as it was.
TEST(CopyFamily, DoesNothingUnlessBothBitmapsAreEightBit)
{
    CDIB wide;
    LoadDib(wide, 9, 6, 24);
    Pair p;
    MakePair(p);
    const std::vector<BYTE> wideBefore = DibSnapshot(wide).pixels;
    p.src.CopyRectTo(&wide, 0, 0, 7, 5, 0, 0, -1);
    p.src.StretchRectTo(&wide, 0, 0, 9, 6, 0, 0, 7, 5, -1);
    p.src.DoubleRectTo(&wide, 0, 0, 0, 0, 3, 3, -1);
    EXPECT_EQ(DibSnapshot(wide).pixels, wideBefore);
    const std::vector<BYTE> destBefore = DibSnapshot(p.dest).pixels;
    wide.CopyRectTo(&p.dest, 0, 0, 7, 5, 0, 0, -1);
    p.src.CopyRectTo(nullptr, 0, 0, 7, 5, 0, 0, -1);
    EXPECT_EQ(DibSnapshot(p.dest).pixels, destBefore);
}

}  // namespace
