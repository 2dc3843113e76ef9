// The annotated page against the bare one: the images are the same pixel for
// pixel, group 0 and every image's left edge stay where they were, the
// annotations lie in the title row and in a band under each group; and the
// page's layout and hit test agree with what is drawn.
#include "SurfaceProbe.h"
#include "analysis/HMMLook.h"
#include "render/DIB.h"
#include "render/ModelPage.h"
#include "render/PageAnnotations.h"
#include "render/PageLayout.h"
#include "render/ProbPainter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kDims = 39;
constexpr int kGrid = 64;

// A model of three states with 2, 3 and 1 components.
void MakeLook(CHMMLook& look)
{
    CHMMModelSet& set = look.m_modelSet;
    set.m_vecSize = kDims;
    CHMMModel& model = set.m_models[set.AddModel()];
    model.SetName("ax");
    model.SetNumStates(3);
    const int mixes[] = {2, 3, 1};
    for (int st = 0; st < 3; ++st) {
        for (int k = 0; k < mixes[st]; ++k) {
            std::vector<float> mean(kDims);
            std::vector<float> var(kDims);
            for (int d = 0; d < kDims; ++d) {
                mean[d] = 0.4f * static_cast<float>((d + st + 3 * k) % 5) - 1.0f;
                var[d] = 0.3f + 0.1f * static_cast<float>(k);
            }
            CHMMState& state = model.m_states[st];
            CMix& mix = state.m_mixes[state.AddMix(kDims, mean.data(), var.data())];
            mix.m_weight = 1.0f / static_cast<float>(mixes[st]);
        }
    }
    look.m_gridSize = kGrid;
    look.PrepareAnalysis();
}

struct Drawn {
    std::unique_ptr<CDIBSurface> surface = std::make_unique<CDIBSurface>();
    CPageLayout layout;
};

Drawn Draw(CHMMLook& look, bool annotations)
{
    CPageSettings settings;
    settings.m_annotations = annotations;
    Drawn page;
    CDIBSurface probe;
    EXPECT_TRUE(probe.Create(1, 1, nullptr, 32));
    const CSize extent = ModelPageExtent(look, settings, probe.GetMemDC());
    EXPECT_TRUE(page.surface->Create(extent.cx, extent.cy, nullptr, 32));
    CHmmProbPainter painter;
    DrawPage(look, settings, painter, page.surface.get(), page.surface->GetMemDC(), CRect{0, 0, extent.cx, extent.cy});
    page.layout = MakePageLayout(look, settings, kGrid, page.surface->GetMemDC());
    return page;
}

int Lit(const CDIB& dib, int x0, int y0, int x1, int y1)
{
    int lit = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            lit += Rgb(dib, x, y) != 0 ? 1 : 0;
    return lit;
}

