// Density grids of the current model: grid points, zero and mean indexes,
// densities, the accessors, and a check against the plain formula.
#include "ModelBuilder.h"
#include "Ulp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// A one-dimensional set over the range [lo, hi] with one model of one state.
void MakeOneDimSet(CHMMLook& look, float lo, float hi, const StateSpec& state, int gridSize)
{
    look.m_modelSet.m_vecSize = 1;
    AddTestModel(look.m_modelSet, {state});
    look.m_ranges.SetSize(2);
    look.m_ranges[0] = lo;
    look.m_ranges[1] = hi;
    look.m_gridSize = gridSize;
}

// A one-dimensional component: MixSpec takes weight, then one mean and one variance per dimension,
// so both vectors hold a single value here.
MixSpec Mix1(float mean, float variance, float weight = 1.0f)
{
    return MixSpec{weight, {mean}, {variance}};
}

// One parametrised row: a single dimension over [lo, hi] at gridSize points, one component at
// mean, and the grid indexes expected for 0 and for that mean.
struct IndexCase {
    const char* name;
    float lo;
    float hi;
    int gridSize;
    float mean;
    int zeroIdx;
    int meanIdx;
};

class GridIndexTest : public testing::TestWithParam<IndexCase> {};

// Only dimension 0, state 0 and component 0 exist in these rows, so the two accessors name the
// whole result.
TEST_P(GridIndexTest, NamesNearestGridPoint)
{
    const IndexCase& c = GetParam();
    CHMMLook look;
    MakeOneDimSet(look, c.lo, c.hi, {Mix1(c.mean, 1.0f)}, c.gridSize);
    ASSERT_EQ(look.ComputeGrid(), 0);
    EXPECT_EQ(look.GetZeroIdx(0, 0), c.zeroIdx);
    EXPECT_EQ(look.GetMeanIdx(0, 0, 0), c.meanIdx);
}

// Worked rows at five points with step (hi - lo) / 4. For 0.25, points 0 (index 2) and 0.5 (index
// 3) are equally near and index 2 wins. Means outside clamp to the end points. Over [2, 4] the
// points are 2..4, so 0 is nearest index 0. With lo 1 and hi -1 the points run 1, 0.5, 0, -0.5,
// -1, and -0.75 ties between indexes 3 and 4, so 3 is taken. A single point is index 0 for any
// value.
INSTANTIATE_TEST_SUITE_P(
    FivePoints, GridIndexTest,
    testing::Values(
        // Points -1, -0.5, 0, 0.5, 1.
        IndexCase{"MeanOnAPoint", -1.0f, 1.0f, 5, 0.5f, 2, 3},
        IndexCase{"TieGoesToLowerIndex", -1.0f, 1.0f, 5, 0.25f, 2, 2},
        IndexCase{"MeanAboveRange", -1.0f, 1.0f, 5, 7.0f, 2, 4},
        IndexCase{"MeanBelowRange", -1.0f, 1.0f, 5, -7.0f, 2, 0},
        IndexCase{"ZeroBelowRange", 2.0f, 4.0f, 5, 3.0f, 0, 2},
        IndexCase{"ZeroAboveRange", -4.0f, -2.0f, 5, -3.0f, 4, 2},
        IndexCase{"EmptyRangeGoesDownward", 1.0f, -1.0f, 5, -0.75f, 2, 3},
        IndexCase{"SinglePointIsIndexZero", -1.0f, 1.0f, 1, 0.5f, 0, 0}),
    RowName());

// Five points over [-1, 1] put index 2 at 0, the component's mean, where the density is its peak.
TEST(ComputeGrid, UnitGaussianAtZero)
{
    CHMMLook look;
    MakeOneDimSet(look, -1.0f, 1.0f, {Mix1(0.0f, 1.0f)}, 5);
    ASSERT_EQ(look.ComputeGrid(), 0);
    int gridSize = 0;
    const float* grid = look.GetStateGrid(0, &gridSize);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(gridSize, 5);
    // Exact equality, not a tolerance: the grid value must round from the same double expression
    // to float.
    EXPECT_EQ(grid[2], static_cast<float>(1.0 / std::sqrt(6.28318)));
    EXPECT_NEAR(grid[2], 0.398942f, 1e-6f);
    // Points -1 and 1 are equally far from the mean, so their densities must be identical, and
    // both must equal GaussDensity at -1.
    EXPECT_EQ(grid[0], grid[4]);
    EXPECT_EQ(grid[0], GaussDensity(-1.0f, 0.0f, 1.0f));
}

// Two half-weight copies of one component must sum to the single full-weight component within one
// unit in the last place at every one of the 64 points; the float sum may round once more.
TEST(ComputeGrid, TwoHalfWeightComponentsEqualOneFullOne)
{
    CHMMLook half;
    MakeOneDimSet(half, -3.0f, 3.0f, {Mix1(0.0f, 1.0f, 0.5f), Mix1(0.0f, 1.0f, 0.5f)}, 64);
    CHMMLook full;
    MakeOneDimSet(full, -3.0f, 3.0f, {Mix1(0.0f, 1.0f, 1.0f)}, 64);
    ASSERT_EQ(half.ComputeGrid(), 0);
    ASSERT_EQ(full.ComputeGrid(), 0);
    for (int g = 0; g < 64; ++g)
        EXPECT_LE(UlpDistance(half.m_grids[0][g], full.m_grids[0][g]), 1) << "point " << g;
}

// Weight 2 doubles the density at the mean; ComputeGrid does not divide by the sum of weights.
TEST(ComputeGrid, WeightsAreNotNormalised)
{
    CHMMLook look;
    MakeOneDimSet(look, -1.0f, 1.0f, {Mix1(0.0f, 1.0f, 2.0f)}, 5);
    ASSERT_EQ(look.ComputeGrid(), 0);
    EXPECT_EQ(look.m_grids[0][2], 2.0f * static_cast<float>(1.0 / std::sqrt(6.28318)));
}

