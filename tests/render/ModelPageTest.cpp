// The model page on an exported surface: image positions, group tops,
// separator and ramp colours, range labels, and the image areas compared
// pixel by pixel with a plain reference written from the page's rules.
#include "SurfaceProbe.h"
#include "analysis/HMMLook.h"
#include "render/DIB.h"
#include "render/ModelPage.h"
#include "render/PageAnnotations.h"
#include "render/PageLayout.h"
#include "render/ProbPainter.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDims = 39;

// A model of `states` states, each with `mixes` components whose means wander
// over the dimensions; dimension 12 lies apart, so that the first group's
// last dimension keeps a range of its own.
void AddModel(CHMMLook& look, const char* name, int states, int mixes)
{
    CHMMModelSet& set = look.m_modelSet;
    set.m_vecSize = kDims;
    CHMMModel& model = set.m_models[set.AddModel()];
    model.SetName(name);
    model.SetNumStates(states);
    for (int st = 0; st < states; ++st) {
        for (int k = 0; k < mixes; ++k) {
            std::vector<float> mean(kDims);
            std::vector<float> var(kDims);
            for (int d = 0; d < kDims; ++d) {
                mean[d] = d == 12 ? 6.0f + 0.5f * static_cast<float>(k) : 0.3f * static_cast<float>((d + st + 2 * k) % 7) - 1.0f;
                var[d] = 0.2f + 0.05f * static_cast<float>((d + k) % 5);
            }
            CHMMState& state = model.m_states[st];
            CMix& mix = state.m_mixes[state.AddMix(kDims, mean.data(), var.data())];
            mix.m_weight = 1.0f / static_cast<float>(mixes);
        }
    }
}

struct Page {
    std::unique_ptr<CDIBSurface> surface = std::make_unique<CDIBSurface>();
    int width = 0;   // W
    int labelHeight = 0;
};

Page Draw(CHMMLook& look, const CPageSettings& settings, int cx = 0, int cy = 0)
{
    Page page;
    if (cx == 0) {
        CDIBSurface probe;
        EXPECT_TRUE(probe.Create(1, 1, nullptr, 32));
        const CSize extent = ModelPageExtent(look, settings, probe.GetMemDC());
        cx = extent.cx;
        cy = extent.cy;
    }
    EXPECT_TRUE(page.surface->Create(cx, cy, nullptr, 32));
    CDC* dc = page.surface->GetMemDC();
    page.width = dc->GetTextExtent("0000000").cx;
    QFont label = CDC::DefaultFont();
    label.setPixelSize(label.pixelSize() - 3);
    page.labelHeight = QFontMetrics(label).height();
    CHmmProbPainter painter;
    DrawPage(look, settings, painter, page.surface.get(), dc, CRect{0, 0, cx, cy});
    EXPECT_EQ(dc->GetCurrentFont(), CDC::DefaultFont());
    return page;
}

int Lit(const CDIB& dib, int x0, int y0, int x1, int y1, std::uint32_t background)
{
    int lit = 0;
    for (int y = std::max(0, y0); y < std::min(y1, dib.GetHeight()); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, dib.GetWidth()); ++x)
            lit += Rgb(dib, x, y) != background ? 1 : 0;
    return lit;
}

// ------------------------------------------------------------ reference

std::uint32_t Grey(int level)
{
    return static_cast<std::uint32_t>(level) * 0x010101u;
}

// What the page shows along one grid point of one dimension: the 0xRRGGBB
// of the head-even, head-odd, tail-even and tail-odd pixels, written from the
// page's rules (marks found by brute force, run position = the number of mark
// columns right before this one).
struct RefColumn {
    std::uint32_t headEven, headOdd, tailEven, tailOdd;
};

