// The difference page, B minus A: its images against the two sets' densities
// on the same grid points (white where they agree, red where B's is larger,
// blue where A's is), the key beside them, and the ordinary page whenever
// no difference can be drawn.
#include "SurfaceProbe.h"
#include "analysis/Difference.h"
#include "analysis/HMMLook.h"
#include "analysis/Readout.h"
#include "render/DIB.h"
#include "render/DifferencePage.h"
#include "render/ModelPage.h"
#include "render/PageLayout.h"
#include "render/PageRenderer.h"
#include "render/ProbPainter.h"
#include "tests/analysis/ModelBuilder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kVec = 6;  // three groups of two dimensions
constexpr int kGrid = 121;  // odd: the key's middle row is zero
constexpr float kMeanA = -1.0f;
constexpr float kShift = 1.5f;  // B's first component of state 2, dimension 1

// A set of one model "aa" of two states, two components each; with shift,
// the first component of the first state has its mean moved up by shift in
// dimension 1 (and nowhere else).
void BuildSet(CHMMModelSet& set, float shift, int states = 2)
{
    set.m_vecSize = kVec;
    std::vector<StateSpec> spec;
    for (int s = 0; s < states; ++s) {
        MixSpec first = UniformMix(kVec, kMeanA + 0.2f * static_cast<float>(s), 0.5f, 0.6f);
        if (s == 0)
            first.mean[1] += shift;
        spec.push_back({first, UniformMix(kVec, 1.0f, 0.8f, 0.4f)});
    }
    AddTestModel(set, spec, "aa");
}

enum class Pixel { White, Red, Blue, Other };

Pixel Classify(std::uint32_t rgb)
{
    const std::uint32_t r = rgb >> 16 & 0xff;
    const std::uint32_t g = rgb >> 8 & 0xff;
    const std::uint32_t b = rgb & 0xff;
    if (rgb == 0xffffff)
        return Pixel::White;
    if (r == 0xff && g == b)
        return Pixel::Red;
    if (b == 0xff && r == g)
        return Pixel::Blue;
    return Pixel::Other;
}

// B's look (prepared on B's set) and A's set, with the page drawn from them.
struct Pair {
    CHMMLook b;
    CHMMModelSet a;
    CHMMLook lookA;  // scratch: A's model on B's ranges
    CHmmProbPainter painter;

    Pair(float shift, int statesA = 2)
    {
        BuildSet(b.m_modelSet, shift);
        BuildSet(a, 0.0f, statesA);
        b.m_gridSize = kGrid;
        b.PrepareAnalysis();
    }

    CDifferencePage Difference()
    {
        CDifferencePage page;
        page.m_setA = &a;
        page.m_modelA = MatchingModel(a, b.m_modelSet, 0);
        page.m_lookA = &lookA;
        page.m_nameA = "hmm3/hmmdefs";
        page.m_nameB = "hmm9/hmmdefs";
        return page;
    }

    // The page on a surface of its own extent (or of size), with or without
    // the difference.
    std::unique_ptr<CDIBSurface> Draw(const CPageSettings& settings, const CDifferencePage* difference,
                                      CSize size = CSize{})
    {
        auto surface = std::make_unique<CDIBSurface>();
        if (size.cx == 0) {
            CDIBSurface probe;
            EXPECT_TRUE(probe.Create(1, 1, nullptr, 32));
            size = ModelPageExtent(b, settings, probe.GetMemDC(), difference);
        }
        EXPECT_TRUE(surface->Create(size.cx, size.cy, nullptr, 32));
        DrawPage(b, settings, painter, surface.get(), surface->GetMemDC(), CRect{0, 0, size.cx, size.cy}, {},
                 difference);
        return surface;
    }

    CPageLayout Layout(const CPageSettings& settings, CDIBSurface& surface)
    {
        return MakePageLayout(b, settings, kGrid, surface.GetMemDC());
    }
};

// Calls check(hit, rgb) for every pixel of the images' tail part (the strip
// right of the mean ticks) off the zero point.
template <typename Check>
void ForEachPlainPixel(Pair& pair, const CPageLayout& layout, const CDIBSurface& surface, Check check)
{
    const int head = HeadWidth(layout.m_dimWidth);
    for (int y = 0; y < surface.GetHeight(); ++y)
        for (int x = 0; x < surface.GetWidth(); ++x) {
            const CPageHit hit = HitTestPage(layout, CPoint{x, y});
            if (hit.state < 0 || hit.column < head || hit.gridRow == pair.b.GetZeroIdx(hit.state, hit.dim))
                continue;
            check(hit, Rgb(surface, x, y));
        }
}

}  // namespace

