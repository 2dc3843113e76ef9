// The density painter: turns a block of one state's density grid (a run of
// consecutive dimensions) into an image written straight into the pixel
// memory of a surface. Each dimension is a vertical strip, each grid point one
// pixel row of it (lowest value at the bottom), shaded so that the block's
// largest density is white; ticks mark the component means (in a colour of
// their own for a component whose variance is at the floor), a dotted line the
// point nearest to zero, a coloured line closes each strip and a stepped
// colour band follows the last strip.
#pragma once

#include "platform/core/Array.h"
#include "platform/gdi/Gdi.h"

#include <cstdint>
#include <vector>

class CDIBSurface;
class CHMMLook;

// Knows a surface's pixel layout and writes single pixels.
class CMemPainter {
public:
    CMemPainter() = default;
    virtual ~CMemPainter() = default;

    // Takes surface's channel layout and bytes per pixel and resets the origin
    // to (0, 0); -1 for no surface (or one that was never made), else 0.
    int AttachSurface(CDIBSurface* surface);
    // Packs c0 into the red, c1 into the green and c2 into the blue channel
    // and stores the value's low m_bytesPerPixel bytes at pixel x of row.
    void PutPixel(BYTE* row, int x, BYTE c0, BYTE c1, BYTE c2) const;

    CDIBSurface* m_pSurface = nullptr;  // not owned
    std::int32_t m_originX = 0;         // image's left edge on the surface
    std::int32_t m_originY = 0;         // image's top edge on the surface
    BYTE m_redBits = 0;
    BYTE m_greenBits = 0;
    BYTE m_blueBits = 0;
    BYTE m_redShift = 0;
    BYTE m_greenShift = 0;
    BYTE m_blueShift = 0;
    std::int32_t m_bytesPerPixel = 0;
};

// The colour (0x00RRGGBB) of the mark at the top of a strip that holds a
// value read as nan or infinity.
constexpr std::uint32_t kNonFiniteColor = 0xff2020;
// The same mark on a difference image, where red means B's density is the
// larger.
constexpr std::uint32_t kDifferenceNonFiniteColor = 0x20c020;

// min and max of count values (strict tests from 1000000 and -1000000, so a
// NaN changes neither); nothing at all for no values.
void FindMinMax(const float* values, int count, float* min, float* max);

// A horizontal run of pixels of one value (0x00RRGGBB as stored in a 32-bit
// surface) on a surface row.
struct CPixelRun {
    int x = 0;
    int y = 0;
    int width = 0;
    std::uint32_t value = 0;
};

// One prepared image: four pixel-value tables per (row, grid point).
class CHmmProbPainter : public CMemPainter {
public:
    CHmmProbPainter() = default;
    ~CHmmProbPainter() override = default;

    // Prepares the tables from rows x cols densities (row r is dimension
    // firstDim + r, row-major). Zero column and mean marks come from look's
    // tables for state; without a look, or for a negative state or firstDim,
    // or for dimensions beyond the set's vector size, there are none. -1 and
    // nothing changed for no grid or rows or cols below 1; else 0.
    int SetGrid(const float* grid, int rows, int cols, const CHMMLook* look, int state,
                int firstDim);
    // Prepares a difference image instead: each cell grid's density less
    // minus's (a block of the same shape: the other set's model on the same
    // grid points), coloured from DifferencePalette on the scale from
    // -largest to +largest, whatever m_inverted. Mean ticks (black and dark
    // grey by turns, the floor colour at the floor) and zero points come
    // from look as SetGrid takes them; a strip where look's state or
    // minusLook's (its current model) holds a value read as nan or infinity
    // gets the mark at its top in kDifferenceNonFiniteColor. As SetGrid for
    // the rest.
    int SetDifferenceGrid(const float* grid, const float* minus, float largest, int rows, int cols,
                          const CHMMLook* look, int state, int firstDim, const CHMMLook* minusLook);
    // Writes the prepared image, the separator lines and the ramp band at
    // (m_originX, m_originY), clipped to the surface. Nothing without one.
    void Paint();
    // With m_marksApart set when the grid was prepared: the pixels of its
    // mean ticks and zero points, which the image then leaves out, as runs
    // on the surface (at the origin, in the colours Paint would give them).
    std::vector<CPixelRun> MarkRuns() const;

    CDWordArray m_headOdd;
    CDWordArray m_headEven;
    CDWordArray m_tailOdd;
    CDWordArray m_tailEven;
    std::int32_t m_rows = 0;
    std::int32_t m_cols = 0;
    std::int32_t m_stripWidth = 16;
    std::int32_t m_legendWidth = 16;
    std::uint32_t m_separatorColor = 0xccaa00;
    std::uint32_t m_legendStep = 0x180f00;
    bool m_inverted = false;
    bool m_showMeans = true;
    // SetGrid keeps the mean ticks and zero points out of the image and
    // apart as runs (MarkRuns), to be drawn over it as lines (printing).
    bool m_marksApart = false;
    // The surface rows [m_visibleTop, m_visibleBottom) that are looked at:
    // SetGrid prepares (from m_originY, set before it) and Paint writes only
    // the image rows that fall there, the same pixels as a whole image has
    // them. The defaults take every row. Not with m_marksApart, which
    // prepares the whole image.
    std::int32_t m_visibleTop = INT32_MIN;
    std::int32_t m_visibleBottom = INT32_MAX;
    std::uint32_t m_zeroColor = 0;
    // Ticks of components whose variance is at the set's floor, in either
    // colour mode.
    std::uint32_t m_floorTickColor = 0xff6010;
    CWordArray m_markIdxes;  // scratch: sorted mean indexes of one row
    CWordArray m_floorIdxes; // scratch: sorted mean indexes of its components at the floor

private:
    // The grid points [*begin, *end) whose rows lie in [top, bottom) of a
    // surface of height rows (a negative height: no limit of its own).
    void VisibleCols(long long height, int* begin, int* end) const;
    // SetGrid's work; minus null: the grey image of grid.
    int Prepare(const float* grid, const float* minus, float largest, int rows, int cols,
                const CHMMLook* look, int state, int firstDim, const CHMMLook* minusLook);
    void CollectMarks(const CHMMLook* look, int state, int dim);
    void MarkNonFinite(int r, std::uint32_t color);
    // Strip r's grid points [begin, end): grey from densities (scale and
    // bias), or with minus given the difference colours on largest's scale.
    void PrepareRow(const float* densities, const float* minus, float largest, int r, int zero,
                    float scale, float bias, int begin, int end);
    void KeepMarksApart(int r, int j, std::uint32_t plain);
    void PaintStrips(BYTE* bits, int rowBytes, int width, int height) const;
    void PaintRamp(BYTE* bits, int rowBytes, int width, int height) const;
    void Store(BYTE* row, int x, std::uint32_t value) const;
    void StoreLine(BYTE* row, int x, const std::uint32_t* values, int count) const;

    std::vector<CPixelRun> m_markRuns;  // image coordinates, values unflipped
};

// Width of a strip's head part: a quarter of the strip, at least 2, and half
// the strip when that is not narrower than the strip.
int HeadWidth(int stripWidth);