std::vector<RefColumn> ReferenceDimension(const CHMMLook& look, const float* densities, float scale,
                                          float bias, int st, int d, bool inverted, bool showMeans)
{
    const int g = look.m_gridSize;
    std::vector<bool> mark(static_cast<std::size_t>(g), false);
    for (int m = 0; look.GetMeanIdx(st, d, m) >= 0; ++m)
        if (look.GetMeanIdx(st, d, m) < g)
            mark[look.GetMeanIdx(st, d, m)] = true;
    const int zeroIdx = look.GetZeroIdx(st, d);
    std::vector<RefColumn> out;
    for (int j = 0; j < g; ++j) {
        const double v = static_cast<double>(densities[j]) * scale + bias;
        const int level = v != v ? 0 : static_cast<int>(std::clamp(v, 0.0, 255.0));
        int run = 0;
        while (j - run - 1 >= 0 && mark[j - run - 1])
            ++run;
        const int shade = (level <= 20 ? 3 * level + 15 : (level - 10) / 4) + (run % 2 == 1 ? 32 : 0);
        const auto show = [&](std::uint32_t value) { return inverted ? ~value & 0xffffff : value; };
        const std::uint32_t c = show(Grey(level));
        const std::uint32_t s = showMeans ? show(Grey(shade)) : c;
        const std::uint32_t z = 0;  // the zero colour, shown as it is also when inverted
        const bool zero = j == zeroIdx;
        if (mark[j] && zero)
            out.push_back({z, s, c, z});
        else if (mark[j])
            out.push_back({s, s, c, c});
        else if (zero)
            out.push_back({c, z, z, c});
        else
            out.push_back({c, c, c, c});
    }
    return out;
}

void ExpectImagesMatchReference(CHMMLook& look, const Page& page, bool inverted, bool showMeans)
{
    const int g = look.m_gridSize;
    const int dims = kDims / 3;
    for (int gi = 0; gi < 3; ++gi) {
        for (int st = 0; st < 3; ++st) {
            int size = 0;
            const float* grid = look.GetStateGrid(st, &size);
            ASSERT_NE(grid, nullptr);
            const int first = gi * dims;
            const float* block = grid + first * g;
            float mn = 0, mx = 0;
            FindMinMax(block, dims * g, &mn, &mx);
            const float scale = static_cast<float>(255.0 / static_cast<float>(mx - mn));
            const float bias = static_cast<float>(-static_cast<double>(mn) * scale);
            const int left = page.width + st * (30 * dims + 10);
            const int top = 17 + gi * (g + 5);
            for (int r = 0; r < dims; ++r) {
                const std::vector<RefColumn> ref = ReferenceDimension(
                    look, block + r * g, scale, bias, st, first + r, inverted, showMeans);
                for (int j = 0; j < g; ++j)
                    for (int k = 0; k < 30; ++k) {
                        const RefColumn& col = ref[j];
                        const std::uint32_t want = k < 7 ? (k % 2 ? col.headOdd : col.headEven)
                                                         : (k % 2 ? col.tailOdd : col.tailEven);
                        ASSERT_EQ(Rgb(*page.surface, left + r * 30 + k, top + g - 1 - j), want)
                            << "group " << gi << " state " << st << " dim " << r << " point " << j
                            << " column " << k;
                    }
            }
        }
    }
}

// ------------------------------------------------------------ tests

class ModelPage : public testing::Test {
protected:
    void SetUp() override
    {
        AddModel(m_look, "aa", 3, 4);
        AddModel(m_look, "bb", 2, 1);
        m_look.PrepareAnalysis();
    }
    CHMMLook m_look;
    CPageSettings m_settings;
};

TEST_F(ModelPage, ExtentHoldsTheWholePage)
{
    CDIBSurface probe;
    ASSERT_TRUE(probe.Create(1, 1, nullptr, 32));
    const CSize extent = ModelPageExtent(m_look, m_settings, probe.GetMemDC());
    EXPECT_EQ(extent.cx, 49 + 3 * 400);
    EXPECT_EQ(extent.cy, 17 + 2 * 261 + 256 + 1);
}

TEST_F(ModelPage, ImagesStartAfterTheLabelsAndTheGroupsAreGPlus5Apart)
{
    const Page page = Draw(m_look, m_settings);
    ASSERT_EQ(page.width, 49);
    const int lefts[] = {49, 449, 849};
    const int tops[] = {17, 278, 539};
    for (const int top : tops) {
        SCOPED_TRACE(top);
        for (const int left : lefts) {
            // Separator under the strips, ccaa00 as stored: red cc, green aa.
            EXPECT_EQ(Rgb(*page.surface, left - 1, top + 256), 0u);
            EXPECT_EQ(Rgb(*page.surface, left, top + 256), 0xccaa00u);
            EXPECT_EQ(Rgb(*page.surface, left + 389, top + 256), 0xccaa00u);
            EXPECT_EQ(Rgb(*page.surface, left + 390, top + 256), 0u);
            // Ramp band: rows top .. top + G - 1, ten columns after the image.
            for (const int y : {top, top + 255}) {
                EXPECT_EQ(Rgb(*page.surface, left + 390, y), 0x180f00u);
                EXPECT_EQ(Rgb(*page.surface, left + 399, y), 0xf09600u);
            }
            EXPECT_EQ(Rgb(*page.surface, left + 390, top - 1), 0u);
            // Four background rows between a group's separator and the next group.
            EXPECT_EQ(Lit(*page.surface, left, top + 257, left + 400, top + 261, 0), 0);
        }
    }
}