TEST(DifferencePalette, WhiteAtZeroAndPureEndsOnASymmetricScale)
{
    const auto& palette = DifferencePalette();
    EXPECT_EQ(palette[kDifferenceZeroIndex], 0xffffffu);
    EXPECT_EQ(palette[255], 0xff0000u);
    EXPECT_EQ(palette[1], 0x0000ffu);
    struct Row {
        float d;
        float largest;
        int index;
    };
    const Row rows[] = {
        {0.0f, 1.0f, 128},  {1.0f, 1.0f, 255},        {-1.0f, 1.0f, 1},  {3.0f, 1.0f, 255},
        {-3.0f, 1.0f, 1},   {0.5f, 1.0f, 192},        {-0.5f, 1.0f, 64}, {0.5f, 0.0f, 128},
        {1e-9f, 1.0f, 128}, {std::nanf(""), 1.0f, 128},
    };
    for (const Row& row : rows)
        EXPECT_EQ(DifferenceIndex(row.d, row.largest), row.index) << row.d << " on " << row.largest;
    // Equal steps either way: a difference and its negative are as far from white.
    for (int i = 1; i < 128; ++i) {
        const std::uint32_t red = palette[static_cast<std::size_t>(128 + i)];
        const std::uint32_t blue = palette[static_cast<std::size_t>(128 - i)];
        EXPECT_EQ(red & 0xffff, blue >> 8) << i;
    }
}

TEST(DifferencePage, IdenticalSetsGiveAWhitePageWhateverTheColours)
{
    for (const bool inverted : {false, true}) {
        Pair pair(0.0f);
        CPageSettings settings;
        settings.m_annotations = true;
        settings.m_inverted = inverted;
        const CDifferencePage difference = pair.Difference();
        const auto surface = pair.Draw(settings, &difference);
        const CPageLayout layout = pair.Layout(settings, *surface);
        int pixels = 0;
        ForEachPlainPixel(pair, layout, *surface, [&](const CPageHit& hit, std::uint32_t rgb) {
            ++pixels;
            EXPECT_EQ(rgb, 0xffffffu) << "state " << hit.state << " dim " << hit.dim << " row " << hit.gridRow
                                      << (inverted ? " inverted" : "");
        });
        EXPECT_GT(pixels, kVec * kGrid);
    }
}

TEST(DifferencePage, MovedMeanIsRedWhereBIsDenserAndBlueWhereAIs)
{
    Pair pair(kShift);
    CPageSettings settings;
    const CDifferencePage difference = pair.Difference();
    const auto surface = pair.Draw(settings, &difference);
    const CPageLayout layout = pair.Layout(settings, *surface);
    const float lo = pair.b.m_ranges[2];
    const float hi = pair.b.m_ranges[3];
    // Between the two means lies the crossing: B's density (the mean moved
    // up) is the larger above it, A's below it.
    const float crossing = kMeanA + 0.5f * kShift;
    int red = 0;
    int blue = 0;
    int redAtB = 0;
    int blueAtA = 0;
    const auto rowOf = [&](float x) { return static_cast<int>(std::lround((x - lo) / (hi - lo) * (kGrid - 1))); };
    ForEachPlainPixel(pair, layout, *surface, [&](const CPageHit& hit, std::uint32_t rgb) {
        const Pixel pixel = Classify(rgb);
        if (hit.state != 0 || hit.dim != 1) {
            EXPECT_EQ(pixel, Pixel::White) << "state " << hit.state << " dim " << hit.dim << " row " << hit.gridRow;
            return;
        }
        const float x = GridPointValue(lo, hi, kGrid, hit.gridRow);
        EXPECT_NE(pixel, Pixel::Other) << "row " << hit.gridRow;
        if (x > crossing + 0.05f) {
            EXPECT_NE(pixel, Pixel::Blue) << "row " << hit.gridRow << " at " << x;
        }
        if (x < crossing - 0.05f) {
            EXPECT_NE(pixel, Pixel::Red) << "row " << hit.gridRow << " at " << x;
        }
        red += pixel == Pixel::Red;
        blue += pixel == Pixel::Blue;
        redAtB += pixel == Pixel::Red && hit.gridRow == rowOf(kMeanA + kShift);
        blueAtA += pixel == Pixel::Blue && hit.gridRow == rowOf(kMeanA);
    });
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
    EXPECT_GT(redAtB, 0);
    EXPECT_GT(blueAtA, 0);
}

