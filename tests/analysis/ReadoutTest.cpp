// The readout of one grid point against the analysis: the point's value is
// the one the mean indexes were found among, the density is the grid's, the
// strongest component and its share follow the components' densities, and a
// mean tick names its component.
#include "analysis/Readout.h"
#include "ModelBuilder.h"
#include "Ulp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

class Readout : public testing::Test {
protected:
    // One model, two states over 2 dimensions at 101 grid points. State 0:
    // components at -3 (weight 0.25) and +3 (weight 0.75), narrow; state 1:
    // two components with the same mean.
    void SetUp() override
    {
        CHMMModelSet& set = m_look.m_modelSet;
        set.m_vecSize = 2;
        AddTestModel(set, {{UniformMix(2, -3.0f, 0.1f, 0.25f), UniformMix(2, 3.0f, 0.1f, 0.75f)},
                           {UniformMix(2, 0.5f, 1.0f, 0.5f), UniformMix(2, 0.5f, 2.0f, 0.5f)}},
                     "m");
        m_look.m_gridSize = 101;
        m_look.PrepareAnalysis();
    }
    std::vector<float> Points(int dim) const
    {
        std::vector<float> points(101);
        for (int g = 0; g < 101; ++g)
            points[g] = GridPointValue(m_look.m_ranges[2 * dim], m_look.m_ranges[2 * dim + 1], 101, g);
        return points;
    }
    CHMMLook m_look;
};

TEST_F(Readout, ValuesAndDensitiesAreTheGrids)
{
    for (int dim = 0; dim < 2; ++dim) {
        const std::vector<float> points = Points(dim);
        // The values are those the analysis found the means among.
        EXPECT_EQ(m_look.GetMeanIdx(0, dim, 1), NearestIndex(3.0f, points.data(), 101));
        EXPECT_EQ(points[0], m_look.m_ranges[2 * dim]);
        for (int g = 0; g < 101; g += 7) {
            const CGridReadout r = ReadGridPoint(m_look, 0, dim, g);
            ASSERT_TRUE(r.valid);
            EXPECT_EQ(r.value, points[g]);
            EXPECT_EQ(r.density, m_look.m_grids[0][dim * 101 + g]);
            const float brute = static_cast<float>(0.25 * GaussDensity(points[g], -3.0f, 0.1f))
                + static_cast<float>(0.75 * GaussDensity(points[g], 3.0f, 0.1f));
            EXPECT_LE(UlpDistance(r.density, brute), 1) << g;
        }
    }
}

// A component with a value read as nan or infinity in a dimension is left
// out of the density there, and the readout names the value.
TEST(ReadoutNonFinite, NamesTheValuesLeftOut)
{
    CHMMLook look;
    CHMMModelSet& set = look.m_modelSet;
    set.m_vecSize = 2;
    MixSpec bad = UniformMix(2, 0.0f, 1.0f, 0.5f);
    bad.mean[1] = std::nanf("");
    bad.variance[1] = -INFINITY;
    AddTestModel(set, {{UniformMix(2, 1.0f, 1.0f, 0.5f), bad}}, "m");
    look.m_gridSize = 51;
    look.PrepareAnalysis();
    const CGridReadout clean = ReadGridPoint(look, 0, 0, 25);
    ASSERT_TRUE(clean.valid);
    EXPECT_EQ(clean.nonFinite, "");
    const CGridReadout r = ReadGridPoint(look, 0, 1, 25);
    ASSERT_TRUE(r.valid);
    EXPECT_EQ(r.nonFinite, "component 2 mean nan, component 2 variance -inf");
    EXPECT_EQ(r.strongest, 0);
    EXPECT_EQ(r.share, 1.0);
    EXPECT_TRUE(std::isfinite(r.density));
    EXPECT_TRUE(std::isfinite(look.m_ranges[2]) && std::isfinite(look.m_ranges[3]));
}

