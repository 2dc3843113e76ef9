// The density painter: its four tables (levels, mean ticks, zero line,
// inversion) and the pixels it writes on 16-, 24- and 32-bit surfaces.
#include "SurfaceProbe.h"
#include "analysis/HMMLook.h"
#include "render/DIB.h"
#include "render/ModelPage.h"
#include "render/PageRenderer.h"
#include "render/ProbPainter.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <limits>
#include <vector>

namespace {

constexpr std::uint32_t Grey(int level)
{
    const auto v = static_cast<std::uint32_t>(level);
    return v | v << 8 | v << 16;
}

// A look with index tables only: one state, vecSize dims, zero index per dim
// and the mean indexes of each dim's components.
struct TableLook {
    CHMMLook look;
    TableLook(int dims, int mixes)
    {
        look.m_modelSet.m_vecSize = dims;
        look.m_zeroIdxes.SetSize(1);
        look.m_zeroIdxes[0].SetSize(dims);
        look.m_meanIdxes.SetSize(1);
        look.m_meanIdxes[0].m_numMixes = mixes;
        look.m_meanIdxes[0].m_idxes.SetSize(dims * mixes);
        for (int d = 0; d < dims; ++d)
            look.m_zeroIdxes[0][d] = 0xffff;  // far outside any test block
    }
    void SetMean(int dim, int mix, int idx)
    {
        const int k = look.m_meanIdxes[0].m_numMixes;
        look.m_meanIdxes[0].m_idxes[dim * k + mix] = static_cast<std::uint16_t>(idx);
    }
    void SetZero(int dim, int idx) { look.m_zeroIdxes[0][dim] = static_cast<std::uint16_t>(idx); }
};

// One row of cols densities scaled 1:1 to levels: value j is levels[j], and a
// last column of 255 (with a first minimum of 0) fixes the scale.
std::vector<float> LevelRow(std::initializer_list<int> levels)
{
    std::vector<float> row;
    for (const int l : levels)
        row.push_back(static_cast<float>(l));
    return row;
}

struct Entry {
    std::uint32_t headOdd, headEven, tailOdd, tailEven;
    friend bool operator==(const Entry&, const Entry&) = default;
};

Entry At(const CHmmProbPainter& p, int r, int j)
{
    const int e = r * p.m_cols + j;
    return Entry{p.m_headOdd[e], p.m_headEven[e], p.m_tailOdd[e], p.m_tailEven[e]};
}

TEST(PainterTables, HeadWidthByStripWidth)
{
    const int widths[][2] = {{30, 7}, {16, 4}, {8, 2}, {3, 2}, {2, 1}, {1, 0}};
    for (const auto& w : widths)
        EXPECT_EQ(HeadWidth(w[0]), w[1]) << w[0];
}

// The plain scan with strict tests, value by value.
void PlainMinMax(const std::vector<float>& values, float* min, float* max)
{
    float lo = 1000000.0f;
    float hi = -1000000.0f;
    for (const float v : values) {
        if (hi < v)
            hi = v;
        if (lo > v)
            lo = v;
    }
    *min = lo;
    *max = hi;
}

TEST(PainterTables, FindMinMaxGivesThePlainScansBits)
{
    std::mt19937 rng(17);
    const float specials[] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              2e6f, -2e6f, 1e-40f};
    std::uniform_real_distribution<float> plain(-3.0f, 3.0f);
    for (int count = 1; count < 70; ++count)
        for (int round = 0; round < 20; ++round) {
            std::vector<float> values(static_cast<std::size_t>(count));
            for (float& v : values)
                v = rng() % 4 == 0 ? specials[rng() % 8] : (round % 5 == 0 ? 0.0f * plain(rng) : plain(rng));
            float mn = 0;
            float mx = 0;
            float plainMin = 0;
            float plainMax = 0;
            FindMinMax(values.data(), count, &mn, &mx);
            PlainMinMax(values, &plainMin, &plainMax);
            EXPECT_EQ(std::memcmp(&mn, &plainMin, sizeof mn), 0) << count << " " << round;
            EXPECT_EQ(std::memcmp(&mx, &plainMax, sizeof mx), 0) << count << " " << round;
        }
}