TEST(DifferencePage, KeyBesideEachGroupRowAndTheFilesNamedUnderTheImages)
{
    Pair pair(kShift);
    CPageSettings settings;
    const CDifferencePage difference = pair.Difference();
    const auto surface = pair.Draw(settings, &difference);
    const CPageLayout layout = pair.Layout(settings, *surface);
    const auto plain = pair.Draw(settings, nullptr);
    CDIBSurface probe;
    ASSERT_TRUE(probe.Create(1, 1, nullptr, 32));
    EXPECT_GE(surface->GetWidth(), plain->GetWidth() + DifferenceKeyWidth(probe.GetMemDC()));
    EXPECT_EQ(surface->GetHeight(), plain->GetHeight() + DifferenceNamesHeight(probe.GetMemDC()) + 2);

    // Group 0 holds the difference: its bar runs from pure red at the top
    // through white to pure blue. The other rows have none: white bars.
    const int barX = static_cast<int>(layout.ImagesRight()) + 8 + 6;
    const int top = static_cast<int>(layout.ImageTop(0));
    EXPECT_EQ(Rgb(*surface, barX, top), 0xff0000u);
    EXPECT_EQ(Rgb(*surface, barX, top + kGrid - 1), 0x0000ffu);
    EXPECT_EQ(Classify(Rgb(*surface, barX, top + kGrid / 2)), Pixel::White);
    for (int g = 1; g < 3; ++g)
        for (int row : {0, kGrid / 2, kGrid - 1})
            EXPECT_EQ(Rgb(*surface, barX, static_cast<int>(layout.ImageTop(g)) + row), 0xffffffu) << g;
    // Text beside the bar (its ends) and in the line under the images.
    const auto textIn = [&](int x0, int y0, int x1, int y1) {
        int lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                lit += Rgb(*surface, x, y) != 0 ? 1 : 0;
        return lit;
    };
    EXPECT_GT(textIn(barX + 10, top, surface->GetWidth(), top + 12), 0);
    const int names = static_cast<int>(layout.ImagesBottom()) + 2;
    EXPECT_GT(textIn(layout.m_labelWidth, names, surface->GetWidth(), surface->GetHeight()), 0);
}

TEST(DifferencePage, OrdinaryPageWhenNoDifferenceCanBeDrawnAndBackAfterOne)
{
    CPageSettings settings;
    settings.m_annotations = true;
    Pair pair(kShift);
    const auto before = pair.Draw(settings, nullptr);
    const CSize size{before->GetWidth(), before->GetHeight()};
    const auto same = [&](const CDIBSurface& page) {
        const QImage a = before->ToImage();
        return page.ToImage() == a;
    };
    const CDifferencePage difference = pair.Difference();
    const auto shown = pair.Draw(settings, &difference);
    EXPECT_FALSE(same(*pair.Draw(settings, &difference, size)));
    // Turned off: the ordinary page, bit for bit, from the same painter and look.
    EXPECT_TRUE(same(*pair.Draw(settings, nullptr, size)));

    // No model of that name and occurrence in A, or other state counts: the
    // ordinary page.
    CDifferencePage missing = difference;
    missing.m_modelA = -1;
    EXPECT_FALSE(DifferenceDrawable(pair.b, 0, missing));
    EXPECT_TRUE(same(*pair.Draw(settings, &missing, size)));
    Pair fewer(kShift, 1);
    const CDifferencePage other = fewer.Difference();
    EXPECT_FALSE(DifferenceDrawable(fewer.b, 0, other));
    EXPECT_TRUE(same(*fewer.Draw(settings, &other, size)));

    // Export and Copy draw the same difference page as the view.
    CPageRenderer renderer;
    std::string error;
    const CDIBSurface* exported = renderer.Draw(pair.b, 0, settings, 0, 0, &error, &difference);
    ASSERT_NE(exported, nullptr) << error;
    EXPECT_TRUE(exported->ToImage() == shown->ToImage());
}
