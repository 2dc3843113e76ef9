// CHMMLook::LoadDefinitions: the reader's result, the current model and the report.
#include "analysis/HMMLook.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Each row gives the file text, the result LoadDefinitions must return and the m_curModel it must
// leave. An empty text writes no file at all, so the "MissingFile" row loads a path that does not
// exist.
struct LoadCase {
    const char* name;
    std::string text;   // empty: no file at all
    int result;
    int curModelAfter;  // m_curModel starts at 5
};

class LoadDefinitionsTest : public testing::TestWithParam<LoadCase> {};

// The temp file name carries the process id and the case name, so parallel runs cannot share a
// file. Only the zero result moves m_curModel, to 0; each negative result leaves the preset 5.
// m_lastLoad.result must record the same value that was returned.
TEST_P(LoadDefinitionsTest, SetsCurrentModelOnlyOnSuccess)
{
    const LoadCase& c = GetParam();
    const fs::path path = fs::temp_directory_path() / ("zorvel-load-" + std::to_string(::getpid()) + "-" + c.name);
    if (!c.text.empty())
        std::ofstream(path, std::ios::binary) << c.text;
    CHMMLook look;
    look.m_curModel = 5;
    EXPECT_EQ(look.LoadDefinitions(path.c_str()), c.result);
    EXPECT_EQ(look.m_curModel, c.curModelAfter);
    EXPECT_EQ(look.m_lastLoad.result, c.result);
    fs::remove(path);
}

const LoadCase kLoadCases[] = {
    {"CleanRead", "~o\n<VECSIZE> 2\n~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 3\n<ENDHMM>\n", 0, 0},
    {"NegativeResult", "~h \"a\"\n<MIXTURE> 1 1\n", -2, 5},
    {"MissingFile", "", -1, 5},
};

INSTANTIATE_TEST_SUITE_P(Load, LoadDefinitionsTest, testing::ValuesIn(kLoadCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(LoadDefinitions, NumStatesBelowTwoRaisesWithTheReportFilled)
{
    const fs::path path = fs::temp_directory_path() / ("zorvel-load-" + std::to_string(::getpid()) + "-raise");
    std::ofstream(path, std::ios::binary) << "~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 0\n";
    CHMMLook look;
    look.m_curModel = 5;
    EXPECT_THROW(look.LoadDefinitions(path.c_str()), CInvalidArgException);
    EXPECT_EQ(look.m_curModel, 5);
    EXPECT_TRUE(look.m_lastLoad.exception);
    EXPECT_EQ(look.m_lastLoad.line, 3);
    EXPECT_EQ(look.m_lastLoad.reason, "NUMSTATES 0 is below 2");
    fs::remove(path);
}

} // namespace