TEST(PageAnnotations, ImagesAsOnTheBarePageAndLabelsInTheMargins)
{
    CHMMLook look;
    MakeLook(look);
    const Drawn bare = Draw(look, false);
    const Drawn annotated = Draw(look, true);
    const CPageLayout& a = annotated.layout;
    ASSERT_EQ(bare.layout.m_bandHeight, 0);
    ASSERT_GT(a.m_bandHeight, 8);
    // The title row grows by the row of weight bars (the model has no
    // transition matrix to draw).
    ASSERT_EQ(bare.layout.m_titleHeight, 17);
    const int title = a.m_titleHeight;
    ASSERT_GT(title, 17 + 8);
    EXPECT_EQ(annotated.surface->GetWidth(), bare.surface->GetWidth());
    EXPECT_EQ(annotated.surface->GetHeight(), bare.surface->GetHeight() + 3 * a.m_bandHeight - 1 + title - 17);
    EXPECT_EQ(a.ImageTop(2), title + 2 * (kGrid + 5 + a.m_bandHeight));

    // Every image with its ramp band and separator line, pixel for pixel.
    for (int gi = 0; gi < 3; ++gi) {
        for (int st = 0; st < 3; ++st) {
            const int left = static_cast<int>(a.ImageLeft(st));
            ASSERT_EQ(left, bare.layout.ImageLeft(st));
            int differing = 0;
            for (int y = 0; y <= kGrid; ++y)
                for (int x = left; x < left + 13 * 30 + 10; ++x)
                    differing += Rgb(*annotated.surface, x, static_cast<int>(a.ImageTop(gi)) + y)
                        != Rgb(*bare.surface, x, static_cast<int>(bare.layout.ImageTop(gi)) + y);
            EXPECT_EQ(differing, 0) << "group " << gi << ", state " << st;
            EXPECT_EQ(Rgb(*annotated.surface, left, static_cast<int>(a.ImageTop(gi)) + kGrid), 0xccaa00u);
        }
    }

    // State labels in the title row over states 3 and 4 (state 2's shares
    // the row with the title); nothing there on the bare page.
    for (int st = 1; st < 3; ++st) {
        const int left = static_cast<int>(a.ImageLeft(st));
        EXPECT_GT(Lit(*annotated.surface, left, 0, left + 200, 17), 20) << st;
        EXPECT_EQ(Lit(*bare.surface, left, 0, left + 390, 17), 0) << st;
    }
    // A dimension index under every strip of every group, inside its band.
    for (int gi = 0; gi < 3; ++gi) {
        const int top = static_cast<int>(a.ImageTop(gi)) + kGrid + 1;
        for (int st = 0; st < 3; ++st)
            for (int c = 0; c < 13; ++c) {
                const int x = static_cast<int>(a.ImageLeft(st)) + 30 * c;
                EXPECT_GT(Lit(*annotated.surface, x, top, x + 30, top + a.m_bandHeight - 1), 5)
                    << "group " << gi << ", state " << st << ", strip " << c;
                EXPECT_EQ(Lit(*annotated.surface, x, top, x + 30, top + 1), 0);
            }
    }
}

TEST(PageAnnotations, StateLabelsCountTheirOwnComponents)
{
    CHMMLook look;
    MakeLook(look);
    const CHMMModel& model = look.m_modelSet.m_models[0];
    EXPECT_EQ(StateLabel(model, 0, false), "state 2, 2 mixes");
    EXPECT_EQ(StateLabel(model, 1, false), "state 3, 3 mixes");
    EXPECT_EQ(StateLabel(model, 2, false), "state 4, 1 mix");
    EXPECT_EQ(StateLabel(model, 1, true), "3: 3");
}

struct HitRow {
    const char* name;
    int band;
    CPoint point;
    CPoint scroll;
    int state, dim, gridRow, column;
};

class PageHitTest : public testing::TestWithParam<HitRow> {};

struct HitRowName {
    std::string operator()(const testing::TestParamInfo<HitRow>& row) const { return row.param.name; }
};

// W = 49, D = 13, G = 256, three states of 390 + 10 pixels, three groups.
TEST_P(PageHitTest, PointToStateDimensionAndGridPoint)
{
    const HitRow& row = GetParam();
    CPageLayout layout;
    layout.m_labelWidth = 49;
    layout.m_dims = 13;
    layout.m_gridSize = 256;
    layout.m_states = 3;
    layout.m_groups = 3;
    layout.m_bandHeight = row.band;
    const CPageHit hit = HitTestPage(layout, row.point, row.scroll);
    EXPECT_EQ(hit.state, row.state);
    if (row.state >= 0) {
        EXPECT_EQ(hit.dim, row.dim);
        EXPECT_EQ(hit.gridRow, row.gridRow);
        EXPECT_EQ(hit.column, row.column);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PageHitTest,
    testing::Values(
        HitRow{"first_pixel", 0, {49, 17}, {}, 0, 0, 255, 0},
        HitRow{"last_pixel_of_the_first_image", 0, {49 + 389, 17 + 255}, {}, 0, 12, 0, 29},
        HitRow{"ramp_band", 0, {49 + 390, 100}, {}, -1, 0, 0, 0},
        HitRow{"second_state_second_strip", 0, {449 + 31, 17 + 200}, {}, 1, 1, 55, 1},
        HitRow{"left_margin", 0, {48, 100}, {}, -1, 0, 0, 0},
        HitRow{"title_row", 0, {100, 16}, {}, -1, 0, 0, 0},
        HitRow{"separator_line", 0, {100, 17 + 256}, {}, -1, 0, 0, 0},
        HitRow{"second_group", 0, {849, 278}, {}, 2, 13, 255, 0},
        HitRow{"band_below_a_group", 20, {100, 17 + 256 + 10}, {}, -1, 0, 0, 0},
        HitRow{"third_group_after_bands", 20, {49, 17 + 2 * 281 + 5}, {}, 0, 26, 250, 0},
        HitRow{"beyond_the_last_state", 0, {49 + 3 * 400, 100}, {}, -1, 0, 0, 0},
        HitRow{"below_the_last_group", 0, {100, 17 + 2 * 261 + 256}, {}, -1, 0, 0, 0},
        HitRow{"scrolled", 0, {9, 7}, {40, 10}, 0, 0, 255, 0},
        HitRow{"scrolled_into_the_margin", 0, {8, 7}, {40, 10}, -1, 0, 0, 0}),
    HitRowName{});

}  // namespace

