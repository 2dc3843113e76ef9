// Drawing a whole DIB: unscaled at (x, y) in the colours of its table or its
// pixels, through a QPainter or a device context, and a surface through BlitTo.
#include "BmpBuilder.h"
#include "render/DIB.h"
#include "render/File.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Opaque fill that every pixel outside the drawn image must keep.
constexpr QRgb kBackground = 0xff123456;

void LoadDib(CDIB& dib, int width, int height, int bitCount)
{
    BmpSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bitCount = static_cast<std::uint16_t>(bitCount);
    const std::vector<BYTE> bytes = MakeBmp(spec);
    CMemoryFile file(bytes.data(), bytes.size());
    ASSERT_TRUE(dib.ReadFrom(&file));
}

// The colour the plain decoding of pixel (x, y), y from the top, gives.
QRgb Expected(const CDIB& dib, int x, int y)
{
    // Stored rows run bottom-up, so top-down y reads stored row height - 1 - y.
    const BYTE* row = dib.GetBits() + (dib.GetHeight() - 1 - y) * dib.GetRowBytes();
    const auto quad = [&dib](int i) {
        const RGBQUAD q = dib.GetInfo()->bmiColors[i];
        return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    // Widens a 5-bit channel to 8 bits by repeating its top bits: 31 gives 248 | 7 = 255, and 16
    // gives 128 | 4 = 132.
    const auto five = [](int v) { return v << 3 | v >> 2; };
    switch (dib.GetInfo()->bmiHeader.biBitCount) {
    // In 1-bit rows the leftmost pixel is the most significant bit. In 4-bit rows the even pixel
    // is the high nibble.
    case 1: return quad(row[x / 8] >> (7 - x % 8) & 1);
    case 4: return quad(x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4);
    case 8: return quad(row[x]);
    case 16: {
        // 16-bit pixels are little-endian 5-5-5, with red in bits 10..14.
        const int v = row[2 * x] | row[2 * x + 1] << 8;
        return qRgb(five(v >> 10 & 31), five(v >> 5 & 31), five(v & 31));
    }
    // Pixel bytes are stored blue, green, red; the fourth byte of a 32-bit pixel is ignored.
    case 24: return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: return qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    }
}

TEST(DibDraw, WholeImageUnscaledAtItsPositionAtEveryDepth)
{
    for (const int bitCount : {1, 4, 8, 16, 24, 32}) {
        SCOPED_TRACE(bitCount);
        CDIB dib;
        LoadDib(dib, 9, 4, bitCount);
        QImage target(14, 9, QImage::Format_RGB32);
        target.fill(kBackground);
        {
            QPainter painter(&target);
            dib.Draw(&painter, 2, 3);
        }
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 14; ++x) {
                // A 9 x 4 image drawn at (2, 3) covers columns 2..10 and rows 3..6 of the 14 x 9
                // target.
                const bool inside = x >= 2 && x < 11 && y >= 3 && y < 7;
                const QRgb want = inside ? Expected(dib, x - 2, y - 3) : kBackground;
                ASSERT_EQ(target.pixel(x, y), want | 0xff000000) << x << "," << y;
            }
    }
}

TEST(DibDraw, DeviceContextFormDrawsIntoASurface)
{
    CDIB dib;
    LoadDib(dib, 5, 3, 8);
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(8, 6, nullptr, 32));
    dib.Draw(surface.GetMemDC(), 1, 2);
    surface.GetMemDC()->Flush();
    const QImage image = surface.ToImage();
    EXPECT_EQ(image.pixel(1, 2) | 0xff000000, Expected(dib, 0, 0));
    EXPECT_EQ(image.pixel(5, 4) | 0xff000000, Expected(dib, 4, 2));
    // Pixel (0, 0) lies outside the drawn 5 x 3 area and must read black in its colour bits.
    EXPECT_EQ(image.pixel(0, 0) & 0xffffff, 0u);
    // A null painter or device context need only return.
    dib.Draw(static_cast<CDC*>(nullptr), 0, 0);
    dib.Draw(static_cast<QPainter*>(nullptr), 0, 0);
}

TEST(DibDraw, SurfaceDrawsThroughBlitTo)
{
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(4, 3, nullptr, 32));
    surface.GetMemDC()->FillSolidRect(CRect{0, 0, 4, 3}, RGB(10, 200, 30));
    surface.GetMemDC()->FillSolidRect(CRect{0, 0, 1, 1}, RGB(250, 0, 0));
    surface.GetMemDC()->Flush();
    QImage target(6, 5, QImage::Format_RGB32);
    target.fill(kBackground);
    {
        QPainter painter(&target);
        CDIB& asDib = surface;
        // Called through a CDIB reference, so the surface's own Draw, the BlitTo path, must be the
        // one that runs.
        asDib.Draw(&painter, 1, 1);  // the override, through the base
    }
    EXPECT_EQ(target.pixel(1, 1), qRgb(250, 0, 0));
    EXPECT_EQ(target.pixel(4, 3), qRgb(10, 200, 30));
    // The 4 x 3 surface drawn at (1, 1) ends at column 4 and row 3, so (5, 4) and (0, 0) keep the
    // background.
    EXPECT_EQ(target.pixel(5, 4), kBackground);
    EXPECT_EQ(target.pixel(0, 0), kBackground);
}

}  // namespace
