// PNG writing through libpng. libpng reports errors by a long jump back to
// the setjmp in EncodeRows or EncodeRowsIgzip, so nothing between the two
// owns resources: the buffers and the libpng structures live in WritePng.
// With igzip, libpng writes the signature, the header and the chunks, and
// the rows are filtered (filter None: a zero byte before each) and
// compressed here into the IDAT chunks' zlib stream.
#include "render/PngFile.h"

#include "render/DIB.h"
#include "render/File.h"

#include <isa-l/igzip_lib.h>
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

// One row of 24-bit blue-green-red pixels as 8-bit RGB.
void SwapRow(const BYTE* source, int width, BYTE* target)
{
    for (int x = 0; x < width; ++x) {
        target[3 * x] = source[3 * x + 2];
        target[3 * x + 1] = source[3 * x + 1];
        target[3 * x + 2] = source[3 * x];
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
    BYTE* converted;  // one row of 8-bit RGB (igzip: after its filter byte)

    // Row y (0 the bottom one) as 8-bit RGB: in place for 24-bit surfaces
    // when swap is false (libpng then swaps), else in converted.
    const BYTE* Rgb(int y, bool swap) const
    {
        const BYTE* row = bits + y * rowBytes;
        if (bitCount == 16)
            WidenRow(row, width, converted);
        else if (bitCount == 32)
            PackRow(row, width, converted);
        else if (!swap)
            return row;
        else
            SwapRow(row, width, converted);
        return converted;
    }
};

// igzip's level buffer sizes by level (none for level 0).
constexpr std::size_t kIgzipLevelBuffer[4] = {0, ISAL_DEF_LVL1_DEFAULT, ISAL_DEF_LVL2_DEFAULT,
                                              ISAL_DEF_LVL3_DEFAULT};

struct CIgzipBuffers {
    isal_zstream* stream; // some 80 KiB: not on the stack
    BYTE* row;       // the filter byte and one row of 8-bit RGB
    BYTE* out;       // one IDAT chunk's data
    std::size_t outSize;
    BYTE* level;     // igzip's own buffer for the level
};

// 8-bit RGB of the rows' size, not interlaced.
void SetHeader(png_structp png, png_infop info, const CRowSource& rows)
{
    png_set_IHDR(png, info, static_cast<png_uint_32>(rows.width), static_cast<png_uint_32>(rows.height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
}

// The header, the rows top-down and the end; false when libpng failed.
bool EncodeRows(png_structp png, png_infop info, const CRowSource& rows, const CPngOptions& options)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    SetHeader(png, info, rows);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, FilterFlags(options.m_filter));
    png_set_compression_level(png, options.m_level);
    png_set_compression_strategy(png, ZlibStrategy(options.m_strategy));
    png_set_compression_buffer_size(png, kCompressionBuffer);
    png_write_info(png, info);
    if (rows.bitCount == 24)
        png_set_bgr(png);
    for (int y = rows.height - 1; y >= 0; --y)
        png_write_row(png, rows.Rgb(y, false));
    png_write_end(png, nullptr);
    return true;
}

// The header, the rows top-down compressed by igzip into IDAT chunks of
// buffers.outSize bytes (the last shorter), and the end; false when libpng
// or igzip failed.
bool EncodeRowsIgzip(png_structp png, png_infop info, const CRowSource& rows, int level,
                     const CIgzipBuffers& buffers)
{
    static constexpr png_byte kIdat[5] = "IDAT";
    static constexpr png_byte kIend[5] = "IEND";
    if (setjmp(png_jmpbuf(png)))
        return false;
    SetHeader(png, info, rows);
    png_write_info(png, info);
    isal_zstream& stream = *buffers.stream;
    isal_deflate_init(&stream);
    stream.level = static_cast<std::uint32_t>(level);
    stream.level_buf = buffers.level;
    stream.level_buf_size = static_cast<std::uint32_t>(kIgzipLevelBuffer[level]);
    stream.gzip_flag = IGZIP_ZLIB;
    stream.flush = NO_FLUSH;
    stream.next_out = buffers.out;
    stream.avail_out = static_cast<std::uint32_t>(buffers.outSize);
    const auto rowSize = static_cast<std::uint32_t>(1 + 3 * static_cast<std::size_t>(rows.width));
    buffers.row[0] = 0; // filter None
    for (int y = rows.height - 1; y >= 0; --y) {
        rows.Rgb(y, true);
        stream.next_in = buffers.row;
        stream.avail_in = rowSize;
        stream.end_of_stream = y == 0 ? 1 : 0;
        // Until igzip has taken the row (and for the last one, ended the
        // stream), with a full chunk written whenever the output fills.
        while (stream.avail_in > 0 || (y == 0 && stream.internal_state.state != ZSTATE_END)) {
            if (isal_deflate(&stream) != COMP_OK)
                png_error(png, "deflate failed");
            if (stream.avail_out == 0) {
                png_write_chunk(png, kIdat, buffers.out, buffers.outSize);
                stream.next_out = buffers.out;
                stream.avail_out = static_cast<std::uint32_t>(buffers.outSize);
            }
        }
    }
    if (const std::size_t rest = buffers.outSize - stream.avail_out; rest > 0)
        png_write_chunk(png, kIdat, buffers.out, rest);
    png_write_chunk(png, kIend, nullptr, 0);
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
    const bool igzip = options.m_deflate == EPngDeflate::Igzip;
    if ((bitCount != 16 && bitCount != 24 && bitCount != 32) || width < 1 || height < 1
        || FilterFlags(options.m_filter) < 0 || ZlibStrategy(options.m_strategy) < 0 || options.m_level < 0
        || (options.m_deflate != EPngDeflate::Igzip && options.m_deflate != EPngDeflate::Zlib))
        return false;
    if (igzip ? options.m_level > 3 || options.m_filter != EPngFilter::None || options.m_strategy != EPngStrategy::Default
              : options.m_level > 9)
        return false;
    // igzip: the filter byte, the row, one chunk's output and the level's
    // buffer in one block; zlib: one converted row (none for 24 bits).
    const std::size_t rowSize = 3 * static_cast<std::size_t>(width);
    const std::size_t levelSize = igzip ? kIgzipLevelBuffer[options.m_level] : 0;
    const std::size_t blockSize = igzip ? 1 + rowSize + kCompressionBuffer + levelSize : bitCount != 24 ? rowSize : 0;
    std::unique_ptr<BYTE[]> block;
    if (blockSize > 0) {
        block.reset(new (std::nothrow) BYTE[blockSize]);
        if (!block)
            return false;
    }
    std::unique_ptr<isal_zstream> stream;
    if (igzip) {
        stream.reset(new (std::nothrow) isal_zstream);
        if (!stream)
            return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (info != nullptr) {
        png_set_write_fn(png, file, WriteData, FlushData);
        BYTE* converted = igzip ? block.get() + 1 : block.get();
        const CRowSource rows{surface.GetBits(), surface.GetRowBytes(), width, height, bitCount, converted};
        if (igzip) {
            BYTE* out = block.get() + 1 + rowSize;
            const CIgzipBuffers buffers{stream.get(), block.get(), out, kCompressionBuffer, out + kCompressionBuffer};
            ok = EncodeRowsIgzip(png, info, rows, options.m_level, buffers);
        } else {
            ok = EncodeRows(png, info, rows, options);
        }
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return ok && file->Flush();
}
