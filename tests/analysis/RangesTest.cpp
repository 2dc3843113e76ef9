// Value ranges: one dimension's range from given components, the group
// unifications and the post-load sequence.
#include "ModelBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// A range that no component reaches keeps these values, with low above high. Any real value then
// replaces them.
constexpr float kLowStart = 1000000.0f;
constexpr float kHighStart = -1000000.0f;

struct RangeCase {
    const char* name;
    std::vector<std::pair<float, float>> mixes;  // mean, variance in the one dimension
    float low;
    float high;
};

class ComputeRangesTest : public testing::TestWithParam<RangeCase> {};

// One dimension, one model, one state, with the row's components.
TEST_P(ComputeRangesTest, GivesRangeOfComponents)
{
    const RangeCase& c = GetParam();
    CHMMLook look;
    look.m_modelSet.m_vecSize = 1;
    StateSpec state;
    for (const auto& [mean, variance] : c.mixes)
        state.push_back(MixSpec{1.0f, {mean}, {variance}});
    AddTestModel(look.m_modelSet, {state});

    // On success ComputeRanges returns 0 and stores a low and a high for each dimension.
    EXPECT_EQ(look.ComputeRanges(), 0);
    ASSERT_EQ(look.m_ranges.GetSize(), 2);
    EXPECT_EQ(look.m_ranges[0], c.low);
    EXPECT_EQ(look.m_ranges[1], c.high);
}

// A component covers its mean plus or minus three standard deviations. With mean 1 and variance 4,
// sd is 2, giving [-5, 7]. With two components, -1 ± 3 and 2 ± 1.5 join to give [-4, 3.5]. A
// negative variance adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ComputeRangesTest,
    testing::Values(
        RangeCase{"MeanOneVarianceFour", {{1.0f, 4.0f}}, -5.0f, 7.0f},
        RangeCase{"VarianceZeroGivesMeanAsBothEnds", {{2.5f, 0.0f}}, 2.5f, 2.5f},
        RangeCase{"TwoComponents", {{-1.0f, 1.0f}, {2.0f, 0.25f}}, -4.0f, 3.5f},
        RangeCase{"NegativeVarianceContributesNothing", {{0.0f, -1.0f}}, kLowStart, kHighStart},
        RangeCase{"NegativeVarianceBesideValidOne", {{0.0f, -1.0f}, {1.0f, 4.0f}}, -5.0f, 7.0f},
        RangeCase{"NoComponents", {}, kLowStart, kHighStart}),
    RowName());

TEST(ComputeRanges, EmptySetGivesStartingValuesForEveryDimension)
{
    CHMMLook look;
    look.m_modelSet.m_vecSize = 3;
    EXPECT_EQ(look.ComputeRanges(), 0);
    // Two entries for each dimension, all still the starting values.
    ASSERT_EQ(look.m_ranges.GetSize(), 6);
    for (int d = 0; d < 3; ++d) {
        EXPECT_EQ(look.m_ranges[2 * d], kLowStart);
        EXPECT_EQ(look.m_ranges[2 * d + 1], kHighStart);
    }
}

