/*
 * Turns a block of densities into the pixels of a page's state image and its ramp band, with one
 * row per dimension and one column per grid point. Prepare scales the block to grey levels, or
 * maps B-minus-A differences through the difference palette. It fills four per-grid-point tables,
 * split into the strip's head or tail part by odd or even pixel column, with grey, mean ticks,
 * floor ticks and the zero mark. Paint then copies those tables into the attached bottom-up
 * surface and adds the ramp. A grid must be prepared before painting, and both steps read the
 * painter's origin, strip width and visible range.
 */
#include "render/ProbPainter.h"

#include "analysis/Floors.h"
#include "analysis/HMMLook.h"
#include "render/DIB.h"
#include "render/DifferencePage.h"

#include <algorithm>
#include <array>
#include <climits>
#include <bit>
#include <vector>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::uint32_t Grey(int level)
{
    const auto v = static_cast<std::uint32_t>(level);
    // Example: level 128 gives 0x808080, the same byte in each of the three low channels.
    return v | v << 8 | v << 16;
}

// Grey level of a density: truncated toward zero, clamped to 0..255, 0 for NaN.
int Level(float density, float scale, float bias)
{
    // Min and max map to 0 and 255. For example, min 0.2 and max 1.2 give scale 255 and bias -51,
    // so density 0.7 gives 127.5 and level 127.
    const double v = static_cast<double>(density) * scale + bias;
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<int>(v);
}

// The second of two neighbouring ticks on a difference image (the first is
// black).
constexpr std::uint32_t kDifferenceTickOdd = 0x505050;

// Shade of a mean tick: lighter than dark pixels, darker than light ones.
int Shade(int level, int runPosition)
{
    // Dark levels up to 20 get 3 * level + 15 (0 gives 15, 20 gives 75) and lighter ones (level -
    // 10) / 4 (200 gives 47). Odd positions in a run of adjacent ticks add 32, so neighbouring
    // ticks alternate.
    const int m = level <= 20 ? 3 * level + 15 : (level - 10) / 4;
    return runPosition % 2 == 1 ? m + 32 : m;
}

}  // namespace

int CMemPainter::AttachSurface(CDIBSurface* surface)
{
    m_pSurface = surface;
    if (surface == nullptr)
        return -1;
    BYTE r = 0, g = 0, b = 0;
    if (!surface->GetChannelBits(&r, &g, &b, nullptr))
        return -1;
    m_redBits = r;
    m_greenBits = g;
    m_blueBits = b;
    surface->GetChannelShifts(&r, &g, &b, nullptr);
    m_redShift = r;
    m_greenShift = g;
    m_blueShift = b;
    // 16-bit surfaces give 2 bytes per pixel, 32-bit ones 4.
    m_bytesPerPixel = surface->GetInfo()->bmiHeader.biBitCount / 8;
    m_originX = 0;
    m_originY = 0;
    return 0;
}

void CMemPainter::PutPixel(BYTE* row, int x, BYTE c0, BYTE c1, BYTE c2) const
{
    // Each 8-bit channel keeps only its top bits: with 5 red bits at shift 10, c0 = 255 becomes 31
    // << 10.
    const std::uint32_t value = static_cast<std::uint32_t>(c0 >> (8 - m_redBits)) << m_redShift
        | static_cast<std::uint32_t>(c1 >> (8 - m_greenBits)) << m_greenShift
        | static_cast<std::uint32_t>(c2 >> (8 - m_blueBits)) << m_blueShift;
    BYTE* p = row + static_cast<std::ptrdiff_t>(x) * m_bytesPerPixel;
    // The packed value goes out lowest byte first, at most four bytes.
    for (int i = 0; i < m_bytesPerPixel && i < 4; ++i)
        p[i] = static_cast<BYTE>(value >> (8 * i));
}

namespace {

// The strict scan of FindMinMax over values [begin, end), from lo and hi.
void ScanMinMax(const float* values, int begin, int end, float* lo, float* hi)
{
    for (int i = begin; i < end; ++i) {
        // Strict comparisons mean a NaN never replaces the current bound.
        if (*hi < values[i])
            *hi = values[i];
        if (*lo > values[i])
            *lo = values[i];
    }
}

}  // namespace

