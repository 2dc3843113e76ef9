// Device-independent bitmaps: a header block of 1064 bytes (a 40-byte info
// header and room for 256 colour entries), pixel rows stored bottom-up and
// padded to 4 bytes. CDIBSurface is a DIB whose pixel memory can also be drawn
// into through a device context (text, fills) and copied to a window.
#pragma once

#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <memory>

class QImage;
class QPaintDevice;
class QWidget;

#pragma pack(push, 1)
struct BITMAPFILEHEADER {
    std::uint16_t bfType;  // 0x4D42: the letters B and M
    std::uint32_t bfSize;
    std::uint16_t bfReserved1;
    std::uint16_t bfReserved2;
    std::uint32_t bfOffBits;
};
struct BITMAPINFOHEADER {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};
struct BITMAPCOREHEADER {
    std::uint32_t bcSize;
    std::uint16_t bcWidth;
    std::uint16_t bcHeight;
    std::uint16_t bcPlanes;
    std::uint16_t bcBitCount;
};
struct RGBQUAD {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(BITMAPINFO) == 1064);
static_assert(sizeof(BITMAPFILEHEADER) == 14);

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;

class CArchive;
class CDIBPal;
class CFile;
class QPainter;

// Number of colour entries a header implies (see the colour-count rules).
int ColorTableEntries(const BITMAPINFOHEADER* header);
// Number of set bits of mask; *bitLength = index of the highest set bit + 1 (0 for 0).
int CountMaskBits(std::uint32_t mask, int* bitLength);
// Fills info with the screen's pixel format: a 1 x 1 BI_RGB header whose bit
// count is the screen's bits per pixel (16 for 15- and 16-bit screens, else
// 32; 32 with no screen). 0 for a null info, else 1.
int QueryScreenFormat(BITMAPINFO* info);
// Bits per channel and lowest-bit positions (byte 0 red, 1 green, 2 blue)
// from the red, green and blue masks; channels with a mask of 0 give 0.
void ChannelLayoutFromMasks(const std::uint32_t masks[3], std::uint32_t* bits,
                            std::uint32_t* shifts);

class CDIB {
public:
    // A 16 x 16 8-bit image with the grey colour table, all pixels 0.
    CDIB();
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;
    virtual ~CDIB();

    // Makes an 8-bit width x height DIB with the grey table (palette entries
    // overwrite its start, at most 256); pixels 0. FALSE on allocation
    // failure, for a negative size or one too large to address, or for a
    // palette that holds nothing (the object then holds no image).
    BOOL Create(int width, int height, CDIBPal* palette = nullptr);

    // biWidth, bytes per row (padded to 4), biHeight; 0 without a header.
    virtual int GetWidth() const;
    virtual int GetRowBytes() const;
    virtual int GetHeight() const;
    // Pixel memory, bottom row first; nullptr without an image.
    BYTE* GetBits() const { return m_pBits; }
    // The header block; biBitCount gives the bits per pixel.
    BITMAPINFO* GetInfo() const { return m_pInfo; }
    // Whether the pixel memory belongs to this object.
    bool OwnsBits() const { return m_ownsBits != FALSE; }

    // Bitmap files, copies and palettes.

    // Loading: ReadFrom at the archive's position; storing: WriteTo. The
    // archive is flushed first and marked failed when the image was not
    // read or written.
    virtual void Serialize(CArchive& ar);
    // Reads the BMP file image of Qt resource ":/DIB/<id>" as ReadFrom does;
    // FALSE (the DIB unchanged) when it is missing or refused.
    virtual BOOL LoadFromResource(unsigned int id);
    // Reads one BMP file image (40- or 12-byte header) from the file's
    // position. FALSE, the DIB unchanged, for a short or malformed file: not
    // "BM", another header size, a colour table over 256 entries, a negative
    // or absurd size or offset (a zero width with rows, or the reverse), a
    // bit count other than 1, 4, 8, 16, 24 or 32,
    // a compressed (RLE, bit-field) image, or pixel data shorter than the rows
    // times the height. Never allocates more than the file holds.
    virtual BOOL ReadFrom(CFile* file);
    // Opens path (or the file chosen in an open prompt when path is null or
    // empty) and reads it; FALSE without a message when that fails.
    virtual BOOL LoadFromPath(const char* path);
    // Writes a BMP file image: data at offset 1078, all 256 colour entries;
    // FALSE without an image or when a write fails.
    virtual BOOL WriteTo(CFile* file);
    // Creates path (or the file chosen in a save prompt) and writes it; shows
    // "Failed to open file" or "Failed to save file" on failure.
    virtual BOOL SaveToPath(const char* path);
    // Draws the whole DIB unscaled with its top-left corner at (x, y).
    virtual void Draw(QPainter* target, int x, int y);
    virtual void Draw(CDC* dc, int x, int y);
    // Maps pixels (4, 8 or 24 bits) onto the nearest palette colours
    // (squared RGB distance, lowest index on a tie) and makes the palette the
    // colour table; FALSE, nothing changed, for another depth or no palette.
    virtual BOOL RemapToPalette(CDIBPal* palette);
    // (0, 0, width, height).
    virtual CRect GetRect() const;
    // 8-bit copies of a rectangle into dest (y from the top); source bytes
    // equal to transparent (as a byte; -1: none) leave dest as it was. Every
    // rectangle is clipped to both bitmaps; nothing happens unless both are
    // 8-bit, or for a zero or negative size.
    virtual void CopyRectTo(CDIB* dest, int xDest, int yDest, int width, int height, int xSrc,
                            int ySrc, int transparent);
    // Nearest-neighbour scaled copy: dest (xDest + i, yDest + j) takes source
    // (xSrc + i * wSrc / wDest, ySrc + j * hSrc / hDest); exact doubling is
    // DoubleRectTo.
    virtual void StretchRectTo(CDIB* dest, int xDest, int yDest, int wDest, int hDest, int xSrc,
                               int ySrc, int wSrc, int hSrc, int transparent);
    // Every source pixel becomes 2 x 2 destination pixels.
    virtual void DoubleRectTo(CDIB* dest, int xDest, int yDest, int xSrc, int ySrc, int wSrc,
                              int hSrc, int transparent);
    // Address of pixel (x, y), y from the top, at 1, 4, 8, 16 or 24 bits;
    // nullptr outside the image, without one, or at another depth (32 too).
    BYTE* GetPixelAddress(int x, int y) const;
    // ColorTableEntries of the header; 0 without one.
    int GetColorCount() const;

protected:
    // Replaces header and pixels; frees the old ones where owned. info must
    // come from `new BITMAPINFO`, owned bits from `new BYTE[]`.
    void Attach(BITMAPINFO* info, BYTE* bits, bool ownsBits);
    // Frees header and owned pixels; the object then holds no image.
    void Release();

