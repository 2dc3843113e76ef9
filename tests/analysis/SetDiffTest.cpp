// Comparing two sets: the measures of a pair of states against closed forms
// and a plain reference, and the matching and ranking of whole sets.
#include "ModelBuilder.h"

#include "analysis/SetDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The divergence as the help states it, computed plainly: densities (not
// their logarithms) at the grid points, normalised, KL both ways, summed
// over the dimensions.
double PlainDivergence(const StateSpec& a, const StateSpec& b, int vecSize, int gridSize)
{
    // Sums one symmetric KL value per dimension, so a pair of states that differs in one dimension
    // only gets all its divergence from that dimension.
    double total = 0.0;
    for (int d = 0; d < vecSize; ++d) {
        // The extreme start values are replaced by the first component, so the range ends up as
        // the widest mean plus or minus 5 deviations over both states; for example, mean 0 with
        // variance 4 reaches down to -10.
        double lo = 1e300;
        double hi = -1e300;
        for (const StateSpec* s : {&a, &b})
            for (const MixSpec& m : *s) {
                lo = std::min(lo, m.mean[d] - 5.0 * std::sqrt(double(m.variance[d])));
                hi = std::max(hi, m.mean[d] + 5.0 * std::sqrt(double(m.variance[d])));
            }
        // Both states are sampled on the same points, because the KL terms below compare p[i] with
        // q[i] point by point.
        std::vector<double> p(gridSize), q(gridSize);
        // Plain densities, not logarithms, so far from every mean they reach 0 and the log terms
        // below stop being finite; the far-apart test therefore checks DiffStates on its own.
        auto density = [d](const StateSpec& s, double x) {
            double sum = 0.0;
            for (const MixSpec& m : s)
                sum += m.weight * std::exp(-0.5 * (x - m.mean[d]) * (x - m.mean[d]) / m.variance[d])
                    / std::sqrt(2.0 * M_PI * m.variance[d]);
            return sum;
        };
        double sp = 0.0, sq = 0.0;
        for (int i = 0; i < gridSize; ++i) {
            // The grid runs from lo to hi inclusive, so gridSize must be at least 2, or the step
            // divides by zero.
            const double x = lo + i * (hi - lo) / (gridSize - 1);
            // sp and sq turn the samples into discrete distributions that sum to 1, which removes
            // the grid spacing from the result.
            sp += p[i] = density(a, x);
            sq += q[i] = density(b, x);
        }
        // Each point adds p log(p/q) + q log(q/p), which is 0 where p equals q; identical states
        // therefore give exactly 0.
        for (int i = 0; i < gridSize; ++i)
            total += (p[i] / sp) * std::log((p[i] / sp) / (q[i] / sq)) + (q[i] / sq) * std::log((q[i] / sq) / (p[i] / sp));
    }
    return total;
}

// Symmetric KL of two one-dimensional normal densities.
double NormalSymmetricKl(double m1, double v1, double m2, double v2)
{
    // Example: means 0 and 1, both with variance 1, give (1+1)/2 + (1+1)/2 - 1 = 1; variances 4
    // and 1 with equal means give 4/2 + 1/8 - 1 = 1.125.
    const double dm = (m1 - m2) * (m1 - m2);
    return (v1 + dm) / (2.0 * v2) + (v2 + dm) / (2.0 * v1) - 1.0;
}

// The set is local, so the state is returned as a CHMMState value rather than a reference into the
// set.
CHMMState MakeState(const StateSpec& spec)
{
    CHMMModelSet set;
    AddTestModel(set, {spec});
    return set.m_models[0].m_states[0];
}

struct PairCase {
    const char* name;
    int vecSize;
    StateSpec a;
    StateSpec b;
    double closedForm;      // < 0: none (mixtures), the plain reference decides
    // The expected mean shift in standard deviations; in the second-dimension case a shift of 6
    // with variance 4 (deviation 2) gives 3.
    double meanShift;
    int meanShiftDim;
    double varianceRatio;
    double weightChange;
};

class DiffStatesTest : public testing::TestWithParam<PairCase> {};

