// B minus A's analysis: which model of A a model of B is compared with, and
// A's model put on B's grid points.
#include "ModelBuilder.h"
#include "analysis/Difference.h"
#include "analysis/HMMLook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void AddNamed(CHMMModelSet& set, const std::vector<std::string>& names, float mean = 0.0f)
{
    set.m_vecSize = 2;
    for (const std::string& name : names)
        AddTestModel(set, {{UniformMix(2, mean, 1.0f)}}, name.c_str());
}

}  // namespace

TEST(Difference, ModelsMatchByNameAndOccurrenceOnly)
{
    CHMMModelSet a;
    AddNamed(a, {"sil", "aa", "ih", "aa"});
    CHMMModelSet b;
    AddNamed(b, {"aa", "aa", "aa", "ih", "new"});
    struct Row {
        int indexB;
        int expectedA;
    };
    // The third "aa" of b has no third in a: no fallback on the first.
    const Row rows[] = {{0, 1}, {1, 3}, {2, -1}, {3, 2}, {4, -1}, {5, -1}, {-1, -1}};
    for (const Row& row : rows)
        EXPECT_EQ(MatchingModel(a, b, row.indexB), row.expectedA) << row.indexB;
}

TEST(Difference, OtherModelLiesOnTheLooksGridPoints)
{
    CHMMLook b;
    AddNamed(b.m_modelSet, {"aa"}, 3.0f);
    b.m_gridSize = 50;
    b.PrepareAnalysis();
    CHMMModelSet a;
    AddNamed(a, {"aa"}, -2.0f);  // a range of its own would be far from b's
    CHMMLook other;
    ASSERT_TRUE(LookAtModelOn(other, a, 0, b));
    ASSERT_EQ(other.ComputeGrid(), 0);
    int gridSize = 0;
    ASSERT_NE(other.GetStateGrid(0, &gridSize), nullptr);
    EXPECT_EQ(gridSize, 50);
    for (int i = 0; i < b.m_ranges.GetSize(); ++i)
        EXPECT_EQ(other.m_ranges[i], b.m_ranges[i]);
    // The same model on both sides gives the same grid, bit for bit.
    CHMMLook same;
    ASSERT_TRUE(LookAtModelOn(same, b.m_modelSet, 0, b));
    ASSERT_EQ(same.ComputeGrid(), 0);
    const float* gb = b.GetStateGrid(0, nullptr);
    const float* gs = same.GetStateGrid(0, nullptr);
    EXPECT_EQ(LargestDifference(gb, gs, 2 * 50), 0.0f);
    EXPECT_GT(LargestDifference(gb, other.GetStateGrid(0, nullptr), 2 * 50), 0.0f);

    // Another vector size, or no such model: nothing to compare.
    CHMMModelSet wide;
    wide.m_vecSize = 3;
    AddTestModel(wide, {{UniformMix(3, 0.0f, 1.0f)}}, "aa");
    EXPECT_FALSE(LookAtModelOn(other, wide, 0, b));
    EXPECT_TRUE(other.m_modelSet.m_models.IsEmpty());
    EXPECT_FALSE(LookAtModelOn(other, a, 1, b));
}
