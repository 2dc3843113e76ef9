// Variance floors: the floor macros picked out of definition and macros
// files, which components sit at the floor, and the readout over their ticks.
#include "ModelBuilder.h"

#include "analysis/Floors.h"
#include "analysis/Readout.h"
#include "model/VarFloor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Fixture layouts under the source tree; the path ends in a slash so the split and floored
// subdirectories append to it directly.
const std::string kLayouts = std::string(ZORVEL_SOURCE_DIR) + "/examples/layouts/";

// One row: a variance, a floor, and whether AtVarianceFloor should call that variance at the
// floor.
struct AtFloorCase {
    const char* name;
    float variance;
    float floor;
    bool atFloor;
};

class AtVarianceFloorTest : public testing::TestWithParam<AtFloorCase> {};

// Equal, or one float step either way, counts; two steps do not, and a zero or infinite floor
// never marks anything.
TEST_P(AtVarianceFloorTest, EqualOrOneFloatStepAway)
{
    EXPECT_EQ(AtVarianceFloor(GetParam().variance, GetParam().floor), GetParam().atFloor);
}

const float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Steps, AtVarianceFloorTest,
    testing::Values(AtFloorCase{"Equal", 0.01f, 0.01f, true},
                    AtFloorCase{"OneStepAbove", std::nextafter(0.01f, 1.0f), 0.01f, true},
                    AtFloorCase{"OneStepBelow", std::nextafter(0.01f, 0.0f), 0.01f, true},
                    AtFloorCase{"TwoStepsAbove", std::nextafter(std::nextafter(0.01f, 1.0f), 1.0f), 0.01f, false},
                    AtFloorCase{"WellAbove", 0.02f, 0.01f, false},
                    AtFloorCase{"WellBelow", 0.005f, 0.01f, false},
                    AtFloorCase{"ZeroFloorMarksNothing", 0.0f, 0.0f, false},
                    AtFloorCase{"InfiniteFloorMarksNothing", kInf, kInf, false}),
    RowName());

// Each test gets its own temporary directory, named from the process id and the test's name so
// concurrent runs keep apart, and loses it in TearDown.
class VarFloorFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("zorvel-floor-" + std::to_string(::getpid()) + "-"
                                             + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Write(const std::string& name, const std::string& text)
    {
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before its path is handed back and read.
        std::ofstream(m_dir / name) << text;
        return (m_dir / name).string();
    }
    fs::path m_dir;
};

TEST_F(VarFloorFileTest, StreamsInOrderOtherMacrosAndShortVectorsPassedOver)
{
    CHMMModelSet set;
    // "other" is no floor macro and varFloor3 declares 2 values but gives 1, so both are passed
    // over; "<Variance>" in mixed case is still taken.
    const std::string path = Write("macros", "~o\n<VECSIZE> 3<USER>\n"
                                             "~v \"varFloor2\"\n<VARIANCE> 1\n 0.5\n"
                                             "~v \"other\"\n<VARIANCE> 2\n 9 9\n"
                                             "~v \"varFloor1\"\n<Variance> 2\n 0.25\n 0.125\n"
                                             "~v \"varFloor3\"\n<VARIANCE> 2\n 7\n"
                                             "~h \"m\"\n<BEGINHMM>\n");
    // Two floor macros read, placed by their number rather than file order: varFloor1's 0.25 and
    // 0.125, then varFloor2's 0.5.
    EXPECT_EQ(ReadVarFloors(path.c_str(), set), 2);
    ASSERT_EQ(set.m_varFloor.GetSize(), 3);
    EXPECT_EQ(set.m_varFloor[0], 0.25f);
    EXPECT_EQ(set.m_varFloor[1], 0.125f);
    EXPECT_EQ(set.m_varFloor[2], 0.5f);
    // A file without floor macros keeps the floor read before it.
    const std::string none = Write("hmmdefs", "~h \"m\"\n<BEGINHMM>\n");
    EXPECT_EQ(ReadVarFloors(none.c_str(), set), 0);
    EXPECT_EQ(set.m_varFloor.GetSize(), 3);
    // A file that cannot be opened gives -1.
    EXPECT_EQ(ReadVarFloors((m_dir / "absent").c_str(), set), -1);
    // The scan ends at the first model.
    const std::string late = Write("late", "~h \"m\"\n<BEGINHMM>\n~v \"varFloor1\"\n<VARIANCE> 1\n 3\n");
    // The varFloor1 after the model is not read, so the earlier 0.25 stays.
    EXPECT_EQ(ReadVarFloors(late.c_str(), set), 0);
    EXPECT_EQ(set.m_varFloor[0], 0.25f);
}