TEST_F(Readout, StrongestComponentAndMeanTick)
{
    const int low = m_look.GetMeanIdx(0, 1, 0);
    const int high = m_look.GetMeanIdx(0, 1, 1);
    const CGridReadout atLow = ReadGridPoint(m_look, 0, 1, low);
    EXPECT_EQ(atLow.strongest, 0);
    EXPECT_GT(atLow.share, 0.999);
    EXPECT_EQ(atLow.tick, 0);
    EXPECT_EQ(atLow.ticks, 1);
    EXPECT_EQ(atLow.weight, 0.25f);
    EXPECT_EQ(atLow.mean, -3.0f);
    EXPECT_EQ(atLow.variance, 0.1f);
    const CGridReadout atHigh = ReadGridPoint(m_look, 0, 1, high);
    EXPECT_EQ(atHigh.strongest, 1);
    EXPECT_EQ(atHigh.tick, 1);
    // Half way the heavier component has three quarters of the density.
    const CGridReadout between = ReadGridPoint(m_look, 0, 1, (low + high) / 2);
    EXPECT_EQ(between.tick, -1);
    EXPECT_EQ(between.ticks, 0);
    // Two means on one point: the first is named, both are counted; the
    // narrower component is the stronger there.
    const CGridReadout shared = ReadGridPoint(m_look, 1, 0, m_look.GetMeanIdx(1, 0, 0));
    EXPECT_EQ(shared.tick, 0);
    EXPECT_EQ(shared.ticks, 2);
    EXPECT_EQ(shared.strongest, 0);
    EXPECT_NEAR(shared.share, 1.0 / (1.0 + 1.0 / std::sqrt(2.0)), 0.01);
}

TEST_F(Readout, PointsOutsideTheGridsReadNothing)
{
    EXPECT_FALSE(ReadGridPoint(m_look, 2, 0, 0).valid);
    EXPECT_FALSE(ReadGridPoint(m_look, -1, 0, 0).valid);
    EXPECT_FALSE(ReadGridPoint(m_look, 0, 2, 0).valid);
    EXPECT_FALSE(ReadGridPoint(m_look, 0, 0, 101).valid);
    EXPECT_FALSE(ReadGridPoint(m_look, 0, 0, -1).valid);
    EXPECT_TRUE(ReadGridPoint(m_look, 0, 0, 100).valid);
    CHMMLook empty;
    EXPECT_FALSE(ReadGridPoint(empty, 0, 0, 0).valid);
    EXPECT_EQ(DimensionName(m_look.m_modelSet, 0), "");
}

}  // namespace

// Dimension names follow the header's parameter kind: cepstra c1..cN, then
// c0 and E, in static, delta and acceleration blocks; _N leaves the static
// energy term out. Kinds that do not fit the vector size, or that have no
// cepstra, name nothing.
struct NameRow {
    const char* kind;
    int vecSize;
    int dim;
    const char* name;
};

class DimensionNames : public testing::TestWithParam<NameRow> {};

TEST_P(DimensionNames, FollowTheParameterKind)
{
    const NameRow& row = GetParam();
    CHMMModelSet set;
    set.m_vecSize = row.vecSize;
    set.m_parmKind = row.kind;
    EXPECT_EQ(DimensionName(set, row.dim), row.name);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, DimensionNames,
    testing::Values(NameRow{"MFCC_0_D_A", 39, 0, "c1"}, NameRow{"MFCC_0_D_A", 39, 11, "c12"},
                    NameRow{"MFCC_0_D_A", 39, 12, "c0"}, NameRow{"MFCC_0_D_A", 39, 13, "\xce\x94" "c1"},
                    NameRow{"MFCC_0_D_A", 39, 25, "\xce\x94" "c0"},
                    NameRow{"MFCC_0_D_A", 39, 38, "\xce\x94\xce\x94" "c0"},
                    NameRow{"PLP_E_D_A_Z", 39, 12, "E"},
                    NameRow{"MFCC_E_D_N_Z", 25, 11, "c12"},
                    NameRow{"MFCC_E_D_N_Z", 25, 12, "\xce\x94" "c1"},
                    NameRow{"MFCC_E_D_N_Z", 25, 24, "\xce\x94" "E"},
                    NameRow{"MFCC_D_N_Z_0", 25, 24, "\xce\x94" "c0"},
                    NameRow{"MFCC_0_E_D", 28, 13, "E"}, NameRow{"MFCC_0_E_D", 28, 14, "\xce\x94" "c1"},
                    NameRow{"MFCC_0_D_A", 40, 0, ""}, NameRow{"FBANK_D_A", 39, 0, ""},
                    NameRow{"", 39, 0, ""}, NameRow{"MFCC_0_D_A", 39, 39, ""}));