TEST(ComputeRanges, SpansEveryModelAndState)
{
    CHMMLook look;
    look.m_modelSet.m_vecSize = 2;
    AddTestModel(look.m_modelSet, {{MixSpec{1.0f, {0.0f, 10.0f}, {1.0f, 1.0f}}}});
    // The second model's first state has no components; its second state still counts. Dimension 0
    // gives 0 ± 3 and 5 ± 6, so [-3, 11]. Dimension 1 gives 10 ± 3 and -10 ± 3, so [-13, 13].
    AddTestModel(look.m_modelSet, {{}, {MixSpec{1.0f, {5.0f, -10.0f}, {4.0f, 1.0f}}}});
    look.ComputeRanges();
    const std::vector<float> expected{-3.0f, 11.0f, -13.0f, 13.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(look.m_ranges[i], expected[static_cast<std::size_t>(i)]) << "entry " << i;
}

// One value read as nan or infinity never widens a range to infinity: the
// other models of the set keep their group's range.
TEST(ComputeRanges, NonFiniteValuesAreLeftOut)
{
    CHMMLook look;
    look.m_modelSet.m_vecSize = 2;
    // This model's dimension 0 has an infinite mean and its dimension 1 a NaN variance, so neither
    // counts. Only the second model's dimension 0 (5 ± 6, so [-1, 11]) and dimension 1 (-10 ± 3,
    // so [-13, -7]) remain.
    AddTestModel(look.m_modelSet, {{MixSpec{1.0f, {INFINITY, 10.0f}, {1.0f, NAN}}}});
    AddTestModel(look.m_modelSet, {{MixSpec{1.0f, {5.0f, -10.0f}, {4.0f, 1.0f}}}});
    look.ComputeRanges();
    const std::vector<float> expected{-1.0f, 11.0f, -13.0f, -7.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(look.m_ranges[i], expected[static_cast<std::size_t>(i)]) << "entry " << i;
}

TEST(ComputeRanges, ShortComponentVectorThrowsAndKeepsRanges)
{
    CHMMLook look;
    look.m_modelSet.m_vecSize = 2;
    // One mean and variance for a vector size of 2. The exception comes out, and the ranges stay
    // empty, size 0.
    AddTestModel(look.m_modelSet, {{MixSpec{1.0f, {0.0f}, {1.0f}}}});
    EXPECT_THROW(look.ComputeRanges(), CInvalidArgException);
    EXPECT_EQ(look.m_ranges.GetSize(), 0);
}

// Ten dimensions whose own range is [d, d + 0.5].
void SetStaircaseRanges(CHMMLook& look)
{
    look.m_modelSet.m_vecSize = 10;
    // Two entries for each dimension: low at 2d, high at 2d + 1.
    look.m_ranges.SetSize(20);
    for (int d = 0; d < 10; ++d) {
        look.m_ranges[2 * d] = static_cast<float>(d);
        look.m_ranges[2 * d + 1] = static_cast<float>(d) + 0.5f;
    }
}

struct UnifyCase {
    const char* name;
    int first;
    int count;
    // unifiedFirst equal to unifiedLast, as in 0 and 0, means that no dimension changes.
    int unifiedFirst;  // dims unifiedFirst .. unifiedLast-1 get one range
    int unifiedLast;
};

class UnifyRangesTest : public testing::TestWithParam<UnifyCase> {};

// Each dimension in the group gets the smallest low and the largest high of the group. For
// dimensions 2 to 4 that is [2, 4.5]. Every other dimension keeps its own staircase range.
TEST_P(UnifyRangesTest, UnifiesOnlyTheGroup)
{
    const UnifyCase& c = GetParam();
    CHMMLook look;
    SetStaircaseRanges(look);
    EXPECT_EQ(look.UnifyRanges(c.first, c.count), 0);
    for (int d = 0; d < 10; ++d) {
        const bool inGroup = d >= c.unifiedFirst && d < c.unifiedLast;
        const float low = inGroup ? static_cast<float>(c.unifiedFirst) : static_cast<float>(d);
        const float high = inGroup ? static_cast<float>(c.unifiedLast - 1) + 0.5f
                                   : static_cast<float>(d) + 0.5f;
        EXPECT_EQ(look.m_ranges[2 * d], low) << "dim " << d;
        EXPECT_EQ(look.m_ranges[2 * d + 1], high) << "dim " << d;
    }
}

// A count of -1 runs to the last dimension, a count of 0 changes nothing, and an oversized count
// stops at dimension 9. A first dimension equal to the vector size changes nothing. The maximum
// int count must stop at dimension 9 without first + count overflowing.
INSTANTIATE_TEST_SUITE_P(
    Groups, UnifyRangesTest,
    testing::Values(UnifyCase{"InsideTheVector", 2, 3, 2, 5},
                    UnifyCase{"NegativeCountRunsToLastDimension", 5, -1, 5, 10},
                    UnifyCase{"ZeroCountChangesNothing", 5, 0, 0, 0},
                    UnifyCase{"CountBeyondEndStopsAtLastDimension", 8, 5, 8, 10},
                    UnifyCase{"FirstAtVectorSizeChangesNothing", 10, 3, 0, 0},
                    UnifyCase{"CountOfOneKeepsTheRange", 4, 1, 4, 5},
                    UnifyCase{"HugeCountDoesNotOverflow", 3, 2147483647, 3, 10}),
    RowName());

TEST(UnifyRanges, StartingValuesArePartOfTheResult)
{
    CHMMLook look;
    look.m_modelSet.m_vecSize = 2;
    look.m_ranges.SetSize(4);
    const float given[] = {2000000.0f, -2000000.0f, 3000000.0f, -3000000.0f};
    for (int i = 0; i < 4; ++i)
        look.m_ranges[i] = given[i];
    // Both given lows lie above kLowStart and both highs below kHighStart, yet the result is the
    // starting pair. The unified range is therefore folded from the starting values, not from the
    // group's first dimension.
    EXPECT_EQ(look.UnifyRanges(0, 2), 0);
    for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(look.m_ranges[2 * d], kLowStart);
        EXPECT_EQ(look.m_ranges[2 * d + 1], kHighStart);
    }
}

struct UnifyFailureCase {
    const char* name;
    int rangeEntries;
    int first;
    int count;
    int expected;
};

class UnifyRangesFailureTest : public testing::TestWithParam<UnifyFailureCase> {};

// On failure UnifyRanges returns -1 and leaves the size and every entry as they were.
TEST_P(UnifyRangesFailureTest, ReturnsWithoutChange)
{
    const UnifyFailureCase& c = GetParam();
    CHMMLook look;
    look.m_modelSet.m_vecSize = 3;
    look.m_ranges.SetSize(c.rangeEntries);
    for (int i = 0; i < c.rangeEntries; ++i)
        look.m_ranges[i] = static_cast<float>(i);
    EXPECT_EQ(look.UnifyRanges(c.first, c.count), c.expected);
    ASSERT_EQ(look.m_ranges.GetSize(), c.rangeEntries);
    for (int i = 0; i < c.rangeEntries; ++i)
        EXPECT_EQ(look.m_ranges[i], static_cast<float>(i));
}

// Ranges are never computed, there are 5 entries where a vector size of 3 needs 6, or the first
// dimension is negative. A zero count still returns 0 on empty ranges.
INSTANTIATE_TEST_SUITE_P(
    Failures, UnifyRangesFailureTest,
    testing::Values(UnifyFailureCase{"NeverComputed", 0, 0, 12, -1},
                    UnifyFailureCase{"FewerThanTwoPerDimension", 5, 0, 2, -1},
                    UnifyFailureCase{"NeverComputedZeroCountIsStillZero", 0, 0, 0, 0},
                    UnifyFailureCase{"NegativeFirst", 6, -1, 2, -1}),
    RowName());

// A model set of vecSize dimensions whose dimension d has the range
// [d - 3, d + 3] (one component, mean d, variance 1).
void LoadStaircaseModel(CHMMLook& look, int vecSize)
{
    look.m_modelSet.m_vecSize = vecSize;
    // Variance 1 in every dimension with mean d, so dimension d has the range [d - 3, d + 3].
    MixSpec mix{1.0f, {}, std::vector<float>(static_cast<std::size_t>(vecSize), 1.0f)};
    for (int d = 0; d < vecSize; ++d)
        mix.mean.push_back(static_cast<float>(d));
    AddTestModel(look.m_modelSet, {{mix}});
}

struct GroupCase {
    const char* name;
    int vecSize;
    std::vector<std::pair<float, float>> expected;  // per dimension: low, high
    // An empty kind means none is given.
    const char* parmKind = "";                        // as the options name it
};

std::vector<std::pair<float, float>> Repeat(int n, float low, float high)
{
    return std::vector<std::pair<float, float>>(static_cast<std::size_t>(n), {low, high});
}

std::vector<std::pair<float, float>> Concat(std::vector<std::vector<std::pair<float, float>>> parts)
{
    std::vector<std::pair<float, float>> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

class PrepareAnalysisGroupsTest : public testing::TestWithParam<GroupCase> {};

TEST_P(PrepareAnalysisGroupsTest, UnifiesEachGroup)
{
    const GroupCase& c = GetParam();
    CHMMLook look;
    LoadStaircaseModel(look, c.vecSize);
    look.m_modelSet.m_parmKind = c.parmKind;
    // PrepareAnalysis computes the ranges, then unifies the groups chosen from the vector size and
    // the kind.
    look.PrepareAnalysis();
    ASSERT_EQ(look.m_ranges.GetSize(), 2 * c.vecSize);
    for (int d = 0; d < c.vecSize; ++d) {
        EXPECT_EQ(look.m_ranges[2 * d], c.expected[static_cast<std::size_t>(d)].first) << "dim " << d;
        EXPECT_EQ(look.m_ranges[2 * d + 1], c.expected[static_cast<std::size_t>(d)].second) << "dim " << d;
    }
}

// For ThirtyNine, dimensions 0 to 11 join [-3, 14], dimension 12 keeps [9, 15], dimensions 13 to
// 25 give [10, 28] and dimensions 26 to 38 give [23, 41]. For Thirteen, the groups of 5, 4 and 4
// give [-3, 7], [2, 11] and [6, 15].
INSTANTIATE_TEST_SUITE_P(
    VectorSizes, PrepareAnalysisGroupsTest,
    testing::Values(
        // The first group is twelve dimensions: dimension 12 keeps its own range.
        GroupCase{"ThirtyNine", 39,
                  Concat({Repeat(12, -3.0f, 14.0f), Repeat(1, 9.0f, 15.0f), Repeat(13, 10.0f, 28.0f),
                          Repeat(13, 23.0f, 41.0f)})},
        GroupCase{"ThirtyNineOfAKind", 39,
                  Concat({Repeat(12, -3.0f, 14.0f), Repeat(1, 9.0f, 15.0f), Repeat(13, 10.0f, 28.0f),
                          Repeat(13, 23.0f, 41.0f)}),
                  "MFCC_D_A_Z_0"},
        // Without a kind, other sizes make three groups as even as possible, each unified whole.
        GroupCase{"Thirteen", 13, Concat({Repeat(5, -3.0f, 7.0f), Repeat(4, 2.0f, 11.0f), Repeat(4, 6.0f, 15.0f)})},
        GroupCase{"Twenty", 20, Concat({Repeat(7, -3.0f, 9.0f), Repeat(7, 4.0f, 16.0f), Repeat(6, 11.0f, 22.0f)})},
        GroupCase{"FortyOne", 41, Concat({Repeat(14, -3.0f, 16.0f), Repeat(14, 11.0f, 30.0f), Repeat(13, 25.0f, 43.0f)})},
        GroupCase{"Two", 2, Concat({Repeat(1, -3.0f, 3.0f), Repeat(1, -2.0f, 4.0f)})},
        // With a kind, one group per block; a static energy or C0 term keeps its own range.
        GroupCase{"MfccEnergyDeltasEnergySuppressed", 25, Concat({Repeat(12, -3.0f, 14.0f), Repeat(13, 9.0f, 27.0f)}),
                  "MFCC_E_D_N_Z"},
        GroupCase{"MfccC0DeltasC0Suppressed", 25, Concat({Repeat(12, -3.0f, 14.0f), Repeat(13, 9.0f, 27.0f)}),
                  "MFCC_D_N_Z_0"},
        GroupCase{"StaticsOnlyWithC0", 13, Concat({Repeat(12, -3.0f, 14.0f), Repeat(1, 9.0f, 15.0f)}), "MFCC_0"},
        GroupCase{"EnergyAndC0ShareTheirOwnRange", 42,
                  Concat({Repeat(12, -3.0f, 14.0f), Repeat(2, 9.0f, 16.0f), Repeat(14, 11.0f, 30.0f),
                          Repeat(14, 25.0f, 44.0f)}),
                  "MFCC_E_D_A_0"},
        GroupCase{"PlpFourBlocks", 52,
                  Concat({Repeat(12, -3.0f, 14.0f), Repeat(1, 9.0f, 15.0f), Repeat(13, 10.0f, 28.0f),
                          Repeat(13, 23.0f, 41.0f), Repeat(13, 36.0f, 54.0f)}),
                  "PLP_E_D_A_T"},
        // A kind that does not fit the vector size: as without one.
        GroupCase{"KindThatDoesNotFit", 26, Concat({Repeat(9, -3.0f, 11.0f), Repeat(9, 6.0f, 20.0f), Repeat(8, 15.0f, 28.0f)}),
                  "MFCC_E_D_N_Z"},
        GroupCase{"Zero", 0, {}}),
    RowName());

TEST(PrepareAnalysis, EmptySetKeepsStartingValuesAndNoGrids)
{
    CHMMLook look;
    look.m_modelSet.m_vecSize = 39;
    // Unifying the starting values leaves them unchanged, and no model means no grid.
    look.PrepareAnalysis();
    ASSERT_EQ(look.m_ranges.GetSize(), 78);
    for (int d = 0; d < 39; ++d) {
        EXPECT_EQ(look.m_ranges[2 * d], kLowStart);
        EXPECT_EQ(look.m_ranges[2 * d + 1], kHighStart);
    }
    EXPECT_EQ(look.m_grids.GetSize(), 0);
}

TEST(PrepareAnalysis, ComputesGridsOfCurrentModel)
{
    CHMMLook look;
    LoadStaircaseModel(look, 13);
    look.PrepareAnalysis();
    int gridSize = 0;
    // The grid size defaults to 256, and the first grid holds 256 values for each of the 13
    // dimensions.
    ASSERT_NE(look.GetStateGrid(0, &gridSize), nullptr);
    EXPECT_EQ(gridSize, 256);
    EXPECT_EQ(look.m_grids[0].GetSize(), 256 * 13);
}

} // namespace

// Range per dimension: each dimension keeps the range ComputeRanges gives it;
// switching back restores the group ranges bit for bit, and the grids follow
// the ranges. Chosen before the analysis is prepared, it holds from the start.
TEST(RangePerDimension, SwitchesBetweenOwnAndGroupRanges)
{
    constexpr int kVec = 6;  // no kind: three groups of two
    const auto set = [](CHMMLook& look) {
        look.m_modelSet.m_vecSize = kVec;
        MixSpec mix{1.0f, {0.0f, 10.0f, -3.0f, 300.0f, 1.0f, 2.0f}, {1.0f, 4.0f, 0.25f, 9.0f, 1.0f, 1.0f}};
        // The second state's component is 0.5 ± 3 in every dimension, widening the per-dimension
        // ranges.
        AddTestModel(look.m_modelSet, {{mix}, {UniformMix(kVec, 0.5f, 1.0f)}});
        look.m_gridSize = 16;
    };
    CHMMLook look;
    set(look);
    look.PrepareAnalysis();
    const CArray<float> grouped = look.m_ranges;
    int gridSize = 0;
    // A snapshot of state 0's grid under the group ranges, 16 values for each dimension.
    const std::vector<float> groupedGrid(look.GetStateGrid(0, &gridSize), look.GetStateGrid(0, &gridSize) + kVec * 16);
    CHMMLook own;
    set(own);
    // ComputeRanges alone does no unification, so own holds the per-dimension ranges.
    own.ComputeRanges();
    const CArray<float> perDim = own.m_ranges;
    ASSERT_FALSE(look.RangePerDimension());
    // Dimension 1 alone has low -2.5: 0.5 - 3 falls below 10 - 6. Grouped with dimension 0, its
    // low becomes -3.
    ASSERT_NE(grouped[2], perDim[2]);  // dimension 1 shares dimension 0's group

    look.SetRangePerDimension(true);
    EXPECT_TRUE(look.RangePerDimension());
    ASSERT_EQ(look.m_ranges.GetSize(), 2 * kVec);
    for (int i = 0; i < 2 * kVec; ++i)
        EXPECT_EQ(look.m_ranges[i], perDim[i]) << i;
    // Changing the ranges marks the grids stale until ComputeGrid runs again.
    EXPECT_FALSE(look.GridsCurrent());
    ASSERT_EQ(look.ComputeGrid(), 0);
    EXPECT_NE(std::vector<float>(look.GetStateGrid(0, &gridSize), look.GetStateGrid(0, &gridSize) + kVec * 16),
              groupedGrid);

    // The group ranges must come back exactly, and the grid built from them must equal the
    // snapshot.
    look.SetRangePerDimension(false);
    for (int i = 0; i < 2 * kVec; ++i)
        EXPECT_EQ(look.m_ranges[i], grouped[i]) << i;
    ASSERT_EQ(look.ComputeGrid(), 0);
    EXPECT_EQ(std::vector<float>(look.GetStateGrid(0, &gridSize), look.GetStateGrid(0, &gridSize) + kVec * 16),
              groupedGrid);

    // Chosen first, then prepared; and taken over by a look of one model.
    CHMMLook early;
    set(early);
    early.SetRangePerDimension(true);
    // Chosen before PrepareAnalysis, the per-dimension ranges hold from the start.
    early.PrepareAnalysis();
    CHMMLook page;
    page.m_modelSet.m_vecSize = kVec;
    // page ends with the group ranges although early holds per-dimension ones, so TakeRanges
    // passes over enough for the group ranges to be restored.
    page.TakeRanges(early);
    page.SetRangePerDimension(false);
    for (int i = 0; i < 2 * kVec; ++i) {
        EXPECT_EQ(early.m_ranges[i], perDim[i]) << i;
        EXPECT_EQ(page.m_ranges[i], grouped[i]) << i;
    }
}
