// The one-dimensional density, the nearest-value searches and the grid
// kernels of every instruction set this CPU runs, each against the plain
// scalar formula.
#include "analysis/GridKernel.h"
#include "Ulp.h"
#include "ModelBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct DensityCase {
    const char* name;
    float x;
    float mean;
    float variance;
    float expected;  // NaN: expect not-a-number
};

class GaussDensityTest : public testing::TestWithParam<DensityCase> {};

// The expected values are worked out in double and rounded once to float, and EXPECT_EQ compares
// them exactly, so GaussDensity must land on that same float. A NaN never compares equal, so that
// case is checked with isnan instead.
TEST_P(GaussDensityTest, GivesFormulaValue)
{
    const DensityCase& c = GetParam();
    const float got = GaussDensity(c.x, c.mean, c.variance);
    if (std::isnan(c.expected))
        EXPECT_TRUE(std::isnan(got)) << got;
    else
        EXPECT_EQ(got, c.expected);
}

// Zero or negative variance and a NaN argument must all give NaN rather than zero or infinity. At
// 100 standard deviations the exponent is -5000, whose exp underflows to exactly 0 in float.
INSTANTIATE_TEST_SUITE_P(
    Values, GaussDensityTest,
    testing::Values(
        // The constant is 6.28318, not 2 pi: 0.398942 in single precision.
        DensityCase{"UnitGaussianAtZero", 0.0f, 0.0f, 1.0f, static_cast<float>(1.0 / std::sqrt(6.28318))},
        DensityCase{"UnitGaussianAtOne", 1.0f, 0.0f, 1.0f,
                    static_cast<float>(std::exp(-0.5) / std::sqrt(6.28318))},
        DensityCase{"ShiftedAndWide", 3.0f, 1.0f, 4.0f,
                    static_cast<float>(std::exp(-0.5) / std::sqrt(4.0 * 6.28318))},
        DensityCase{"FarTailUnderflowsToZero", 100.0f, 0.0f, 1.0f, 0.0f},
        DensityCase{"VarianceZeroAtMean", 0.0f, 0.0f, 0.0f, kNaN},
        DensityCase{"VarianceZeroAwayFromMean", 1.0f, 0.0f, 0.0f, kNaN},
        DensityCase{"NegativeVariance", 0.0f, 0.0f, -1.0f, kNaN},
        DensityCase{"NaNArgument", kNaN, 0.0f, 1.0f, kNaN}),
    RowName());

// Pins the peak to a literal, independent of the row formula, so a change to the constant inside
// GaussDensity shows up here: 1/sqrt(6.28318) is about 0.398942.
TEST(GaussDensity, UnitGaussianAtZeroIsAbout0398942)
{
    EXPECT_NEAR(GaussDensity(0.0f, 0.0f, 1.0f), 0.398942f, 1e-6f);
}

struct NearestCase {
    const char* name;
    float x;
    std::vector<float> values;
    int expected;
};

class NearestIndexTest : public testing::TestWithParam<NearestCase> {};

TEST_P(NearestIndexTest, FindsLowestNearestIndex)
{
    const NearestCase& c = GetParam();
    EXPECT_EQ(NearestIndex(c.x, c.values.data(), static_cast<int>(c.values.size())), c.expected);
}

// The rows fix the tie and NaN rules. For 0.25, the values 0.0 (index 2) and 0.5 (index 3) are
// equally far, and the lower index wins. A NaN at index 0 is never replaced, a later NaN never
// wins, and a NaN argument keeps index 0.
INSTANTIATE_TEST_SUITE_P(
    Values, NearestIndexTest,
    testing::Values(NearestCase{"NoValues", 1.0f, {}, -1},
                    NearestCase{"OneValue", 5.0f, {-3.0f}, 0},
                    NearestCase{"Exact", 0.5f, {-1.0f, 0.0f, 0.5f, 1.0f}, 2},
                    NearestCase{"TieGoesToLowerIndex", 0.25f, {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}, 2},
                    NearestCase{"UnorderedValues", 2.0f, {9.0f, 2.5f, -1.0f, 1.9f}, 3},
                    NearestCase{"FirstNaNKeepsIndexZero", 1.0f, {kNaN, 1.0f, 2.0f}, 0},
                    NearestCase{"LaterNaNNeverWins", 1.0f, {3.0f, kNaN, 1.5f}, 2},
                    NearestCase{"NaNArgumentKeepsIndexZero", kNaN, {3.0f, 1.0f}, 0}),
    RowName());

