// BMP file images: the writer's layout, write-then-read round trips, the
// files the reader accepts (info and core headers, every depth) and the
// malformed ones it refuses without touching the DIB, the archive and the
// Qt resource.
#include "BmpBuilder.h"
#include "render/Archive.h"
#include "render/DIB.h"
#include "render/File.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A 10 x 10 8-bit DIB with a pattern in every pixel.
void FillPattern(CDIB& dib, int width, int height)
{
    // The default depth is 8 bits. The pattern also fills the padding bytes: a width of 10 makes
    // 12 bytes per row.
    ASSERT_TRUE(dib.Create(width, height));
    for (int i = 0; i < dib.GetRowBytes() * height; ++i)
        dib.GetBits()[i] = static_cast<BYTE>(i * 13 + 5);
}

// The bytes are wrapped in a memory file positioned at 0.
BOOL ReadBytes(CDIB& dib, const std::vector<BYTE>& bytes)
{
    CMemoryFile file(bytes.data(), bytes.size());
    return dib.ReadFrom(&file);
}

// Sizes: 14 file header + 40 info header + 256 * 4 table = 1078, which is the pixel offset. 12
// bytes * 10 rows = 120 more, for 1198 in all.
TEST(BmpWrite, TenByTenEightBitHasTheWritersLayout)
{
    CDIB dib;
    FillPattern(dib, 10, 10);
    CMemoryFile file;
    ASSERT_TRUE(dib.WriteTo(&file));
    const std::vector<BYTE>& bytes = file.GetData();
    ASSERT_EQ(bytes.size(), 1198u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(GetLe32(bytes, 2), 1198u);
    EXPECT_EQ(GetLe32(bytes, 6), 0u);  // both reserved words
    EXPECT_EQ(GetLe32(bytes, 10), 1078u);
    // The 1064 bytes after the file header are the header and table exactly as held in memory.
    EXPECT_EQ(std::memcmp(bytes.data() + 14, dib.GetInfo(), 1064), 0);
    EXPECT_EQ(std::memcmp(bytes.data() + 1078, dib.GetBits(), 120), 0);
}

TEST(BmpWrite, ReadingBackGivesTheSameHeaderTableAndPixels)
{
    CDIB dib;
    FillPattern(dib, 10, 10);
    CMemoryFile file;
    ASSERT_TRUE(dib.WriteTo(&file));
    CDIB back;
    // Writing leaves the position at the end, so it must be rewound before reading.
    ASSERT_TRUE(file.Seek(0));
    ASSERT_TRUE(back.ReadFrom(&file));
    EXPECT_EQ(std::memcmp(&back.GetInfo()->bmiHeader, &dib.GetInfo()->bmiHeader, 40), 0);
    EXPECT_EQ(back.GetColorCount(), 256);
    EXPECT_EQ(DibSnapshot(back).info, DibSnapshot(dib).info);
    EXPECT_EQ(DibSnapshot(back).pixels, DibSnapshot(dib).pixels);
    EXPECT_TRUE(back.OwnsBits());
}

// A 32-bit surface is still written with a full 256-entry table, so pixels start at 1078. 3 pixels
// * 4 bytes * 2 rows adds 24.
TEST(BmpWrite, ThirtyTwoBitSurfaceKeepsTheDataOffsetAndAllColourEntries)
{
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(3, 2, nullptr, 32));
    surface.GetBits()[0] = 0x12;
    CMemoryFile file;
    ASSERT_TRUE(surface.WriteTo(&file));
    ASSERT_EQ(file.GetData().size(), 1078u + 24u);
    EXPECT_EQ(GetLe32(file.GetData(), 10), 1078u);
    CDIB back;
    ASSERT_TRUE(file.Seek(0));
    ASSERT_TRUE(back.ReadFrom(&file));
    EXPECT_EQ(back.GetInfo()->bmiHeader.biBitCount, 32);
    EXPECT_EQ(back.GetBits()[0], 0x12);
}

// A file that refuses writes once limit bytes have been written.
class CLimitedFile : public CMemoryFile {
public:
    explicit CLimitedFile(long long limit) : m_limit(limit) {}
    bool Write(const void* buffer, long long count) override
    {
        // A write that would cross the limit fails whole and writes nothing.
        if (GetPosition() + count > m_limit)
            return false;
        return CMemoryFile::Write(buffer, count);
    }

private:
    long long m_limit;
};

TEST(BmpWrite, AFailedWriteOfAnyPartGivesFalse)
{
    CDIB dib;
    FillPattern(dib, 10, 10);
    // Limit 0 fails the file header, 14 fails the info header, 1078 fails the pixels, and 1197 is
    // one byte short of the whole file.
    for (const long long limit : {0LL, 14LL, 1078LL, 1197LL}) {
        SCOPED_TRACE(limit);
        CLimitedFile file(limit);
        EXPECT_FALSE(dib.WriteTo(&file));
    }
    CLimitedFile roomy(1198);
    EXPECT_TRUE(dib.WriteTo(&roomy));
}