void FindMinMax(const float* values, int count, float* min, float* max)
{
    if (values == nullptr || count < 1 || min == nullptr || max == nullptr)
        return;
    // If every value is NaN, or none passes these bounds, the results stay 1000000 and -1000000.
    float lo = 1000000.0f;
    float hi = -1000000.0f;
#if defined(__SSE2__)
    // Four lanes with the scan's own test: MAXPS(v, hi) is v > hi ? v : hi,
    // so a NaN never wins, as in the scan. Equal values that differ in
    // their bits are +0 and -0 only, where the scan keeps the first one
    // met: a result of zero is found again by the plain scan.
    const int blocks = count / 4 * 4;
    __m128 his = _mm_set1_ps(hi);
    __m128 los = _mm_set1_ps(lo);
    for (int i = 0; i < blocks; i += 4) {
        const __m128 v = _mm_loadu_ps(values + i);
        his = _mm_max_ps(v, his);
        los = _mm_min_ps(v, los);
    }
    float hiLanes[4];
    float loLanes[4];
    _mm_storeu_ps(hiLanes, his);
    _mm_storeu_ps(loLanes, los);
    // The four lanes are folded with the same strict test as the scan.
    for (int l = 0; l < 4; ++l) {
        if (hi < hiLanes[l])
            hi = hiLanes[l];
        if (lo > loLanes[l])
            lo = loLanes[l];
    }
    // The count % 4 values after the last full block of four.
    ScanMinMax(values, blocks, count, &lo, &hi);
    if (hi == 0.0f || lo == 0.0f) {
        lo = 1000000.0f;
        hi = -1000000.0f;
        ScanMinMax(values, 0, count, &lo, &hi);
    }
#else
    ScanMinMax(values, 0, count, &lo, &hi);
#endif
    *min = lo;
    *max = hi;
}

int HeadWidth(int stripWidth)
{
    // A quarter of the strip, at least 2 but below the strip's width: 30 gives 7, 6 gives 2, 2
    // gives 1 and 1 gives 0.
    int h = stripWidth / 4;
    if (h < 2)
        h = 2;
    if (h >= stripWidth)
        h = stripWidth / 2;
    return h;
}

// ---------------------------------------------------------------- SetGrid

int CHmmProbPainter::SetGrid(const float* grid, int rows, int cols, const CHMMLook* look,
                             int state, int firstDim)
{
    return Prepare(grid, nullptr, 0.0f, rows, cols, look, state, firstDim, nullptr);
}

int CHmmProbPainter::SetDifferenceGrid(const float* grid, const float* minus, float largest, int rows,
                                       int cols, const CHMMLook* look, int state, int firstDim,
                                       const CHMMLook* minusLook)
{
    // A difference without the grid it subtracts is refused with -1.
    if (minus == nullptr)
        return -1;
    return Prepare(grid, minus, largest, rows, cols, look, state, firstDim, minusLook);
}

namespace {

// Whether state of look's current model holds a value read as nan or
// infinity in dim.
bool NonFiniteAt(const CHMMLook* look, int state, int dim)
{
    // False when there is no look or its current model or state is out of range, so those strips
    // get no red mark.
    if (look == nullptr || look->m_curModel < 0 || look->m_curModel >= look->m_modelSet.m_models.GetSize())
        return false;
    const CHMMModel& model = look->m_modelSet.m_models[look->m_curModel];
    return state >= 0 && state < model.m_states.GetSize() && !StateFiniteAt(model.m_states[state], dim);
}

}  // namespace

