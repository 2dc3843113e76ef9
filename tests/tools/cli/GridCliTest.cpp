// zorvel-cli grid as a user runs it: the JSON shape, the values against the
// library's own analysis, model choice, the grid size cap and usage errors.
#include "analysis/HMMLook.h"
#include "RunCli.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the zorvel-cli grid command on written and example model files and checks its JSON, both
// against hand-worked values and entry by entry against CHMMLook run on the same file.
// ExpectMatchesLibrary repeats the command's steps in-process: it loads, prepares, sets the model
// and grid size and computes. It then compares the vector size, ranges, each state's zero and mean
// indexes and every grid value. Parameterised suites cover choosing a model by index and by name,
// and usage errors, which must give status 2 and an empty stdout. Further tests cover the grid
// size cap, a partial read, a file without models and grids refused for their size, including
// under the page command.
const std::string kExample = std::string(ZORVEL_SOURCE_DIR) + "/examples/hmmdefs";

// Two dimensions, one model "a" of one state with one component (mean 0 and
// 0.25, variance 0.25 and 0.0625): both dimensions get the range
// [-1.5, 1.5]; at G = 7 the points are -1.5, -1, ..., 1.5. Model "b" has two
// states.
const std::string kTwoDims =
    "~o\n<STREAMINFO> 1 2\n<VECSIZE> 2<NULLD><MFCC><DIAGC>\n"
    "~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 2\n 0 0.25\n<VARIANCE> 2\n 0.25 0.0625\n"
    "<TRANSP> 3\n 0 1 0\n 0 0.5 0.5\n 0 0 0\n<ENDHMM>\n"
    "~h \"b\"\n<BEGINHMM>\n<NUMSTATES> 4\n<STATE> 2\n<MEAN> 2\n 0.5 0.5\n<VARIANCE> 2\n 0.01 0.01\n"
    "<STATE> 3\n<NUMMIXES> 2\n<MIXTURE> 1 0.5\n<MEAN> 2\n 1 1\n<VARIANCE> 2\n 0.01 0.01\n"
    "<MIXTURE> 2 0.5\n<MEAN> 2\n -1 -1\n<VARIANCE> 2\n 0.01 0.01\n"
    "<TRANSP> 4\n 0 1 0 0\n 0 0.5 0.5 0\n 0 0 0.5 0.5\n 0 0 0 0\n<ENDHMM>\n";

class GridCliTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep the temporary folders of separate runs and tests
        // apart.
        m_dir = fs::temp_directory_path() /
                ("zorvel-grid-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        m_twoDims = Write("twodims", kTwoDims);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Write(const std::string& name, const std::string& text)
    {
        // Binary mode writes the text's newlines as they are on every platform.
        std::ofstream(m_dir / name, std::ios::binary) << text;
        return (m_dir / name).string();
    }

    // Runs zorvel-cli grid with args (shell words).
    CliRun Grid(const std::string& args) { return RunCli("grid " + args, m_dir); }

    fs::path m_dir;
    std::string m_twoDims;
};

QJsonObject Parse(const std::string& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}

// A key missing from o gives an undefined value, whose toInt() and toArray() return 0 and an empty
// array.
QJsonValue At(const QJsonObject& o, const char* key)
{
    return o[QString::fromLatin1(key)];
}

// A JSON float as written: a number, or "inf", "-inf", "nan".
float ToFloat(const QJsonValue& v)
{
    // Non-finite values arrive as strings. strtof reads inf, -inf and nan back as the same kind of
    // float, so they can be compared with the library's values.
    if (v.isString())
        return std::strtof(v.toString().toStdString().c_str(), nullptr);
    // Finite values are read as double and narrowed to float, to be compared with the library's
    // float arrays.
    return static_cast<float>(v.toDouble());
}