TEST_F(ModelPage, ImageAreasMatchTheReferencePixelForPixel)
{
    const Page page = Draw(m_look, m_settings);
    ExpectImagesMatchReference(m_look, page, false, true);
}

TEST_F(ModelPage, InvertedPageWithoutMeansMatchesTheReference)
{
    m_settings.m_inverted = true;
    m_settings.m_showMeans = false;
    m_settings.m_textColor = 0;
    m_settings.m_backColor = 0xffffff;
    const Page page = Draw(m_look, m_settings);
    ExpectImagesMatchReference(m_look, page, true, false);
    EXPECT_EQ(Rgb(*page.surface, 48, 17 + 256), 0xffffffu);       // background
    EXPECT_EQ(Rgb(*page.surface, 49, 17 + 256), 0xccaa00u);       // separator not inverted
    EXPECT_EQ(Rgb(*page.surface, 49 + 390, 17), ~0x180f00u & 0xffffff);  // ramp inverted
}

TEST_F(ModelPage, BracketedLabelsForTheFirstGroupOnly)
{
    const Page page = Draw(m_look, m_settings);
    const int h = page.labelHeight;
    for (int gi = 0; gi < 3; ++gi) {
        SCOPED_TRACE(gi);
        const int top = 17 + gi * 261;
        EXPECT_GT(Lit(*page.surface, 0, top, 49, top + h, 0), 0);               // hi
        EXPECT_GT(Lit(*page.surface, 0, top + 256 - h, 49, top + 256, 0), 0);   // lo
        const int hi2 = Lit(*page.surface, 0, top + h + 1, 49, top + 2 * h - 1, 0);
        const int lo2 = Lit(*page.surface, 0, top + 256 - 2 * h - 1, 49, top + 256 - h - 3, 0);
        EXPECT_EQ(hi2 > 0, gi == 0);
        EXPECT_EQ(lo2 > 0, gi == 0);
        EXPECT_EQ(Lit(*page.surface, 49 - 1, top, 49, top + 256, 0), 0);  // right edge at W - 1
    }
    EXPECT_GT(Lit(*page.surface, 0, 0, 200, 16, 0), 0);  // title
}

// At small grids the range labels keep out of the title's rows: the label
// margin of the title row is that of the default page, with annotations or
// without.
TEST_F(ModelPage, RangeLabelsKeepOffTheTitleAtSmallGrids)
{
    for (const bool annotations : {false, true}) {
        m_settings.m_annotations = annotations;
        m_look.m_gridSize = 256;
        const Page reference = Draw(m_look, m_settings);
        for (const int grid : {1, 2, 5, 11, 20, 30}) {
            SCOPED_TRACE(testing::Message() << "grid " << grid << (annotations ? ", annotated" : ""));
            m_look.m_gridSize = grid;
            const Page page = Draw(m_look, m_settings);
            for (int y = 0; y < 17; ++y)
                for (int x = 0; x < page.width; ++x)
                    ASSERT_EQ(Rgb(*page.surface, x, y), Rgb(*reference.surface, x, y)) << x << ", " << y;
            // Where a label is taller than a group's rows, none is written.
            const int pitch = grid + 5 + (annotations ? AnnotationBandHeight(page.surface->GetMemDC()) : 0);
            if (page.labelHeight > pitch)
                EXPECT_EQ(Lit(*page.surface, 0, 17, page.width, page.surface->GetHeight(), 0), 0);
            else
                EXPECT_GT(Lit(*page.surface, 0, 17, page.width, 17 + pitch, 0), 0);
        }
    }
}

TEST_F(ModelPage, ChosenModelOutOfRangeKeepsTheCurrentOne)
{
    m_settings.m_selModel = 1;
    Draw(m_look, m_settings);
    EXPECT_EQ(m_look.m_curModel, 1);
    m_settings.m_selModel = 7;
    const Page page = Draw(m_look, m_settings, 900, 800);
    EXPECT_EQ(m_look.m_curModel, 1);
    EXPECT_EQ(Rgb(*page.surface, 449, 17 + 256), 0xccaa00u);  // two states
    EXPECT_EQ(Rgb(*page.surface, 849, 17 + 256), 0u);
}