    BITMAPINFO* m_pInfo = nullptr;
    BYTE* m_pBits = nullptr;
    BOOL m_ownsBits = FALSE;
};

// An off-screen surface at the screen's depth (or a given depth) whose pixel
// memory is at the same time drawn into by a device context.
class CDIBSurface : public CDIB {
public:
    CDIBSurface();
    ~CDIBSurface() override;

    // Makes a width x height surface, all pixels 0; bitCount 0 takes the
    // screen's bits per pixel (QueryScreenFormat); 16 (5-5-5), 24 and 32 are
    // supported. The palette's first 256 entries become the colour table.
    // Earlier contents are gone and the channel layout is found anew. FALSE
    // (the previous surface kept) for a size below 1 x 1 or too large, another
    // bit count, or when memory runs out.
    BOOL Create(int width, int height, CDIBPal* palette = nullptr, int bitCount = 0);
    // Device context writing into GetBits() memory; top-down client
    // coordinates. Before a successful Create it draws nowhere.
    CDC* GetMemDC();
    // Copies the surface rectangle (xSrc, ySrc, cx, cy), top-down, to (x, y)
    // of target, clipped to the surface. A null target does nothing.
    void BlitTo(QPainter* target, int x, int y, int cx, int cy, int xSrc, int ySrc);
    // Channel bit counts and lowest-bit positions (red, green, blue, alpha;
    // null pointers skipped). A surface reports no colour masks, so these are
    // the defaults per depth: 16 bits 5,5,5,0 at 10,5,0,0; 24 bits 8,8,8,0 at
    // 16,8,0,0; 32 bits 8,8,8,8 at 16,8,0,24. FALSE before a successful Create.
    BOOL GetChannelBits(BYTE* red, BYTE* green, BYTE* blue, BYTE* alpha);
    BOOL GetChannelShifts(BYTE* red, BYTE* green, BYTE* blue, BYTE* alpha);
    // The palette given to the last Create (not owned); nullptr in the viewer.
    CDIBPal* GetPalette() const { return m_hPalette; }
    // The pixel memory seen as an image (upside down: row 0 is the bottom
    // row); nullptr before a successful Create.
    const QImage* GetImage() const { return m_image.get(); }
    // A top-down copy of the whole surface; a null image before Create.
    QImage ToImage() const;

    using CDIB::Draw;
    // Copies the whole surface to (x, y) of target through BlitTo.
    void Draw(QPainter* target, int x, int y) override;
    // Loads a BMP file with a colour table and remakes the surface at its
    // size (the screen's depth) with its palette, the picture drawn in;
    // FALSE, the surface unchanged, when the file or the surface fails.
    BOOL LoadFromPath(const char* path) override;
    // CDIB::RemapToPalette, then SetColorTableFromPalette when it worked.
    BOOL RemapToPalette(CDIBPal* palette) override;
    // Keeps palette (not owned) as the surface's and copies its first 256
    // entries into the colour table; a null palette is only kept.
    void SetColorTableFromPalette(CDIBPal* palette);

private:
    BOOL ComputeChannelLayout();
    void ReleaseSection();

    CDIBPal* m_hPalette = nullptr;
    std::unique_ptr<CDC> m_memDC;
    std::unique_ptr<class QImage> m_image;  // QImage over the pixel memory
    std::unique_ptr<BYTE[]> m_section;      // the surface's pixel memory
    std::uint32_t m_channelBits = 0;
    std::uint32_t m_channelShifts = 0;
};

// Failure message shown when no surface can be made at all.
extern const char* const kNoSurfaceMessage;
// Chooses how surfaces are made, before the application starts; false when
// no way works (the caller then shows kNoSurfaceMessage and ends). Surfaces
// are memory images drawn into by QPainter; CDIBSurface::Create runs the
// choice itself when nothing ran it before.
bool ChooseSurfaceBackend();
// Whether a way to make surfaces was chosen.
bool SurfaceBackendAvailable();