TEST(PageAnnotations, StateLabelsCountFlooredDimensions)
{
    CHMMLook look;
    MakeLook(look);
    const CHMMModel& model = look.m_modelSet.m_models[0];
    EXPECT_EQ(StateLabel(model, 0, false, 3), "state 2, 2 mixes, 3 floored");
    EXPECT_EQ(StateLabel(model, 2, true, 1), "4: 1, 1 fl");
    EXPECT_EQ(StateLabel(model, 1, false, 0), "state 3, 3 mixes");
}

// Groups of different sizes: every state starts at the same x in every group
// row, the widest group setting the pitch; a narrower group's image ends
// earlier, its ramp band right after its strips and then only padding,
// where the hit test finds nothing.
struct UnequalRow {
    const char* name;
    std::vector<int> dims;  // dimensions per group, first group first
};

class UnequalGroups : public testing::TestWithParam<UnequalRow> {};

struct UnequalRowName {
    std::string operator()(const testing::TestParamInfo<UnequalRow>& row) const { return row.param.name; }
};

TEST_P(UnequalGroups, StatesAlignAcrossGroupRows)
{
    const UnequalRow& row = GetParam();
    CPageLayout layout;
    layout.m_labelWidth = 49;
    layout.m_gridSize = 64;
    layout.m_states = 4;
    layout.m_groups = static_cast<int>(row.dims.size());
    int first = 0;
    for (const int d : row.dims) {
        layout.m_groupFirst.push_back(first);
        layout.m_groupDims.push_back(d);
        layout.m_dims = std::max(layout.m_dims, d);
        first += d;
    }
    const long long pitch = 30LL * layout.m_dims + 10;
    EXPECT_EQ(layout.ColumnPitch(), pitch);
    EXPECT_EQ(layout.ImagesRight(), 49 + 4 * pitch);
    for (int st = 0; st < layout.m_states; ++st) {
        for (int gi = 0; gi < layout.m_groups; ++gi) {
            const long long left = layout.ImageLeft(st, gi);
            EXPECT_EQ(left, 49 + st * pitch) << "state " << st << ", group " << gi;
            const int top = static_cast<int>(layout.ImageTop(gi));
            const CPageHit firstStrip = HitTestPage(layout, CPoint{static_cast<int>(left), top});
            EXPECT_EQ(firstStrip.state, st);
            EXPECT_EQ(firstStrip.group, gi);
            EXPECT_EQ(firstStrip.dim, layout.GroupFirst(gi));
            const int width = layout.ImageWidth(gi);
            const CPageHit lastStrip = HitTestPage(layout, CPoint{static_cast<int>(left) + width - 1, top + 63});
            EXPECT_EQ(lastStrip.state, st);
            EXPECT_EQ(lastStrip.dim, layout.GroupFirst(gi) + row.dims[static_cast<std::size_t>(gi)] - 1);
            EXPECT_EQ(lastStrip.gridRow, 0);
            // The ramp band and the padding up to the next state's column.
            for (long long x = left + width; x < left + pitch; x += 7)
                EXPECT_EQ(HitTestPage(layout, CPoint{static_cast<int>(x), top}).state, -1) << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnequalGroups,
    testing::Values(UnequalRow{"statics_12_deltas_13", {12, 13}},
                    UnequalRow{"energy_layout_13_12", {13, 12}},
                    UnequalRow{"narrow_middle", {13, 5, 13}},
                    UnequalRow{"all_different", {3, 20, 7}},
                    UnequalRow{"equal_13", {13, 13, 13}}),
    UnequalRowName{});

// A drawn 25-dimensional set (12 statics and 13 deltas, the absolute energy
// suppressed): the separator line
// of state s starts at the same x in both rows, the narrower row's padding
// stays empty, and each state's label lies over its column.
TEST(PageAnnotations, UnequalGroupsDrawInAlignedColumns)
{
    CHMMLook look;
    CHMMModelSet& set = look.m_modelSet;
    constexpr int kSmall = 25;
    set.m_vecSize = kSmall;
    set.m_parmKind = "MFCC_E_D_N_Z";
    CHMMModel& model = set.m_models[set.AddModel()];
    model.SetName("ax");
    model.SetNumStates(3);
    for (int st = 0; st < 3; ++st) {
        std::vector<float> mean(kSmall);
        std::vector<float> var(kSmall, 0.5f);
        for (int d = 0; d < kSmall; ++d)
            mean[d] = 0.3f * static_cast<float>((d + st) % 4) - 0.5f;
        CHMMState& state = model.m_states[st];
        state.m_mixes[state.AddMix(kSmall, mean.data(), var.data())].m_weight = 1.0f;
    }
    look.m_gridSize = kGrid;
    look.PrepareAnalysis();
    ASSERT_EQ(look.m_groups.GetSize(), 2);
    ASSERT_EQ(look.m_groups[0].m_count, 12);
    ASSERT_EQ(look.m_groups[1].m_count, 13);

    const Drawn page = Draw(look, true);
    const CPageLayout& a = page.layout;
    for (int st = 0; st < 3; ++st) {
        const int left = static_cast<int>(a.ImageLeft(st));
        for (int gi = 0; gi < 2; ++gi) {
            const int top = static_cast<int>(a.ImageTop(gi));
            EXPECT_EQ(left, a.ImageLeft(st, gi));
            EXPECT_EQ(Rgb(*page.surface, left, top + kGrid), 0xccaa00u) << "group " << gi << ", state " << st;
            EXPECT_NE(Rgb(*page.surface, left - 1, top + kGrid), 0xccaa00u) << "group " << gi << ", state " << st;
        }
        // Group 0 is 30 pixels narrower: its ramp band ends there, then padding.
        const int padLeft = left + 12 * 30 + 10;
        const int top0 = static_cast<int>(a.ImageTop(0));
        EXPECT_EQ(Lit(*page.surface, padLeft, top0, padLeft + 30, top0 + kGrid + 1), 0) << st;
        EXPECT_GT(Lit(*page.surface, padLeft - 10, top0, padLeft, top0 + kGrid), 0) << st;
        if (st > 0) {
            EXPECT_GT(Lit(*page.surface, left, 0, left + 200, 17), 20) << st;
        }
    }
}

// ---- weight bars, durations and the transition grid ------------------------

namespace {

// A model "ww" of vecSize dimensions: state 2 with weights 0.2, 0.7, 0.1 in
// file order, state 3 with one component, state 4 with two of 0.5; a 5 x 5
// matrix with a_12 = 1, a_22 = 0.5, a_23 = 0.5, a_33 = 0.75, a_34 = 0.25,
// a_44 = 0, a_45 = 1 and a_21 no number.
void MakeWeightedLook(CHMMLook& look, int vecSize)
{
    CHMMModelSet& set = look.m_modelSet;
    set.m_vecSize = vecSize;
    CHMMModel& model = set.m_models[set.AddModel()];
    model.SetName("ww");
    model.SetNumStates(3);
    const std::vector<std::vector<float>> weights = {{0.2f, 0.7f, 0.1f}, {1.0f}, {0.5f, 0.5f}};
    for (int st = 0; st < 3; ++st) {
        CHMMState& state = model.m_states[st];
        for (std::size_t k = 0; k < weights[static_cast<std::size_t>(st)].size(); ++k) {
            std::vector<float> mean(static_cast<std::size_t>(vecSize), 0.3f * static_cast<float>(k) - 0.2f);
            std::vector<float> var(static_cast<std::size_t>(vecSize), 0.4f);
            state.m_mixes[state.AddMix(vecSize, mean.data(), var.data())].m_weight =
                weights[static_cast<std::size_t>(st)][k];
        }
    }
    model.SetTransPSize(5);
    model.m_transP[0][1] = 1.0f;
    model.m_transP[1][1] = 0.5f;
    model.m_transP[1][2] = 0.5f;
    model.m_transP[1][0] = std::nanf("");
    model.m_transP[2][2] = 0.75f;
    model.m_transP[2][3] = 0.25f;
    model.m_transP[3][4] = 1.0f;
    look.m_gridSize = kGrid;
    look.PrepareAnalysis();
}

Drawn DrawWith(CHMMLook& look, const CPageSettings& settings)
{
    Drawn page;
    CDIBSurface probe;
    EXPECT_TRUE(probe.Create(1, 1, nullptr, 32));
    const CSize extent = ModelPageExtent(look, settings, probe.GetMemDC());
    EXPECT_TRUE(page.surface->Create(extent.cx, extent.cy, nullptr, 32));
    CHmmProbPainter painter;
    DrawPage(look, settings, painter, page.surface.get(), page.surface->GetMemDC(), CRect{0, 0, extent.cx, extent.cy});
    page.layout = MakePageLayout(look, settings, kGrid, page.surface->GetMemDC());
    return page;
}

CPageSettings Annotated(bool inverted)
{
    CPageSettings settings;
    settings.m_annotations = true;
    if (inverted) {
        settings.m_inverted = true;
        settings.m_textColor = 0;
        settings.m_backColor = 0xffffff;
    }
    return settings;
}

// The top-left corner of the transition grid's frame: the first pixel of the
// frame's colour in the rows above the images; (-1, -1) for none.
CPoint GridCorner(const Drawn& page)
{
    for (int y = 0; y < page.layout.m_titleHeight; ++y)
        for (int x = 0; x < page.surface->GetWidth(); ++x)
            if (Rgb(*page.surface, x, y) == 0xccaa00u)
                return CPoint{x, y};
    return CPoint{-1, -1};
}

// The bars standing on row bottom from x on, left to right: the height of
// each run of lit columns (its tallest column), up to the first run that
// does not reach down to bottom (the count's digits stand higher).
std::vector<int> BarHeights(const CDIB& dib, int x, int bottom, int top, int x1, COLORREF back)
{
    std::vector<int> bars;
    bool inBar = false;
    for (; x < x1; ++x) {
        int h = 0;
        while (bottom - h >= top && Rgb(dib, x, bottom - h) != back)
            ++h;
        if (h == 0) {
            inBar = false;
            continue;
        }
        if (!inBar)
            bars.push_back(0);
        inBar = true;
        bars.back() = std::max(bars.back(), h);
    }
    return bars;
}

}  // namespace

// Bars largest weight first, in proportion to the weights (a single
// component's bar is the full height), all standing on one row two rows
// above the images; the hit test names each bar's component as in the file.
TEST(PageAnnotations, WeightBarsSortedInProportion)
{
    CHMMLook look;
    MakeWeightedLook(look, kDims);
    const CHMMModel& model = look.m_modelSet.m_models[0];
    for (const bool inverted : {false, true}) {
        const Drawn page = DrawWith(look, Annotated(inverted));
        const CPageLayout& a = page.layout;
        const COLORREF back = inverted ? 0xffffffu : 0u;
        const int imageTop = static_cast<int>(a.ImageTop(0));
        const int bottom = imageTop - 3;
        const CPoint corner = GridCorner(page);
        ASSERT_GE(corner.x, 0);
        // State 2's bars start right of the grid, the others at their column.
        const int lefts[3] = {corner.x + 5 * 6 + 2, static_cast<int>(a.ImageLeft(1)), static_cast<int>(a.ImageLeft(2))};
        std::vector<std::vector<int>> bars;
        for (int st = 0; st < 3; ++st) {
            // The two rows over the images stay empty.
            for (int x = static_cast<int>(a.ImageLeft(st)); x < a.ImageLeft(st) + a.ColumnPitch(); ++x) {
                ASSERT_EQ(Rgb(*page.surface, x, imageTop - 1), back) << x;
                ASSERT_EQ(Rgb(*page.surface, x, imageTop - 2), back) << x;
            }
            std::vector<int> heights = BarHeights(*page.surface, lefts[st], bottom, 17, lefts[st] + 60, back);
            bars.push_back(heights);
        }
        ASSERT_GE(bars[1].size(), 1u);
        const int full = bars[1][0];
        ASSERT_GE(full, 8);
        const auto scaled = [full](double w) { return static_cast<int>(std::lround(w * full)); };
        ASSERT_GE(bars[0].size(), 3u);
        EXPECT_EQ(bars[0][0], scaled(0.7)) << inverted;
        EXPECT_EQ(bars[0][1], scaled(0.2)) << inverted;
        EXPECT_EQ(bars[0][2], scaled(0.1)) << inverted;
        ASSERT_GE(bars[2].size(), 2u);
        EXPECT_EQ(bars[2][0], scaled(0.5));
        EXPECT_EQ(bars[2][1], scaled(0.5));

        // The hit test over each of state 2's bars: 0.7 is component 2 in
        // the file, 0.2 component 1, 0.1 component 3.
        CDC* dc = page.surface->GetMemDC();
        const int expected[3] = {1, 0, 2};
        int x = lefts[0];
        for (int bar = 0; bar < 3; ++bar) {
            while (Rgb(*page.surface, x, bottom) == back)
                ++x;
            const CAnnotationHit hit = HitTestAnnotations(model, a, dc, corner.x, x, bottom, &look.m_modelSet);
            EXPECT_EQ(hit.kind, CAnnotationHit::EKind::WeightBar) << bar;
            EXPECT_EQ(hit.state, 0);
            EXPECT_EQ(hit.component, expected[bar]) << bar;
            while (Rgb(*page.surface, x, bottom) != back)
                ++x;
        }
    }
}

// Each cell shaded from the background (0) to the text colour (1), a value
// that is no number red; a(2,2) = 0.5 mid-grey at row 2, column 2, and its
// state's label says 2.0 frames.
TEST(PageAnnotations, TransitionGridShadesEachCell)
{
    CHMMLook look;
    MakeWeightedLook(look, kDims);
    const CHMMModel& model = look.m_modelSet.m_models[0];
    EXPECT_EQ(StateLabel(model, 0, false, 0, true), "state 2, 3 mixes, 2.0 fr");
    EXPECT_EQ(StateLabel(model, 1, false, 0, true), "state 3, 1 mix, 4.0 fr");
    EXPECT_EQ(StateLabel(model, 2, true, 2, true), "4: 2, 2 fl, 1.0 fr");
    struct Cell {
        int row, column;
        std::uint32_t shown, inverted;  // the pixel at the cell's centre
    };
    const Cell cells[] = {
        {0, 0, 0x000000u, 0xffffffu}, {0, 1, 0xffffffu, 0x000000u}, {1, 1, 0x808080u, 0x808080u},
        {2, 2, 0xbfbfbfu, 0x404040u}, {2, 3, 0x404040u, 0xbfbfbfu}, {1, 0, 0xff2020u, 0xff2020u},
        {4, 4, 0x000000u, 0xffffffu}, {3, 4, 0xffffffu, 0x000000u},
    };
    for (const bool inverted : {false, true}) {
        const Drawn page = DrawWith(look, Annotated(inverted));
        const CPoint corner = GridCorner(page);
        ASSERT_GE(corner.x, 0);
        // A frame of 5 cells of 6 pixels, right of the title, clear of the images.
        EXPECT_EQ(Rgb(*page.surface, corner.x + 31, corner.y + 31), 0xccaa00u);
        EXPECT_LT(corner.y + 32, page.layout.ImageTop(0));
        CDC* dc = page.surface->GetMemDC();
        for (const Cell& cell : cells) {
            const int x = corner.x + 1 + 6 * cell.column + 3;
            const int y = corner.y + 1 + 6 * cell.row + 3;
            EXPECT_EQ(Rgb(*page.surface, x, y), inverted ? cell.inverted : cell.shown)
                << "a(" << cell.row + 1 << "," << cell.column + 1 << ") inverted " << inverted;
            const CAnnotationHit hit = HitTestAnnotations(model, page.layout, dc, corner.x, x, y, &look.m_modelSet);
            EXPECT_EQ(hit.kind, CAnnotationHit::EKind::TransitionCell);
            EXPECT_EQ(hit.from, cell.row);
            EXPECT_EQ(hit.to, cell.column);
        }
        // The duration's part of state 2's label, right after the grid.
        const std::string label = StateLabel(model, 0, false, 0, true);
        const int labelLeft = corner.x + 32 + 6;
        const int end = labelLeft + dc->GetTextExtent(label).cx;
        const CAnnotationHit duration = HitTestAnnotations(model, page.layout, dc, corner.x, end - 2, 6, &look.m_modelSet);
        EXPECT_EQ(duration.kind, CAnnotationHit::EKind::Duration);
        EXPECT_EQ(duration.state, 0);
        EXPECT_EQ(HitTestAnnotations(model, page.layout, dc, corner.x, labelLeft + 2, 6, &look.m_modelSet).kind,
                  CAnnotationHit::EKind::None);
    }
}

// However narrow the columns, the annotations keep inside them and off the
// images: the images are those of the bare page, each label, bar row and
// count ends inside its column, and what does not fit is left out.
struct NarrowRow {
    const char* name;
    int vecSize;  // three groups of vecSize / 3 strips of 30 pixels
    bool labels;  // some form of every label fits
};

class NarrowColumns : public testing::TestWithParam<NarrowRow> {};

struct NarrowRowName {
    std::string operator()(const testing::TestParamInfo<NarrowRow>& row) const { return row.param.name; }
};

TEST_P(NarrowColumns, AnnotationsStayInTheirColumns)
{
    const NarrowRow& row = GetParam();
    CHMMLook look;
    MakeWeightedLook(look, row.vecSize);
    const CHMMModel& model = look.m_modelSet.m_models[0];
    const Drawn bare = DrawWith(look, CPageSettings{});
    const Drawn page = DrawWith(look, Annotated(false));
    const CPageLayout& a = page.layout;
    CDC* dc = page.surface->GetMemDC();
    const CPoint corner = GridCorner(page);
    ASSERT_GE(corner.x, 0);
    const std::vector<CStateAnnotationPlace> places =
        PlaceStateAnnotations(model, a, dc, corner.x, 0, a.ImagesRight(), &look.m_modelSet);
    for (const CStateAnnotationPlace& place : places) {
        const long long columnEnd = a.ImageLeft(place.state) + a.ColumnPitch();
        EXPECT_GE(place.x, a.ImageLeft(place.state));
        EXPECT_LE(place.x + dc->GetTextExtent(place.label).cx, columnEnd) << place.label;
        EXPECT_LE(place.x + static_cast<long long>(place.components.size()) * place.barPitch, columnEnd);
        if (!place.count.empty()) {
            EXPECT_LE(place.countLeft + dc->GetTextExtent(place.count).cx, columnEnd);
        }
        EXPECT_EQ(!place.label.empty(), row.labels) << place.state;
        EXPECT_LE(place.barsBottom, a.ImageTop(0) - 2);
    }
    for (int gi = 0; gi < 3; ++gi) {
        int differing = 0;
        for (int y = 0; y <= kGrid; ++y)
            for (int x = static_cast<int>(a.ImageLeft(0)); x < a.ImagesRight(); ++x)
                differing += Rgb(*page.surface, x, static_cast<int>(a.ImageTop(gi)) + y)
                    != Rgb(*bare.surface, x, static_cast<int>(bare.layout.ImageTop(gi)) + y);
        EXPECT_EQ(differing, 0) << "group " << gi;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, NarrowColumns,
                         testing::Values(NarrowRow{"one_strip", 3, false}, NarrowRow{"two_strips", 6, true},
                                         NarrowRow{"thirteen_strips", kDims, true}),
                         NarrowRowName{});