// A null pointer, a zero count and a negative count each give -1, the same answer as an empty
// list.
TEST(NearestIndex, NullValuesGiveMinusOne)
{
    EXPECT_EQ(NearestIndex(0.0f, nullptr, 4), -1);
    const float one = 1.0f;
    EXPECT_EQ(NearestIndex(0.0f, &one, 0), -1);
    EXPECT_EQ(NearestIndex(0.0f, &one, -2), -1);
}

// Sorted point sets that the grid can make, ties and plateaus of equal
// points included, searched for points, midpoints and values outside.
TEST(NearestIndexSorted, AgreesWithLinearSearch)
{
    // Fixed seeds throughout this file make every failing round reproduce exactly.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> sizes(1, 300);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 3000; ++round) {
        const int count = sizes(rng);
        // Low ends and steps from ordinary ones to ones that float rounding
        // turns into runs of equal points.
        const float lo = static_cast<float>(std::ldexp(unit(rng) - 0.5, static_cast<int>(unit(rng) * 40) - 10));
        const float step = static_cast<float>(std::ldexp(unit(rng), static_cast<int>(unit(rng) * 40) - 30));
        std::vector<float> points(static_cast<std::size_t>(count));
        for (int g = 0; g < count; ++g)
            points[static_cast<std::size_t>(g)] = static_cast<float>(lo + g * static_cast<double>(step));
        // The fast search is only compared on input it accepts, so the generated points must pass
        // this precondition first.
        ASSERT_TRUE(IsSortedFinite(points.data(), count));
        // Fixed probes are zero, one step past each end, the mirror of the last point, and values
        // near the float maximum, which reach far outside the span.
        std::vector<float> probes{0.0f, lo - step, points.back() + step, -points.back(), 3.0e38f, -3.0e38f};
        for (int i = 0; i < 8; ++i) {
            // unit() is below 1, so g stays in [0, count).
            const std::size_t g = static_cast<std::size_t>(unit(rng) * count);
            probes.push_back(points[g]);
            if (g + 1 < points.size())
                probes.push_back(points[g] + (points[g + 1] - points[g]) / 2);
            probes.push_back(static_cast<float>(lo + unit(rng) * count * step));
        }
        // The linear NearestIndex is the reference; its tie rule is fixed by the rows above.
        for (float x : probes)
            ASSERT_EQ(NearestIndexSorted(x, points.data(), count), NearestIndex(x, points.data(), count))
                << "x " << x << " lo " << lo << " step " << step << " count " << count;
    }
}

// Sorted values far from evenly spaced, with repeats, so that the search's
// starting guess is often wrong.
TEST(NearestIndexSorted, AgreesWithLinearSearchOnUnevenValues)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> sizes(1, 200);
    std::exponential_distribution<double> gaps(1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 3000; ++round) {
        const int count = sizes(rng);
        std::vector<float> values(static_cast<std::size_t>(count));
        // Starts in [-50, 50).
        double v = (unit(rng) - 0.5) * 100.0;
        for (float& value : values) {
            // About 30 percent of steps repeat the previous value. The others are an exponential
            // draw raised to the fourth power, so gaps are very uneven: a draw of 0.5 gives
            // 0.0625, while a draw of 2 gives 16.
            v += unit(rng) < 0.3 ? 0.0 : std::pow(gaps(rng), 4.0);
            value = static_cast<float>(v);
        }
        std::sort(values.begin(), values.end());
        for (int i = 0; i < 12; ++i) {
            // Probes run from 5 below the first value to 5 above the last.
            const float x = static_cast<float>(values.front() - 5.0 + unit(rng) * (values.back() - values.front() + 10.0));
            ASSERT_EQ(NearestIndexSorted(x, values.data(), count), NearestIndex(x, values.data(), count))
                << "x " << x << " count " << count;
            // An exact member, often inside a run of repeats, where the lowest index of the run
            // must come back.
            const float at = values[static_cast<std::size_t>(unit(rng) * count)];
            ASSERT_EQ(NearestIndexSorted(at, values.data(), count), NearestIndex(at, values.data(), count));
        }
    }
}