TEST(BmpWrite, NothingToWriteWithoutAnImage)
{
    CDIB dib;
    // The failed Create leaves no image, so WriteTo has nothing to write and refuses, as it does a
    // null file.
    ASSERT_FALSE(dib.Create(-1, 1));
    CMemoryFile file;
    EXPECT_FALSE(dib.WriteTo(&file));
    EXPECT_FALSE(dib.WriteTo(nullptr));
    EXPECT_TRUE(file.GetData().empty());
}

// One case the reader accepts, with the colour count expected after reading.
struct AcceptCase {
    const char* name;
    BmpSpec spec;
    int colors;  // GetColorCount after reading
};

BmpSpec Spec(std::int32_t width, std::int32_t height, std::uint16_t bitCount)
{
    BmpSpec s;
    s.width = width;
    s.height = height;
    s.bitCount = bitCount;
    return s;
}

BmpSpec Core(std::int32_t width, std::int32_t height, std::uint16_t bitCount)
{
    BmpSpec s = Spec(width, height, bitCount);
    s.headerSize = 12;
    return s;
}

// The spec is taken by value and changed by a captureless lambda, which converts to the function
// pointer.
BmpSpec With(BmpSpec s, void (*change)(BmpSpec&))
{
    change(s);
    return s;
}

// Colour counts follow the table rules: a full table up to 8 bits unless clrUsed says fewer, and
// clrUsed as given above 8 bits. A core 1 x 1 1-bit file is 14 + 12 + 2 * 3 + 4 = 36 bytes.
const AcceptCase kAccepted[] = {
    {"OneBit", Spec(9, 2, 1), 2},
    {"FourBitFiveColours", With(Spec(5, 3, 4), [](BmpSpec& s) { s.clrUsed = 5; }), 5},
    {"EightBit", Spec(5, 3, 8), 256},
    {"SixteenBit", Spec(3, 2, 16), 0},
    {"TwentyFourBit", Spec(3, 2, 24), 0},
    {"ThirtyTwoBit", Spec(3, 2, 32), 0},
    {"TwentyFourBitWithThreeColours", With(Spec(3, 2, 24), [](BmpSpec& s) { s.clrUsed = 3; }), 3},
    {"ZeroSized", Spec(0, 0, 8), 256},
    {"GapBeforeThePixels", With(Spec(5, 3, 8), [](BmpSpec& s) { s.gap = 9; }), 256},
    {"TrailingBytes", With(Spec(5, 3, 8), [](BmpSpec& s) { s.pixelBytes = 40; }), 256},
    {"CoreOneBitOfThirtySixBytes", Core(1, 1, 1), 2},
    {"CoreFourBit", Core(7, 3, 4), 16},
    {"CoreEightBit", Core(5, 3, 8), 256},
    {"CoreTwentyFourBit", Core(3, 2, 24), 0},
};

TEST(BmpRead, AcceptsInfoAndCoreHeadersAtEveryDepth)
{
    for (const AcceptCase& c : kAccepted) {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> bytes = MakeBmp(c.spec);
        CDIB dib;
        ASSERT_TRUE(ReadBytes(dib, bytes));
        const BITMAPINFOHEADER& h = dib.GetInfo()->bmiHeader;
        // Even core files come back with a 40-byte info header.
        EXPECT_EQ(h.biSize, 40u);
        EXPECT_EQ(dib.GetWidth(), c.spec.width);
        EXPECT_EQ(dib.GetHeight(), c.spec.height);
        EXPECT_EQ(h.biBitCount, c.spec.bitCount);
        EXPECT_EQ(h.biPlanes, 1);
        EXPECT_EQ(dib.GetColorCount(), c.colors);
        for (int i = 0; i < 256; ++i) {
            // Entries past the colour count must be zero. Core triples come back as quads with a
            // reserved byte of 0.
            const RGBQUAD want = i < c.colors ? TableColor(i) : RGBQUAD{0, 0, 0, 0};
            const RGBQUAD got = dib.GetInfo()->bmiColors[i];
            ASSERT_EQ(std::memcmp(&got, &want, 4), 0) << "entry " << i;
        }
        // Only rows times height are compared, so the extra bytes of TrailingBytes (40 given, 24
        // needed) never enter the image.
        const long long pixels = RowBytesOf(c.spec.width, c.spec.bitCount) * c.spec.height;
        for (long long k = 0; k < pixels; ++k)
            ASSERT_EQ(dib.GetBits()[k], PixelByte(k)) << "byte " << k;
    }
}