TEST(PainterTables, FindMinMaxIgnoresNanAndLeavesNothingForNoValues)
{
    float mn = 5.0f;
    float mx = 6.0f;
    FindMinMax(nullptr, 0, &mn, &mx);
    const float none[] = {1.0f};
    FindMinMax(none, 0, &mn, &mx);
    EXPECT_EQ(mn, 5.0f);
    EXPECT_EQ(mx, 6.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {nan, 3.0f, -2.0f, nan, 7.5f};
    FindMinMax(values, 5, &mn, &mx);
    EXPECT_EQ(mn, -2.0f);
    EXPECT_EQ(mx, 7.5f);
    const float allNan[] = {nan, nan};
    FindMinMax(allNan, 2, &mn, &mx);
    EXPECT_EQ(mn, 1000000.0f);
    EXPECT_EQ(mx, -1000000.0f);
}

TEST(PainterTables, SetGridRefusesAnEmptyBlockAndChangesNothing)
{
    CHmmProbPainter p;
    const std::vector<float> grid = LevelRow({0, 1, 2});
    ASSERT_EQ(p.SetGrid(grid.data(), 1, 3, nullptr, 0, 0), 0);
    EXPECT_EQ(p.SetGrid(nullptr, 1, 3, nullptr, 0, 0), -1);
    EXPECT_EQ(p.SetGrid(grid.data(), 0, 3, nullptr, 0, 0), -1);
    EXPECT_EQ(p.SetGrid(grid.data(), 1, 0, nullptr, 0, 0), -1);
    EXPECT_EQ(p.m_rows, 1);
    EXPECT_EQ(p.m_cols, 3);
    EXPECT_EQ(p.m_headOdd.GetSize(), 3);
    EXPECT_EQ(p.m_tailEven[2], Grey(255));
}

struct LevelCase {
    const char* name;
    std::vector<float> densities;
    std::vector<int> levels;
};

TEST(PainterTables, LevelsScaleTheBlockFromBlackToWhite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const LevelCase cases[] = {
        {"OneIsLevel127In0To2", {0.0f, 1.0f, 2.0f}, {0, 127, 255}},
        {"AllEqualIsBlack", {0.25f, 0.25f, 0.25f}, {0, 0, 0}},
        {"AllZeroIsBlack", {0.0f, 0.0f, 0.0f}, {0, 0, 0}},
        {"AllEqualNegativeIsBlack", {-3.0f, -3.0f, -3.0f}, {0, 0, 0}},
        {"NanIsBlack", {0.0f, nan, 4.0f}, {0, 0, 255}},
        {"OffsetRange", {10.0f, 12.0f, 14.0f}, {0, 127, 255}},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        CHmmProbPainter p;
        ASSERT_EQ(p.SetGrid(c.densities.data(), 1, 3, nullptr, 0, 0), 0);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(At(p, 0, j), (Entry{Grey(c.levels[j]), Grey(c.levels[j]), Grey(c.levels[j]),
                                          Grey(c.levels[j])}))
                << j;
    }
}

TEST(PainterTables, MarkListIsSortedAndAdjacentMarksAlternateShades)
{
    TableLook t(1, 3);
    t.SetMean(0, 0, 6);
    t.SetMean(0, 1, 5);
    t.SetMean(0, 2, 5);
    // Levels: 30 at columns 5 and 6 (shade (30 - 10) / 4 = 5), 10 at column 2.
    const std::vector<float> grid = LevelRow({0, 0, 10, 0, 0, 30, 30, 0, 0, 255});
    CHmmProbPainter p;
    ASSERT_EQ(p.SetGrid(grid.data(), 1, 10, &t.look, 0, 0), 0);
    ASSERT_EQ(p.m_markIdxes.GetSize(), 3);
    EXPECT_EQ(p.m_markIdxes[0], 5);
    EXPECT_EQ(p.m_markIdxes[1], 5);
    EXPECT_EQ(p.m_markIdxes[2], 6);
    EXPECT_EQ(At(p, 0, 5), (Entry{Grey(5), Grey(5), Grey(30), Grey(30)}));            // run position 0
    EXPECT_EQ(At(p, 0, 6), (Entry{Grey(5 + 32), Grey(5 + 32), Grey(30), Grey(30)}));  // run position 1
    EXPECT_EQ(At(p, 0, 4), (Entry{Grey(0), Grey(0), Grey(0), Grey(0)}));
}

// A strip whose state holds a value read as nan or infinity in its
// dimension has the top of its image in the mark colour; the other strip
// keeps its greys.
TEST(PainterTables, NonFiniteDimensionGetsAMarkAtTheTop)
{
    TableLook t(2, 1);
    CHMMModelSet& set = t.look.m_modelSet;
    const int m = set.AddModel();
    set.m_models[m].SetNumStates(1);
    const float mean[2] = {0.0f, std::numeric_limits<float>::infinity()};
    const float variance[2] = {1.0f, 1.0f};
    set.m_models[m].GetState(0)->AddMix(2, mean, variance);
    t.look.m_curModel = m;
    std::vector<float> grid(2 * 64, 0.0f);
    grid[10] = grid[64 + 10] = 255.0f;
    for (const bool inverted : {false, true}) {
        CHmmProbPainter p;
        p.m_inverted = inverted;
        ASSERT_EQ(p.SetGrid(grid.data(), 2, 64, &t.look, 0, 0), 0);
        const std::uint32_t red = inverted ? ~kNonFiniteColor & 0xffffffu : kNonFiniteColor;
        for (int j = 61; j < 64; ++j) {
            EXPECT_EQ(At(p, 1, j), (Entry{red, red, red, red})) << j;
            EXPECT_EQ(At(p, 0, j), (Entry{Grey(0), Grey(0), Grey(0), Grey(0)})) << j;
        }
        EXPECT_EQ(At(p, 1, 60), (Entry{Grey(0), Grey(0), Grey(0), Grey(0)}));
        EXPECT_EQ(At(p, 1, 10), (Entry{Grey(255), Grey(255), Grey(255), Grey(255)}));
    }
}

TEST(PainterTables, MarksApartStartNewRunsAndDarkTicksAreLighter)
{
    TableLook t(1, 2);
    t.SetMean(0, 0, 2);
    t.SetMean(0, 1, 4);
    const std::vector<float> grid = LevelRow({0, 0, 10, 0, 100, 255});
    CHmmProbPainter p;
    ASSERT_EQ(p.SetGrid(grid.data(), 1, 6, &t.look, 0, 0), 0);
    EXPECT_EQ(At(p, 0, 2).headOdd, Grey(3 * 10 + 15));       // level <= 20: lighter
    EXPECT_EQ(At(p, 0, 4).headOdd, Grey((100 - 10) / 4));   // run position 0 again
}

TEST(PainterTables, ZeroColumnAndItsMeetingWithAMark)
{
    TableLook t(3, 1);
    t.SetZero(0, 1);  // zero only
    t.SetZero(1, 2);  // zero and mark
    t.SetMean(1, 0, 2);
    t.SetMean(0, 0, 0xfff);
    t.SetMean(2, 0, 0xfff);
    t.look.m_zeroIdxes[0][2] = 0xffff;
    const std::vector<float> grid = {0, 40, 0, 255, 0, 0, 40, 255, 0, 40, 0, 255};
    const std::uint32_t z = 0x123456;
    for (const bool showMeans : {true, false}) {
        SCOPED_TRACE(showMeans);
        CHmmProbPainter p;
        p.m_zeroColor = z;
        p.m_showMeans = showMeans;
        ASSERT_EQ(p.SetGrid(grid.data(), 3, 4, &t.look, 0, 0), 0);
        const std::uint32_t c = Grey(40);
        const std::uint32_t s = showMeans ? Grey((40 - 10) / 4) : c;
        EXPECT_EQ(At(p, 0, 1), (Entry{z, c, c, z}));
        EXPECT_EQ(At(p, 1, 2), (Entry{s, z, z, c}));
        EXPECT_EQ(At(p, 2, 1), (Entry{c, c, c, c}));
    }
}

TEST(PainterTables, NoLookMeansNoMarksAndNoZeroColumn)
{
    TableLook t(1, 1);
    t.SetMean(0, 0, 1);
    t.SetZero(0, 2);
    const std::vector<float> grid = LevelRow({0, 40, 40, 255});
    CHmmProbPainter p;
    ASSERT_EQ(p.SetGrid(grid.data(), 1, 4, &t.look, 0, 0), 0);
    ASSERT_NE(At(p, 0, 1).headOdd, Grey(40));
    for (const auto& call : {0, 1, 2}) {
        SCOPED_TRACE(call);
        const CHMMLook* look = call == 0 ? nullptr : &t.look;
        const int state = call == 1 ? -1 : 0;
        const int first = call == 2 ? -1 : 0;
        ASSERT_EQ(p.SetGrid(grid.data(), 1, 4, look, state, first), 0);
        EXPECT_EQ(p.m_markIdxes.GetSize(), 0);
        for (int j = 0; j < 4; ++j) {
            const std::uint32_t c = grid[j] > 0 ? Grey(static_cast<int>(grid[j])) : 0;
            EXPECT_EQ(At(p, 0, j), (Entry{c, c, c, c})) << j;
        }
    }
}

TEST(PainterTables, DimensionsBeyondTheVectorSizeHaveNoMarks)
{
    TableLook t(1, 1);
    t.SetMean(0, 0, 1);
    const std::vector<float> grid = {0, 0, 0, 255, 0, 0, 0, 255};
    CHmmProbPainter p;
    ASSERT_EQ(p.SetGrid(grid.data(), 2, 4, &t.look, 0, 0), 0);  // row 1 is dim 1 >= V
    EXPECT_EQ(At(p, 1, 1), (Entry{0, 0, 0, 0}));
    EXPECT_EQ(At(p, 0, 1).headOdd, Grey(15));
}

// ------------------------------------------------------------ pixels

class PainterPixels : public testing::TestWithParam<int> {
protected:
    // A surface of the parameter's depth, black, with the painter attached.
    void Make(int width, int height)
    {
        ASSERT_TRUE(m_surface.Create(width, height, nullptr, GetParam()));
        ASSERT_EQ(m_painter.AttachSurface(&m_surface), 0);
    }
    bool FourBytes() const { return GetParam() == 32; }
    // 0xRRGGBB of a painter value stored on this surface: bytes 0, 1, 2 are
    // blue, green, red with four bytes per pixel and red, green, blue else.
    std::uint32_t Shown(std::uint32_t value) const
    {
        const std::uint32_t b0 = value & 0xff, b1 = (value >> 8) & 0xff, b2 = (value >> 16) & 0xff;
        const std::uint32_t rgb = FourBytes() ? (b2 << 16 | b1 << 8 | b0) : (b0 << 16 | b1 << 8 | b2);
        return GetParam() == 16 ? rgb & 0xf8f8f8 : rgb;
    }
    std::uint32_t Pixel(int x, int y) const
    {
        const std::uint32_t rgb = Rgb(m_surface, x, y);
        return GetParam() == 16 ? rgb & 0xf8f8f8 : rgb;
    }

    CDIBSurface m_surface;
    CHmmProbPainter m_painter;
};

TEST_P(PainterPixels, AttachReadsTheLayout)
{
    Make(4, 4);
    EXPECT_EQ(m_painter.m_bytesPerPixel, GetParam() / 8);
    EXPECT_EQ(m_painter.m_redBits, GetParam() == 16 ? 5 : 8);
    EXPECT_EQ(m_painter.m_redShift, GetParam() == 16 ? 10 : 16);
    m_painter.m_originX = 9;
    ASSERT_EQ(m_painter.AttachSurface(&m_surface), 0);
    EXPECT_EQ(m_painter.m_originX, 0);
    EXPECT_EQ(m_painter.AttachSurface(nullptr), -1);
    m_painter.Paint();  // no surface: nothing
}

TEST_P(PainterPixels, PutPixelPutsByteZeroInRed)
{
    Make(4, 2);
    BYTE* top = m_surface.GetBits() + m_surface.GetRowBytes();
    m_painter.PutPixel(top, 2, 0xf0, 0x80, 0x08);
    EXPECT_EQ(Pixel(2, 0), GetParam() == 16 ? 0xf08008u : 0xf08008u);
    EXPECT_EQ(Pixel(1, 0), 0u);
    EXPECT_EQ(Pixel(3, 0), 0u);
}

TEST_P(PainterPixels, StripHeadAndTailFollowColumnParity)
{
    // One dimension, 4 grid points; point 1 is the zero point (Z c c Z),
    // level 128 everywhere but a 255 at point 3 and a 0 at point 0.
    TableLook t(1, 0);
    t.SetZero(0, 1);
    const std::vector<float> grid = {0, 128, 128, 255};
    Make(50, 8);
    m_painter.m_stripWidth = 30;
    m_painter.m_legendWidth = 10;
    m_painter.m_originX = 3;
    m_painter.m_originY = 2;
    ASSERT_EQ(m_painter.SetGrid(grid.data(), 1, 4, &t.look, 0, 0), 0);
    m_painter.Paint();
    const int yZero = 2 + 4 - 1 - 1;  // grid point 1, counted from the bottom
    for (int k = 0; k < 30; ++k) {
        const bool head = k < 7;
        const bool zero = head ? (k % 2 == 1) : (k % 2 == 0);
        EXPECT_EQ(Pixel(3 + k, yZero), zero ? 0u : Shown(Grey(128))) << k;
        EXPECT_EQ(Pixel(3 + k, 2), Shown(Grey(255))) << k;      // grid point 3 at the top
        EXPECT_EQ(Pixel(3 + k, 2 + 3), 0u) << k;                // grid point 0 at the bottom
        EXPECT_EQ(Pixel(3 + k, 6), Shown(0xccaa00)) << k;       // separator under the strip
    }
    EXPECT_EQ(Pixel(2, yZero), 0u);
    EXPECT_EQ(Pixel(3, 1), 0u);
    // Ramp band right after the strip, the same on every grid row.
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(Pixel(33, 2 + g), Shown(0x180f00)) << g;
        EXPECT_EQ(Pixel(42, 2 + g), Shown(0xf09600)) << g;
        EXPECT_EQ(Pixel(43, 2 + g), 0u) << g;
    }
    EXPECT_EQ(Pixel(33, 6), 0u);
}