// The output matches the library's analysis of the same file, bit for bit.
void ExpectMatchesLibrary(const QJsonObject& root, const std::string& path, int model, int gridSize)
{
    // Repeats the command's steps in the order used here: load, PrepareAnalysis, set the model and
    // grid size, then ComputeGrid. A failed load or computation stops the check.
    CHMMLook look;
    ASSERT_EQ(look.LoadDefinitions(path.c_str()), 0);
    look.PrepareAnalysis();
    look.m_curModel = model;
    look.m_gridSize = gridSize;
    ASSERT_EQ(look.ComputeGrid(), 0);
    EXPECT_EQ(At(root, "vecSize").toInt(), look.m_modelSet.m_vecSize);
    EXPECT_EQ(At(root, "curModel").toInt(), model);
    // This is compared with the library's m_gridSize after ComputeGrid rather than with the
    // gridSize argument. A size the library caps, such as 70000 becoming 65536, therefore matches
    // too.
    EXPECT_EQ(At(root, "gridSize").toInt(), look.m_gridSize);
    const QJsonArray ranges = At(root, "ranges").toArray();
    // ranges holds two entries per dimension, low then high, as the small-file test shows.
    ASSERT_EQ(ranges.size(), look.m_ranges.GetSize());
    for (int i = 0; i < ranges.size(); ++i)
        EXPECT_EQ(ToFloat(ranges[i]), look.m_ranges[i]) << "range entry " << i;
    const QJsonArray states = At(root, "states").toArray();
    ASSERT_EQ(states.size(), look.m_grids.GetSize());
    for (int s = 0; s < states.size(); ++s) {
        const QJsonObject state = states[s].toObject();
        EXPECT_EQ(At(state, "numMixes").toInt(), look.m_meanIdxes[s].m_numMixes);
        const QJsonArray zero = At(state, "zeroIdx").toArray();
        ASSERT_EQ(zero.size(), look.m_zeroIdxes[s].GetSize());
        for (int d = 0; d < zero.size(); ++d)
            EXPECT_EQ(zero[d].toInt(), look.GetZeroIdx(s, d));
        const QJsonArray means = At(state, "meanIdx").toArray();
        ASSERT_EQ(means.size(), look.m_meanIdxes[s].m_idxes.GetSize());
        for (int i = 0; i < means.size(); ++i)
            EXPECT_EQ(means[i].toInt(), look.m_meanIdxes[s].m_idxes[i]);
        const QJsonArray grid = At(state, "grid").toArray();
        ASSERT_EQ(grid.size(), look.m_grids[s].GetSize());
        for (int i = 0; i < grid.size(); ++i) {
            const float value = ToFloat(grid[i]);
            // NaN never equals NaN, so entries that are NaN on both sides are skipped. ASSERT
            // stops at the first differing entry.
            if (std::isnan(value) && std::isnan(look.m_grids[s][i]))
                continue;
            ASSERT_EQ(value, look.m_grids[s][i]) << "state " << s << " entry " << i;
        }
    }
}

TEST_F(GridCliTest, SmallFileGivesPointsIndexesAndFormulaValues)
{
    const CliRun run = Grid(m_twoDims + " --grid 7");
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject root = Parse(run.out);
    // The default of -9 keeps a missing result key from passing as 0.
    EXPECT_EQ(At(root, "result").toInt(-9), 0);
    EXPECT_EQ(At(root, "gridSize").toInt(), 7);
    const QJsonArray ranges = At(root, "ranges").toArray();
    ASSERT_EQ(ranges.size(), 4);
    for (int d = 0; d < 2; ++d) {
        // The bounds -1.5 and 1.5 are exactly representable, so exact comparison holds.
        EXPECT_EQ(ranges[2 * d].toDouble(), -1.5);
        EXPECT_EQ(ranges[2 * d + 1].toDouble(), 1.5);
    }
    const QJsonObject state = At(root, "states")[0].toObject();
    EXPECT_EQ(At(state, "numMixes").toInt(), 1);
    // With 7 points from -1.5 in steps of 0.5, index 3 is the point 0 in both dimensions.
    EXPECT_EQ(At(state, "zeroIdx").toArray(), QJsonArray({3, 3}));
    // The mean 0.25 lies equally near the points 0 and 0.5: the lower wins.
    EXPECT_EQ(At(state, "meanIdx").toArray(), QJsonArray({3, 3}));
    const QJsonArray grid = At(state, "grid").toArray();
    // There is one block of 7 values per dimension, dimension 0 first: 2 x 7 = 14.
    ASSERT_EQ(grid.size(), 14);
    for (int g = 0; g < 7; ++g) {
        const float x = -1.5f + 0.5f * static_cast<float>(g);
        // The third argument is the variance as given in the file: 0.25 for dimension 0 and 0.0625
        // for dimension 1.
        EXPECT_EQ(ToFloat(grid[g]), GaussDensity(x, 0.0f, 0.25f)) << "dim 0 point " << g;
        EXPECT_EQ(ToFloat(grid[7 + g]), GaussDensity(x, 0.25f, 0.0625f)) << "dim 1 point " << g;
    }
    ExpectMatchesLibrary(root, m_twoDims, 0, 7);
}