TEST(NearestIndexSorted, PlateausAndTiesGiveLowestIndex)
{
    // Plateaus sit at -1 (indices 1 to 3), 1 (5 to 6) and 3 (7 to 8). For example, -1.5 ties -2
    // and -1 and gives index 0, 2.0 ties 1 and 3 and gives index 5, and 0.5 gives index 4.
    const std::vector<float> points{-2.0f, -1.0f, -1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 3.0f, 3.0f};
    const int count = static_cast<int>(points.size());
    for (float x : {-1.5f, -1.0f, -0.9f, -0.5f, 0.5f, 1.0f, 2.0f, 2.5f, 5.0f, -9.0f})
        EXPECT_EQ(NearestIndexSorted(x, points.data(), count), NearestIndex(x, points.data(), count)) << x;
    // A zero count gives -1 without reading the pointer's contents.
    EXPECT_EQ(NearestIndexSorted(0.0f, points.data(), 0), -1);
}

// Equal neighbours are accepted; falling order, NaN, infinity and a zero count are not.
TEST(IsSortedFinite, RejectsWhatTheFastSearchCannotTake)
{
    const float sorted[] = {-1.0f, 0.0f, 0.0f, 2.0f};
    const float falling[] = {1.0f, 0.0f};
    const float withNaN[] = {0.0f, kNaN};
    const float withInf[] = {0.0f, kInf};
    EXPECT_TRUE(IsSortedFinite(sorted, 4));
    EXPECT_FALSE(IsSortedFinite(falling, 2));
    EXPECT_FALSE(IsSortedFinite(withNaN, 2));
    EXPECT_FALSE(IsSortedFinite(withInf, 2));
    EXPECT_FALSE(IsSortedFinite(sorted, 0));
}

// Every point left out has the density +0, for components from very narrow to
// very wide against the grid, so that leaving it out changes no sum.
TEST(NonZeroDensityRange, LeavesOutOnlyZeroDensities)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<float> points(512);
    int leftOut = 0;
    for (int round = 0; round < 2000; ++round) {
        const double lo = (unit(rng) - 0.5) * 200.0;
        // Grid steps range from 0.001 to 10 and variances (below) from 1e-12 to 1e4, so a
        // component can be far narrower or far wider than one step.
        const double step = std::pow(10.0, unit(rng) * 4 - 3);
        for (std::size_t g = 0; g < points.size(); ++g)
            points[g] = static_cast<float>(lo + static_cast<double>(g) * step);
        // Odd rounds use a cubic spacing: point g is lo + (g/511)^3 * 511 * step, so the low end
        // is dense.
        if (round % 2 == 1) {
            // Unevenly spaced: squeezed towards the low end.
            for (std::size_t g = 0; g < points.size(); ++g)
                points[g] = static_cast<float>(lo + std::pow(static_cast<double>(g) / 511.0, 3.0) * 511.0 * step);
        }
        const auto mean = static_cast<float>(lo + unit(rng) * 512 * step);
        const auto variance = static_cast<float>(std::pow(10.0, unit(rng) * 16 - 12));
        const double v = variance;
        int first = -1;
        int last = -1;
        // The normaliser is built with the same 6.28318 constant as GaussDensity, with weight 0.5.
        // The range comes back as a half-open [first, last).
        NonZeroDensityRange(points.data(), 512, true, mean, v, 1.0 / std::sqrt(v * 6.28318), 0.5,
                            &first, &last);
        ASSERT_LE(0, first);
        ASSERT_LE(first, last);
        ASSERT_LE(last, 512);
        for (int g = 0; g < 512; ++g) {
            if (g >= first && g < last)
                continue;
            ++leftOut;
            // The check uses the float density with the float variance, as a caller summing
            // densities would see it. It must be exactly +0, with no sign bit, so that adding it
            // to a running sum changes nothing.
            const float density = GaussDensity(points[static_cast<std::size_t>(g)], mean, variance);
            ASSERT_EQ(density, 0.0f) << "point " << points[static_cast<std::size_t>(g)] << " mean " << mean
                                     << " variance " << variance;
            ASSERT_FALSE(std::signbit(density));
        }
    }
    // Guards against every round keeping all 512 points, which would leave the check above
    // untested.
    EXPECT_GT(leftOut, 0);
}