TEST(ModelPageEdges, EmptySetDrawsOnlyATitle)
{
    CHMMLook look;
    look.PrepareAnalysis();
    const Page page = Draw(look, CPageSettings{}, 400, 300);
    EXPECT_GT(Lit(*page.surface, 0, 0, 400, 16, 0), 0);
    EXPECT_EQ(Lit(*page.surface, 0, 16, 400, 300, 0), 0);
}

TEST(ModelPageEdges, ModelWithoutStatesDrawsLabelsButNoImages)
{
    CHMMLook look;
    AddModel(look, "with", 1, 1);
    AddModel(look, "none", 0, 0);
    look.PrepareAnalysis();
    CPageSettings settings;
    settings.m_selModel = 1;
    const Page page = Draw(look, settings, 600, 800);
    EXPECT_GT(Lit(*page.surface, 0, 17, 49, 17 + 20, 0), 0);
    EXPECT_EQ(Lit(*page.surface, 49, 16, 600, 800, 0), 0);
}

// Every dimension appears on the page, under a label that holds for it.
struct GroupLayoutCase {
    const char* name;
    int vecSize;
    const char* parmKind;
    std::vector<int> counts;  // dimensions per group, top to bottom
};

class PageGroupsTest : public testing::TestWithParam<GroupLayoutCase> {};

