// zorvel-cli diff as a user runs it: -H for each side, the ranked JSON and
// table, models of one set only, usage errors.
#include "RunCli.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the zorvel-cli diff command on the split example set and on small model files, then checks
// the exit status, JSON fields, table text and error messages. The fixture writes a header file
// and the sets A and B into a temporary folder before each test and removes the folder afterwards,
// so every test gets fresh copies. A and B share x and two y models, and the second y differs only
// in state 3's mean. gone belongs to A alone and new to B alone, so one pair of runs checks
// ranking, repeated names and the only-in-one-set lists. Usage errors run through a parameterised
// suite that expects status 2 and nothing on stdout. kSplit ends in a slash, so file names are
// appended directly.
const std::string kSplit = std::string(ZORVEL_SOURCE_DIR) + "/examples/layouts/split/";

// A model of two emitting states in one dimension; mean3 is state 3's mean.
std::string Model(const std::string& name, const std::string& mean3)
{
    // The text declares no vector size, so it needs kHeader passed with -H. State 2 always has
    // mean 0 and variance 1. State 3 has variance 4, or standard deviation 2, so a mean3 of 5
    // against 1 moves it by 4 / 2 = 2 deviations.
    return "~h \"" + name + "\"\n<BEGINHMM>\n<NUMSTATES> 4\n<STATE> 2\n<MEAN> 1\n 0\n<VARIANCE> 1\n 1\n"
           "<STATE> 3\n<MEAN> 1\n " + mean3 + "\n<VARIANCE> 1\n 4\n"
           "<TRANSP> 4\n 0 1 0 0\n 0 0.5 0.5 0\n 0 0 0.5 0.5\n 0 0 0 0\n<ENDHMM>\n";
}

// Global options giving a vector size of 1, which the Model texts need before their first model.
const std::string kHeader = "~o\n<VECSIZE> 1<USER>\n";

class DiffCliTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep the folders of concurrent runs and of separate
        // tests apart.
        m_dir = fs::temp_directory_path() / ("zorvel-diff-" + std::to_string(::getpid()) + "-"
                                             + testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        Write("head", kHeader);
        // The repeated name is deliberate: the diff pairs models by name and occurrence, so A's
        // second y meets B's second y.
        Write("A", Model("x", "1") + Model("y", "1") + Model("y", "1") + Model("gone", "0"));
        // The second "y" moved by 2 standard deviations; "new" is B's own.
        Write("B", Model("x", "1") + Model("y", "1") + Model("y", "5") + Model("new", "0"));
    }
    void TearDown() override { fs::remove_all(m_dir); }
    void Write(const std::string& name, const std::string& text) { std::ofstream(m_dir / name) << text; }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    CliRun Cli(const std::string& args) { return RunCli(args, m_dir); }

    fs::path m_dir;
};

