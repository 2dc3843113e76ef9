// The analysis of a multi-stream set: each dimension's density, ranges,
// mean ticks and readout come from the components of its own stream only
// (a multi-space stream's zero-dimensional components from none), and the
// page's groups are the streams. Checked against the plain formula on the
// HTS-like fixture of examples/layouts.
#include "analysis/HMMLook.h"
#include "analysis/Readout.h"
#include "analysis/SetDiff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

std::string Layout(const char* name)
{
    // ZORVEL_SOURCE_DIR is a string macro, so the fixtures are read from the source tree and not
    // from the build directory.
    return std::string(ZORVEL_SOURCE_DIR) + "/examples/layouts/" + name;
}

class StreamsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_look.LoadDefinitions(Layout("streams/hmmdefs").c_str()), 0) << m_look.m_lastLoad.reason;
        // Set before PrepareAnalysis, which builds the grids at this size.
        m_look.m_gridSize = 64;
        m_look.PrepareAnalysis();
    }
    CHMMLook m_look;
};

TEST_F(StreamsTest, EachStreamIsAGroup)
{
    // Each pair is a group's first dimension and its dimension count: streams of 6, 1, 1, 1 and 3
    // dimensions, 12 in all.
    const int expected[][2] = {{0, 6}, {6, 1}, {7, 1}, {8, 1}, {9, 3}};
    ASSERT_EQ(m_look.m_groups.GetSize(), 5);
    for (int g = 0; g < 5; ++g) {
        EXPECT_EQ(m_look.m_groups[g].m_first, expected[g][0]);
        EXPECT_EQ(m_look.m_groups[g].m_count, expected[g][1]);
        EXPECT_EQ(StreamOfDim(m_look.m_modelSet, expected[g][0]), g + 1);
    }
    // Dimension 12 lies past the last stream, and StreamOfDim gives 0 there, as it does for the
    // stream-less full-covariance set below.
    EXPECT_EQ(StreamOfDim(m_look.m_modelSet, 12), 0);
}

TEST_F(StreamsTest, DensitiesTicksAndReadoutUseTheDimensionsStreamAlone)
{
    const CHMMModel& model = m_look.m_modelSet.m_models[0];
    const int g = m_look.m_gridSize;
    for (int s = 0; s < model.m_states.GetSize(); ++s) {
        const CHMMState& state = model.m_states[s];
        const float* grid = m_look.GetStateGrid(s, nullptr);
        ASSERT_NE(grid, nullptr);
        for (int d = 0; d < m_look.m_modelSet.m_vecSize; ++d) {
            const CDimMixes span = state.MixesAt(d);
            for (int k = 0; k < state.m_mixes.GetSize(); ++k) {
                // A component has a mean tick only if it belongs to this dimension's stream and
                // has a non-empty mean; zero-dimensional multi-space components have neither tick
                // nor density.
                const bool holds = k >= span.m_begin && k < span.m_end && !state.m_mixes[k].m_mean.IsEmpty();
                EXPECT_EQ(m_look.GetMeanIdx(s, d, k) >= 0, holds) << "state " << s << " dim " << d << " component " << k;
            }
            for (int p = 0; p < g; ++p) {
                const float x = GridPointValue(m_look.m_ranges[2 * d], m_look.m_ranges[2 * d + 1], g, p);
                double plain = 0.0;
                for (int k = span.m_begin; k < span.m_end; ++k) {
                    const CMix& mix = state.m_mixes[k];
                    if (!mix.m_mean.IsEmpty())
                        plain += mix.m_weight * GaussDensity(x, mix.m_mean[span.m_index], mix.m_variance[span.m_index]);
                }
                const float density = grid[d * g + p];
                // The 1e-30 term lets a point where the plain sum is 0 still compare.
                EXPECT_NEAR(density, plain, 1e-5 * plain + 1e-30) << "state " << s << " dim " << d << " point " << p;
                const CGridReadout r = ReadGridPoint(m_look, s, d, p);
                ASSERT_TRUE(r.valid);
                EXPECT_EQ(r.stream, StreamOfDim(m_look.m_modelSet, d));
                EXPECT_FALSE(r.fullCovariance);
                // A named strongest component must come from the dimension's own stream.
                if (r.strongest >= 0) {
                    EXPECT_TRUE(r.strongest >= span.m_begin && r.strongest < span.m_end);
                }
            }
        }
    }
}

TEST_F(StreamsTest, RangesComeFromTheStreamsOwnComponents)
{
    // Dimension 6 (stream 2, log F0): mean -/+ 3 deviations of the voiced
    // components of every state, widened from the reader's start values.
    float low = 1000000.0f;
    float high = -1000000.0f;
    for (const CHMMModel& model : m_look.m_modelSet.m_models)
        for (const CHMMState& state : model.m_states) {
            // Dimension 6 is stream 2's only dimension, so each component's vectors are read at
            // index 0; ranges[12] and [13] are 2*6 and 2*6+1.
            const CDimMixes span = state.MixesAt(6);
            for (int k = span.m_begin; k < span.m_end; ++k) {
                const CMix& mix = state.m_mixes[k];
                if (mix.m_mean.IsEmpty())
                    continue;
                // The deviation is rounded to float before the double arithmetic, and the exact
                // comparison below depends on these rounding steps.
                const double sd = static_cast<float>(std::sqrt(static_cast<double>(mix.m_variance[0])));
                low = std::min(low, static_cast<float>(mix.m_mean[0] - 3.0 * sd));
                high = std::max(high, static_cast<float>(mix.m_mean[0] + 3.0 * sd));
            }
        }
    EXPECT_EQ(m_look.m_ranges[12], low);
    EXPECT_EQ(m_look.m_ranges[13], high);
}

TEST_F(StreamsTest, AStateDiffersFromItselfByNothing)
{
    const CHMMState& state = m_look.m_modelSet.m_models[0].m_states[1];
    const CStateDiff diff = DiffStates(state, state, m_look.m_modelSet.m_vecSize, 64);
    // A state compared with itself gives an exact 0, with no grid error.
    EXPECT_EQ(diff.divergence, 0.0);
    EXPECT_EQ(diff.meanShift, 0.0);
}

TEST(FullCovarianceReadout, SaysTheCovarianceIsFull)
{
    CHMMLook look;
    ASSERT_EQ(look.LoadDefinitions(Layout("fullcov/hmmdefs").c_str()), 0) << look.m_lastLoad.reason;
    // The grid size is left at its default here.
    look.PrepareAnalysis();
    const CGridReadout r = ReadGridPoint(look, 0, 0, 10);
    ASSERT_TRUE(r.valid);
    EXPECT_TRUE(r.fullCovariance);
    // The full-covariance layout has no streams, so the readout reports stream 0.
    EXPECT_EQ(r.stream, 0);
}

}  // namespace
