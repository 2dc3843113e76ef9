// Device-independent bitmaps: a header block of 1064 bytes (a 40-byte info
// header and room for 256 colour entries), pixel rows stored bottom-up and
// padded to 4 bytes. CDIBSurface is a DIB whose pixel memory can also be drawn
// into through a device context (text, fills) and copied to a window.
#pragma once

#include "platform/Gdi.h"

#include <cstdint>
#include <memory>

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
// Fills info with the screen's pixel format (depth; 32 with no screen). 0 on failure.
int QueryScreenFormat(BITMAPINFO* info);

class CDIB {
public:
    // A 16 x 16 8-bit image with the grey colour table, all pixels 0.
    CDIB();
    CDIB(const CDIB&) = delete;
    CDIB& operator=(const CDIB&) = delete;
    virtual ~CDIB();

    // Makes an 8-bit width x height DIB with the grey table (palette entries
    // overwrite its start); pixels 0. FALSE on allocation failure.
    BOOL Create(int width, int height, CDIBPal* palette = nullptr);

    virtual int GetWidth() const;
    virtual int GetRowBytes() const;
    virtual int GetHeight() const;
    BYTE* GetBits() const { return m_pBits; }
    BITMAPINFO* GetInfo() const { return m_pInfo; }

protected:
    // Replaces header and pixels; frees the old ones where owned.
    void Attach(BITMAPINFO* info, BYTE* bits, bool ownsBits);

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

    // Makes a width x height surface; bitCount 0 takes the screen's depth
    // (32 without a screen); 16 (5-5-5), 24 and 32 are supported. Earlier
    // contents are gone. FALSE when it cannot be made.
    BOOL Create(int width, int height, CDIBPal* palette = nullptr, int bitCount = 0);
    // Device context writing into GetBits() memory; top-down client coordinates.
    CDC* GetMemDC();
    // Copies the surface rectangle (xSrc, ySrc, cx, cy) to (x, y) of target.
    // A null target does nothing.
    void BlitTo(QPainter* target, int x, int y, int cx, int cy, int xSrc, int ySrc);
    // Channel bit counts and lowest-bit positions (red, green, blue, alpha;
    // null pointers skipped). FALSE only when the layout cannot be known.
    BOOL GetChannelBits(BYTE* red, BYTE* green, BYTE* blue, BYTE* alpha);
    BOOL GetChannelShifts(BYTE* red, BYTE* green, BYTE* blue, BYTE* alpha);

private:
    BOOL ComputeChannelLayout();

    CDIBPal* m_hPalette = nullptr;
    std::unique_ptr<CDC> m_memDC;
    std::unique_ptr<class QImage> m_image;  // QImage over the pixel memory
    std::uint32_t m_channelBits = 0;
    std::uint32_t m_channelShifts = 0;
};

// Failure message shown when no surface can be made at all.
extern const char* const kNoSurfaceMessage;
// Chooses how surfaces are made, before the application starts; false when
// no way works (the caller then shows kNoSurfaceMessage and ends).
bool ChooseSurfaceBackend();