int CHmmProbPainter::Prepare(const float* grid, const float* minus, float largest, int rows, int cols,
                             const CHMMLook* look, int state, int firstDim, const CHMMLook* minusLook)
{
    if (grid == nullptr || rows < 1 || cols < 1)
        return -1;
    const long long cells = static_cast<long long>(rows) * cols;
    // The tables are indexed by int, so blocks of more than INT_MAX cells are refused.
    if (cells > 0x7fffffffLL)
        return -1;
    m_rows = rows;
    m_cols = cols;
    m_markRuns.clear();
    const int n = static_cast<int>(cells);
    // Each table holds rows * cols pixel values, at index r * cols + j for strip r and grid point
    // j.
    m_headOdd.SetSize(n);
    m_headEven.SetSize(n);
    m_tailOdd.SetSize(n);
    m_tailEven.SetSize(n);

    // Difference grids go through the palette, so scale and bias stay 0 for them.
    float scale = 0.0f;
    float bias = 0.0f;
    if (minus == nullptr) {
        float min = 0.0f;
        float max = 0.0f;
        // The whole block is scaled together, so every strip of the state shares one grey scale.
        FindMinMax(grid, n, &min, &max);
        const float range = max - min;
        scale = static_cast<float>(255.0 / range);
        bias = static_cast<float>(-static_cast<double>(min) * scale);
    }

    // Only the grid points whose rows are looked at (the scaling above still
    // takes the whole block).
    int begin = 0;
    int end = cols;
    // With marks kept apart every grid point is prepared, so the runs cover the whole image and
    // not just the visible rows.
    if (!m_marksApart)
        VisibleCols(-1, &begin, &end);
    const bool marked = look != nullptr && state >= 0 && firstDim >= 0;
    for (int r = 0; r < rows; ++r) {
        // Strip r shows dimension firstDim + r; rows past the model's vector size get neither a
        // zero mark nor ticks.
        const int dim = firstDim + r;
        const bool inSet = marked && dim < look->m_modelSet.m_vecSize;
        // The mark lists hold one strip's indexes and are rebuilt for every row.
        m_markIdxes.RemoveAll();
        m_floorIdxes.RemoveAll();
        int zero = -1;
        if (inSet) {
            zero = look->GetZeroIdx(state, dim);
            CollectMarks(look, state, dim);
        }
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(r) * cols;
        PrepareRow(grid + row, minus != nullptr ? minus + row : nullptr, largest, r, zero, scale, bias,
                   begin, end);
        // This runs after PrepareRow so the red overwrites the top grid points in all four tables.
        if (inSet && state < look->m_modelSet.m_models.GetSize()
            && (NonFiniteAt(look, state, dim) || (minus != nullptr && NonFiniteAt(minusLook, state, dim))))
            MarkNonFinite(r, minus != nullptr ? kDifferenceNonFiniteColor : kNonFiniteColor);
    }
    return 0;
}

namespace {

// Inserts u into the sorted indexes after the equal ones.
void InsertSorted(CWordArray& idxes, int u)
{
    int at = 0;
    const int size = idxes.GetSize();
    // The scan is linear, and equal indexes are kept, so two components on one grid point appear
    // twice.
    while (at < size && idxes[at] <= u)
        ++at;
    idxes.InsertAt(at, static_cast<std::uint16_t>(u));
}

}  // namespace

// The top grid points of strip r in red, the whole strip width: the strip
// holds a value read as nan or infinity, which its image leaves out.
void CHmmProbPainter::MarkNonFinite(int r, std::uint32_t color)
{
    // The top cols / 32 grid points, at least 3 and at most the whole column: 100 points give 3,
    // 256 give 8.
    const int rows = std::min(m_cols, std::max(3, m_cols / 32));
    // Stored complemented on an inverted page because PaintStrips flips every table value again.
    const std::uint32_t red = m_inverted ? ~color & 0xffffffu : color;
    for (int j = m_cols - rows; j < m_cols; ++j) {
        const std::ptrdiff_t e = static_cast<std::ptrdiff_t>(r) * m_cols + j;
        m_headOdd[static_cast<int>(e)] = red;
        m_headEven[static_cast<int>(e)] = red;
        m_tailOdd[static_cast<int>(e)] = red;
        m_tailEven[static_cast<int>(e)] = red;
    }
}

void CHmmProbPainter::VisibleCols(long long height, int* begin, int* end) const
{
    // Grid point j is surface row m_originY + m_cols - 1 - j.
    long long top = m_visibleTop;
    long long bottom = m_visibleBottom;
    // A negative height leaves the range unclipped to the surface.
    if (height >= 0) {
        top = std::max(top, 0LL);
        bottom = std::min(bottom, height);
    }
    // Example: origin 17, 100 grid points and rows 0 to 50 visible give last 117, so grid points
    // 67 to 99 are prepared.
    const long long last = static_cast<long long>(m_originY) + m_cols;
    *begin = static_cast<int>(std::clamp(last - bottom, 0LL, static_cast<long long>(m_cols)));
    *end = static_cast<int>(std::clamp(last - top, 0LL, static_cast<long long>(m_cols)));
    if (*end < *begin)
        *end = *begin;
}

void CHmmProbPainter::CollectMarks(const CHMMLook* look, int state, int dim)
{
    // Floor ticks are collected only when the model set has variance floors.
    const bool floors = !look->m_modelSet.m_varFloor.IsEmpty();
    // States without mean indexes get no ticks.
    const int mixes = state >= 0 && state < look->m_meanIdxes.GetSize() ? look->m_meanIdxes[state].m_numMixes : 0;
    for (int k = 0; k < mixes; ++k) {
        const int u = look->GetMeanIdx(state, dim, k);
        if (u < 0)
            continue; // a component of another stream
        InsertSorted(m_markIdxes, u);
        if (floors && MixAtFloor(*look, state, dim, k))
            InsertSorted(m_floorIdxes, u);
    }
}