TEST_F(GridCliTest, ExampleFileMatchesLibraryAtDefaultGrid)
{
    // With no --grid option the default size is 256.
    const CliRun run = Grid(kExample);
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject root = Parse(run.out);
    EXPECT_EQ(At(root, "gridSize").toInt(), 256);
    ExpectMatchesLibrary(root, kExample, 0, 256);
}

struct ModelCase {
    const char* name;
    const char* option;
    int curModel;
    int numStates;
};

class GridCliModelTest : public GridCliTest, public testing::WithParamInterface<ModelCase> {};

TEST_P(GridCliModelTest, ChoosesTheModel)
{
    const ModelCase& c = GetParam();
    // --grid=9 checks the equals form of --grid alongside the two forms of --model.
    const CliRun run = Grid(m_twoDims + " " + c.option + " --grid=9");
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject root = Parse(run.out);
    EXPECT_EQ(At(root, "curModel").toInt(), c.curModel);
    EXPECT_EQ(At(root, "states").toArray().size(), c.numStates);
    ExpectMatchesLibrary(root, m_twoDims, c.curModel, 9);
}

INSTANTIATE_TEST_SUITE_P(Models, GridCliModelTest,
                         testing::Values(ModelCase{"Default", "", 0, 1},
                                         ModelCase{"ByIndex", "--model 1", 1, 2},
                                         ModelCase{"ByName", "--model b", 1, 2},
                                         ModelCase{"ByNameWithEquals", "--model=a", 0, 1}),
                         [](const auto& row) { return std::string(row.param.name); });

// Regression: above 65536 points the 16-bit index tables would wrap round and
// name a point near the bottom for a mean at the top of the range.
TEST_F(GridCliTest, GridSizeIsCappedAt65536)
{
    // The single state has mixtures with means 0 and 3. The mean 3 is at the top of the range, so
    // its index must be the last point, 65535.
    const std::string path = Write("top", "~o\n<STREAMINFO> 1 1\n<VECSIZE> 1\n"
                                          "~h \"t\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<NUMMIXES> 2\n"
                                          "<MIXTURE> 1 0.5\n<MEAN> 1\n 0\n<VARIANCE> 1\n 1\n"
                                          "<MIXTURE> 2 0.5\n<MEAN> 1\n 3\n<VARIANCE> 1\n 0\n<ENDHMM>\n");
    const CliRun run = Grid(path + " --grid 70000");
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject root = Parse(run.out);
    EXPECT_EQ(At(root, "gridSize").toInt(), 65536);
    const QJsonObject state = At(root, "states")[0].toObject();
    EXPECT_EQ(At(state, "grid").toArray().size(), 65536);
    EXPECT_EQ(At(state, "meanIdx").toArray()[1].toInt(), 65535);
    // The library is given 70000 as well and must cap it itself to match the 65536 in the output.
    ExpectMatchesLibrary(root, path, 0, 70000);
}