QJsonObject Parse(const std::string& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    // A parse failure is reported with the whole output but does not stop the test. The empty
    // object returned then fails the field checks that follow.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

TEST_F(DiffCliTest, IdenticalSplitSetsGiveZeroForEveryState)
{
    // Each -H attaches the macros file to the model file after it, so both sides read the same
    // pair.
    const CliRun run = Cli("diff -H " + kSplit + "macros " + kSplit + "hmmdefs -H " + kSplit + "macros "
                           + kSplit + "hmmdefs --json");
    ASSERT_EQ(run.status, 0) << run.err;
    const QJsonObject root = Parse(run.out);
    const QJsonArray states = root[QStringLiteral("states")].toArray();
    // The split example gives 9 compared states.
    EXPECT_EQ(states.size(), 9);
    for (const QJsonValue& s : states) {
        EXPECT_EQ(s[QStringLiteral("divergence")].toDouble(), 0.0);
        EXPECT_EQ(s[QStringLiteral("meanShift")].toDouble(), 0.0);
        EXPECT_EQ(s[QStringLiteral("varianceRatio")].toDouble(), 1.0);
    }
    EXPECT_TRUE(root[QStringLiteral("onlyA")].toArray().isEmpty());
}

TEST_F(DiffCliTest, MacrosBelongToTheFileAfterThem)
{
    // B without its macros has no vector size: its reader stops, and the
    // sizes differ.
    const CliRun run = Cli("diff -H " + kSplit + "macros " + kSplit + "hmmdefs " + kSplit + "hmmdefs");
    // Status 1 marks a failed read or comparison, as against 2 for usage errors. The one -H here
    // applies only to A, so B is read without macros and reports size 0 beside A's 39.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no VECSIZE before the first model"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("vector sizes differ (A 39, B 0)"), std::string::npos) << run.err;
}

TEST_F(DiffCliTest, ShiftedMeanRanksFirstInJsonAndTable)
{
    // --grid sets the size that is echoed back as gridSize.
    const CliRun json = Cli("diff -H " + Path("head") + " " + Path("A") + " -H " + Path("head") + " " + Path("B") + " --json --grid 512");
    ASSERT_EQ(json.status, 0) << json.err;
    const QJsonObject root = Parse(json.out);
    EXPECT_EQ(root[QStringLiteral("gridSize")].toInt(), 512);
    const QJsonArray states = root[QStringLiteral("states")].toArray();
    // There are 6 rows: the paired models x, y and y, with states 2 and 3 each. gone and new have
    // no row.
    ASSERT_EQ(states.size(), 6);
    const QJsonObject first = states[0].toObject();
    EXPECT_EQ(first[QStringLiteral("model")].toString(), QStringLiteral("y"));
    // occurrence 2 means the second model named y, and modelA 2 is its index in A (x 0, y 1, y 2).
    EXPECT_EQ(first[QStringLiteral("occurrence")].toInt(), 2);
    EXPECT_EQ(first[QStringLiteral("modelA")].toInt(), 2);
    EXPECT_EQ(first[QStringLiteral("state")].toInt(), 3);
    // The shift is |5 - 1| over the standard deviation 2 of variance 4.
    EXPECT_EQ(first[QStringLiteral("meanShift")].toDouble(), 2.0);
    EXPECT_NEAR(first[QStringLiteral("divergence")].toDouble(), 4.0, 1e-3);  // (5 - 1)^2 / 4
    for (int r = 1; r < states.size(); ++r)
        EXPECT_EQ(states[r][QStringLiteral("divergence")].toDouble(), 0.0);
    EXPECT_EQ(root[QStringLiteral("onlyA")].toArray()[0][QStringLiteral("model")].toString(), QStringLiteral("gone"));
    // new is B's model at index 3, after x, y and y.
    EXPECT_EQ(root[QStringLiteral("onlyB")].toArray()[0][QStringLiteral("index")].toInt(), 3);

    const CliRun table = Cli("diff -H " + Path("head") + " " + Path("A") + " -H " + Path("head") + " " + Path("B") + " --top 1");
    ASSERT_EQ(table.status, 0) << table.err;
    // --top 1 keeps only the top row, so the other five states are counted in the line after it.
    EXPECT_NE(table.out.find("    1  y #2                 3      4.0000  2.000 (0)"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("(5 more states)"), std::string::npos);
    EXPECT_NE(table.out.find("models only in A: gone"), std::string::npos);
    EXPECT_NE(table.out.find("models only in B: new"), std::string::npos);
}

struct UsageCase {
    const char* name;
    const char* args;
    const char* err;
};

// Reuses the fixture, so the @ in the arguments can name the A, B and head files it writes.
class DiffUsageTest : public DiffCliTest, public testing::WithParamInterface<UsageCase> {};

TEST_P(DiffUsageTest, RefusesWithStatusTwo)
{
    std::string args = GetParam().args;
    // Replaces each @ in turn with the folder path, searching from the start again after each
    // replacement.
    for (std::size_t at = args.find('@'); at != std::string::npos; at = args.find('@'))
        args.replace(at, 1, m_dir.string());
    const CliRun run = Cli(args);
    EXPECT_EQ(run.status, 2);
    // Usage errors write only to stderr.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(GetParam().err), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Usage, DiffUsageTest,
    testing::Values(UsageCase{"OneFile", "diff @/A", "missing B"},
                    UsageCase{"ThreeFiles", "diff @/A @/B @/A", "exactly two files"},
                    UsageCase{"MacrosAfterB", "diff @/A @/B -H @/head", "-H after B"},
                    UsageCase{"GridTooSmall", "diff @/A @/B --grid 1", "--grid needs"},
                    UsageCase{"UnreadableB", "diff @/A @/absent", "cannot read"}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