// A row whose every density must come out as NaN, either from the variance or from the grid step.
struct NanCase {
    const char* name;
    float lo;
    float hi;
    int gridSize;
    float variance;
};

class GridNanTest : public testing::TestWithParam<NanCase> {};

// ComputeGrid still returns 0 here: a bad variance or step gives NaN densities, not a refusal.
TEST_P(GridNanTest, EveryDensityIsNotANumber)
{
    const NanCase& c = GetParam();
    CHMMLook look;
    MakeOneDimSet(look, c.lo, c.hi, {Mix1(0.0f, c.variance)}, c.gridSize);
    ASSERT_EQ(look.ComputeGrid(), 0);
    for (int g = 0; g < c.gridSize; ++g)
        EXPECT_TRUE(std::isnan(look.m_grids[0][g])) << "point " << g;
}

// With one point the step is (hi - lo) / (gridSize - 1), as in ComputeReference: 2 / 0 is infinity
// and 0 times infinity is NaN, while 0 / 0 over an empty width is NaN at once.
INSTANTIATE_TEST_SUITE_P(
    Densities, GridNanTest,
    testing::Values(NanCase{"VarianceZero", -1.0f, 1.0f, 5, 0.0f},
                    NanCase{"NegativeVariance", -1.0f, 1.0f, 5, -1.0f},
                    NanCase{"SinglePointDividesByZero", -1.0f, 1.0f, 1, 1.0f},
                    NanCase{"SinglePointOfEmptyWidth", 0.0f, 0.0f, 1, 1.0f}),
    RowName());

// Far out in the tail, where the float density runs through the subnormal
// numbers to 0: every point keeps the formula's value.
TEST(ComputeGrid, DensitiesAtFloatUnderflowEdgeAreKept)
{
    // 65536 points over [-40, 40] reach far enough into both tails that the float density passes
    // through subnormal values down to 0.
    CHMMLook look;
    MakeOneDimSet(look, -40.0f, 40.0f, {Mix1(0.0f, 1.0f)}, 65536);
    ASSERT_EQ(look.ComputeGrid(), 0);
    // The step is rounded to float first and then held as a double, matching how ComputeReference
    // builds points, so x here equals the point ComputeGrid used.
    const double step = static_cast<float>(80.0 / 65535.0);
    int subnormals = 0;
    for (int g = 0; g < 65536; ++g) {
        const auto x = static_cast<float>(-40.0 + g * step);
        const float expected = GaussDensity(x, 0.0f, 1.0f);
        // ASSERT stops at the first mismatch so one bad tail does not flood the output with 65536
        // failures.
        ASSERT_EQ(look.m_grids[0][g], expected) << "point " << x;
        // Counts positive values below the smallest normal float; the check after the loop proves
        // the test really reached the subnormal range.
        subnormals += expected > 0.0f && expected < 1.17549435e-38f;
    }
    EXPECT_GT(subnormals, 0);
}

// A value read as nan or infinity takes no part: the image is that of the
// other components, as if the component were not there.
TEST(ComputeGrid, NonFiniteComponentIsLeftOut)
{
    // The plain look holds only the good component, at weight 0.5, as the reference image.
    const float nan = std::nanf("");
    const float inf = INFINITY;
    CHMMLook plain;
    MakeOneDimSet(plain, -10.0f, 10.0f, {Mix1(1.0f, 2.0f, 0.5f)}, 64);
    ASSERT_EQ(plain.ComputeGrid(), 0);
    // Five bad components: a NaN weight on a very narrow component, a NaN mean, an infinite
    // negative mean, an infinite variance and an infinite weight. Each must leave every point
    // equal to the plain image.
    for (const MixSpec& bad : {Mix1(0.0f, 1e-4f, nan), Mix1(nan, 1.0f), Mix1(-inf, 1.0f), Mix1(0.0f, inf),
                               Mix1(0.0f, 1.0f, inf)}) {
        CHMMLook look;
        MakeOneDimSet(look, -10.0f, 10.0f, {Mix1(1.0f, 2.0f, 0.5f), bad}, 64);
        ASSERT_EQ(look.ComputeGrid(), 0);
        for (int g = 0; g < 64; ++g)
            ASSERT_EQ(look.m_grids[0][g], plain.m_grids[0][g]) << "point " << g;
        // StateFiniteAt reports false for the state holding the bad component at dimension 0, and
        // true for the plain state below.
        EXPECT_FALSE(StateFiniteAt(look.m_modelSet.m_models[0].m_states[0], 0));
    }
    EXPECT_TRUE(StateFiniteAt(plain.m_modelSet.m_models[0].m_states[0], 0));
}

TEST(ComputeGrid, VarianceZeroSpoilsOnlyItsDimension)
{
    CHMMLook look;
    look.m_modelSet.m_vecSize = 2;
    // One component over two dimensions with variance 0 in dimension 0 and 1 in dimension 1; grids
    // lay dimensions out one after another, d * gridSize + g.
    AddTestModel(look.m_modelSet, {{MixSpec{1.0f, {0.0f, 0.0f}, {0.0f, 1.0f}}}});
    look.m_ranges.SetSize(4);
    look.m_ranges[0] = look.m_ranges[2] = -1.0f;
    look.m_ranges[1] = look.m_ranges[3] = 1.0f;
    look.m_gridSize = 5;
    ASSERT_EQ(look.ComputeGrid(), 0);
    // Entries 0..4 are dimension 0 and must be NaN; entries 5..9 are dimension 1 and must stay
    // numbers.
    for (int g = 0; g < 5; ++g) {
        EXPECT_TRUE(std::isnan(look.m_grids[0][g]));
        EXPECT_FALSE(std::isnan(look.m_grids[0][5 + g]));
    }
}

