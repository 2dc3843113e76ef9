// PNG files of a surface: they decode to the surface's pixels, top row first,
// for every depth, odd width, filter and deflate; refused surfaces and
// options, and a file that stops taking bytes, give false.
#include "render/DIB.h"
#include "render/File.h"
#include "render/PngFile.h"
#include "tests/render/DifferingPixels.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A surface whose every pixel differs from its neighbours and from the
// pixel mirrored top to bottom: a swapped, mirrored or shifted row shows.
void Paint(CDIBSurface& surface)
{
    // Red varies with x and y, green with y only, and blue with x and y squared: pixel (1, 0) is
    // red 37, green 7, blue 5.
    CDC* dc = surface.GetMemDC();
    for (int y = 0; y < surface.GetHeight(); ++y)
        for (int x = 0; x < surface.GetWidth(); ++x) {
            const auto r = static_cast<COLORREF>((x * 37 + y * 11) & 0xff);
            const auto g = static_cast<COLORREF>((y * 53 + 7) & 0xff);
            const auto b = static_cast<COLORREF>((x * 5 + y * y) & 0xff);
            // Each pixel is a one-pixel rectangle, and the colour packs red in the low byte, as
            // the RGB macro does.
            dc->FillSolidRect(CRect{x, y, x + 1, y + 1}, r | g << 8 | b << 16);
        }
    // Flushed before the surface is encoded or compared.
    dc->Flush();
}

// Bytes no deflate can shorten much.
void FillWithNoise(CDIBSurface& surface)
{
    BYTE* bits = surface.GetBits();
    std::uint32_t noise = 12345;
    // The fill covers GetRowBytes() * height bytes, so any row padding gets noise too.
    for (long long i = 0; i < surface.GetRowBytes() * surface.GetHeight(); ++i) {
        // A 32-bit linear congruential step that wraps in unsigned arithmetic. Only the top byte
        // is kept, since the low bits of such a generator repeat with short periods.
        noise = noise * 1664525u + 1013904223u;
        bits[i] = static_cast<BYTE>(noise >> 24);
    }
}

QImage Decode(const CMemoryFile& file)
{
    QImage image;
    // Bytes that don't decode as PNG leave a null image.
    image.loadFromData(file.GetData().data(), static_cast<int>(file.GetData().size()), "PNG");
    return image;
}

struct DepthCase {
    const char* name;
    int width;
    int height;
    int bitCount;
};

// Sizes run from one pixel to 131 columns or 97 rows. The odd widths give rows of 24 and 16 bits
// byte counts such as 131 * 3 = 393 and 3 * 2 = 6.
const DepthCase kDepths[] = {
    {"OnePixel32", 1, 1, 32},    {"Odd32", 7, 5, 32},     {"Odd24", 5, 6, 24},
    {"Odd16", 3, 4, 16},         {"Wide24", 131, 3, 24},  {"Tall32", 2, 97, 32},
};

const EPngFilter kFilters[] = {EPngFilter::None, EPngFilter::Sub, EPngFilter::Up,
                               EPngFilter::Average, EPngFilter::Paeth, EPngFilter::Adaptive};

// The default options (igzip, no filter) and zlib with every filter.
std::vector<CPngOptions> EveryFilter()
{
    // Element 0 keeps the default options, and the loop adds one zlib entry per filter, seven in
    // all.
    std::vector<CPngOptions> all(1);
    for (const EPngFilter filter : kFilters) {
        CPngOptions options;
        options.m_deflate = EPngDeflate::Zlib;
        options.m_filter = filter;
        all.push_back(options);
    }
    return all;
}

std::string Describe(const CPngOptions& options)
{
    // Text for traces only; the filter shows as its enum's integer value.
    return std::string(options.m_deflate == EPngDeflate::Igzip ? "igzip" : "zlib") + " filter "
           + std::to_string(static_cast<int>(options.m_filter)) + " level " + std::to_string(options.m_level);
}

// How many pixels of the decoded file differ from the surface's.
int DifferingPixels(const CDIBSurface& surface, const QImage& got)
{
    // Both sides are compared in RGB32, whatever the surface's depth.
    return DifferingPixels(surface.ToImage().convertToFormat(QImage::Format_RGB32), got);
}

TEST(WritePng, DecodesToTheSurfacesPixelsTopRowFirst)
{
    for (const DepthCase& c : kDepths) {
        CDIBSurface surface;
        ASSERT_TRUE(surface.Create(c.width, c.height, nullptr, c.bitCount)) << c.name;
        Paint(surface);
        for (const CPngOptions& options : EveryFilter()) {
            SCOPED_TRACE(std::string(c.name) + " " + Describe(options));
            CMemoryFile file;
            ASSERT_TRUE(WritePng(surface, &file, options));
            const QImage got = Decode(file);
            // The written image must decode as opaque, with no alpha channel.
            EXPECT_FALSE(got.hasAlphaChannel());
            EXPECT_EQ(DifferingPixels(surface, got), 0);
        }
    }
}