TEST(VarFloorLoad, MacrosBesideAndFloorInTheFileItself)
{
    CHMMLook split;
    // The floor here sits in a macros file beside the definitions, one value per dimension of the
    // 39.
    ASSERT_EQ(split.LoadDefinitions({kLayouts + "split/macros"}, (kLayouts + "split/hmmdefs").c_str()), 0);
    ASSERT_EQ(split.m_modelSet.m_varFloor.GetSize(), 39);
    EXPECT_EQ(split.m_modelSet.m_varFloor[38], 0.01f);

    CHMMLook floored;
    ASSERT_EQ(floored.LoadDefinitions((kLayouts + "floored/hmmdefs").c_str()), 0);
    const CHMMModelSet& set = floored.m_modelSet;
    ASSERT_EQ(set.m_varFloor.GetSize(), 39);
    // Counted plainly: every variance value equal to its dimension's floor.
    for (const CHMMModel& model : set.m_models) {
        int values = 0;
        int components = 0;
        for (const CHMMState& state : model.m_states)
            for (const CMix& mix : state.m_mixes) {
                int here = 0;
                for (int d = 0; d < 39; ++d)
                    here += mix.m_variance[d] == set.m_varFloor[d] ? 1 : 0;
                values += here;
                components += here > 0 ? 1 : 0;
            }
        const CFloorCount count = CountFloored(set, model);
        EXPECT_EQ(count.values, values) << model.m_name;
        EXPECT_EQ(count.components, components) << model.m_name;
        EXPECT_GT(values, 0) << model.m_name << ": the fixture floors some variances of every model";
    }
}

TEST(Floors, DimensionsOfAStateAndTheReadoutOverATick)
{
    CHMMLook look;
    look.m_modelSet.m_vecSize = 2;
    // Component 1 at the floor in dimension 0, component 2 in both.
    AddTestModel(look.m_modelSet, {{MixSpec{0.5f, {0, 5}, {0.5f, 3}}, MixSpec{0.5f, {4, -5}, {0.5f, 0.25f}}}});
    look.m_modelSet.m_varFloor.Add(0.5f);
    look.m_modelSet.m_varFloor.Add(0.25f);
    EXPECT_EQ(FlooredDimensions(look.m_modelSet, look.m_modelSet.m_models[0].m_states[0]), 2);
    EXPECT_EQ(CountFloored(look.m_modelSet, look.m_modelSet.m_models[0]).components, 2);
    EXPECT_EQ(CountFloored(look.m_modelSet, look.m_modelSet.m_models[0]).values, 3);
    // The second index is the dimension, the third the component: dimension 1 is floored for
    // component 1 only, dimension 2 lies past the vector size, and the last call's first index is
    // past the set's single model and state.
    EXPECT_TRUE(MixAtFloor(look, 0, 1, 1));
    EXPECT_FALSE(MixAtFloor(look, 0, 1, 0));
    EXPECT_FALSE(MixAtFloor(look, 0, 2, 1));
    EXPECT_FALSE(MixAtFloor(look, 1, 0, 0));

    // The grid must exist before mean indexes and grid readouts can be asked for.
    look.PrepareAnalysis();
    const int tick0 = look.GetMeanIdx(0, 1, 0);
    const int tick1 = look.GetMeanIdx(0, 1, 1);
    // tick0 is component 0's mean in dimension 1, where its variance of 3 is well above the floor.
    EXPECT_FALSE(ReadGridPoint(look, 0, 1, tick0).atFloor);
    const CGridReadout r = ReadGridPoint(look, 0, 1, tick1);
    EXPECT_EQ(r.tick, 1);
    EXPECT_TRUE(r.atFloor);

    // Without a floor nothing is at it.
    look.m_modelSet.m_varFloor.RemoveAll();
    EXPECT_EQ(FlooredDimensions(look.m_modelSet, look.m_modelSet.m_models[0].m_states[0]), 0);
    EXPECT_FALSE(ReadGridPoint(look, 0, 1, tick1).atFloor);
}

} // namespace