TEST_P(DiffStatesTest, MatchesReferenceAndClosedForm)
{
    const PairCase& c = GetParam();
    const CHMMState a = MakeState(c.a);
    const CHMMState b = MakeState(c.b);
    // The 1e-9 tolerance leaves room only for rounding, so the reference is given the same 2048
    // points and range rule.
    const CStateDiff diff = DiffStates(a, b, c.vecSize, 2048);
    EXPECT_NEAR(diff.divergence, PlainDivergence(c.a, c.b, c.vecSize, 2048), 1e-9 + 1e-9 * diff.divergence);
    // A closed form exists only for single Gaussians, and the looser 1e-3 allows for the grid's
    // discretisation error.
    if (c.closedForm >= 0.0) {
        EXPECT_NEAR(diff.divergence, c.closedForm, 1e-3 + 1e-3 * c.closedForm);
    }
    EXPECT_NEAR(diff.meanShift, c.meanShift, 1e-6);
    EXPECT_EQ(diff.meanShiftDim, c.meanShiftDim);
    EXPECT_NEAR(diff.varianceRatio, c.varianceRatio, 1e-6);
    EXPECT_NEAR(diff.weightChange, c.weightChange, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, DiffStatesTest,
    testing::Values(
        PairCase{"IdenticalGivesZero", 2, {MixSpec{0.3f, {0, 1}, {1, 2}}, MixSpec{0.7f, {2, -1}, {0.5f, 1}}},
                 {MixSpec{0.3f, {0, 1}, {1, 2}}, MixSpec{0.7f, {2, -1}, {0.5f, 1}}}, 0.0, 0.0, 0, 1.0, 0.0},
        PairCase{"MeanShiftedOneSd", 1, {MixSpec{1, {0}, {1}}}, {MixSpec{1, {1}, {1}}},
                 NormalSymmetricKl(0, 1, 1, 1), 1.0, 0, 1.0, 0.0},
        PairCase{"ShiftInSecondDimension", 2, {MixSpec{1, {0, 0}, {1, 4}}}, {MixSpec{1, {0, -6}, {1, 4}}},
                 NormalSymmetricKl(0, 4, -6, 4), 3.0, 1, 1.0, 0.0},
        PairCase{"VarianceQuartered", 1, {MixSpec{1, {2}, {4}}}, {MixSpec{1, {2}, {1}}},
                 NormalSymmetricKl(2, 4, 2, 1), 0.0, 0, 0.25, 0.0},
        PairCase{"WeightsMoved", 1, {MixSpec{0.5f, {-2}, {1}}, MixSpec{0.5f, {2}, {1}}},
                 {MixSpec{0.8f, {-2}, {1}}, MixSpec{0.2f, {2}, {1}}}, -1.0,
                 1.2 / std::sqrt(5.0), 0, (1.0 + 4.0 - 1.44) / 5.0, 0.3}),
    RowName());

TEST(DiffStates, UnusableComponentsGiveNotANumber)
{
    // A variance of 0 makes the component unusable, and both measures come back NaN rather than a
    // number.
    const CHMMState a = MakeState({MixSpec{1, {0}, {0}}});
    const CHMMState b = MakeState({MixSpec{1, {0}, {1}}});
    const CStateDiff diff = DiffStates(a, b, 1, 64);
    EXPECT_TRUE(std::isnan(diff.divergence));
    EXPECT_TRUE(std::isnan(diff.meanShift));
}

TEST(DiffStates, FarApartStatesStayFinite)
{
    // Plain densities underflow to 0 here; the log domain keeps the sum finite.
    const CHMMState a = MakeState({MixSpec{1, {0}, {0.01f}}});
    // With a deviation of 0.1, the means lie 1000 deviations apart; the closed form is about 1e6,
    // well above the 1e3 checked.
    const CHMMState b = MakeState({MixSpec{1, {100}, {0.01f}}});
    const CStateDiff diff = DiffStates(a, b, 1, 256);
    EXPECT_TRUE(std::isfinite(diff.divergence));
    EXPECT_GT(diff.divergence, 1e3);
}

// Three models of two states, vector size 2; "b" twice.
void FillSet(CHMMModelSet& set)
{
    set.m_vecSize = 2;
    // Two models share the name "b", so matching has to go by occurrence rather than by name
    // alone.
    for (const char* name : {"a", "b", "b"})
        AddTestModel(set, {{UniformMix(2, 0, 1)}, {UniformMix(2, 1, 2)}}, name);
}

TEST(DiffSets, IdenticalSetsGiveZeroEverywhere)
{
    CHMMModelSet a, b;
    FillSet(a);
    FillSet(b);
    const CSetDiff diff = DiffSets(a, b);
    // 3 models times 2 states.
    ASSERT_EQ(diff.states.size(), 6u);
    for (const CRankedState& s : diff.states) {
        EXPECT_EQ(s.diff.divergence, 0.0) << s.model << " " << s.state;
        EXPECT_EQ(s.diff.meanShift, 0.0);
        EXPECT_EQ(s.diff.varianceRatio, 1.0);
    }
    EXPECT_TRUE(diff.onlyA.empty());
    EXPECT_TRUE(diff.onlyB.empty());
    // Ties keep the order of A.
    EXPECT_EQ(diff.states[0].modelA, 0);
    // States are numbered from 2, so a two-state model yields states 2 and 3.
    EXPECT_EQ(diff.states[0].state, 2);
    EXPECT_EQ(diff.states[5].modelA, 2);
    EXPECT_EQ(diff.states[5].state, 3);
}

TEST(DiffSets, ShiftedMeanRanksFirstAndMatchesByOccurrence)
{
    CHMMModelSet a, b;
    FillSet(a);
    FillSet(b);
    // State 3 had mean 1 and variance 2, so the shift of 2 is 2/sqrt(2) deviations, larger than
    // the 0.5 deviations set for "a" below; the larger divergence ranks first.
    b.m_models[2].m_states[1].m_mixes[0].m_mean[1] = 3.0f;   // second "b", state 3, dimension 1
    b.m_models[0].m_states[0].m_mixes[0].m_mean[0] = 0.5f;   // "a", state 2: a smaller shift
    const CSetDiff diff = DiffSets(a, b);
    ASSERT_EQ(diff.states.size(), 6u);
    EXPECT_EQ(diff.states[0].model, "b");
    // Occurrence 2 is the second model named "b"; modelB is its index in B.
    EXPECT_EQ(diff.states[0].occurrence, 2);
    EXPECT_EQ(diff.states[0].modelB, 2);
    EXPECT_EQ(diff.states[0].state, 3);
    EXPECT_EQ(diff.states[0].diff.meanShiftDim, 1);
    EXPECT_NEAR(diff.states[0].diff.meanShift, 2.0 / std::sqrt(2.0), 1e-6);
    EXPECT_EQ(diff.states[1].model, "a");
    EXPECT_GT(diff.states[1].diff.divergence, 0.0);
    for (std::size_t r = 2; r < diff.states.size(); ++r)
        EXPECT_EQ(diff.states[r].diff.divergence, 0.0);
}

TEST(DiffSets, ListsModelsOfOneSetAndChangedStateCounts)
{
    CHMMModelSet a, b;
    FillSet(a);
    b.m_vecSize = 2;
    // B's "b" is matched with A's first "b", whose state count differs; A's second "b" and "a"
    // find no partner.
    AddTestModel(b, {{UniformMix(2, 0, 1)}}, "b");           // one state instead of two
    AddTestModel(b, {{UniformMix(2, 0, 1)}}, "c");
    const CSetDiff diff = DiffSets(a, b);
    ASSERT_EQ(diff.onlyA.size(), 2u);
    EXPECT_EQ(diff.onlyA[0].model, "a");
    EXPECT_EQ(diff.onlyA[1].model, "b");
    EXPECT_EQ(diff.onlyA[1].occurrence, 2);
    ASSERT_EQ(diff.onlyB.size(), 1u);
    EXPECT_EQ(diff.onlyB[0].model, "c");
    // index is the model's position in B.
    EXPECT_EQ(diff.onlyB[0].index, 1);
    ASSERT_EQ(diff.stateCounts.size(), 1u);
    EXPECT_EQ(diff.stateCounts[0].statesA, 2);
    EXPECT_EQ(diff.stateCounts[0].statesB, 1);
    // The one ranked state comes from the only matched pair, the "b" models with unequal state
    // counts.
    EXPECT_EQ(diff.states.size(), 1u);
}

} // namespace
