// Drawing a part of a page, as a scrolled view does: the page moved by the
// scroll position onto a smaller surface is that part of the whole page, and
// images outside the seen rectangle are left alone.
#include "SurfaceProbe.h"
#include "analysis/HMMLook.h"
#include "render/DIB.h"
#include "render/ModelPage.h"
#include "render/ProbPainter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Length of every mean and variance vector; FillLook also sets the model set's vector size to it.
constexpr int kDims = 39;
// 400 pixels: the cases below put state s of a group at x = 49 + s * 400, so five states end at x
// = 2049.
constexpr int kImageStep = 30 * 13 + 10;  // one state's image and ramp band

// Builds a single model of states states, each with one mixture component, sets a 64-point grid
// and runs PrepareAnalysis on the filled set.
void FillLook(CHMMLook& look, int states)
{
    CHMMModelSet& set = look.m_modelSet;
    set.m_vecSize = kDims;
    CHMMModel& model = set.m_models[set.AddModel()];
    model.SetName("word");
    model.SetNumStates(states);
    for (int st = 0; st < states; ++st) {
        // Means follow 0.2 * ((d + 3 * st) % 9) - 0.8, so they lie within -0.8..0.8 and shift
        // three steps per state: dim 0 of state 1 is -0.2.
        std::vector<float> mean(kDims);
        std::vector<float> var(kDims, 0.3f);
        for (int d = 0; d < kDims; ++d)
            mean[d] = 0.2f * static_cast<float>((d + 3 * st) % 9) - 0.8f;
        model.m_states[st].AddMix(kDims, mean.data(), var.data());
    }
    look.m_gridSize = 64;
    look.PrepareAnalysis();
}

// The page drawn on a surface of cx x cy with placement.
std::unique_ptr<CDIBSurface> Draw(CHMMLook& look, int cx, int cy, const CPagePlacement& placement)
{
    auto surface = std::make_unique<CDIBSurface>();
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
    // returning void.
    EXPECT_TRUE(surface->Create(cx, cy, nullptr, 32));
    CHmmProbPainter painter;
    DrawPage(look, CPageSettings{}, painter, surface.get(), surface->GetMemDC(), CRect{0, 0, cx, cy},
             placement);
    // Flushed so the drawing is in the bits before the caller reads pixels back.
    surface->GetMemDC()->Flush();
    return surface;
}

CSize Extent(const CHMMLook& look)
{
    CDIBSurface probe;
    // The 1 x 1 surface only lends its DC to ModelPageExtent.
    EXPECT_TRUE(probe.Create(1, 1, nullptr, 32));
    return ModelPageExtent(look, CPageSettings{}, probe.GetMemDC());
}

struct PartCase {
    const char* name;
    int x;
    int y;
};

class PagePartTest : public testing::TestWithParam<PartCase> {};

TEST_P(PagePartTest, IsThatPartOfTheWholePage)
{
    const PartCase& c = GetParam();
    CHMMLook look;
    FillLook(look, 5);
    const CSize extent = Extent(look);
    const auto whole = Draw(look, extent.cx, extent.cy, CPagePlacement{});
    const int cx = 500;
    const int cy = 150;
    CPagePlacement placement;
    placement.m_scroll = CPoint{c.x, c.y};
    placement.m_visible = CRect{0, 0, cx, cy};
    const auto part = Draw(look, cx, cy, placement);
    // Both checks keep every read of whole at x + c.x, y + c.y inside the page if the layout's
    // sizes change.
    ASSERT_LE(c.x + cx, extent.cx);
    ASSERT_LE(c.y + cy, extent.cy);
    for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
            ASSERT_EQ(Rgb(*part, x, y), Rgb(*whole, x + c.x, y + c.y)) << "at " << x << ", " << y;
}

// BottomRight scrolls to (1549, 70), so the part ends at 2049, 220. AcrossTwoStates scrolls to x =
// 599, which puts the boundary between states 1 and 2 at x 849, mid-part.
INSTANTIATE_TEST_SUITE_P(
    Positions, PagePartTest,
    testing::Values(PartCase{"TopLeft", 0, 0}, PartCase{"MiddleOfAnImage", 333, 41},
                    PartCase{"BottomRight", 49 + 5 * kImageStep - 500, 17 + 2 * 69 + 65 - 150},
                    PartCase{"AcrossTwoStates", 49 + 2 * kImageStep - 250, 10},
                    PartCase{"LabelsOfTheLastGroup", 0, 17 + 2 * 69 + 65 - 150}),
    [](const testing::TestParamInfo<PartCase>& row) { return std::string(row.param.name); });

TEST(PagePlacement, ImagesOutsideTheSeenRectangleAreNotDrawn)
{
    CHMMLook look;
    FillLook(look, 3);
    const CSize extent = Extent(look);
    const auto whole = Draw(look, extent.cx, extent.cy, CPagePlacement{});
    // Only state 1 of group 1 is seen, and of it only the rows of the seen
    // rectangle are prepared and painted.
    const int left = 49 + kImageStep;
    const int top = 17 + 69;
    CPagePlacement placement;
    placement.m_visible = CRect{left + 5, top + 5, left + 20, top + 20};
    const auto part = Draw(look, extent.cx, extent.cy, placement);
    int inside = 0;
    int outside = 0;
    for (int y = 17; y < extent.cy; ++y) {
        for (int x = 49; x < extent.cx; ++x) {
            // The seen image spans x 449..848 and y 86..150, and the seen rows are y 91..105. In
            // those rows every column of the image must match, not only the 15 seen ones.
            const bool seenImage = x >= left && x < left + kImageStep && y >= top && y <= top + 64;
            const bool seenRow = y >= placement.m_visible.top && y < placement.m_visible.bottom;
            const std::uint32_t p = Rgb(*part, x, y);
            if (seenImage && seenRow) {
                ASSERT_EQ(p, Rgb(*whole, x, y)) << "at " << x << ", " << y;
                inside += p != 0 ? 1 : 0;
            } else {
                outside += p != 0 ? 1 : 0;
            }
        }
    }
    // At most 6000 pixels qualify (15 rows of 400). More than 1000 lit pixels show that the seen
    // part is painted, and outside == 0 shows that nothing else was written.
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(outside, 0);
}

}  // namespace
