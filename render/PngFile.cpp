// PNG writing through libpng. libpng reports errors by a long jump back to
// the setjmp in EncodeRows, so nothing between the two owns resources: the
// row buffer and the libpng structures live in WritePng.
#include "render/PngFile.h"

#include "render/DIB.h"
#include "render/File.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <memory>
#include <new>

namespace {

// Deflate's own buffer size; larger chunks mean fewer IDAT headers and calls.
constexpr std::size_t kCompressionBuffer = 1u << 17;

int FilterFlags(EPngFilter filter)
{
    switch (filter) {
    case EPngFilter::None: return PNG_FILTER_NONE;
    case EPngFilter::Sub: return PNG_FILTER_SUB;
    case EPngFilter::Up: return PNG_FILTER_UP;
    case EPngFilter::Average: return PNG_FILTER_AVG;
    case EPngFilter::Paeth: return PNG_FILTER_PAETH;
    case EPngFilter::Adaptive: return PNG_ALL_FILTERS;
    }
    return -1;
}

int ZlibStrategy(EPngStrategy strategy)
{
    switch (strategy) {
    case EPngStrategy::Default: return Z_DEFAULT_STRATEGY;
    case EPngStrategy::Filtered: return Z_FILTERED;
    case EPngStrategy::Rle: return Z_RLE;
    case EPngStrategy::HuffmanOnly: return Z_HUFFMAN_ONLY;
    }
    return -1;
}

void WriteData(png_structp png, png_bytep data, png_size_t length)
{
    auto* file = static_cast<CFile*>(png_get_io_ptr(png));
    if (!file->Write(data, static_cast<long long>(length)))
        png_error(png, "write failed");
}

void FlushData(png_structp) {}

// libpng's messages are not for the user: a failure is the false result.
void Fail(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void Ignore(png_structp, png_const_charp) {}

// One 5-5-5 row as 8-bit RGB, each channel widened as Qt widens it.
void WidenRow(const BYTE* source, int width, BYTE* target)
{
    for (int x = 0; x < width; ++x) {
        const unsigned v = static_cast<unsigned>(source[2 * x] | source[2 * x + 1] << 8);
        const unsigned channels[3] = {(v >> 10) & 31u, (v >> 5) & 31u, v & 31u};
        for (int c = 0; c < 3; ++c)
            target[3 * x + c] = static_cast<BYTE>(channels[c] << 3 | channels[c] >> 2);
    }
}

// One row of 32-bit blue-green-red-unused pixels as 8-bit RGB, in one pass
// (libpng's own swap and filler transforms walk the row twice more).
void PackRow(const BYTE* source, int width, BYTE* target)
{
    for (int x = 0; x < width; ++x) {
        target[3 * x] = source[4 * x + 2];
        target[3 * x + 1] = source[4 * x + 1];
        target[3 * x + 2] = source[4 * x];
    }
}

struct CRowSource {
    const BYTE* bits;  // bottom row first
    long long rowBytes;
    int width;
    int height;
    int bitCount;
    BYTE* converted;  // one row of 8-bit RGB for 16- and 32-bit surfaces
};

// The header, the rows top-down and the end; false when libpng failed.
bool EncodeRows(png_structp png, png_infop info, const CRowSource& rows, const CPngOptions& options)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width), static_cast<png_uint_32>(rows.height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, FilterFlags(options.m_filter));
    png_set_compression_level(png, options.m_level);
    png_set_compression_strategy(png, ZlibStrategy(options.m_strategy));
    png_set_compression_buffer_size(png, kCompressionBuffer);
    png_write_info(png, info);
    if (rows.bitCount == 24)
        png_set_bgr(png);
    for (int y = rows.height - 1; y >= 0; --y) {
        const BYTE* row = rows.bits + y * rows.rowBytes;
        if (rows.bitCount == 16)
            WidenRow(row, rows.width, rows.converted);
        else if (rows.bitCount == 32)
            PackRow(row, rows.width, rows.converted);
        png_write_row(png, rows.bitCount == 24 ? row : rows.converted);
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool WritePng(const CDIBSurface& surface, CFile* file, const CPngOptions& options)
{
    const BITMAPINFO* header = surface.GetInfo();
    if (file == nullptr || header == nullptr || surface.GetBits() == nullptr)
        return false;
    const int bitCount = header->bmiHeader.biBitCount;
    const int width = surface.GetWidth();
    const int height = surface.GetHeight();
    if ((bitCount != 16 && bitCount != 24 && bitCount != 32) || width < 1 || height < 1
        || FilterFlags(options.m_filter) < 0 || ZlibStrategy(options.m_strategy) < 0
        || options.m_level < 0 || options.m_level > 9)
        return false;
    std::unique_ptr<BYTE[]> converted;
    if (bitCount != 24) {
        converted.reset(new (std::nothrow) BYTE[3 * static_cast<std::size_t>(width)]);
        if (!converted)
            return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (info != nullptr) {
        png_set_write_fn(png, file, WriteData, FlushData);
        const CRowSource rows{surface.GetBits(), surface.GetRowBytes(), width, height, bitCount,
                              converted.get()};
        ok = EncodeRows(png, info, rows, options);
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return ok && file->Flush();
}