// A page whose compressed rows fill several IDAT chunks (each 128 KiB) still
// decodes to its pixels, from every depth's row conversion.
TEST(WritePng, ManyChunksDecode)
{
    for (const int bitCount : {16, 24, 32}) {
        CDIBSurface surface;
        ASSERT_TRUE(surface.Create(331, 317, nullptr, bitCount));
        FillWithNoise(surface);
        for (const CPngOptions& options : EveryFilter()) {
            SCOPED_TRACE(std::to_string(bitCount) + " bits, " + Describe(options));
            CMemoryFile file;
            ASSERT_TRUE(WritePng(surface, &file, options));
            // At 32 bits the 331 x 317 noise holds 419708 bytes that barely compress, so the file
            // must pass 1 << 17 = 131072 bytes, more than one chunk.
            EXPECT_GT(file.GetLength(), 1 << 17);
            EXPECT_EQ(DifferingPixels(surface, Decode(file)), 0);
        }
    }
}

TEST(WritePng, WritesAtTheFilesPositionAndEveryLevelDecodes)
{
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(40, 30, nullptr, 32));
    Paint(surface);
    std::vector<CPngOptions> cases;
    for (const EPngStrategy strategy : {EPngStrategy::Default, EPngStrategy::Filtered,
                                        EPngStrategy::Rle, EPngStrategy::HuffmanOnly}) {
        // Each of the four strategies is run with zlib at levels 0, 1 and 9.
        for (const int level : {0, 1, 9}) {
            CPngOptions options;
            options.m_deflate = EPngDeflate::Zlib;
            options.m_level = level;
            options.m_strategy = strategy;
            cases.push_back(options);
        }
    }
    // Options with only a level set use the default igzip deflate, which the bad cases below
    // refuse at 4 and at -1.
    for (const int level : {0, 1, 2, 3}) {
        CPngOptions options;
        options.m_level = level;
        cases.push_back(options);
    }
    for (const CPngOptions& options : cases) {
        SCOPED_TRACE(Describe(options) + " strategy " + std::to_string(static_cast<int>(options.m_strategy)));
        CMemoryFile file;
        // Two bytes are already in the file, so the PNG must be appended at the current position
        // rather than written from offset 0.
        ASSERT_TRUE(file.Write("xy", 2));
        ASSERT_TRUE(WritePng(surface, &file, options));
        const std::vector<BYTE>& bytes = file.GetData();
        ASSERT_GT(bytes.size(), 10u);
        // The eight-byte PNG signature begins with 0x89 and "PNG", and it must start right after
        // the two-byte prefix.
        EXPECT_EQ(std::memcmp(bytes.data(), "xy\x89PNG", 6), 0);
        QImage image;
        EXPECT_TRUE(image.loadFromData(bytes.data() + 2, static_cast<int>(bytes.size() - 2), "PNG"));
        EXPECT_EQ(DifferingPixels(surface, image), 0);
    }
}

// Takes limit bytes, then refuses every write.
class CShortFile : public CMemoryFile {
public:
    explicit CShortFile(long long limit) : m_limit(limit) {}
    bool Write(const void* buffer, long long count) override
    {
        // A write that would pass the limit is refused whole, with no bytes taken, so with limit 0
        // the very first write fails.
        if (GetLength() + count > m_limit)
            return false;
        return CMemoryFile::Write(buffer, count);
    }

private:
    long long m_limit;
};

TEST(WritePng, FailuresAreFalse)
{
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(64, 64, nullptr, 32));
    Paint(surface);
    for (const CPngOptions& options : EveryFilter()) {
        // Limits run from none up to 200 bytes, where 8 is the signature's length. Each lies below
        // the file's full size, so some write must fail.
        for (const long long limit : {0LL, 8LL, 40LL, 200LL}) {
            CShortFile file(limit);
            EXPECT_FALSE(WritePng(surface, &file, options)) << Describe(options) << " limit " << limit;
        }
    }
    // A file that fails after the first full chunk of compressed rows.
    CDIBSurface noisy;
    ASSERT_TRUE(noisy.Create(331, 317, nullptr, 24));
    FillWithNoise(noisy);
    // 200000 bytes pass the first 131072-byte chunk but not the full file, whose noise takes at
    // least 331 * 3 * 317 = 314781 bytes before compression.
    CShortFile partway(200000);
    EXPECT_FALSE(WritePng(noisy, &partway));

    CMemoryFile file;
    EXPECT_FALSE(WritePng(surface, nullptr));
    EXPECT_FALSE(WritePng(CDIBSurface(), &file));  // never made
    // The fields are set in this order: filter, level, strategy, deflate.
    struct BadOptions {
        const char* name;
        CPngOptions options;
    };
    const BadOptions bad[] = {
        {"zlib level 10", {EPngFilter::None, 10, EPngStrategy::Default, EPngDeflate::Zlib}},
        {"igzip level 4", {EPngFilter::None, 4, EPngStrategy::Default, EPngDeflate::Igzip}},
        {"negative level", {EPngFilter::None, -1, EPngStrategy::Default, EPngDeflate::Igzip}},
        {"no such filter", {static_cast<EPngFilter>(99), 1, EPngStrategy::Default, EPngDeflate::Zlib}},
        {"igzip with a filter", {EPngFilter::Sub, 1, EPngStrategy::Default, EPngDeflate::Igzip}},
        {"igzip with a strategy", {EPngFilter::None, 1, EPngStrategy::Rle, EPngDeflate::Igzip}},
        {"no such deflate", {EPngFilter::None, 1, EPngStrategy::Default, static_cast<EPngDeflate>(7)}},
    };
    for (const BadOptions& b : bad)
        EXPECT_FALSE(WritePng(surface, &file, b.options)) << b.name;
    // Each refused call on file left it empty, so these refusals happen before any byte is
    // written.
    EXPECT_EQ(file.GetLength(), 0);
}

}  // namespace
