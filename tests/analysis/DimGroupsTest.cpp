// Dimension groups from the vector size and the parameter kind.
#include "ModelBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct GroupsCase {
    std::string name;
    int vecSize;
    std::string parmKind;
    std::vector<CDimGroup> groups;  // first, count, unified
};

class DimGroupsTest : public testing::TestWithParam<GroupsCase> {};

TEST_P(DimGroupsTest, FollowsTheKindsBlocks)
{
    const GroupsCase& c = GetParam();
    const CArray<CDimGroup> groups = DimGroups(c.vecSize, c.parmKind);
    ASSERT_EQ(groups.GetSize(), static_cast<int>(c.groups.size()));
    for (int g = 0; g < groups.GetSize(); ++g) {
        const CDimGroup& want = c.groups[static_cast<std::size_t>(g)];
        EXPECT_EQ(groups[g].m_first, want.m_first) << g;
        EXPECT_EQ(groups[g].m_count, want.m_count) << g;
        EXPECT_EQ(groups[g].m_unified, want.m_unified) << g;
    }
}

const std::vector<CDimGroup> kThirteens = {{0, 13, 12}, {13, 13, 13}, {26, 13, 13}};

INSTANTIATE_TEST_SUITE_P(
    Kinds, DimGroupsTest,
    testing::Values(
        GroupsCase{"NoKind39", 39, "", kThirteens},
        // A USER kind has no blocks: drawn as a set without a kind.
        GroupsCase{"User39AsNoKind", 39, "USER", kThirteens},
        GroupsCase{"User75ThreeEvenGroups", 75, "USER", {{0, 25, 25}, {25, 25, 25}, {50, 25, 25}}},
        GroupsCase{"User40ThreeEvenGroups", 40, "USER", {{0, 14, 14}, {14, 13, 13}, {27, 13, 13}}},
        GroupsCase{"UserWithQualifierOfNoBlock", 39, "USER_Z", kThirteens},
        // Difference qualifiers do name blocks, whatever the base.
        GroupsCase{"UserWithDeltas", 26, "USER_D", {{0, 13, 13}, {13, 13, 13}}},
        GroupsCase{"MfccC0DeltasAccelerations", 39, "MFCC_0_D_A", kThirteens},
        GroupsCase{"MfccEnergySuppressed", 25, "MFCC_E_D_N_Z", {{0, 12, 12}, {12, 13, 13}}},
        GroupsCase{"MfccStaticsOnly", 13, "MFCC", {{0, 13, 13}}}),
    RowName());

} // namespace