TEST_F(GridCliTest, PartialReadStillPrintsWithStatusOne)
{
    // Model c breaks off after its mean header, so reading stops partway through it.
    const std::string path = Write("partial", kTwoDims + "~h \"c\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 5\n");
    const CliRun run = Grid(path + " --model c --grid 5");
    EXPECT_EQ(run.status, 1);
    const QJsonObject root = Parse(run.out);
    // result carries the reader's code, -5 here, yet the JSON is still written and the status is
    // 1.
    EXPECT_EQ(At(root, "result").toInt(), -5);
    // c still counts as model 2 after a and b, so the partial model can be chosen by name.
    EXPECT_EQ(At(root, "curModel").toInt(), 2);
    const QJsonObject state = At(root, "states")[0].toObject();
    EXPECT_EQ(At(state, "numMixes").toInt(), 0);
    // With no mixtures read, the grid is 2 dimensions x 5 points of zeros.
    EXPECT_EQ(At(state, "grid").toArray(), QJsonArray({0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // stderr names the line where reading stopped.
    EXPECT_NE(run.err.find("line"), std::string::npos) << run.err;
}

TEST_F(GridCliTest, FileWithoutModelsHasNoStates)
{
    const std::string path = Write("nomodels", "~o\n<STREAMINFO> 1 2\n<VECSIZE> 2\n");
    const CliRun run = Grid(path);
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject root = Parse(run.out);
    EXPECT_EQ(At(root, "states").toArray().size(), 0);
    // With no models the ranges keep their starting values, low 1e6 above high -1e6.
    EXPECT_EQ(ToFloat(At(root, "ranges")[0]), 1000000.0f);
    EXPECT_EQ(ToFloat(At(root, "ranges")[1]), -1000000.0f);
}

struct UsageCase {
    const char* name;
    std::string args;  // "@" stands for the small file
    const char* stderrHas;
};

class GridCliUsageTest : public GridCliTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(GridCliUsageTest, IsAUsageError)
{
    const UsageCase& c = GetParam();
    std::string args = c.args;
    for (std::size_t at = args.find('@'); at != std::string::npos; at = args.find('@'))
        args.replace(at, 1, m_twoDims);
    const CliRun run = Grid(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Usage, GridCliUsageTest,
    testing::Values(UsageCase{"NoFile", "", "missing FILE"},
                    UsageCase{"TwoFiles", "@ @", "exactly one FILE"},
                    UsageCase{"UnknownModelName", "@ --model zz", "unknown model zz"},
                    UsageCase{"ModelIndexBeyondModels", "@ --model 2", "unknown model 2"},
                    UsageCase{"NegativeModelIndex", "@ --model -1", "unknown model -1"},
                    UsageCase{"ModelWithoutValue", "@ --model", "--model needs"},
                    UsageCase{"GridZero", "@ --grid 0", "--grid needs"},
                    UsageCase{"GridNotANumber", "@ --grid 12x", "--grid needs"},
                    UsageCase{"GridTooLargeForInt", "@ --grid 99999999999", "--grid needs"},
                    UsageCase{"UnknownOption", "@ --fast", "unknown option --fast"},
                    UsageCase{"MissingPath", "/nonexistent/hmmdefs", "cannot read"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace

// Model "long" has 520 states over 2 dimensions: at 65536 grid points its
// grids would take 68 M values, beyond kMaxGridFloats; model "a" fits.
std::string LongModelText()
{
    std::string text = "~o\n<STREAMINFO> 1 2\n<VECSIZE> 2<NULLD><MFCC><DIAGC>\n"
                       "~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 2\n 0 0.25\n"
                       "<VARIANCE> 2\n 0.25 0.0625\n<ENDHMM>\n"
                       "~h \"long\"\n<BEGINHMM>\n<NUMSTATES> 522\n";
    // States 2 through 521 make 520 emitting states. 520 x 2 x 65536 = 68157440 values, above the
    // limit of 67108864, while 520 x 2 x 64000 = 66560000 fits.
    for (int s = 2; s < 522; ++s)
        text += "<STATE> " + std::to_string(s) + "\n<MEAN> 2\n 0.5 0.5\n<VARIANCE> 2\n 0.01 0.01\n";
    return text + "<ENDHMM>\n";
}

// Refused grids were once answered with the previous model's grids and
// status 0; now nothing of them is written and the status is 1.
TEST_F(GridCliTest, RefusedGridsAreReportedWithStatusOne)
{
    const std::string file = Write("long", LongModelText());
    const std::string reason =
        "model 1 (long): grids refused: 520 states x 2 dimensions x 65536 grid points exceed the limit "
        "of 67108864 grid values";

    // Model a at the same size needs only 1 x 2 x 65536 values, so the limit applies to each model
    // separately.
    const CliRun fits = Grid(file + " --model a --grid 65536");
    EXPECT_EQ(fits.status, 0) << fits.err;
    const CliRun grid = Grid(file + " --model long --grid 65536");
    EXPECT_EQ(grid.status, 1);
    // Refused grids produce no JSON at all.
    EXPECT_EQ(grid.out, "");
    EXPECT_NE(grid.err.find(reason), std::string::npos) << grid.err;
    const CliRun smaller = Grid(file + " --model long --grid 64000");
    EXPECT_EQ(smaller.status, 0) << smaller.err;

    // page: the file is written (title and reason, no images), the reason
    // goes to stderr, status 1; with --all the other page is still written.
    const CliRun page = RunCli("page " + file + " --model long --grid 65536 -o " + (m_dir / "long.png").string(), m_dir);
    EXPECT_EQ(page.status, 1);
    EXPECT_NE(page.err.find(reason), std::string::npos) << page.err;
    // page still writes its file, holding the title and the reason.
    EXPECT_TRUE(fs::exists(m_dir / "long.png"));
    // (Model a's whole page at 65536 points is taller than a surface can be.)
    const CliRun all = RunCli("page " + file + " --all --grid 65536 --size 400x300 -o " + (m_dir / "pages").string(), m_dir);
    EXPECT_EQ(all.status, 1);
    EXPECT_NE(all.err.find(reason), std::string::npos) << all.err;
    EXPECT_TRUE(fs::exists(m_dir / "pages" / "000_a.png"));
    EXPECT_TRUE(fs::exists(m_dir / "pages" / "001_long.png"));
}