TEST(BmpRead, CoreHeaderIsConvertedWithItsSixOtherFieldsZero)
{
    CDIB dib;
    // At 1 bit, 40000 pixels make 5000 bytes per row, already a multiple of four.
    ASSERT_TRUE(ReadBytes(dib, MakeBmp(Core(40000, 1, 1))));
    const BITMAPINFOHEADER& h = dib.GetInfo()->bmiHeader;
    EXPECT_EQ(h.biWidth, 40000);  // the 16-bit width read as unsigned
    EXPECT_EQ(h.biHeight, 1);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, 0u);
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biYPelsPerMeter, 0);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biClrImportant, 0u);
    EXPECT_EQ(dib.GetInfo()->bmiColors[1].rgbReserved, 0);
}

// Seven junk bytes precede the image. Reading starts at the current position, and the pixel offset
// counts from the image's own start.
TEST(BmpRead, ReadsFromTheFilesPosition)
{
    std::vector<BYTE> bytes(7, 0xAB);
    const std::vector<BYTE> image = MakeBmp(Spec(5, 3, 8));
    bytes.insert(bytes.end(), image.begin(), image.end());
    CMemoryFile file(bytes.data(), bytes.size());
    ASSERT_TRUE(file.Seek(7));
    CDIB dib;
    ASSERT_TRUE(dib.ReadFrom(&file));
    EXPECT_EQ(dib.GetBits()[0], PixelByte(0));
}

struct RefuseCase {
    const char* name;
    std::vector<BYTE> bytes;
};