TEST(ComputeGrid, StateWithoutComponentsHasZeroGridAndZeroTable)
{
    CHMMLook look;
    look.m_modelSet.m_vecSize = 2;
    // The second state has no components. PrepareAnalysis leaves grids of 256 points per
    // dimension, which the 2 * 256 entries read below rely on.
    AddTestModel(look.m_modelSet, {{UniformMix(2, 0.0f, 1.0f)}, {}});
    look.PrepareAnalysis();
    ASSERT_EQ(look.m_grids.GetSize(), 2);
    for (int i = 0; i < 2 * 256; ++i)
        EXPECT_EQ(look.m_grids[1][i], 0.0f);
    // An empty state has a mean table of no components and no indexes, and GetMeanIdx answers -1
    // for it.
    EXPECT_EQ(look.m_meanIdxes[1].m_numMixes, 0);
    EXPECT_EQ(look.m_meanIdxes[1].m_idxes.GetSize(), 0);
    EXPECT_EQ(look.GetMeanIdx(1, 0, 0), -1);
    // The zero index depends only on the dimension's range, so the empty state shares state 0's
    // index, and it is a real one.
    EXPECT_EQ(look.GetZeroIdx(1, 1), look.GetZeroIdx(0, 1));
    EXPECT_NE(look.GetZeroIdx(1, 1), -1);
}

// A model of three states with three components each over V = 2, the grids
// computed at G = 5.
class GridAccessorsTest : public testing::Test {
protected:
    void SetUp() override
    {
        look.m_modelSet.m_vecSize = 2;
        const StateSpec state{UniformMix(2, -0.5f, 1.0f), UniformMix(2, 0.0f, 1.0f),
                              UniformMix(2, 0.5f, 1.0f)};
        AddTestModel(look.m_modelSet, {state, state, state});
        // PrepareAnalysis computes the ranges first; the grid size is set after it, so the grids
        // recomputed by ComputeGrid hold 5 points.
        look.PrepareAnalysis();
        look.m_gridSize = 5;
        ASSERT_EQ(look.ComputeGrid(), 0);
    }
    CHMMLook look;
};

TEST_F(GridAccessorsTest, MeanIndexesUntilMinusOne)
{
    // Components 0..2 have real indexes; the first index past them, a negative component, a
    // negative or too large state and a negative dimension all give -1.
    for (int k = 0; k < 3; ++k)
        EXPECT_NE(look.GetMeanIdx(0, 1, k), -1) << "mix " << k;
    EXPECT_EQ(look.GetMeanIdx(0, 1, 3), -1);
    EXPECT_EQ(look.GetMeanIdx(0, 1, -1), -1);
    EXPECT_EQ(look.GetMeanIdx(-1, 1, 0), -1);
    EXPECT_EQ(look.GetMeanIdx(0, -1, 0), -1);
    EXPECT_EQ(look.GetMeanIdx(3, 1, 0), -1);
}

// Unlike the other out-of-range arguments, a dimension at or beyond the vector size throws
// CInvalidArgException, including the largest int.
TEST_F(GridAccessorsTest, MeanIndexOfDimensionBeyondVectorThrows)
{
    EXPECT_THROW(look.GetMeanIdx(0, 2, 0), CInvalidArgException);
    EXPECT_THROW(look.GetMeanIdx(0, 2147483647, 2), CInvalidArgException);
}

TEST_F(GridAccessorsTest, ZeroIndexOutsideTablesIsMinusOne)
{
    // Zero's index in dimension 0 is 2 of 5 points; a dimension past the vector, a negative one
    // and states outside the grids all give -1 without throwing.
    EXPECT_EQ(look.GetZeroIdx(0, 0), 2);
    EXPECT_EQ(look.GetZeroIdx(0, 2), -1);
    EXPECT_EQ(look.GetZeroIdx(0, -1), -1);
    EXPECT_EQ(look.GetZeroIdx(3, 0), -1);
    EXPECT_EQ(look.GetZeroIdx(-1, 0), -1);
}

TEST_F(GridAccessorsTest, StateGridOutsideGridsLeavesSizeUntouched)
{
    // 77 is a sentinel: failed lookups return nullptr and must not write the size.
    int gridSize = 77;
    EXPECT_EQ(look.GetStateGrid(3, &gridSize), nullptr);
    EXPECT_EQ(look.GetStateGrid(-1, &gridSize), nullptr);
    EXPECT_EQ(gridSize, 77);
    // A valid state returns the grid's own buffer, not a copy, and writes the points per
    // dimension.
    EXPECT_EQ(look.GetStateGrid(2, &gridSize), look.m_grids[2].GetData());
    EXPECT_EQ(gridSize, 5);
}

TEST_F(GridAccessorsTest, StateGridSizeIsThatOfTheGridsHeld)
{
    // The size reported is that of the grids held, so a caller sees 5 until ComputeGrid is run
    // again.
    look.m_gridSize = 9;  // changed, not yet recomputed
    int gridSize = 0;
    look.GetStateGrid(0, &gridSize);
    EXPECT_EQ(gridSize, 5);
}

// A refused call: a current model index and a grid size, one of which ComputeGrid must reject.
struct NoGridCase {
    const char* name;
    int curModel;
    int gridSize;
};

class ComputeGridRefusedTest : public testing::TestWithParam<NoGridCase> {};

