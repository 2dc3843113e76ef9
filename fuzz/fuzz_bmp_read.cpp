// CDIB::ReadFrom on a BMP file image made of the fuzzer's bytes, from an
// in-memory file. Checks its contracts: a refused file leaves the DIB as it
// was; an accepted one has a 40-byte header, at most 256 colours and pixel
// memory for all its rows (every byte is touched), writes and reads back to
// the same pixels, and survives the copy family and palette mapping.
#include "fuzz/Require.h"
#include "render/DIB.h"
#include "render/DIBPal.h"
#include "render/File.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<BYTE> Pixels(const CDIB& dib)
{
    const auto size = static_cast<std::size_t>(dib.GetRowBytes()) * dib.GetHeight();
    return std::vector<BYTE>(dib.GetBits(), dib.GetBits() + size);
}

void Exercise(CDIB& dib)
{
    const BITMAPINFOHEADER& h = dib.GetInfo()->bmiHeader;
    Require(h.biSize == 40 && dib.GetWidth() >= 0 && dib.GetHeight() >= 0);
    Require(dib.GetColorCount() <= 256);
    const std::vector<BYTE> pixels = Pixels(dib);

    CMemoryFile copy;
    Require(dib.WriteTo(&copy) && copy.Seek(0));
    CDIB back;
    Require(back.ReadFrom(&copy) && Pixels(back) == pixels);

    CDIB canvas;  // 16 x 16, 8 bits
    const int w = dib.GetWidth();
    const int hgt = dib.GetHeight();
    dib.CopyRectTo(&canvas, -3, 5, w, hgt, 1, -2, 0);
    dib.StretchRectTo(&canvas, 2, -1, 13, 9, 0, 0, w, hgt, -1);
    if (w <= 0x3FFFFFFF && hgt <= 0x3FFFFFFF)
        dib.StretchRectTo(&canvas, 1, 1, 2 * w, 2 * hgt, 0, 0, w, hgt, 7);
    canvas.CopyRectTo(&dib, 0, 0, 16, 16, 0, 0, -1);

    CDIBPal palette;
    const PALETTEENTRY entries[3] = {{0, 0, 0, 0}, {255, 128, 0, 0}, {9, 200, 77, 0}};
    Require(palette.CreatePalette(entries, 3));
    const int bits = h.biBitCount;
    Require(dib.RemapToPalette(&palette) == (bits == 4 || bits == 8 || bits == 24 ? TRUE : FALSE));
    if (dib.GetPixelAddress(w - 1, hgt - 1) != nullptr)
        Require(dib.GetPixelAddress(w - 1, hgt - 1) < dib.GetBits() + pixels.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CMemoryFile file(data, size);
    CDIB dib;
    BITMAPINFO before;
    std::memcpy(&before, dib.GetInfo(), sizeof before);
    const std::vector<BYTE> beforePixels = Pixels(dib);
    const BYTE* beforeBits = dib.GetBits();
    if (!dib.ReadFrom(&file)) {
        Require(dib.GetBits() == beforeBits && Pixels(dib) == beforePixels);
        Require(std::memcmp(&before, dib.GetInfo(), sizeof before) == 0);
        return 0;
    }
    Exercise(dib);
    return 0;
}
