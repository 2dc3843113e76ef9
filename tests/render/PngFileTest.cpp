// PNG files of a surface: they decode to the surface's pixels, top row first,
// for every depth, odd width and filter; refused surfaces and options, and
// a file that stops taking bytes, give false.
#include "render/DIB.h"
#include "render/File.h"
#include "render/PngFile.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A surface whose every pixel differs from its neighbours and from the
// pixel mirrored top to bottom: a swapped, mirrored or shifted row shows.
void Paint(CDIBSurface& surface)
{
    CDC* dc = surface.GetMemDC();
    for (int y = 0; y < surface.GetHeight(); ++y)
        for (int x = 0; x < surface.GetWidth(); ++x) {
            const auto r = static_cast<COLORREF>((x * 37 + y * 11) & 0xff);
            const auto g = static_cast<COLORREF>((y * 53 + 7) & 0xff);
            const auto b = static_cast<COLORREF>((x * 5 + y * y) & 0xff);
            dc->FillSolidRect(CRect{x, y, x + 1, y + 1}, r | g << 8 | b << 16);
        }
    dc->Flush();
}

QImage Decode(const CMemoryFile& file)
{
    QImage image;
    image.loadFromData(file.GetData().data(), static_cast<int>(file.GetData().size()), "PNG");
    return image;
}

struct DepthCase {
    const char* name;
    int width;
    int height;
    int bitCount;
};

const DepthCase kDepths[] = {
    {"OnePixel32", 1, 1, 32},    {"Odd32", 7, 5, 32},     {"Odd24", 5, 6, 24},
    {"Odd16", 3, 4, 16},         {"Wide24", 131, 3, 24},  {"Tall32", 2, 97, 32},
};

const EPngFilter kFilters[] = {EPngFilter::None, EPngFilter::Sub, EPngFilter::Up,
                               EPngFilter::Average, EPngFilter::Paeth, EPngFilter::Adaptive};

TEST(WritePng, DecodesToTheSurfacesPixelsTopRowFirst)
{
    for (const DepthCase& c : kDepths) {
        CDIBSurface surface;
        ASSERT_TRUE(surface.Create(c.width, c.height, nullptr, c.bitCount)) << c.name;
        Paint(surface);
        // The surface's own view of its pixels, converted as any reader would.
        const QImage want = surface.ToImage().convertToFormat(QImage::Format_RGB32);
        for (const EPngFilter filter : kFilters) {
            SCOPED_TRACE(std::string(c.name) + " filter " + std::to_string(static_cast<int>(filter)));
            CPngOptions options;
            options.m_filter = filter;
            CMemoryFile file;
            ASSERT_TRUE(WritePng(surface, &file, options));
            const QImage got = Decode(file);
            ASSERT_EQ(got.size(), want.size());
            EXPECT_TRUE(got.hasAlphaChannel() == false);
            int differing = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    differing += (got.pixel(x, y) & 0xffffff) != (want.pixel(x, y) & 0xffffff);
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST(WritePng, WritesAtTheFilesPositionAndEveryLevelDecodes)
{
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(40, 30, nullptr, 32));
    Paint(surface);
    for (const EPngStrategy strategy : {EPngStrategy::Default, EPngStrategy::Filtered,
                                        EPngStrategy::Rle, EPngStrategy::HuffmanOnly}) {
        for (const int level : {0, 1, 9}) {
            CMemoryFile file;
            ASSERT_TRUE(file.Write("xy", 2));
            CPngOptions options;
            options.m_level = level;
            options.m_strategy = strategy;
            ASSERT_TRUE(WritePng(surface, &file, options));
            const std::vector<BYTE>& bytes = file.GetData();
            ASSERT_GT(bytes.size(), 10u);
            EXPECT_EQ(std::memcmp(bytes.data(), "xy\x89PNG", 6), 0);
            QImage image;
            EXPECT_TRUE(image.loadFromData(bytes.data() + 2, static_cast<int>(bytes.size() - 2), "PNG"));
            EXPECT_EQ(image.pixel(39, 0) & 0xffffff, surface.ToImage().pixel(39, 0) & 0xffffff);
        }
    }
}

// Takes limit bytes, then refuses every write.
class CShortFile : public CMemoryFile {
public:
    explicit CShortFile(long long limit) : m_limit(limit) {}
    bool Write(const void* buffer, long long count) override
    {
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
    for (const long long limit : {0LL, 8LL, 40LL, 200LL}) {
        CShortFile file(limit);
        EXPECT_FALSE(WritePng(surface, &file)) << limit;
    }
    CMemoryFile file;
    EXPECT_FALSE(WritePng(surface, nullptr));
    EXPECT_FALSE(WritePng(CDIBSurface(), &file));  // never made
    CPngOptions level;
    level.m_level = 10;
    EXPECT_FALSE(WritePng(surface, &file, level));
    CPngOptions filter;
    filter.m_filter = static_cast<EPngFilter>(99);
    EXPECT_FALSE(WritePng(surface, &file, filter));
    EXPECT_EQ(file.GetLength(), 0);
}

}  // namespace