struct AllPointsCase {
    const char* name;
    bool sortedFinite;
    double mean;
    double variance;
    double weight;
};

class NonZeroDensityRangeAllTest : public testing::TestWithParam<AllPointsCase> {};

TEST_P(NonZeroDensityRangeAllTest, KeepsEveryPoint)
{
    const AllPointsCase& c = GetParam();
    std::vector<float> points(100);
    for (std::size_t g = 0; g < points.size(); ++g)
        points[g] = static_cast<float>(g) * 100.0f;
    int first = -1;
    int last = -1;
    // When nothing can be proven (unsorted points, non-finite mean or weight, variance zero or
    // below), the whole range [0, 100) must come back. Variance 0 makes the normaliser infinite,
    // and a negative variance makes it NaN.
    NonZeroDensityRange(points.data(), 100, c.sortedFinite, c.mean, c.variance,
                        1.0 / std::sqrt(c.variance * 6.28318), c.weight, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Unprovable, NonZeroDensityRangeAllTest,
    testing::Values(AllPointsCase{"PointsNotSorted", false, 0.0, 1e-6, 1.0},
                    AllPointsCase{"MeanNotANumber", true, std::nan(""), 1e-6, 1.0},
                    AllPointsCase{"MeanInfinite", true, kInf, 1e-6, 1.0},
                    AllPointsCase{"VarianceZero", true, 0.0, 0.0, 1.0},
                    AllPointsCase{"NegativeVariance", true, 0.0, -1e-6, 1.0},
                    AllPointsCase{"WeightNotANumber", true, 0.0, 1e-6, std::nan("")},
                    AllPointsCase{"WeightInfinite", true, 0.0, 1e-6, kInf}),
    RowName());

class GridKernelTest : public testing::TestWithParam<KernelIsa> {
protected:
    // GetGridKernel gives null for an instruction set this CPU lacks. The test is then skipped,
    // not failed.
    void SetUp() override
    {
        kernel = GetGridKernel(GetParam());
        if (kernel == nullptr)
            GTEST_SKIP() << KernelIsaName(GetParam()) << " is not available on this CPU";
    }
    GridKernelFn kernel = nullptr;
};

// Blocks of points around one mean and variance each, reaching from the mean
// far into the underflowing tail, with variances from 1e-6 to 1e6 and the
// awkward ones (zero, negative, infinite) among them.
TEST_P(GridKernelTest, DensitiesWithinOneUlpOfScalarFormula)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    constexpr int kBlock = 67;  // odd, so that every loop tail is exercised
    std::vector<float> points(kBlock);
    std::vector<float> sums(kBlock);
    std::int64_t worst = 0;
    int samples = 0;
    // Blocks 1, 2 and 3 of every 500 force variance to zero, to a negative value, and to infinity.
    for (int block = 0; block < 15000; ++block) {
        // The mean is (u - 0.5) scaled by 10^-2 to 10^4.
        const float mean = static_cast<float>((unit(rng) - 0.5) * std::pow(10.0, unit(rng) * 6 - 2));
        float variance = static_cast<float>(std::pow(10.0, unit(rng) * 12 - 6));
        if (block % 500 == 1)
            variance = 0.0f;
        else if (block % 500 == 2)
            variance = -variance;
        else if (block % 500 == 3)
            variance = kInf;
        // fabs lets a negative variance still spread the points. A zero variance puts every point
        // at the mean, and an infinite one makes the points infinite.
        const double sd = std::sqrt(std::fabs(static_cast<double>(variance)));
        for (float& x : points)
            x = static_cast<float>(mean + (unit(rng) - 0.5) * 80.0 * sd);
        // Point 0 sits exactly at the mean, the peak of the density.
        points[0] = mean;
        // With the sums zeroed and weight 1.0, each sum equals the kernel's density alone.
        std::fill(sums.begin(), sums.end(), 0.0f);
        const double v = variance;
        kernel(points.data(), kBlock, mean, v, 1.0 / std::sqrt(v * 6.28318), 1.0, sums.data());
        for (int g = 0; g < kBlock; ++g) {
            const float expected = GaussDensity(points[static_cast<std::size_t>(g)], mean, variance);
            // At most one unit in the last place from the scalar formula, for every instruction
            // set.
            const std::int64_t ulps = UlpDistance(sums[static_cast<std::size_t>(g)], expected);
            ASSERT_LE(ulps, 1) << "x " << points[static_cast<std::size_t>(g)] << " mean " << mean
                               << " variance " << variance;
            worst = std::max(worst, ulps);
            ++samples;
        }
    }
    // Records the sample count and the worst distance in the test report.
    RecordProperty("samples", samples);
    RecordProperty("worstUlps", static_cast<int>(worst));
}

