/*
 * Provides two bitmap types. CDIB is an 8-bit image described by a BITMAPINFO header and colour
 * table, plus a pixel block it may own. CDIBSurface adds a zeroed pixel section of 16, 24 or 32
 * bits, wrapped in a QImage so that a CDC can draw on it. Rows are padded to 4 bytes and stored
 * bottom-up: the surface's context flips client coordinates, and BlitTo and ToImage flip them
 * back. Channel bit counts and shifts are packed one byte per channel and computed from the
 * surface's depth when first asked for.
 */
#include "render/DIB.h"

#include "render/DIBPal.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

const char* const kNoSurfaceMessage =
    "This application runs on Windows NT Version 3.5 or later, Windows 95 or Windows 3.1 "
    "systems which have the  Win32s and WinG libraries installed.";

namespace {

// Set by ChooseSurfaceBackend and checked by SurfaceBackendAvailable before any surface is
// created.
bool g_useDIBSection = false;

// Bytes per row of a width x bitCount image padded to 4, or -1 when it does
// not fit in an int.
long long RowBytes(long long width, long long bitCount)
{
    // Width 10 at 24 bits is 240 bits; (240 + 31) / 32 = 8 words, so 32 bytes per row, 2 more than
    // the pixels need.
    const long long bytes = ((width * bitCount + 31) / 32) * 4;
    return bytes > std::numeric_limits<int>::max() ? -1 : bytes;
}

// Total pixel bytes, or -1 when negative or too large to address with int offsets.
long long ImageBytes(long long rowBytes, long long height)
{
    if (rowBytes < 0 || height < 0)
        return -1;
    const long long total = rowBytes * height;
    return total > std::numeric_limits<int>::max() ? -1 : total;
}

// Copies the palette's first 256 entries into the colour table; returns
// their number, or -1 when the palette holds nothing.
int CopyPalette(const CDIBPal* palette, BITMAPINFO* info)
{
    // A negative count makes Create fail before anything is attached.
    const int count = palette->GetEntryCount();
    if (count < 0)
        return -1;
    PALETTEENTRY entries[256];
    // The request is capped at 256 because both the local array and the colour table hold 256
    // entries; the count returned is what is then copied.
    const int n = palette->GetPaletteEntries(0, std::min(count, 256), entries);
    for (int i = 0; i < n; ++i) {
        RGBQUAD& quad = info->bmiColors[i];
        quad.rgbRed = entries[i].peRed;
        quad.rgbGreen = entries[i].peGreen;
        quad.rgbBlue = entries[i].peBlue;
        quad.rgbReserved = 0;
    }
    // biClrUsed records how many table entries the palette set.
    info->bmiHeader.biClrUsed = static_cast<std::uint32_t>(n);
    return n;
}

QImage::Format FormatOf(int bitCount)
{
    switch (bitCount) {
    case 16: return QImage::Format_RGB555;  // bits 10-14 red, 5-9 green, 0-4 blue
    case 24: return QImage::Format_BGR888;  // bytes blue, green, red
    case 32: return QImage::Format_RGB32;   // bytes blue, green, red, unused
    default: return QImage::Format_Invalid;
    }
}

std::uint32_t Pack(int r, int g, int b, int a)
{
    // Each value takes one byte, red lowest: Pack(5, 5, 5, 0) is 0x00050505, and Pack(16, 8, 0,
    // 24) is 0x18000810.
    return static_cast<std::uint32_t>(r | g << 8 | b << 16 | a << 24);
}

void Unpack(std::uint32_t value, BYTE* red, BYTE* green, BYTE* blue, BYTE* alpha)
{
    // A null pointer skips that channel.
    BYTE* const out[4] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i)
        if (out[i] != nullptr)
            *out[i] = static_cast<BYTE>(value >> (8 * i));
}

}  // namespace

bool ChooseSurfaceBackend()
{
    // Surfaces are plain memory wrapped in a QImage: that always works.
    g_useDIBSection = true;
    return g_useDIBSection;
}

