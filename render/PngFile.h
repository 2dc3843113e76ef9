// PNG files of a surface: 8-bit RGB, the rows handed to the encoder one at a
// time straight from the surface's memory (read bottom-up memory from the
// last row to the first, so the file is top-down), without a copy of the
// whole image. Pages are large flat areas, grey ramps and vertical strips,
// so the default choice is no row filter, compressed by ISA-L's igzip at its
// level 1: about five times faster than zlib at its level 3 (the previous
// choice) for files about an eighth larger, still well under twice the size
// of QImage's own PNG files. The flat runs compress well without filtering.
// zlib stays for the other filters, levels and strategies.
#pragma once

class CDIBSurface;
class CFile;

// The row filter every row uses; Adaptive lets libpng choose per row.
enum class EPngFilter { None, Sub, Up, Average, Paeth, Adaptive };
// The deflate strategy (zlib's Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE,
// Z_HUFFMAN_ONLY).
enum class EPngStrategy { Default, Filtered, Rle, HuffmanOnly };

// Who compresses the rows: ISA-L's igzip (levels 0 to 3, with row filter
// None and strategy Default only) or zlib (every filter, level 0 to 9 and
// strategy).
enum class EPngDeflate { Igzip, Zlib };

struct CPngOptions {
    EPngFilter m_filter = EPngFilter::None;
    int m_level = 1;  // compression level: 0 (stored) to 3 for igzip, to 9 for zlib
    EPngStrategy m_strategy = EPngStrategy::Default;
    EPngDeflate m_deflate = EPngDeflate::Igzip;
};

// Writes the whole surface (16, 24 or 32 bits per pixel; the unused byte of
// 32-bit pixels is dropped) as a PNG file image at the file's position.
// Drawing through the surface's context must be complete (CDC::Flush).
// False when the surface holds no image of those depths, the options are out
// of range or a write fails; the file may then hold a partial image.
bool WritePng(const CDIBSurface& surface, CFile* file, const CPngOptions& options = {});