TEST_P(GridKernelTest, AddsWeightedDensityToEachRunningSum)
{
    std::vector<float> points{-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
    // Non-zero starting sums, one negative, show that the kernel adds to them rather than
    // overwriting.
    std::vector<float> sums{0.125f, 1.0f, 2.0f, -3.0f, 0.0f};
    const std::vector<float> before = sums;
    kernel(points.data(), 5, 0.0, 1.0, 1.0 / std::sqrt(6.28318), 0.3, sums.data());
    for (std::size_t g = 0; g < points.size(); ++g) {
        // The expected value is the old sum plus 0.3 times the density, worked out in double and
        // rounded once.
        const float expected = static_cast<float>(before[g] + 0.3 * GaussDensity(points[g], 0.0f, 1.0f));
        EXPECT_LE(UlpDistance(sums[g], expected), 1) << "point " << g;
    }
}

TEST_P(GridKernelTest, NoPointsTouchNothing)
{
    float sum = 4.0f;
    const float point = 0.0f;
    // A count of 0 must leave the sum untouched.
    kernel(&point, 0, 0.0, 1.0, 1.0, 1.0, &sum);
    EXPECT_EQ(sum, 4.0f);
}

INSTANTIATE_TEST_SUITE_P(
    InstructionSets, GridKernelTest,
    testing::Values(KernelIsa::Baseline, KernelIsa::Avx2, KernelIsa::Avx512),
    [](const testing::TestParamInfo<KernelIsa>& row) {
        // Googletest parameter names may hold only letters, digits and underscores, so '-' is
        // removed from the instruction set name.
        std::string name = KernelIsaName(row.param);
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        return name;
    });

TEST(GridKernel, BaselineRunsEverywhereAndBestIsAvailable)
{
    // Baseline must exist on every CPU, and BestKernelIsa must name an instruction set this CPU
    // runs.
    EXPECT_NE(GetGridKernel(KernelIsa::Baseline), nullptr);
    EXPECT_NE(GetGridKernel(BestKernelIsa()), nullptr);
}

} // namespace