void CHmmProbPainter::PrepareRow(const float* densities, const float* minus, float largest, int r,
                                 int zero, float scale, float bias, int begin, int end)
{
    // Paint flips every value of an inverted page: a difference image keeps
    // its colours, so they are stored flipped.
    const std::uint32_t keep = minus != nullptr && m_inverted ? 0xffffffffu : 0u;
    const std::array<std::uint32_t, 256>& palette = DifferencePalette();
    const std::uint32_t zeroValue = m_inverted ? ~m_zeroColor : m_zeroColor;
    const std::uint32_t floorValue = m_inverted ? ~m_floorTickColor : m_floorTickColor;
    const int marks = m_markIdxes.GetSize();
    const int floored = m_floorIdxes.GetSize();
    int cursor = 0;
    int floorCursor = 0;
    int run = 0;
    int gap = m_cols;
    // The marks below begin only carry their runs on: gap counts the grid
    // points since the last mark (from m_cols before the first).
    int previous = -1;
    while (cursor < marks && m_markIdxes[cursor] < begin) {
        const int j = m_markIdxes[cursor];
        gap += j - (previous + 1);
        // This replays the main loop's run count, so the parity of visible ticks does not depend
        // on where the view starts.
        run = gap > 1 ? 0 : run + 1;
        gap = 1;
        previous = j;
        // Several components on one grid point count as one mark.
        while (cursor < marks && m_markIdxes[cursor] == j)
            ++cursor;
    }
    // Adds the unmarked points between the last skipped mark and begin.
    gap += begin - (previous + 1);
    while (floorCursor < floored && m_floorIdxes[floorCursor] < begin)
        ++floorCursor;
    std::uint32_t* headOdd = m_headOdd.GetData() + static_cast<std::ptrdiff_t>(r) * m_cols;
    std::uint32_t* headEven = m_headEven.GetData() + static_cast<std::ptrdiff_t>(r) * m_cols;
    std::uint32_t* tailOdd = m_tailOdd.GetData() + static_cast<std::ptrdiff_t>(r) * m_cols;
    std::uint32_t* tailEven = m_tailEven.GetData() + static_cast<std::ptrdiff_t>(r) * m_cols;
    for (int j = begin; j < end; ++j) {
        bool mark = false;
        bool atFloor = false;
        // Floor indexes are a subset of the mark indexes and are consumed in the same order.
        while (floorCursor < floored && m_floorIdxes[floorCursor] == j) {
            atFloor = true;
            ++floorCursor;
        }
        if (cursor < marks && m_markIdxes[cursor] == j) {
            mark = true;
            while (cursor < marks && m_markIdxes[cursor] == j)
                ++cursor;
            // A mark next to the previous one (gap 1) extends the run; any other mark restarts it
            // at 0. Marks at 10, 11 and 12 get positions 0, 1 and 2.
            run = gap > 1 ? 0 : run + 1;
        }
        const bool isZero = j == zero;
        std::uint32_t c = 0;
        std::uint32_t s = 0;
        if (minus == nullptr) {
            const int level = Level(densities[j], scale, bias);
            c = Grey(level);
            s = !m_showMeans ? c : atFloor ? floorValue : Grey(Shade(level, run));
        } else {
            // DifferenceIndex maps the difference, measured against largest, to a palette entry.
            c = palette[static_cast<std::size_t>(DifferenceIndex(densities[j] - minus[j], largest))] ^ keep;
            s = !m_showMeans ? c : atFloor ? floorValue : (run % 2 == 1 ? kDifferenceTickOdd : 0u) ^ keep;
        }
        // An unmarked zero point alternates the zero colour with grey, on odd head columns and
        // even tail columns. A mark fills the head with its tick and leaves the tail grey. A
        // marked zero point interleaves tick and zero colour in the head and shows the zero colour
        // on odd tail columns.
        headOdd[j] = mark ? s : isZero ? zeroValue : c;
        headEven[j] = mark ? (isZero ? zeroValue : s) : c;
        tailOdd[j] = mark && isZero ? zeroValue : c;
        tailEven[j] = isZero && !mark ? zeroValue : c;
        // Only points whose pixels can differ from the plain grey are moved into runs.
        if (m_marksApart && (mark || isZero))
            KeepMarksApart(r, j, c);
        // gap is 1 right after a mark and grows by one per unmarked point.
        gap = mark ? 1 : gap + 1;
    }
}