bool SurfaceBackendAvailable()
{
    // The static is evaluated once; because ChooseSurfaceBackend sets the flag, the result is true
    // from then on.
    static const bool chosen = g_useDIBSection || ChooseSurfaceBackend();
    return chosen && g_useDIBSection;
}

int ColorTableEntries(const BITMAPINFOHEADER* header)
{
    if (header == nullptr)
        return 0;
    // A core header is recognised only by its size; its bit count sits in a different field.
    const bool core = header->biSize == sizeof(BITMAPCOREHEADER);
    const int bitCount = core ? reinterpret_cast<const BITMAPCOREHEADER*>(header)->bcBitCount
                              : header->biBitCount;
    // Only 1, 4 and 8 bits have a table, and biClrUsed may shrink it but not grow it: 8 bits with
    // biClrUsed 20 gives 20, and with 300 gives 256.
    const int tableSize = bitCount == 1 ? 2 : bitCount == 4 ? 16 : bitCount == 8 ? 256 : 0;
    long long candidate = tableSize;
    if (header->biSize == sizeof(BITMAPINFOHEADER) && header->biClrUsed != 0)
        candidate = header->biClrUsed;
    if (bitCount == 1 || bitCount == 4 || bitCount == 8)
        return static_cast<int>(std::min<long long>(tableSize, candidate));
    // For other depths the table holds biClrUsed entries, or none when it is 0, clamped to the int
    // range.
    return static_cast<int>(std::min<long long>(candidate, std::numeric_limits<int>::max()));
}

int CountMaskBits(std::uint32_t mask, int* bitLength)
{
    if (bitLength != nullptr)
        *bitLength = 32 - std::countl_zero(mask);
    return std::popcount(mask);
}

void ChannelLayoutFromMasks(const std::uint32_t masks[3], std::uint32_t* bits,
                            std::uint32_t* shifts)
{
    std::uint32_t b = 0;
    std::uint32_t s = 0;
    for (int i = 0; i < 3; ++i) {
        int length = 0;
        const int count = CountMaskBits(masks[i], &length);
        // Each channel's count and shift go in their own byte (red, green, blue). Length minus
        // count is the lowest bit's position only when the mask's bits are contiguous: 0x7c00
        // gives 15 - 5 = 10.
        b |= static_cast<std::uint32_t>(count) << (8 * i);
        s |= static_cast<std::uint32_t>(length - count) << (8 * i);
    }
    if (bits != nullptr)
        *bits = b;
    if (shifts != nullptr)
        *shifts = s;
}

int QueryScreenFormat(BITMAPINFO* info)
{
    if (info == nullptr)
        return 0;
    int depth = 0;
    // Without a GUI application or a primary screen the depth stays 0, which selects 32 bits.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
        && QGuiApplication::primaryScreen() != nullptr)
        depth = QGuiApplication::primaryScreen()->depth();
    // A 24-bit colour depth is stored in 32-bit pixels on today's displays.
    const int bitCount = depth == 15 || depth == 16 ? 16 : 32;
    // Only the header is cleared; the colour table is left as it was.
    std::memset(info, 0, sizeof(BITMAPINFOHEADER));
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = 1;
    info->bmiHeader.biHeight = 1;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<std::uint16_t>(bitCount);
    info->bmiHeader.biCompression = BI_RGB;
    return 1;
}

// ---------------------------------------------------------------- CDIB

CDIB::CDIB()
{
    // A new CDIB starts as a 16 x 16 8-bit image in grey levels.
    Create(16, 16, nullptr);
}

CDIB::~CDIB()
{
    Release();
}

void CDIB::Release()
{
    delete m_pInfo;
    m_pInfo = nullptr;
    // Bits that are not owned belong to someone else, such as a surface's section, and are left
    // alone.
    if (m_ownsBits)
        delete[] m_pBits;
    m_pBits = nullptr;
    m_ownsBits = FALSE;
}