TEST_P(ComputeGridRefusedTest, KeepsPreviousGrids)
{
    const NoGridCase& c = GetParam();
    CHMMLook look;
    look.m_modelSet.m_vecSize = 1;
    // Model 0 has two states and model 1 one state, so a refusal that rebuilt the tables would
    // show in their sizes.
    AddTestModel(look.m_modelSet, {{Mix1(0.0f, 1.0f)}, {Mix1(1.0f, 1.0f)}});
    AddTestModel(look.m_modelSet, {{Mix1(2.0f, 1.0f)}});
    look.PrepareAnalysis();
    look.m_gridSize = 8;
    ASSERT_EQ(look.ComputeGrid(), 0);
    // A copy of state 1's densities, to prove the refused call leaves them untouched.
    const std::vector<float> before(look.m_grids[1].begin(), look.m_grids[1].end());

    look.m_curModel = c.curModel;
    look.m_gridSize = c.gridSize;
    // Refusal returns -1 and changes nothing: m_gridSize keeps the bad value, all three tables
    // keep two entries, and GetStateGrid still reports the 8 points held.
    EXPECT_EQ(look.ComputeGrid(), -1);
    EXPECT_EQ(look.m_gridSize, c.gridSize);
    ASSERT_EQ(look.m_grids.GetSize(), 2);
    EXPECT_EQ(std::vector<float>(look.m_grids[1].begin(), look.m_grids[1].end()), before);
    EXPECT_EQ(look.m_zeroIdxes.GetSize(), 2);
    EXPECT_EQ(look.m_meanIdxes.GetSize(), 2);
    int gridSize = 0;
    look.GetStateGrid(0, &gridSize);
    EXPECT_EQ(gridSize, 8);
}

// The model count is 2 here, so index 2 is one past the last model.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ComputeGridRefusedTest,
    testing::Values(NoGridCase{"CurrentModelAtModelCount", 2, 8},
                    NoGridCase{"NegativeCurrentModel", -1, 8},
                    NoGridCase{"GridSizeZero", 0, 0},
                    NoGridCase{"NegativeGridSize", 0, -3}),
    RowName());

// A small file can announce as many states and dimensions as its size backs;
// their grids at 256 points once asked for gigabytes. Grids beyond
// kMaxGridFloats are refused before anything is allocated.
TEST(ComputeGrid, GridsOfManyAnnouncedStatesBeyondTheBoundAreRefused)
{
    // Thirty-nine dimensions; states is one more than the number of 39 x 256 grids that fit in
    // kMaxGridFloats, so the total at 256 points just passes the bound.
    CHMMLook look;
    look.m_modelSet.m_vecSize = 39;
    const int index = AddTestModel(look.m_modelSet, {{UniformMix(39, 0.0f, 1.0f)}});
    const int states = static_cast<int>(kMaxGridFloats / (39 * 256)) + 1;
    look.m_modelSet.m_models[index].SetNumStates(states);
    // PrepareAnalysis already leaves no grids at this size, since the same bound applies to the
    // grids it computes.
    look.PrepareAnalysis();
    EXPECT_EQ(look.m_grids.GetSize(), 0);
    look.m_gridSize = 256;
    EXPECT_EQ(look.ComputeGrid(), -1);
    EXPECT_EQ(look.m_grids.GetSize(), 0);
    // At one point per dimension the same states take 256 times less and are accepted, one grid
    // per state.
    look.m_gridSize = 1;
    ASSERT_EQ(look.ComputeGrid(), 0);
    EXPECT_EQ(look.m_grids.GetSize(), states);
}

// A model whose grids are refused used to keep the previous model's grids,
// which the page then drew under its name: another model's grids are
// emptied, and the refusal says why.
TEST(ComputeGrid, RefusalForAnotherModelEmptiesTheGrids)
{
    CHMMLook look;
    look.m_modelSet.m_vecSize = 39;
    // Model 0 has two states of normal size; the big model differs only in its state count.
    AddTestModel(look.m_modelSet, {{UniformMix(39, 0.0f, 1.0f)}, {UniformMix(39, 1.0f, 1.0f)}});
    const int big = AddTestModel(look.m_modelSet, {{UniformMix(39, 0.0f, 1.0f)}});
    const int states = static_cast<int>(kMaxGridFloats / (39 * 256)) + 1;
    look.m_modelSet.m_models[big].SetNumStates(states);
    look.PrepareAnalysis();
    ASSERT_EQ(look.m_grids.GetSize(), 2);
    // An empty refusal text means the grids of model 0 may be computed.
    EXPECT_EQ(look.GridRefusal(0), "");

    look.m_curModel = big;
    // The refusal for another model empties the grids and both index tables, so GetStateGrid
    // returns nullptr for every state and nothing of model 0 stays behind.
    EXPECT_EQ(look.ComputeGrid(), -1);
    EXPECT_EQ(look.m_grids.GetSize(), 0);
    EXPECT_EQ(look.m_zeroIdxes.GetSize(), 0);
    EXPECT_EQ(look.m_meanIdxes.GetSize(), 0);
    int gridSize = 77;
    EXPECT_EQ(look.GetStateGrid(0, &gridSize), nullptr);
    // The refusal text names the states, the dimensions, the grid size and the limit, in that
    // order.
    EXPECT_EQ(look.GridRefusal(big), std::to_string(states) +
              " states x 39 dimensions x 256 grid points exceed the limit of 67108864 grid values");

    // Back to the first model: computed again.
    look.m_curModel = 0;
    // The empty tables are no obstacle: model 0 is computed anew with its two states.
    ASSERT_EQ(look.ComputeGrid(), 0);
    EXPECT_EQ(look.m_grids.GetSize(), 2);
}

TEST(ComputeGrid, RefusalTexts)
{
    CHMMLook look;
    look.m_modelSet.m_vecSize = 1;
    AddTestModel(look.m_modelSet, {{Mix1(0.0f, 1.0f)}});
    // Before PrepareAnalysis the ranges are missing; a model index one past the count is reported
    // before the ranges are looked at.
    EXPECT_EQ(look.GridRefusal(0), "the value ranges were never computed");
    EXPECT_EQ(look.GridRefusal(1), "there is no model 1");
    look.PrepareAnalysis();
    look.m_gridSize = 0;
    EXPECT_EQ(look.GridRefusal(0), "grid size 0 is below 1");
}

