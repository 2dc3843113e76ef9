// Pixel addressing, colour count, bounds and drawing of a whole DIB.
#include "render/DIB.h"

#include <QImage>
#include <QPainter>

namespace {

// 5 bits widened to 8 the way displays do: the top bits repeated below.
int Widen5(int v)
{
    // Example: v = 31 gives 248 | 7 = 255 and v = 16 gives 128 | 4 = 132, so 0 stays 0 and 31
    // reaches full 255.
    return (v << 3) | (v >> 2);
}

// Colour of pixel x of a memory row at the header's depth, as 0xffRRGGBB.
QRgb PixelColor(const BITMAPINFO& info, const BYTE* row, int x)
{
    const auto quad = [&info](int index) {
        const RGBQUAD& q = info.bmiColors[index];
        return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
    };
    switch (info.bmiHeader.biBitCount) {
    // Eight pixels per byte with the leftmost in the high bit: x = 10 reads byte 1, bit 5.
    case 1: return quad((row[x / 8] >> (7 - x % 8)) & 1);
    // Even x takes the high nibble, odd x the low one.
    case 4: return quad(x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0f);
    case 8: return quad(row[x]);
    case 16: {
        // A little-endian word read as 5-5-5: red in bits 10 to 14, green 5 to 9, blue 0 to 4; bit
        // 15 is ignored.
        const int v = row[2 * x] | row[2 * x + 1] << 8;
        return qRgb(Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31));
    }
    // Memory holds blue, green, red in that order; at 32 bits the fourth byte is skipped.
    case 24: return qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32: return qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    // Any other depth draws black.
    default: return qRgb(0, 0, 0);
    }
}

// The DIB as a top-down image in its displayed colours; null without pixels.
QImage ToDisplayImage(const CDIB& dib)
{
    const int width = dib.GetWidth();
    const int height = dib.GetHeight();
    const int rowBytes = dib.GetRowBytes();
    if (dib.GetInfo() == nullptr || dib.GetBits() == nullptr || width < 1 || height < 1
        || rowBytes < 1)
        return QImage();
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    for (int y = 0; y < height; ++y) {
        // DIB rows are stored bottom-up, so image row y reads memory row height - 1 - y; the
        // size_t cast keeps the product from overflowing int.
        const BYTE* row = dib.GetBits() + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = PixelColor(*dib.GetInfo(), row, x);
    }
    return image;
}

}  // namespace

BYTE* CDIB::GetPixelAddress(int x, int y) const
{
    if (m_pInfo == nullptr || m_pBits == nullptr || x < 0 || y < 0 || x >= GetWidth()
        || y >= GetHeight())
        return nullptr;
    long long offset = 0;
    // Offset in bytes within the row; at 1 and 4 bits it is the byte that holds the pixel, not its
    // bit. Any other depth, 32 included, gives nullptr.
    switch (m_pInfo->bmiHeader.biBitCount) {
    case 1: offset = x / 8; break;
    case 4: offset = x / 2; break;
    case 8: offset = x; break;
    case 16: offset = 2LL * x; break;
    case 24: offset = 3LL * x; break;
    default: return nullptr;
    }
    // Same bottom-up order as the display image: y = 0 is the last stored row.
    const long long row = static_cast<long long>(GetHeight() - 1 - y) * GetRowBytes();
    return m_pBits + row + offset;
}

int CDIB::GetColorCount() const
{
    return m_pInfo != nullptr ? ColorTableEntries(&m_pInfo->bmiHeader) : 0;
}

CRect CDIB::GetRect() const
{
    return CRect{0, 0, GetWidth(), GetHeight()};
}

void CDIB::Draw(QPainter* target, int x, int y)
{
    if (target == nullptr)
        return;
    const QImage image = ToDisplayImage(*this);
    if (!image.isNull())
        target->drawImage(QPoint(x, y), image);
}

void CDIB::Draw(CDC* dc, int x, int y)
{
    if (dc != nullptr)
        Draw(dc->GetPainter(), x, y);
}

void CDIBSurface::Draw(QPainter* target, int x, int y)
{
    BlitTo(target, x, y, GetWidth(), GetHeight(), 0, 0);
}