void CDIB::Attach(BITMAPINFO* info, BYTE* bits, bool ownsBits)
{
    Release();
    m_pInfo = info;
    m_pBits = bits;
    m_ownsBits = ownsBits ? TRUE : FALSE;
}

BOOL CDIB::Create(int width, int height, CDIBPal* palette)
{
    Release();
    // Rows are 8-bit here, so width 5 gives 8-byte rows and height 3 gives 24 bytes.
    const long long total = ImageBytes(RowBytes(width, 8), height);
    if (width < 0 || total < 0)
        return FALSE;
    auto* info = new (std::nothrow) BITMAPINFO{};
    if (info == nullptr)
        return FALSE;
    auto* bits = new (std::nothrow) BYTE[static_cast<std::size_t>(total)]();
    if (bits == nullptr) {
        delete info;
        return FALSE;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 8;
    // A grey ramp fills the table first; palette entries then replace as many leading entries as
    // they supply.
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<std::uint8_t>(i);
        info->bmiColors[i] = RGBQUAD{level, level, level, 0};
    }
    // Release has already run, so a failed Create leaves the object with no image at all.
    if (palette != nullptr && CopyPalette(palette, info) < 0) {
        delete[] bits;
        delete info;
        return FALSE;
    }
    Attach(info, bits, true);
    return TRUE;
}

int CDIB::GetWidth() const
{
    return m_pInfo != nullptr ? m_pInfo->bmiHeader.biWidth : 0;
}

int CDIB::GetRowBytes() const
{
    if (m_pInfo == nullptr)
        return 0;
    // The header's own bit count is used, so a surface reports its 16-, 24- or 32-bit row size.
    const long long bytes = RowBytes(m_pInfo->bmiHeader.biWidth, m_pInfo->bmiHeader.biBitCount);
    return bytes < 0 ? 0 : static_cast<int>(bytes);
}

int CDIB::GetHeight() const
{
    return m_pInfo != nullptr ? m_pInfo->bmiHeader.biHeight : 0;
}

// ---------------------------------------------------------------- CDIBSurface

CDIBSurface::CDIBSurface() : m_memDC(std::make_unique<CDC>(nullptr)) {}

CDIBSurface::~CDIBSurface()
{
    ReleaseSection();
    Release();
}

void CDIBSurface::ReleaseSection()
{
    // The context's painter ends before the image and its memory go.
    m_memDC = std::make_unique<CDC>(nullptr);
    m_image.reset();
}

BOOL CDIBSurface::Create(int width, int height, CDIBPal* palette, int bitCount)
{
    if (!SurfaceBackendAvailable() || width < 1 || height < 1)
        return FALSE;
    auto info = std::make_unique<BITMAPINFO>();
    // A bit count of 0 asks for the screen's format: 16 for 15- or 16-bit displays, otherwise 32.
    if (bitCount == 0) {
        QueryScreenFormat(info.get());
        bitCount = info->bmiHeader.biBitCount;
    }
    const QImage::Format format = FormatOf(bitCount);
    const long long rowBytes = RowBytes(width, bitCount);
    const long long total = ImageBytes(rowBytes, height);
    if (format == QImage::Format_Invalid || total < 0)
        return FALSE;
    // Cleared again because QueryScreenFormat may have filled the header, and the colour table
    // must start empty.
    std::memset(info.get(), 0, sizeof(BITMAPINFO));
    BITMAPINFOHEADER& h = info->bmiHeader;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<std::uint16_t>(bitCount);
    h.biCompression = BI_RGB;
    // Every check comes before ReleaseSection, so a failed Create keeps the previous surface
    // intact.
    if (palette != nullptr && CopyPalette(palette, info.get()) < 0)
        return FALSE;
    std::unique_ptr<BYTE[]> section(new (std::nothrow) BYTE[static_cast<std::size_t>(total)]());
    if (!section)
        return FALSE;

    ReleaseSection();
    m_hPalette = palette;
    m_section = std::move(section);
    // m_section owns the pixels, so Attach is told not to delete them; Attach releases the
    // previous header.
    Attach(info.release(), m_section.get(), false);
    // The QImage wraps the section's memory with the padded row size, so drawing writes straight
    // into the section.
    m_image = std::make_unique<QImage>(m_section.get(), width, height,
                                       static_cast<qsizetype>(rowBytes), format);
    // The transform maps client y to height - y: with height 100, a fill of client rows 0 to 9
    // lands in device rows 90 to 99, the last rows in memory and so the top of a bottom-up
    // picture.
    m_memDC = std::make_unique<CDC>(m_image.get(), QTransform(1, 0, 0, -1, 0, height));
    // A surface of another depth packs its channels differently.
    m_channelBits = 0;
    m_channelShifts = 0;
    return TRUE;
}