TEST_P(PageGroupsTest, EveryDimensionIsDrawnInItsGroup)
{
    const GroupLayoutCase& c = GetParam();
    CHMMLook look;
    CHMMModelSet& set = look.m_modelSet;
    set.m_vecSize = c.vecSize;
    set.m_parmKind = c.parmKind;
    CHMMModel& model = set.m_models[set.AddModel()];
    model.SetName("aa");
    model.SetNumStates(2);
    for (int st = 0; st < 2; ++st) {
        std::vector<float> mean(static_cast<std::size_t>(c.vecSize));
        std::vector<float> var(static_cast<std::size_t>(c.vecSize), 0.5f);
        for (int d = 0; d < c.vecSize; ++d)
            mean[static_cast<std::size_t>(d)] = 0.1f * static_cast<float>(d) - 1.0f;
        model.m_states[st].AddMix(c.vecSize, mean.data(), var.data());
    }
    look.PrepareAnalysis();
    CPageSettings settings;
    const Page page = Draw(look, settings);
    ASSERT_EQ(look.m_groups.GetSize(), static_cast<int>(c.counts.size()));
    // Every group row keeps the widest group's column width.
    const int widest = *std::max_element(c.counts.begin(), c.counts.end());
    int first = 0;
    for (int gi = 0; gi < look.m_groups.GetSize(); ++gi) {
        SCOPED_TRACE(gi);
        const int count = c.counts[static_cast<std::size_t>(gi)];
        EXPECT_EQ(look.m_groups[gi].m_first, first);
        EXPECT_EQ(look.m_groups[gi].m_count, count);
        const int top = 17 + gi * 261;
        for (int st = 0; st < 2; ++st) {
            const int left = page.width + st * (30 * widest + 10);
            // The separator runs under every strip of the group, the last included,
            // and the ramp band follows right after it.
            EXPECT_EQ(Rgb(*page.surface, left, top + 256), 0xccaa00u);
            EXPECT_EQ(Rgb(*page.surface, left + 30 * count - 1, top + 256), 0xccaa00u);
            EXPECT_EQ(Rgb(*page.surface, left + 30 * count, top), 0x180f00u);
            EXPECT_GT(Lit(*page.surface, left + 30 * (count - 1), top, left + 30 * count, top + 256, 0), 0);
        }
        // Every dimension of the group shares its range: no bracketed labels.
        EXPECT_EQ(look.m_ranges[2 * first], look.m_ranges[2 * (first + count - 1)]);
        first += count;
    }
    EXPECT_EQ(first, c.vecSize);
    // Nothing below the last group.
    const int bottom = 17 + look.m_groups.GetSize() * 261;
    EXPECT_EQ(Lit(*page.surface, 0, bottom - 4, page.surface->GetWidth(), page.surface->GetHeight(), 0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PageGroupsTest,
    testing::Values(GroupLayoutCase{"MfccEnergyDeltasEnergySuppressed", 25, "MFCC_E_D_N_Z", {12, 13}},
                    GroupLayoutCase{"TwentyFiveWithoutKind", 25, "", {9, 8, 8}},
                    GroupLayoutCase{"FortyWithoutKind", 40, "", {14, 13, 13}},
                    GroupLayoutCase{"TwoDimensions", 2, "", {1, 1}},
                    GroupLayoutCase{"FilterbankStaticsOnly", 24, "FBANK", {24}},
                    // A USER kind has no blocks: drawn as without a kind.
                    GroupLayoutCase{"UserSeventyFive", 75, "USER", {25, 25, 25}},
                    GroupLayoutCase{"UserForty", 40, "USER", {14, 13, 13}}),
    [](const auto& row) { return std::string(row.param.name); });

// The title counts each state's components when they differ: its pixels are
// those of that text written alone.
TEST(ModelPageEdges, TitleGivesEachStatesOwnComponentCount)
{
    for (const bool differ : {false, true}) {
        SCOPED_TRACE(differ);
        CHMMLook look;
        AddModel(look, "aa", 2, 1);
        if (differ) {
            CHMMState& state = look.m_modelSet.m_models[0].m_states[1];
            state.AddMix(kDims, state.m_mixes[0].m_mean.GetData(), state.m_mixes[0].m_variance.GetData());
        }
        look.PrepareAnalysis();
        const Page page = Draw(look, CPageSettings{});
        CDIBSurface text;
        ASSERT_TRUE(text.Create(page.surface->GetWidth(), 16, nullptr, 32));
        CDC* dc = text.GetMemDC();
        dc->FillSolidRect(CRect{0, 0, text.GetWidth(), 16}, 0);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(0xffffff);
        dc->TextOut(0, 0, differ ? "   aa (1, 2 mixes)    " : "   aa (1 mixes)    ");
        dc->Flush();
        const int titleWidth = dc->GetTextExtent("   aa (1, 2 mixes)").cx;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < titleWidth; ++x)
                ASSERT_EQ(Rgb(*page.surface, x, y), Rgb(text, x, y)) << x << ", " << y;
    }
}

TEST(ModelPageEdges, NoSurfaceDrawsNothingButTheBackground)
{
    CHMMLook look;
    AddModel(look, "aa", 1, 1);
    look.PrepareAnalysis();
    CDIBSurface surface;
    ASSERT_TRUE(surface.Create(100, 40, nullptr, 32));
    CHmmProbPainter painter;
    CPageSettings settings;
    settings.m_backColor = RGB(1, 2, 3);
    DrawPage(look, settings, painter, nullptr, surface.GetMemDC(), CRect{0, 0, 100, 40});
    EXPECT_EQ(Lit(surface, 0, 0, 100, 40, 0x010203), 0);
}


// A multi-stream set with annotations: each stream's group has its number
// in the left margin, and a multi-space stream's images the weight of their
// zero-dimensional space beside them; a stream of one space has none, and
// the bare page neither.
TEST(ModelPageStreams, StreamNumbersAndZeroDimensionalWeightsBesideTheImages)
{
    CHMMLook look;
    ASSERT_EQ(look.LoadDefinitions(ZORVEL_SOURCE_DIR "/examples/layouts/streams/hmmdefs"), 0);
    look.PrepareAnalysis();
    for (const bool annotations : {false, true}) {
        SCOPED_TRACE(annotations);
        CPageSettings settings;
        settings.m_annotations = annotations;
        const Page page = Draw(look, settings);
        CDIBSurface probe;
        ASSERT_TRUE(probe.Create(1, 1, nullptr, 32));
        const CPageLayout layout = MakePageLayout(look, settings, 256, probe.GetMemDC());
        ASSERT_EQ(layout.m_groups, 5);
        const int h = page.labelHeight;
        const auto middle = [&](int group) { return static_cast<int>(layout.ImageTop(group)) + (256 - h) / 2; };
        for (int group = 0; group < 5; ++group) {
            SCOPED_TRACE(group);
            const int y = middle(group);
            EXPECT_EQ(Lit(*page.surface, 0, y, page.width, y + h, 0) > 0, annotations);
            // Streams 2 to 4 (groups 1 to 3) are multi-space.
            const bool multiSpace = group >= 1 && group <= 3;
            for (int st = 0; st < 3; ++st) {
                const int right = static_cast<int>(layout.ImageLeft(st, group)) + layout.ImageWidth(group) + kPageLegendWidth;
                const int end = static_cast<int>(layout.ImageLeft(st, group) + layout.ColumnPitch());
                EXPECT_EQ(Lit(*page.surface, right + 1, y, end, y + h, 0) > 0, annotations && multiSpace) << "state " << st;
            }
        }
    }
}

}  // namespace
