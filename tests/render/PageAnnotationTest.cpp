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
    EXPECT_EQ(annotated.surface->GetWidth(), bare.surface->GetWidth());
    EXPECT_EQ(annotated.surface->GetHeight(), bare.surface->GetHeight() + 3 * a.m_bandHeight - 1);
    EXPECT_EQ(a.ImageTop(0), 17);
    EXPECT_EQ(a.ImageTop(2), 17 + 2 * (kGrid + 5 + a.m_bandHeight));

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
