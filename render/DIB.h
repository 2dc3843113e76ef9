// Device-independent bitmaps: a header block of 1064 bytes (a 40-byte info
// header and room for 256 colour entries), pixel rows stored bottom-up and
// padded to 4 bytes. CDIBSurface is a DIB whose pixel memory can also be drawn
// into through a device context (text, fills) and copied to a window.
#pragma once

#include "platform/Gdi.h"

#include <cstdint>
#include <memory>

class QImage;
class QPaintDevice;
class QWidget;

#pragma pack(push, 1)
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

constexpr std::uint32_t BI_RGB = 0;

class CDIBPal;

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
