// Models told apart by name and position: "aa #2" for the second aa in file
// order, and finding a model again by name and occurrence in another set.
#include "analysis/ModelNames.h"
#include "ModelBuilder.h"

#include <gtest/gtest.h>

namespace {

class ModelNames : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"zz", "aa", "mm", "aa", "aa", "bb"})
            AddTestModel(m_set, {}, name);
    }
    CHMMModelSet m_set;
};

TEST_F(ModelNames, LaterEqualNamesCarryTheirPosition)
{
    const char* const shown[] = {"zz", "aa", "mm", "aa #2", "aa #3", "bb"};
    const std::vector<std::string> all = ModelDisplayNames(m_set);
    ASSERT_EQ(all.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(ModelDisplayName(m_set, i), shown[i]) << i;
        EXPECT_EQ(all[static_cast<std::size_t>(i)], shown[i]) << i;
    }
    EXPECT_EQ(NameOccurrence(m_set, 4), 3);
    EXPECT_EQ(NameOccurrence(m_set, 6), 0);
    EXPECT_EQ(NameOccurrence(m_set, -1), 0);
    EXPECT_EQ(ModelDisplayName(m_set, 6), "");
}

TEST_F(ModelNames, FindByNameAndOccurrence)
{
    EXPECT_EQ(FindModelByName(m_set, "aa"), 1);
    EXPECT_EQ(FindModelByName(m_set, "aa", 2), 3);
    EXPECT_EQ(FindModelByName(m_set, "aa", 3), 4);
    EXPECT_EQ(FindModelByName(m_set, "aa", 4), 1);  // no fourth: the first
    EXPECT_EQ(FindModelByName(m_set, "bb", 2), 5);
    EXPECT_EQ(FindModelByName(m_set, "cc"), -1);
    EXPECT_EQ(FindModelByName(CHMMModelSet{}, "aa"), -1);
}

}  // namespace