TEST_P(PainterPixels, InversionKeepsTheZeroColour)
{
    TableLook t(1, 0);
    t.SetZero(0, 1);
    const std::vector<float> grid = {0, 51, 255};
    Make(40, 4);
    m_painter.m_stripWidth = 30;
    m_painter.m_legendWidth = 10;
    m_painter.m_inverted = true;
    ASSERT_EQ(m_painter.SetGrid(grid.data(), 1, 3, &t.look, 0, 0), 0);
    m_painter.Paint();
    EXPECT_EQ(Pixel(0, 0), 0u);                     // 255 inverted
    EXPECT_EQ(Pixel(0, 2), Shown(Grey(255)));       // 0 inverted
    EXPECT_EQ(Pixel(1, 1), 0u);                     // head odd on the zero row: zero colour
    EXPECT_EQ(Pixel(0, 1), Shown(Grey(255 - 51)));  // head even: grey inverted
    EXPECT_EQ(Pixel(0, 3), Shown(0xccaa00));        // separator: never inverted
    // The ramp band is inverted only where values are stored unchanged.
    EXPECT_EQ(Pixel(30, 0), Shown(FourBytes() ? ~0x180f00u : 0x180f00u));
}

TEST_P(PainterPixels, ClippedAtTheRightEdgeWithNoLaterStrip)
{
    const std::vector<float> grid(3 * 4, 1.0f);  // all equal: black strips
    Make(1024, 8);
    // Paint white first so that every written pixel shows as black.
    m_surface.GetMemDC()->FillSolidRect(CRect{0, 0, 1024, 8}, RGB(255, 255, 255));
    m_painter.m_stripWidth = 30;
    m_painter.m_legendWidth = 10;
    m_painter.m_originX = 1000;
    m_painter.m_originY = 1;
    ASSERT_EQ(m_painter.SetGrid(grid.data(), 3, 4, nullptr, 0, 0), 0);
    m_painter.Paint();
    for (int y = 0; y < 8; ++y) {
        const bool imageRow = y >= 1 && y <= 4;
        for (int x = 0; x < 1024; ++x) {
            std::uint32_t expected = Shown(0xffffff);
            if (x >= 1000 && imageRow)
                expected = 0;
            else if (x >= 1000 && y == 5)
                expected = Shown(0xccaa00);
            ASSERT_EQ(Pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST_P(PainterPixels, RowsAndColumnsOutsideTheSurfaceAreSkipped)
{
    const std::vector<float> grid = {0, 85, 170, 255, 0, 85, 170, 255};
    Make(20, 3);
    m_painter.m_stripWidth = 8;
    m_painter.m_legendWidth = 4;
    m_painter.m_originX = -5;
    m_painter.m_originY = -2;  // grid points 3 and 2 lie above the surface
    ASSERT_EQ(m_painter.SetGrid(grid.data(), 2, 4, nullptr, 0, 0), 0);
    m_painter.Paint();
    for (int x = 0; x < 11; ++x) {
        EXPECT_EQ(Pixel(x, 0), Shown(Grey(85))) << x;  // grid point 1
        EXPECT_EQ(Pixel(x, 1), 0u) << x;               // grid point 0
        EXPECT_EQ(Pixel(x, 2), Shown(0xccaa00)) << x;  // separators
    }
    EXPECT_EQ(Pixel(11, 0), Shown(0x180f00));  // ramp from x = -5 + 16
    EXPECT_EQ(Pixel(14, 0), Shown(0x603c00));
    EXPECT_EQ(Pixel(15, 0), 0u);
    EXPECT_EQ(Pixel(11, 2), 0u);  // the ramp has no separator
}

INSTANTIATE_TEST_SUITE_P(Depths, PainterPixels, testing::Values(16, 24, 32),
                         [](const testing::TestParamInfo<int>& row) {
                             return "Bits" + std::to_string(row.param);
                         });

}  // namespace

// ------------------------------------------------------------ seen rows only

namespace {

// A block of 3 dimensions over 200 grid points with mean ticks in runs, a
// duplicate, at the block's ends and on the zero point, painted at origin
// (2, 7) on a 32-bit surface of width x 230 first filled with 0x123456.
// With top < bottom only those surface rows are looked at.
CDIBSurface* PaintBlock(CDIBSurface& surface, bool inverted, int top, int bottom)
{
    constexpr int kDims = 3;
    constexpr int kCols = 200;
    TableLook tables(kDims, 5);
    const int means[kDims][5] = {{10, 11, 12, 50, 50}, {0, 1, 199, 60, 61}, {120, 122, 124, 126, 198}};
    for (int d = 0; d < kDims; ++d)
        for (int k = 0; k < 5; ++k)
            tables.SetMean(d, k, means[d][k]);
    tables.SetZero(0, 60);
    tables.SetZero(1, 60);
    tables.SetZero(2, 199);
    std::vector<float> grid(kDims * kCols);
    for (std::size_t i = 0; i < grid.size(); ++i)
        grid[i] = static_cast<float>(std::sin(0.05 * static_cast<double>(i)) + 1.0);
    if (!surface.Create(3 * 16 + 16 + 4, 230, nullptr, 32))
        return nullptr;
    for (int y = 0; y < 230; ++y)
        for (int x = 0; x < surface.GetWidth(); ++x) {
            BYTE* p = surface.GetBits() + static_cast<std::ptrdiff_t>(y) * surface.GetRowBytes() + x * 4;
            p[0] = 0x56;
            p[1] = 0x34;
            p[2] = 0x12;
        }
    CHmmProbPainter painter;
    painter.AttachSurface(&surface);
    painter.m_stripWidth = 16;
    painter.m_legendWidth = 16;
    painter.m_inverted = inverted;
    painter.m_originX = 2;
    painter.m_originY = 7;
    if (top < bottom) {
        painter.m_visibleTop = top;
        painter.m_visibleBottom = bottom;
    }
    if (painter.SetGrid(grid.data(), kDims, kCols, &tables.look, 0, 0) != 0)
        return nullptr;
    painter.Paint();
    return &surface;
}

TEST(PainterSeenRows, SeenRowsAreThoseOfTheWholeImageAndNothingElseIsWritten)
{
    for (const bool inverted : {false, true}) {
        CDIBSurface whole;
        ASSERT_NE(PaintBlock(whole, inverted, 0, 0), nullptr);
        // Windows at the top, through mark runs and the zero row, starting
        // inside a run of adjacent marks (grid points 11 and 61), one row,
        // the separator line, and beyond the image.
        const int windows[][2] = {{0, 5}, {0, 230}, {20, 90}, {140, 150}, {190, 196}, {140, 146},
                                  {146, 147}, {150, 200},
                                  {205, 230}, {206, 208}, {-50, 30}, {215, 400}};
        for (const auto& window : windows) {
            CDIBSurface part;
            ASSERT_NE(PaintBlock(part, inverted, window[0], window[1]), nullptr);
            for (int y = 0; y < 230; ++y)
                for (int x = 0; x < whole.GetWidth(); ++x) {
                    const bool seen = y >= window[0] && y < window[1];
                    const std::uint32_t expected = seen ? Rgb(whole, x, y) : 0x123456u;
                    ASSERT_EQ(Rgb(part, x, y), expected)
                        << "inverted " << inverted << ", window " << window[0] << ".." << window[1]
                        << ", pixel " << x << "," << y;
                }
        }
    }
}

}  // namespace
TEST(PainterFloors, TicksAtTheFloorTakeTheFloorColourInBothModes)
{
    TableLook t(1, 2);
    t.SetMean(0, 0, 2);  // component 1: at the floor
    t.SetMean(0, 1, 4);
    CHMMModelSet& set = t.look.m_modelSet;
    const int m = set.AddModel();
    set.m_models[m].SetNumStates(1);
    const float mean = 0.0f, floored = 0.5f, above = 2.0f;
    set.m_models[m].GetState(0)->AddMix(1, &mean, &floored);
    set.m_models[m].GetState(0)->AddMix(1, &mean, &above);
    set.m_varFloor.Add(0.5f);
    const std::vector<float> grid = LevelRow({0, 0, 10, 0, 100, 255});
    for (const bool inverted : {false, true}) {
        CHmmProbPainter p;
        p.m_inverted = inverted;
        ASSERT_EQ(p.SetGrid(grid.data(), 1, 6, &t.look, 0, 0), 0);
        const std::uint32_t floorValue = inverted ? ~p.m_floorTickColor : p.m_floorTickColor;
        EXPECT_EQ(At(p, 0, 2), (Entry{floorValue, floorValue, Grey(10), Grey(10)})) << inverted;
        EXPECT_EQ(At(p, 0, 4).headOdd, Grey((100 - 10) / 4)) << inverted;
    }
    // Means hidden: no tick, in no colour.
    CHmmProbPainter hidden;
    hidden.m_showMeans = false;
    ASSERT_EQ(hidden.SetGrid(grid.data(), 1, 6, &t.look, 0, 0), 0);
    EXPECT_EQ(At(hidden, 0, 2), (Entry{Grey(10), Grey(10), Grey(10), Grey(10)}));
}

// The fixture with a floor macro: in every strip exactly the grid points of
// the ticks of components at the floor take the floor colour.
TEST(PainterFloors, FlooredFixtureMarksExactlyTheFlooredComponents)
{
    CHMMLook look;
    ASSERT_EQ(look.LoadDefinitions(ZORVEL_SOURCE_DIR "/examples/layouts/floored/hmmdefs"), 0);
    look.PrepareAnalysis();
    const CHMMModelSet& set = look.m_modelSet;
    int gridSize = 0;
    int marked = 0;
    const CHMMModel& model = set.m_models[look.m_curModel];
    for (int s = 0; s < model.m_states.GetSize(); ++s) {
        const float* grid = look.GetStateGrid(s, &gridSize);
        CHmmProbPainter p;
        ASSERT_EQ(p.SetGrid(grid, set.m_vecSize, gridSize, &look, s, 0), 0);
        for (int d = 0; d < set.m_vecSize; ++d) {
            std::vector<bool> expected(static_cast<std::size_t>(gridSize), false);
            const CMixArray& mixes = model.m_states[s].m_mixes;
            for (int k = 0; k < mixes.GetSize(); ++k)
                if (mixes[k].m_variance[d] == set.m_varFloor[d])
                    expected[static_cast<std::size_t>(look.GetMeanIdx(s, d, k))] = true;
            for (int j = 0; j < gridSize; ++j) {
                const bool isFloorTick = At(p, d, j).headOdd == p.m_floorTickColor;
                ASSERT_EQ(isFloorTick, expected[static_cast<std::size_t>(j)]) << "state " << s << " dim " << d << " point " << j;
                marked += isFloorTick ? 1 : 0;
            }
        }
    }
    EXPECT_GT(marked, 0);
}

// A page drawn apart from the document (export, copy) keeps the set's floor.
TEST(PainterFloors, RenderedPageShowsFloorTicks)
{
    CHMMLook look;
    ASSERT_EQ(look.LoadDefinitions(ZORVEL_SOURCE_DIR "/examples/layouts/floored/hmmdefs"), 0);
    look.PrepareAnalysis();
    CPageRenderer renderer;
    CPageSettings settings;
    std::string error;
    const CDIBSurface* page = renderer.Draw(look, 0, settings, 0, 0, &error);
    ASSERT_NE(page, nullptr) << error;
    const QImage image = page->ToImage().convertToFormat(QImage::Format_RGB32);
    const QRgb floorColor = qRgb(0xff, 0x60, 0x10);
    int floorPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            floorPixels += image.pixel(x, y) == floorColor ? 1 : 0;
    EXPECT_GT(floorPixels, 0);
}