// Moves the marked pixels of grid point j of strip r out of the tables into
// runs: the strip's pixels that differ from its plain grey, which all four
// tables then hold.
void CHmmProbPainter::KeepMarksApart(int r, int j, std::uint32_t plain)
{
    const std::ptrdiff_t e = static_cast<std::ptrdiff_t>(r) * m_cols + j;
    std::uint32_t* tables[4] = {m_headOdd.GetData() + e, m_headEven.GetData() + e,
                                m_tailOdd.GetData() + e, m_tailEven.GetData() + e};
    const std::uint32_t headOdd = *tables[0];
    const std::uint32_t headEven = *tables[1];
    const std::uint32_t tailOdd = *tables[2];
    const std::uint32_t tailEven = *tables[3];
    // The same head width as PaintStrips, kept within the strip.
    const int head = std::min(HeadWidth(m_stripWidth), std::max(m_stripWidth, 0));
    // Runs are in image coordinates, with y 0 at the top grid point and x counted from the first
    // strip's left edge; MarkRuns adds the origin.
    const int y = m_cols - 1 - j;
    for (int k = 0; k < m_stripWidth; ++k) {
        const bool odd = (k & 1) != 0;
        const std::uint32_t value = k < head ? (odd ? headOdd : headEven) : (odd ? tailOdd : tailEven);
        if (value == plain)
            continue;
        const int x = r * m_stripWidth + k;
        // Adjacent pixels of one value on the same line extend the last run instead of starting a
        // new one.
        if (!m_markRuns.empty() && m_markRuns.back().y == y && m_markRuns.back().value == value
            && m_markRuns.back().x + m_markRuns.back().width == x)
            ++m_markRuns.back().width;
        else
            m_markRuns.push_back(CPixelRun{x, y, 1, value});
    }
    // Every table then holds the plain grey, so Paint draws the point unmarked and the runs carry
    // its marks.
    for (std::uint32_t* table : tables)
        *table = plain;
}

std::vector<CPixelRun> CHmmProbPainter::MarkRuns() const
{
    const std::uint32_t flip = m_inverted ? 0xffffffffu : 0u;
    std::vector<CPixelRun> runs = m_markRuns;
    for (CPixelRun& run : runs) {
        run.x += m_originX;
        run.y += m_originY;
        // The same flip that Paint applies to the tables, with the top byte cleared.
        run.value = (run.value ^ flip) & 0x00ffffffu;
    }
    return runs;
}

// ---------------------------------------------------------------- Paint

void CHmmProbPainter::Store(BYTE* row, int x, std::uint32_t value) const
{
    if (m_bytesPerPixel == 4) {
        // Stored unchanged, lowest byte first: byte 0 is blue on the surface.
        BYTE* p = row + static_cast<std::ptrdiff_t>(x) * 4;
        const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                               static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
        std::memcpy(p, bytes, 4);
    } else {
        PutPixel(row, x, static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                 static_cast<BYTE>(value >> 16));
    }
}

void CHmmProbPainter::Paint()
{
    // Nothing is painted without a surface with bits or a prepared grid.
    if (m_pSurface == nullptr || m_pSurface->GetBits() == nullptr || m_bytesPerPixel < 1
        || m_rows < 1 || m_cols < 1)
        return;
    BYTE* bits = m_pSurface->GetBits();
    const int rowBytes = m_pSurface->GetRowBytes();
    const int height = m_pSurface->GetHeight();
    // The clipping width in pixels is taken from the row stride.
    const int width = rowBytes / m_bytesPerPixel;
    PaintStrips(bits, rowBytes, width, height);
    PaintRamp(bits, rowBytes, width, height);
}