TEST(ComputeGrid, EmptySetHasNoCurrentModel)
{
    // A default look has no models, so there is no current model to compute and the grids stay
    // empty.
    CHMMLook look;
    EXPECT_EQ(look.ComputeGrid(), -1);
    EXPECT_EQ(look.m_grids.GetSize(), 0);
}

TEST(ComputeGrid, RangesNeverComputedIsRefused)
{
    CHMMLook look;
    look.m_modelSet.m_vecSize = 1;
    AddTestModel(look.m_modelSet, {{Mix1(0.0f, 1.0f)}});
    // Without PrepareAnalysis the ranges were never computed, so the call is refused and nothing
    // is allocated.
    EXPECT_EQ(look.ComputeGrid(), -1);
    EXPECT_EQ(look.m_grids.GetSize(), 0);
}

TEST(ComputeGrid, ShortComponentVectorThrowsBeforeAnyChange)
{
    CHMMLook look;
    look.m_modelSet.m_vecSize = 1;
    AddTestModel(look.m_modelSet, {{Mix1(0.0f, 1.0f)}});
    look.PrepareAnalysis();
    // The vector now claims two dimensions and four range values exist, but the component holds
    // one mean and one variance, so reading dimension 1 would run past them.
    look.m_modelSet.m_vecSize = 2;  // the component now lacks dimension 1
    look.m_ranges.SetSize(4);
    look.m_gridSize = 7;
    // The throw comes before any change: the 256-point grids from PrepareAnalysis and the grid
    // size 7 both stay.
    EXPECT_THROW(look.ComputeGrid(), CInvalidArgException);
    EXPECT_EQ(look.m_grids[0].GetSize(), 256);
    EXPECT_EQ(look.m_gridSize, 7);
}

TEST(ComputeGrid, ShrinksTablesToNewModel)
{
    CHMMLook look;
    look.m_modelSet.m_vecSize = 1;
    // Model 0 has two states, the second with two components; model 1 has one state of one
    // component.
    AddTestModel(look.m_modelSet, {{Mix1(0.0f, 1.0f)}, {Mix1(1.0f, 1.0f), Mix1(2.0f, 1.0f)}});
    AddTestModel(look.m_modelSet, {{Mix1(2.0f, 1.0f)}});
    look.PrepareAnalysis();
    look.m_curModel = 1;
    // Switching to the smaller model shrinks all three tables to its one state and the mean table
    // to its one component.
    ASSERT_EQ(look.ComputeGrid(), 0);
    EXPECT_EQ(look.m_grids.GetSize(), 1);
    EXPECT_EQ(look.m_zeroIdxes.GetSize(), 1);
    EXPECT_EQ(look.m_meanIdxes.GetSize(), 1);
    EXPECT_EQ(look.m_meanIdxes[0].m_numMixes, 1);
}

// Regression: above 65536 points the 16-bit tables would wrap round and name
// a point near the bottom of the range for a mean at the top.
TEST(ComputeGrid, GridSizeAbove16BitIndexesIsCapped)
{
    CHMMLook look;
    // 70000 points are asked for; a mean at the top of [0, 100000] must get the last index after
    // capping, and the mean at 0 must get index 0.
    MakeOneDimSet(look, 0.0f, 100000.0f, {Mix1(100000.0f, 1.0f), Mix1(0.0f, 1.0f)}, 70000);
    ASSERT_EQ(look.ComputeGrid(), 0);
    // The cap is written back into m_gridSize, so later checks of the grid size see kMaxGridSize,
    // not 70000.
    EXPECT_EQ(look.m_gridSize, kMaxGridSize);
    int gridSize = 0;
    look.GetStateGrid(0, &gridSize);
    EXPECT_EQ(gridSize, kMaxGridSize);
    EXPECT_EQ(look.m_grids[0].GetSize(), kMaxGridSize);
    EXPECT_EQ(look.GetMeanIdx(0, 0, 0), kMaxGridSize - 1);
    EXPECT_EQ(look.GetMeanIdx(0, 0, 1), 0);
    EXPECT_EQ(look.GetZeroIdx(0, 0), 0);
}

TEST(ComputeGrid, GridSizeAtCapIsKept)
{
    CHMMLook look;
    // A grid size exactly at the cap is not reduced; the mean at the top bound is the last point.
    MakeOneDimSet(look, -1.0f, 1.0f, {Mix1(1.0f, 1.0f)}, kMaxGridSize);
    ASSERT_EQ(look.ComputeGrid(), 0);
    EXPECT_EQ(look.m_gridSize, kMaxGridSize);
    EXPECT_EQ(look.GetMeanIdx(0, 0, 0), kMaxGridSize - 1);
}

// The plain algorithm: scalar formula, linear nearest-value search, state by
// state and dimension by dimension.
struct ReferenceGrid {
    // One entry per state: densities laid out d * gridSize + g, one zero index per dimension, and
    // mean indexes laid out d * numMixes + k.
    std::vector<std::vector<float>> grids;
    std::vector<std::vector<int>> zeroIdxes;
    std::vector<std::vector<int>> meanIdxes;
};