CDC* CDIBSurface::GetMemDC()
{
    return m_memDC.get();
}

void CDIBSurface::BlitTo(QPainter* target, int x, int y, int cx, int cy, int xSrc, int ySrc)
{
    if (target == nullptr || !m_image)
        return;
    const QRect wanted(xSrc, ySrc, cx, cy);
    // Only the part of the requested rectangle that lies inside the image is drawn.
    const QRect source = wanted.intersected(QRect(0, 0, m_image->width(), m_image->height()));
    if (source.isEmpty())
        return;
    // The destination moves by whatever was clipped off the source: xSrc = -5 gives source.left()
    // = 0, and so dx = x + 5.
    const int dx = x + source.left() - xSrc;
    const int dy = y + source.top() - ySrc;
    // Memory rows are bottom-up: take the mirrored rows and flip them back.
    const QRect memory(source.left(), m_image->height() - source.bottom() - 1, source.width(),
                       source.height());
    target->save();
    // Translating to the bottom of the destination and scaling y by -1 draws the memory rows
    // upside down, which puts them back in top-down order.
    target->translate(dx, dy + source.height());
    target->scale(1, -1);
    target->drawImage(QRect(0, 0, source.width(), source.height()), *m_image, memory);
    target->restore();
}

QImage CDIBSurface::ToImage() const
{
    if (!m_image)
        return QImage();
    // The vertical mirror gives a top-down copy that is independent of the section.
    return m_image->mirrored(false, true);
}

BOOL CDIBSurface::ComputeChannelLayout()
{
    if (!m_section || m_pInfo == nullptr)
        return FALSE;
    // A BI_RGB surface reports no colour masks and has no pixel format, so the
    // defaults of its depth apply.
    const std::uint32_t masks[3] = {0, 0, 0};
    ChannelLayoutFromMasks(masks, &m_channelBits, &m_channelShifts);
    const int bitCount = m_pInfo->bmiHeader.biBitCount;
    if (m_channelBits == 0) {
        if (bitCount == 16)
            m_channelBits = Pack(5, 5, 5, 0);
        else if (bitCount == 24)
            m_channelBits = Pack(8, 8, 8, 0);
        else if (bitCount == 32)
            m_channelBits = Pack(8, 8, 8, 8);
    }
    if (m_channelShifts == 0) {
        if (bitCount == 16)
            m_channelShifts = Pack(10, 5, 0, 0);
        else if (bitCount == 24)
            m_channelShifts = Pack(16, 8, 0, 0);
        else if (bitCount == 32)
            m_channelShifts = Pack(16, 8, 0, 24);
    }
    return TRUE;
}

BOOL CDIBSurface::GetChannelBits(BYTE* red, BYTE* green, BYTE* blue, BYTE* alpha)
{
    // Zero means not yet computed, so the layout is worked out on the first call.
    if (m_channelBits == 0 && !ComputeChannelLayout())
        return FALSE;
    Unpack(m_channelBits, red, green, blue, alpha);
    return TRUE;
}

BOOL CDIBSurface::GetChannelShifts(BYTE* red, BYTE* green, BYTE* blue, BYTE* alpha)
{
    if (m_channelShifts == 0 && !ComputeChannelLayout())
        return FALSE;
    Unpack(m_channelShifts, red, green, blue, alpha);
    return TRUE;
}