// The hot loop of a page: per strip and grid point, the pixel values come
// from the four tables by head or tail part and column parity. A line of the
// strip is built first and then stored in one go.
void CHmmProbPainter::PaintStrips(BYTE* bits, int rowBytes, int width, int height) const
{
    const int head = HeadWidth(m_stripWidth);
    const std::uint32_t flip = m_inverted ? 0xffffffffu : 0u;
    std::vector<std::uint32_t> line(static_cast<std::size_t>(std::max(m_stripWidth, 0)));
    int jBegin = 0;
    int jEnd = 0;
    // Only grid points whose rows are visible and on the surface are drawn, so height - 1 - y
    // below stays inside the bits.
    VisibleCols(height, &jBegin, &jEnd);
    const long long top = std::max<long long>(m_visibleTop, 0);
    const long long bottom = std::min<long long>(m_visibleBottom, height);
    for (int r = 0; r < m_rows; ++r) {
        const long long x = m_originX + static_cast<long long>(r) * m_stripWidth;
        // Strips go left to right, so once one starts past the surface all later ones do too.
        if (x >= width)
            break;
        // A strip cut by the left edge starts at column kFirst: x = -5 with strips 30 wide paints
        // columns 5 to 29.
        const int kFirst = x < 0 ? static_cast<int>(std::min<long long>(-x, m_stripWidth)) : 0;
        const int kEnd = static_cast<int>(std::min<long long>(m_stripWidth, width - x));
        if (kFirst >= kEnd)
            continue;
        const int headEnd = std::min(head, kEnd);
        const int x0 = static_cast<int>(x) + kFirst;
        for (int j = jBegin; j < jEnd; ++j) {
            const long long y = m_originY + static_cast<long long>(m_cols - 1 - j);
            const int e = r * m_cols + j;
            const std::uint32_t headEven = m_headEven.GetData()[e] ^ flip;
            const std::uint32_t headOdd = m_headOdd.GetData()[e] ^ flip;
            const std::uint32_t tailEven = m_tailEven.GetData()[e] ^ flip;
            const std::uint32_t tailOdd = m_tailOdd.GetData()[e] ^ flip;
            for (int k = kFirst; k < headEnd; ++k)
                line[k] = (k & 1) != 0 ? headOdd : headEven;
            for (int k = std::max(head, kFirst); k < kEnd; ++k)
                line[k] = (k & 1) != 0 ? tailOdd : tailEven;
            // The surface is bottom-up, so page row y is memory row height - 1 - y.
            BYTE* row = bits + static_cast<std::ptrdiff_t>(height - 1 - y) * rowBytes;
            StoreLine(row, x0, line.data() + kFirst, kEnd - kFirst);
        }
        // The separator row lies just below the bottom grid point and is drawn in the separator
        // colour without inversion.
        const long long sy = m_originY + static_cast<long long>(m_cols);
        if (sy >= top && sy < bottom) {
            std::fill(line.begin() + kFirst, line.begin() + kEnd, m_separatorColor);
            BYTE* row = bits + static_cast<std::ptrdiff_t>(height - 1 - sy) * rowBytes;
            StoreLine(row, x0, line.data() + kFirst, kEnd - kFirst);
        }
    }
}

void CHmmProbPainter::StoreLine(BYTE* row, int x, const std::uint32_t* values, int count) const
{
    if (m_bytesPerPixel == 4) {
        // Stored unchanged, lowest byte first (little-endian memory).
        static_assert(std::endian::native == std::endian::little);
        std::memcpy(row + static_cast<std::ptrdiff_t>(x) * 4, values,
                    static_cast<std::size_t>(count) * 4);
        return;
    }
    for (int i = 0; i < count; ++i)
        Store(row, x + i, values[i]);
}

void CHmmProbPainter::PaintRamp(BYTE* bits, int rowBytes, int width, int height) const
{
    const long long x0 = m_originX + static_cast<long long>(m_rows) * m_stripWidth;
    // Ramp values are flipped only on 32-bit surfaces.
    const std::uint32_t flip = m_inverted && m_bytesPerPixel == 4 ? 0xffffffffu : 0u;
    const long long top = std::max<long long>(m_visibleTop, 0);
    const long long bottom = std::min<long long>(m_visibleBottom, height);
    for (int g = 0; g < m_cols; ++g) {
        const long long y = m_originY + static_cast<long long>(g);
        // The ramp spans the same rows as the image, clipped to the visible range.
        if (y < top || y >= bottom)
            continue;
        BYTE* row = bits + static_cast<std::ptrdiff_t>(height - 1 - y) * rowBytes;
        for (int k = 0; k < m_legendWidth; ++k) {
            const long long px = x0 + k;
            if (px < 0)
                continue;
            if (px >= width)
                break;
            // Column k holds (k + 1) * m_legendStep in every row, so the band is a left-to-right
            // ramp.
            const std::uint32_t value = static_cast<std::uint32_t>(k + 1) * m_legendStep;
            Store(row, static_cast<int>(px), value ^ flip);
        }
    }
}