// Requires a valid m_curModel and 2 * vecSize range values. Points are rebuilt per dimension into
// one shared buffer; each density sums weight times GaussDensity over the components, widening to
// double for each product and rounding the running sum back to float after each step.
ReferenceGrid ComputeReference(const CHMMLook& look)
{
    const CHMMModel& model = look.m_modelSet.m_models[look.m_curModel];
    const int vecSize = look.m_modelSet.m_vecSize;
    const int gridSize = look.m_gridSize;
    ReferenceGrid ref;
    std::vector<float> points(static_cast<std::size_t>(gridSize));
    for (const CHMMState& state : model.m_states) {
        const int numMixes = state.m_mixes.GetSize();
        std::vector<float> grid(static_cast<std::size_t>(gridSize * vecSize));
        std::vector<int> zero(static_cast<std::size_t>(vecSize));
        std::vector<int> means(static_cast<std::size_t>(numMixes * vecSize));
        for (int d = 0; d < vecSize; ++d) {
            const double lo = look.m_ranges[2 * d];
            // The step is computed in double and rounded to float, then each point is lo plus g
            // steps in double, rounded to float; ComputeGrid must reproduce this to match at 1
            // ulp.
            const float step = static_cast<float>((look.m_ranges[2 * d + 1] - lo) / (gridSize - 1));
            for (int g = 0; g < gridSize; ++g)
                points[static_cast<std::size_t>(g)] = static_cast<float>(lo + g * static_cast<double>(step));
            // NearestIndex does the plain linear search, the baseline for the tie and clamping
            // rules checked above.
            zero[static_cast<std::size_t>(d)] = NearestIndex(0.0f, points.data(), gridSize);
            for (int k = 0; k < numMixes; ++k)
                means[static_cast<std::size_t>(d * numMixes + k)] =
                    NearestIndex(state.m_mixes[k].m_mean[d], points.data(), gridSize);
            for (int g = 0; g < gridSize; ++g) {
                float sum = 0.0f;
                for (const CMix& mix : state.m_mixes)
                    sum = static_cast<float>(sum + static_cast<double>(mix.m_weight) *
                        GaussDensity(points[static_cast<std::size_t>(g)], mix.m_mean[d], mix.m_variance[d]));
                grid[static_cast<std::size_t>(d * gridSize + g)] = sum;
            }
        }
        ref.grids.push_back(grid);
        ref.zeroIdxes.push_back(zero);
        ref.meanIdxes.push_back(means);
    }
    return ref;
}

// A random model of three states over seven dimensions.
void MakeRandomSet(CHMMLook& look, unsigned seed)
{
    // A fixed seed makes each model reproducible. Means lie in [-20, 20], variances are e to a
    // power in [-6, 4], and a state may get 0 to 6 components, so some states are empty.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> mean(-20.0f, 20.0f);
    std::uniform_real_distribution<float> logVar(-6.0f, 4.0f);
    std::uniform_real_distribution<float> weight(0.0f, 1.0f);
    std::uniform_int_distribution<int> numMixes(0, 6);
    constexpr int vecSize = 7;
    look.m_modelSet.m_vecSize = vecSize;
    std::vector<StateSpec> states(3);
    for (StateSpec& state : states) {
        for (int k = numMixes(rng); k > 0; --k) {
            MixSpec mix{weight(rng), {}, {}};
            for (int d = 0; d < vecSize; ++d) {
                mix.mean.push_back(mean(rng));
                mix.variance.push_back(std::exp(logVar(rng)));
            }
            state.push_back(mix);
        }
    }
    AddTestModel(look.m_modelSet, states);
}

class GridAgainstFormulaTest : public testing::TestWithParam<int> {};

TEST_P(GridAgainstFormulaTest, MatchesPlainAlgorithm)
{
    // Six random models at each grid size; densities may differ by one unit in the last place,
    // while indexes must match exactly.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        CHMMLook look;
        MakeRandomSet(look, seed);
        look.PrepareAnalysis();
        look.m_gridSize = GetParam();
        ASSERT_EQ(look.ComputeGrid(), 0);
        const ReferenceGrid ref = ComputeReference(look);
        for (int s = 0; s < look.m_grids.GetSize(); ++s) {
            const auto& grid = ref.grids[static_cast<std::size_t>(s)];
            for (int i = 0; i < static_cast<int>(grid.size()); ++i)
                ASSERT_LE(UlpDistance(look.m_grids[s][i], grid[static_cast<std::size_t>(i)]), 1)
                    << "seed " << seed << " state " << s << " entry " << i;
            for (int d = 0; d < 7; ++d) {
                ASSERT_EQ(look.GetZeroIdx(s, d), ref.zeroIdxes[static_cast<std::size_t>(s)][static_cast<std::size_t>(d)]);
                // The component count comes from the look's own table, so an empty state checks no
                // mean indexes.
                const int numMixes = look.m_meanIdxes[s].m_numMixes;
                for (int k = 0; k < numMixes; ++k)
                    ASSERT_EQ(look.GetMeanIdx(s, d, k),
                              ref.meanIdxes[static_cast<std::size_t>(s)][static_cast<std::size_t>(d * numMixes + k)])
                        << "seed " << seed << " state " << s << " dim " << d << " mix " << k;
            }
        }
    }
}

// Sizes cover a single point, two points, small odd sizes, the size PrepareAnalysis leaves and a
// size above it.
INSTANTIATE_TEST_SUITE_P(GridSizes, GridAgainstFormulaTest, testing::Values(1, 2, 5, 37, 256, 1001));

} // namespace

// ---- threads and kept grids ---------------------------------------------------