std::vector<BYTE> Cut(std::vector<BYTE> bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// The good file is 5 x 3 at 8 bits: pixels at 1078, 24 pixel bytes, 1102 bytes in all.
std::vector<RefuseCase> RefusedFiles()
{
    const std::vector<BYTE> good = MakeBmp(Spec(5, 3, 8));
    const std::size_t offBits = 14 + 40 + 1024;
    // Cut points: 10 falls inside the 14-byte file header, 30 inside the 40-byte info header, and
    // +100 inside the 1024-byte table or the 768-byte core table. The pixel cases hold 23 of the
    // 24 bytes needed, with bfSize either honest or still claiming 1102.
    return {
        {"Empty", {}},
        {"ShortFileHeader", Cut(good, 10)},
        {"NotBM", MakeBmp(With(Spec(5, 3, 8), [](BmpSpec& s) { s.magic = 0x4142; }))},
        {"HeaderSize108", MakeBmp(With(Spec(5, 3, 8), [](BmpSpec& s) { s.headerSize = 108; }))},
        {"HeaderSize0", MakeBmp(With(Spec(5, 3, 8), [](BmpSpec& s) { s.headerSizeField = 0; }))},
        {"ShortInfoHeader", Cut(good, 30)},
        {"ShortCoreHeader", Cut(MakeBmp(Core(5, 3, 8)), 20)},
        {"ShortColourTable", Cut(good, 54 + 100)},
        {"ShortCoreColourTable", Cut(MakeBmp(Core(5, 3, 8)), 26 + 100)},
        {"PixelsCutAndSizeHonest",
         MakeBmp(With(Spec(5, 3, 8), [](BmpSpec& s) { s.pixelBytes = 23; }))},
        {"PixelsCutAndSizeClaimsAll", Cut(good, offBits + 23)},
        {"BfSizeBelowOffBits", MakeBmp(With(Spec(5, 3, 8), [](BmpSpec& s) { s.bfSize = 100; }))},
        {"BfSizeFourGigabytes",
         MakeBmp(With(Spec(5, 3, 8), [](BmpSpec& s) { s.bfSize = 0xFFFFFFFF; }))},
        {"OffBitsBeyondTheFile",
         MakeBmp(With(Spec(5, 3, 8), [](BmpSpec& s) { s.bfOffBits = 0x7FFFFFF0; }))},
        {"OffBitsInsideTheHeaders",
         MakeBmp(With(Spec(5, 3, 8), [](BmpSpec& s) { s.bfOffBits = 20; }))},
        {"HugeDimensions", MakeBmp(With(Spec(100000, 100000, 8), [](BmpSpec& s) {
             // 100000 x 100000 at 8 bits needs 10^10 pixel bytes, but only 16 are present.
             s.pixelBytes = 16;
             s.bfSize = 0xFFFFFFFF;
         }))},
        {"HugeWidth", MakeBmp(With(Spec(0x7FFFFFFF, 1, 32), [](BmpSpec& s) { s.pixelBytes = 16; }))},
        {"NegativeWidth", MakeBmp(With(Spec(-5, 3, 8), [](BmpSpec& s) { s.pixelBytes = 24; }))},
        {"NegativeHeight", MakeBmp(Spec(5, -3, 8))},
        // Regression: a zero-width image of 1.5 billion rows held no pixels
        // but made palette mapping walk every row.
        {"ZeroWidthWithRows", MakeBmp(Spec(0, 1560281089, 24))},
        {"ZeroHeightWithAWidth", MakeBmp(Spec(1000, 0, 24))},
        {"Rle8", MakeBmp(With(Spec(5, 3, 8), [](BmpSpec& s) { s.compression = BI_RLE8; }))},
        {"Rle4", MakeBmp(With(Spec(5, 3, 4), [](BmpSpec& s) { s.compression = BI_RLE4; }))},
        {"BitFields",
         MakeBmp(With(Spec(5, 3, 16), [](BmpSpec& s) { s.compression = BI_BITFIELDS; }))},
        {"ColourTableOver256", MakeBmp(With(Spec(3, 2, 24), [](BmpSpec& s) { s.clrUsed = 300; }))},
        {"BitCount7", MakeBmp(Spec(5, 3, 7))},
        {"BitCount0", MakeBmp(Spec(5, 3, 0))},
    };
}

// Each case starts from a patterned 6 x 4 DIB. The snapshot also compares the bits pointer, so a
// refused read must neither reallocate nor write.
TEST(BmpRead, RefusesMalformedFilesAndLeavesTheDibUnchanged)
{
    for (const RefuseCase& c : RefusedFiles()) {
        SCOPED_TRACE(c.name);
        CDIB dib;
        FillPattern(dib, 6, 4);
        const DibSnapshot before(dib);
        EXPECT_FALSE(ReadBytes(dib, c.bytes));
        EXPECT_TRUE(DibSnapshot(dib) == before);
    }
}

TEST(BmpRead, NullFileIsRefused)
{
    CDIB dib;
    EXPECT_FALSE(dib.ReadFrom(nullptr));
}

// ---------------------------------------------------------------- archive

TEST(BmpArchive, SerializeStoresAndLoadsBetweenOtherBytes)
{
    CDIB dib;
    FillPattern(dib, 10, 10);
    CMemoryFile file;
    {
        // The inner scope closes the archive before the file's size is checked.
        CArchive out(&file, CArchive::store);
        ASSERT_TRUE(out.Write("head", 4));
        dib.Serialize(out);
        ASSERT_TRUE(out.Write("tail", 4));
        ASSERT_TRUE(out.Close());
    }
    // Serialize adds no framing of its own: exactly the 1198-byte BMP lies between the two words.
    ASSERT_EQ(file.GetData().size(), 4u + 1198u + 4u);
    ASSERT_TRUE(file.Seek(0));
    CArchive in(&file, CArchive::load);
    char word[5] = {};
    ASSERT_EQ(in.Read(word, 4), 4);
    EXPECT_STREQ(word, "head");
    CDIB back;
    // Loading must stop right after the image so that "tail" is read next.
    back.Serialize(in);
    EXPECT_FALSE(in.IsFailed());
    EXPECT_EQ(DibSnapshot(back).pixels, DibSnapshot(dib).pixels);
    ASSERT_EQ(in.Read(word, 4), 4);
    EXPECT_STREQ(word, "tail");
}

TEST(BmpArchive, ARefusedImageMarksTheArchiveFailed)
{
    // 64 bytes of 'x' do not start with "BM", so the image is refused.
    const std::vector<BYTE> junk(64, 'x');
    CMemoryFile file(junk.data(), junk.size());
    CArchive in(&file, CArchive::load);
    CDIB dib;
    const DibSnapshot before(dib);
    dib.Serialize(in);
    EXPECT_TRUE(in.IsFailed());
    EXPECT_TRUE(DibSnapshot(dib) == before);
}

// ---------------------------------------------------------------- resources

TEST(BmpResource, LoadsTheImageOfAQtResource)
{
    CDIB dib;
    // The checks expect the content MakeBmp gives for a 5 x 3 8-bit spec.
    ASSERT_TRUE(dib.LoadFromResource(130));
    EXPECT_EQ(dib.GetWidth(), 5);
    EXPECT_EQ(dib.GetHeight(), 3);
    EXPECT_EQ(dib.GetColorCount(), 256);
    const RGBQUAD want = TableColor(9);
    EXPECT_EQ(std::memcmp(&dib.GetInfo()->bmiColors[9], &want, 4), 0);
    EXPECT_EQ(dib.GetBits()[4], PixelByte(4));
}

TEST(BmpResource, MissingOrBrokenResourceLeavesTheDibUnchanged)
{
    // Neither id yields an image, and the DIB must keep its default state.
    for (const unsigned int id : {131u, 999u}) {
        SCOPED_TRACE(id);
        CDIB dib;
        const DibSnapshot before(dib);
        EXPECT_FALSE(dib.LoadFromResource(id));
        EXPECT_TRUE(DibSnapshot(dib) == before);
    }
}

}  // namespace