namespace {

// A look of numStates states of numMixes random components over vecSize
// dimensions (a second model of other values beside it), ranges prepared,
// at gridSize.
void MakeRandomLook(CHMMLook& look, int numStates, int numMixes, int vecSize, int gridSize,
                    unsigned seed)
{
    // Both models are drawn from one generator in turn, so "b" gets values different from "a";
    // equal seeds still give equal looks. Every component has weight 1 / numMixes.
    std::mt19937 rng(seed);
    std::normal_distribution<float> mean(0.0f, 3.0f);
    std::lognormal_distribution<float> variance(0.0f, 1.0f);
    look.m_modelSet.m_vecSize = vecSize;
    for (int m = 0; m < 2; ++m) {
        std::vector<StateSpec> states(static_cast<std::size_t>(numStates));
        for (StateSpec& state : states)
            for (int k = 0; k < numMixes; ++k) {
                MixSpec mix{1.0f / static_cast<float>(numMixes), {}, {}};
                for (int d = 0; d < vecSize; ++d) {
                    mix.mean.push_back(mean(rng));
                    mix.variance.push_back(variance(rng));
                }
                state.push_back(mix);
            }
        AddTestModel(look.m_modelSet, states, m == 0 ? "a" : "b");
    }
    // PrepareAnalysis computes the ranges over this set; the grid size is set afterwards, so the
    // next ComputeGrid computes at gridSize.
    look.PrepareAnalysis();
    look.m_gridSize = gridSize;
}

// Bit-for-bit equality of the grids and tables of two looks.
void ExpectSameGrids(CHMMLook& a, CHMMLook& b)
{
    // Densities are compared with memcmp, so even NaN values or different zero signs must match
    // bit for bit; index tables are compared entry by entry.
    ASSERT_EQ(a.m_grids.GetSize(), b.m_grids.GetSize());
    for (int s = 0; s < a.m_grids.GetSize(); ++s) {
        ASSERT_EQ(a.m_grids[s].GetSize(), b.m_grids[s].GetSize());
        EXPECT_EQ(std::memcmp(a.m_grids[s].GetData(), b.m_grids[s].GetData(),
                              sizeof(float) * static_cast<std::size_t>(a.m_grids[s].GetSize())),
                  0)
            << "state " << s;
        EXPECT_EQ(a.m_zeroIdxes[s].GetSize(), b.m_zeroIdxes[s].GetSize());
        for (int d = 0; d < a.m_zeroIdxes[s].GetSize(); ++d)
            EXPECT_EQ(a.m_zeroIdxes[s][d], b.m_zeroIdxes[s][d]);
        ASSERT_EQ(a.m_meanIdxes[s].m_idxes.GetSize(), b.m_meanIdxes[s].m_idxes.GetSize());
        for (int i = 0; i < a.m_meanIdxes[s].m_idxes.GetSize(); ++i)
            EXPECT_EQ(a.m_meanIdxes[s].m_idxes[i], b.m_meanIdxes[s].m_idxes[i]);
    }
}

// A size for the threading check: states, components per state, dimensions, points per dimension
// and threads asked for.
struct ThreadCase {
    const char* name;
    int states;
    int mixes;
    int vecSize;
    int gridSize;
    int threads;
};

class GridThreadsTest : public testing::TestWithParam<ThreadCase> {};

TEST_P(GridThreadsTest, SameBitsAsOneThread)
{
    const ThreadCase& c = GetParam();
    CHMMLook one;
    CHMMLook many;
    // Same seed for both looks, so any difference in the grids can come only from the thread
    // count.
    MakeRandomLook(one, c.states, c.mixes, c.vecSize, c.gridSize, 7);
    MakeRandomLook(many, c.states, c.mixes, c.vecSize, c.gridSize, 7);
    one.m_gridThreads = 1;
    many.m_gridThreads = c.threads;
    // Both models are computed in turn, so the second call also checks switching models with
    // threads.
    for (int model : {0, 1}) {
        one.m_curModel = model;
        many.m_curModel = model;
        ASSERT_EQ(one.ComputeGrid(), 0);
        ASSERT_EQ(many.ComputeGrid(), 0);
        ExpectSameGrids(one, many);
    }
}

// Grids large enough to be shared out (above a million densities) and small
// ones, odd state counts, more threads than dimensions or cores.
INSTANTIATE_TEST_SUITE_P(
    Sizes, GridThreadsTest,
    testing::Values(ThreadCase{"Small", 3, 2, 5, 17, 2},
                    ThreadCase{"ThreeStatesFine", 3, 8, 13, 4099, 2},
                    ThreadCase{"FiveStates", 5, 4, 39, 2053, 3},
                    ThreadCase{"OneStateManyThreads", 1, 32, 7, 8192, 16},
                    ThreadCase{"SevenStatesOddDims", 7, 3, 25, 2053, 4}),
    RowName{});

// Two callers at once (a window's grids and a page export, say): one takes
// the kept threads, the other starts its own; both give one thread's bits.
TEST(ComputeGridTables, TwoCallersAtOnceBothGiveOneThreadsGrids)
{
    // The one-thread look gives the bits every concurrent caller must match.
    CHMMLook one;
    MakeRandomLook(one, 3, 8, 13, 4099, 5);
    one.m_gridThreads = 1;
    ASSERT_EQ(one.ComputeGrid(), 0);
    // All four callers share one request and each writes only to its own tables.
    const CGridRequest request = one.MakeGridRequest();
    CGridTables tables[4];
    std::vector<std::thread> callers;
    for (CGridTables& t : tables)
        callers.emplace_back([&request, &t] { ComputeGridTables(request, 2, &t); });
    for (std::thread& caller : callers)
        caller.join();
    for (const CGridTables& t : tables) {
        ASSERT_EQ(t.m_grids.GetSize(), one.m_grids.GetSize());
        for (int s = 0; s < t.m_grids.GetSize(); ++s)
            EXPECT_EQ(std::memcmp(t.m_grids[s].GetData(), one.m_grids[s].GetData(),
                                  sizeof(float) * static_cast<std::size_t>(one.m_grids[s].GetSize())),
                      0);
    }
}

TEST(ComputeGridTables, CancelledWorkSaysSo)
{
    // Thirteen dimensions over three states, with the progress counter passed along.
    CHMMLook look;
    MakeRandomLook(look, 3, 4, 13, 4096, 3);
    const CGridRequest request = look.MakeGridRequest();
    ASSERT_EQ(request.m_model, 0);
    std::atomic<bool> cancel{true};
    std::atomic<int> done{0};
    CGridTables tables;
    // With cancel already set the call returns false and reports no progress.
    EXPECT_FALSE(ComputeGridTables(request, 2, &tables, &cancel, &done));
    EXPECT_EQ(done.load(), 0);
    cancel = false;
    EXPECT_TRUE(ComputeGridTables(request, 2, &tables, &cancel, &done));
    // The finished count is 13, the dimension count here, not states times dimensions.
    EXPECT_EQ(done.load(), 13);
}

// What the grids are kept through, and what makes them new.
TEST(KeptGrids, KeptUntilAnInputChanges)
{
    // Computed once, the grids are current; the stamp below tells a recomputation from a kept
    // result.
    CHMMLook look;
    MakeRandomLook(look, 3, 2, 4, 64, 11);
    ASSERT_EQ(look.ComputeGrid(), 0);
    EXPECT_TRUE(look.GridsCurrent());
    const float* kept = look.m_grids[0].GetData();
    // A stamp in the grids held shows whether ComputeGrid computed again.
    const float first = look.m_grids[0][0];
    look.m_grids[0][0] = -7.0f;
    // A second call with nothing changed keeps the stamp and the same buffer, so it computed
    // nothing.
    ASSERT_EQ(look.ComputeGrid(), 0);
    EXPECT_EQ(look.m_grids[0][0], -7.0f);
    EXPECT_EQ(look.m_grids[0].GetData(), kept);

    struct Change {
        const char* name;
        void (*apply)(CHMMLook&);
    };
    // Each change touches one input: grid size, model, one ulp off a range bound, a mean, a
    // variance, a weight, an added component, or emptied grids. Any of them must make the kept
    // grids stale.
    const Change changes[] = {
        {"grid size", [](CHMMLook& l) { l.m_gridSize = 65; }},
        {"model", [](CHMMLook& l) { l.m_curModel = 1; }},
        {"range", [](CHMMLook& l) { l.m_ranges[0] = std::nextafter(l.m_ranges[0], -1e9f); }},
        {"mean", [](CHMMLook& l) { l.m_modelSet.m_models[0].m_states[2].m_mixes[1].m_mean[3] += 0.5f; }},
        {"variance", [](CHMMLook& l) { l.m_modelSet.m_models[0].m_states[0].m_mixes[0].m_variance[0] *= 2; }},
        {"weight", [](CHMMLook& l) { l.m_modelSet.m_models[0].m_states[1].m_mixes[0].m_weight = 0.25f; }},
        {"component added", [](CHMMLook& l) {
             l.m_modelSet.m_models[0].m_states[1].AddMix(4);
         }},
        {"grids emptied", [](CHMMLook& l) { l.m_grids.SetSize(0); }},
    };
    for (const Change& change : changes) {
        CHMMLook fresh;
        MakeRandomLook(fresh, 3, 2, 4, 64, 11);
        ASSERT_EQ(fresh.ComputeGrid(), 0);
        // Same seed and set, so the first density equals the one from the look above before the
        // stamp is written.
        ASSERT_EQ(fresh.m_grids[0][0], first);
        fresh.m_grids[0][0] = -7.0f;
        change.apply(fresh);
        EXPECT_FALSE(fresh.GridsCurrent()) << change.name;
        ASSERT_EQ(fresh.ComputeGrid(), 0) << change.name;
        EXPECT_TRUE(fresh.GridsCurrent()) << change.name;
        // Computed again: equal to a look that never held grids.
        CHMMLook reference;
        MakeRandomLook(reference, 3, 2, 4, 64, 11);
        change.apply(reference);
        // The reference forgets any grids first, so its result is a computation from scratch to
        // compare against.
        reference.ForgetGrids();
        ASSERT_EQ(reference.ComputeGrid(), 0) << change.name;
        ExpectSameGrids(fresh, reference);
    }
}

TEST(KeptGrids, AdoptedOnlyWhileTheRequestStands)
{
    CHMMLook look;
    MakeRandomLook(look, 3, 2, 6, 128, 5);
    // The request records the inputs; tables are computed from it apart from the look.
    CGridRequest request = look.MakeGridRequest();
    CGridTables tables;
    ASSERT_TRUE(ComputeGridTables(request, 2, &tables));
    // The grid size changed meanwhile (another Stretch): the grids are stale.
    look.m_gridSize = 134;
    CGridTables copy = tables;
    // The grid size no longer matches the request, so the tables are refused and the look stays
    // without current grids.
    EXPECT_FALSE(look.AdoptGrids(std::move(copy), request));
    EXPECT_FALSE(look.GridsCurrent());
    look.m_gridSize = 128;
    // With the grid size restored the request stands again and the same tables are taken in.
    ASSERT_TRUE(look.AdoptGrids(std::move(tables), request));
    EXPECT_TRUE(look.GridsCurrent());
    int gridSize = 0;
    // The adopted grids are read as the look's own: 128 points per dimension, equal bit for bit to
    // a look that computed them itself.
    ASSERT_NE(look.GetStateGrid(2, &gridSize), nullptr);
    EXPECT_EQ(gridSize, 128);
    CHMMLook reference;
    MakeRandomLook(reference, 3, 2, 6, 128, 5);
    ASSERT_EQ(reference.ComputeGrid(), 0);
    ExpectSameGrids(look, reference);
}

TEST(KeptGrids, RequestOfARefusedModelIsEmpty)
{
    CHMMLook look;
    MakeRandomLook(look, 3, 2, 6, 128, 5);
    // A grid size of 0 or a model index past the two models gives a request naming model -1, and
    // no grids become current.
    look.m_gridSize = 0;
    EXPECT_EQ(look.MakeGridRequest().m_model, -1);
    look.m_gridSize = 16;
    look.m_curModel = 2;
    EXPECT_EQ(look.MakeGridRequest().m_model, -1);
    EXPECT_FALSE(look.GridsCurrent());
}

}  // namespace
