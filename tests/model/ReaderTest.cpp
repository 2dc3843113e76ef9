// The definition file reader on small fixture files that the tests write.
#include "FileFolderFixture.h"
#include "model/HMMModel.h"
#include "model/Scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// n values "%e"-formatted as HTK writes them, each (base + k / 8).
std::string Vec(int n, double base)
{
    std::string line;
    char buf[32];
    for (int k = 0; k < n; ++k) {
        // Dividing k by 8.0 keeps each step exact in binary. For example, Vec(3, 1.0) gives "
        // 1.000000e+00 1.125000e+00 1.250000e+00" followed by a newline.
        std::snprintf(buf, sizeof buf, " %e", base + k / 8.0);
        line += buf;
    }
    return line + "\n";
}

// The value the reader gives for element k of Vec(n, base).
float VecValue(int k, double base)
{
    // The value is printed with the same format and parsed with ReadReal. This way the expected
    // float carries the rounding of the printed six-digit text rather than that of base + k/8
    // itself.
    char buf[32];
    std::snprintf(buf, sizeof buf, " %e", base + k / 8.0);
    float v = 0.0f;
    int pos = 0;
    ReadReal(&v, buf, &pos);
    return v;
}

// The header is three lines, which is why the expected line numbers below start from 3.
const std::string kHeader = "~o\n<STREAMINFO> 1 39\n<VECSIZE> 39<NULLD><MFCC_0_D_A><DIAGC>\n";

// One component body: optional MIXTURE line, MEAN, VARIANCE, GCONST.
std::string Component(const char* mixture, double meanBase, double varBase)
{
    // With no MIXTURE line a component is 5 lines: MEAN, its values, VARIANCE, its values and
    // GCONST. Every component gets gconst 81.23456.
    std::string s = mixture != nullptr ? std::string(mixture) + "\n" : "";
    s += "<MEAN> 39\n" + Vec(39, meanBase);
    s += "<VARIANCE> 39\n" + Vec(39, varBase);
    return s + "<GCONST> 8.123456e+01\n";
}

// Six lines: the TRANSP line and five rows. Row 2 holds 0.7 and 0.3, and the reader test checks
// the 0.3.
const std::string kTransP5 = "<TRANSP> 5\n"
                             " 0.000000e+00 1.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00\n"
                             " 0.000000e+00 6.000000e-01 4.000000e-01 0.000000e+00 0.000000e+00\n"
                             " 0.000000e+00 0.000000e+00 7.000000e-01 3.000000e-01 0.000000e+00\n"
                             " 0.000000e+00 0.000000e+00 0.000000e+00 5.000000e-01 5.000000e-01\n"
                             " 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00 0.000000e+00\n";

// A model of three single-component states, as HTK writes it.
std::string Model(const char* name, double base)
{
    // File states 2 to 4 are the emitting states, stored at indices 0 to 2. Each gets a mean base
    // of base + k and a variance base of 0.5 + k. The macro is 3 + 3 * 6 + 6 + 1 = 28 lines.
    std::string s = std::string("~h \"") + name + "\"\n<BEGINHMM>\n<NUMSTATES> 5\n";
    for (int k = 2; k <= 4; ++k)
        s += "<STATE> " + std::to_string(k) + "\n" + Component(nullptr, base + k, 0.5 + k);
    return s + kTransP5 + "<ENDHMM>\n";
}

// Counts newlines, which equals the number of lines in fixture text that ends with one.
int Lines(const std::string& text)
{
    int n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

int OpenFileCount()
{
    int n = 0;
    // Counts the process's open descriptors through /proc/self/fd, which Linux provides. The
    // iterator's own descriptor is counted in every call alike, so two counts can be compared.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// Writes fixture files into a folder of its own and reads them.
class ReaderTest : public CFileFolderFixture {};

TEST_F(ReaderTest, HtkLayoutGivesTheFileValues)
{
    // The text is 3 + 28 + 28 = 59 lines, and the reader stops having counted all of them.
    const std::string text = kHeader + Model("aa", 1.0) + Model("b", -3.0);
    ASSERT_EQ(Read(text), 0);
    EXPECT_EQ(m_report.line, Lines(text));
    EXPECT_EQ(m_report.reason, "");
    EXPECT_EQ(m_set.m_vecSize, 39);
    ASSERT_EQ(m_set.m_models.GetSize(), 2);
    EXPECT_EQ(m_set.m_models[0].m_name, "aa");
    EXPECT_EQ(m_set.m_models[1].m_name, "b");
    for (int m = 0; m < 2; ++m) {
        const CHMMModel& model = m_set.m_models[m];
        const double base = m == 0 ? 1.0 : -3.0;
        ASSERT_EQ(model.m_states.GetSize(), 3);
        for (int s = 0; s < 3; ++s) {
            ASSERT_EQ(model.m_states[s].m_mixes.GetSize(), 1);
            const CMix& mix = model.m_states[s].m_mixes[0];
            EXPECT_EQ(mix.m_weight, 1.0f);
            EXPECT_EQ(mix.m_gconst, 81.23456f);
            ASSERT_EQ(mix.m_mean.GetSize(), 39);
            ASSERT_EQ(mix.m_variance.GetSize(), 39);
            for (int k = 0; k < 39; ++k) {
                // The state at index s is file state s + 2, so its mean base is base + s + 2 and
                // its variance base is 0.5 + s + 2.
                EXPECT_EQ(mix.m_mean[k], VecValue(k, base + s + 2));
                EXPECT_EQ(mix.m_variance[k], VecValue(k, 0.5 + s + 2));
            }
        }
        ASSERT_EQ(model.m_transP.GetSize(), 5);
        EXPECT_EQ(model.m_transP[0][1], 1.0f);
        EXPECT_EQ(model.m_transP[0][0], 0.0f);
        // The product with 0 drops the first term, so the expected value is the float nearest 0.3,
        // which matches the "3.000000e-01" in row 2.
        EXPECT_EQ(model.m_transP[2][3], VecValue(0, 0.3) * 0 + 3.0f / 10.0f * 1.0f);
    }
}

TEST_F(ReaderTest, ReadingAddsToTheSet)
{
    // Reading the same file twice appends a second model "aa" instead of replacing the first.
    const std::string path = Write(kHeader + Model("aa", 1.0));
    ASSERT_EQ(m_set.ReadDefinitions(path.c_str()), 0);
    ASSERT_EQ(m_set.ReadDefinitions(path.c_str()), 0);
    EXPECT_EQ(m_set.m_models.GetSize(), 2);
}

// name labels the test instance, and first and second are the two MIXTURE lines, in file order.
struct MixtureOrder {
    const char* name;
    const char* first;
    const char* second;
};

class MixtureOrderTest : public ReaderTest, public testing::WithParamInterface<MixtureOrder> {};

TEST_P(MixtureOrderTest, ComponentsComeInFileOrderWithTheirWeights)
{
    const MixtureOrder& c = GetParam();
    // NUMSTATES 3 gives a single emitting state, file state 2. In the Descending case the MIXTURE
    // numbers come as 2 then 1, yet components stay in file order with weights 0.4 and 0.6.
    const std::string text = kHeader + "~h \"m\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<NUMMIXES> 2\n"
                             + Component(c.first, 1.0, 1.0) + Component(c.second, 2.0, 2.0) + "<ENDHMM>\n";
    ASSERT_EQ(Read(text), 0);
    const CHMMState& state = m_set.m_models[0].m_states[0];
    ASSERT_EQ(state.m_mixes.GetSize(), 2);
    EXPECT_EQ(state.m_mixes[0].m_weight, 0.4f);
    EXPECT_EQ(state.m_mixes[1].m_weight, 0.6f);
    EXPECT_EQ(state.m_mixes[0].m_mean[0], 1.0f);
    EXPECT_EQ(state.m_mixes[1].m_mean[0], 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Reader, MixtureOrderTest,
                         testing::Values(MixtureOrder{"Ascending", "<MIXTURE> 1 4.000000e-01", "<MIXTURE> 2 6.000000e-01"},
                                         MixtureOrder{"Descending", "<MIXTURE> 2 4.000000e-01", "<MIXTURE> 1 6.000000e-01"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReaderTest, SharedStatesAreDefinedAndCopiedByReference)
{
    // s1 has two weighted components and s2 has one with mean base 5. States 2 and 4 refer to s2
    // and state 3 refers to s1. "later" is defined after the model and still counts, making 3
    // shared states.
    const std::string text = kHeader
        + "~s \"s1\"\n<NUMMIXES> 2\n" + Component("<MIXTURE> 1 4.000000e-01", 1.0, 1.0)
        + Component("<MIXTURE> 2 6.000000e-01", 2.0, 2.0)
        + "~s \"s2\"\n" + Component(nullptr, 5.0, 5.0)
        + "~h \"m\"\n<BEGINHMM>\n<NUMSTATES> 5\n<STATE> 2\n~s \"s2\"\n<STATE> 3\n~s \"s1\"\n<STATE> 4\n~s \"s2\"\n"
        + kTransP5 + "<ENDHMM>\n~s \"later\"\n" + Component(nullptr, 9.0, 9.0);
    ASSERT_EQ(Read(text), 0);
    ASSERT_EQ(m_set.m_sharedStates.GetSize(), 3);
    EXPECT_EQ(m_set.m_sharedStateNames[0], "s1");
    EXPECT_EQ(m_set.m_sharedStateNames[1], "s2");
    const CHMMModel& model = m_set.m_models[0];
    ASSERT_EQ(model.m_states[0].m_mixes.GetSize(), 1);
    EXPECT_EQ(model.m_states[0].m_mixes[0].m_mean[0], 5.0f);
    ASSERT_EQ(model.m_states[1].m_mixes.GetSize(), 2);
    EXPECT_EQ(model.m_states[1].m_mixes[0].m_weight, 0.4f);
    EXPECT_EQ(model.m_states[1].m_mixes[1].m_weight, 0.6f);
    EXPECT_EQ(model.m_states[1].m_mixes[1].m_variance[38], VecValue(38, 2.0));
    EXPECT_EQ(model.m_states[1].m_mixes[1].m_gconst, 81.23456f);
    // Two states that refer to one shared state share its storage.
    EXPECT_EQ(model.m_states[2].m_mixes.StorageId(), model.m_states[0].m_mixes.StorageId());
    EXPECT_EQ(model.m_transP.GetSize(), 5);
}

// Regression: a shared-state reference that adds components to the state
// holding the current component once left a dangling component behind.
TEST_F(ReaderTest, VectorAfterReferenceIntoCurrentStateStaysInBounds)
{
    // MIXTURE 1 makes component 0 of state 2, and the three references append three copies of s1,
    // making 4. The MEAN that follows must fill component 0, giving 7, while the copies keep s1's
    // mean of 1.
    const std::string text = kHeader + "~s \"s1\"\n" + Component(nullptr, 1.0, 1.0)
        + "~h \"m\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MIXTURE> 1 5.000000e-01\n~s \"s1\"\n~s \"s1\"\n~s \"s1\"\n"
        + "<MEAN> 39\n" + Vec(39, 7.0) + "<ENDHMM>\n";
    ASSERT_EQ(Read(text), 0);
    const CHMMState& state = m_set.m_models[0].m_states[0];
    ASSERT_EQ(state.m_mixes.GetSize(), 4);
    EXPECT_EQ(state.m_mixes[0].m_mean[0], 7.0f);
    EXPECT_EQ(state.m_mixes[1].m_mean[0], 1.0f);
}

// ---- result codes, stop line and reason --------------------------------------

struct CodeCase {
    // result is the expected code, line is the line the report stops at, reason is a substring of
    // the report's reason, and models is the count left in the set.
    const char* name;
    std::string text;
    int result;
    int line;
    const char* reason;   // expected part of the reason
    int models;
};

class ResultCodeTest : public ReaderTest, public testing::WithParamInterface<CodeCase> {};

TEST_P(ResultCodeTest, EndsWithCodeLineAndReason)
{
    const CodeCase& c = GetParam();
    // The code is both returned and stored in the report. These cases end without an exception.
    EXPECT_EQ(Read(c.text), c.result);
    EXPECT_EQ(m_report.result, c.result);
    EXPECT_FALSE(m_report.exception);
    EXPECT_EQ(m_report.line, c.line);
    EXPECT_NE(m_report.reason.find(c.reason), std::string::npos) << m_report.reason;
    EXPECT_EQ(m_set.m_models.GetSize(), c.models);
}

// The opening is 7 lines: 3 of header, then ~h, BEGINHMM, NUMSTATES and STATE.
const std::string kOpen = kHeader + "~h \"m\"\n<BEGINHMM>\n<NUMSTATES> 5\n<STATE> 2\n"; // 7 lines

const CodeCase kCodeCases[] = {
    {"MeanLengthDiffers", kHeader + Model("aa", 1.0) + "~h \"b\"\n<BEGINHMM>\n<NUMSTATES> 5\n<STATE> 2\n<MEAN> 13\n",
     -5, 3 + Lines(Model("aa", 1.0)) + 5, "MEAN length 13 differs from the vector size 39", 2},
    {"NoHeaderLeavesVecSizeZero", "~h \"m\"\n<BEGINHMM>\n<NUMSTATES> 5\n<STATE> 2\n<MEAN> 39\n", -5, 5,
     "no VECSIZE before the first model: the header may be in the macros file beside it", 1},
    // An options macro without VECSIZE ends at the next macro: the model is read up to its MEAN.
    {"HeaderWithoutVecSize", "~o\n<STREAMINFO> 1 39\n" + Model("aa", 1.0), -5, 7,
     "no VECSIZE before the first model", 1},
    {"VarianceLengthDiffers", kOpen + "<MIXTURE> 1 1.0\n<VARIANCE> 40\n", -5, 9, "VARIANCE length 40", 1},
    {"MixtureBeforeBeginHmm", kHeader + "~h \"m\"\n<MIXTURE> 1 1.0\n", -2, 5, "MIXTURE with no current model: expected <BEGINHMM> before it", 0},
    {"TranspBeforeBeginHmm", kHeader + "~h \"m\"\n<TRANSP> 5\n", -2, 5, "TRANSP with no current model: expected <BEGINHMM> before it", 0},
    {"NumStatesWithNoModel", kHeader + "~h \"m\"\n<NUMSTATES> 5\n", -2, 5, "NUMSTATES with no current model: expected <BEGINHMM> before it", 0},
    {"StateWithNoModel", kHeader + "~h \"m\"\n<STATE> 2\n", -2, 5, "STATE with no current model: expected <BEGINHMM> before it", 0},
    {"MixtureWeightMissing", kOpen + "<MIXTURE> 1\n", -4, 8,
     "MIXTURE weight cannot be read: expected a number, found the end of the line", 1},
    {"MixtureWeightNotANumber", kOpen + "<MIXTURE> 1 heavy \r\n", -4, 8,
     "MIXTURE weight cannot be read: expected a number, found \"heavy\"", 1},
    {"MixtureNumberMissing", kOpen + "<MIXTURE>\n", -1, 8,
     "MIXTURE value cannot be read: expected a whole number, found the end of the line", 1},
    {"MixtureOutsideStates", kOpen + "<STATE> 9\n<MIXTURE> 1 1.0\n", -1, 9,
     "MIXTURE in state 9 outside the model's states: expected a state from 2 to 4", 1},
    {"MixtureInAModelWithoutStates", kHeader + "~h \"m\"\n<BEGINHMM>\n<NUMSTATES> 2\n<STATE> 2\n<MIXTURE> 1 1.0\n", -1, 8,
     "MIXTURE in state 2 outside the model's states: the model has no emitting states", 1},
    {"MeanBeforeState", kHeader + "~h \"m\"\n<BEGINHMM>\n<MEAN> 39\n" + Vec(39, 1.0), -1, 7, "MEAN with no current state: expected <STATE> before it", 1},
    {"VarianceWithNoComponent", kOpen + "<VARIANCE> 39\n" + Vec(39, 1.0), -1, 9, "VARIANCE with no current component: expected <MIXTURE> or <MEAN> before it", 1},
    {"GconstWithNoComponent", kOpen + "<GCONST> 1.0\n", -1, 8, "GCONST with no current component: expected <MIXTURE> or <MEAN> before it", 1},
    {"GconstValueMissing", kOpen + "<MIXTURE> 1 1.0\n<GCONST>\n", -1, 9,
     "GCONST value cannot be read: expected a number, found the end of the line", 1},
    // What was found is shown up to 24 bytes.
    {"GconstValueLongWord", kOpen + "<MIXTURE> 1 1.0\n<GCONST> abcdefghijklmnopqrstuvwxyz\n", -1, 9,
     "GCONST value cannot be read: expected a number, found \"abcdefghijklmnopqrstuvwx...\"", 1},
    {"NumStatesUnreadable", kHeader + "~h \"m\"\n<BEGINHMM>\n<NUMSTATES>\n", -1, 6,
     "NUMSTATES value cannot be read: expected a whole number, found the end of the line", 1},
    {"NumStatesInWords", kHeader + "~h \"m\"\n<BEGINHMM>\n<NUMSTATES> five\n", -1, 6,
     "NUMSTATES value cannot be read: expected a whole number, found \"five\"", 1},
    {"VecSizeUnreadable", "~o\n<VECSIZE>\n", -1, 2,
     "VECSIZE value cannot be read: expected a whole number, found the end of the line", 0},
    {"FileEndsInsideMatrix", kOpen + "<TRANSP> 3\n 0 1 0\n 0 0.5 0.5\n", kReadDamaged, 10,
     "file ends inside model \"m\": TRANSP at line 8 has 2 of 3 rows", 1},
};

INSTANTIATE_TEST_SUITE_P(Reader, ResultCodeTest, testing::ValuesIn(kCodeCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Each code the reader gives has a meaning of its own to print beside it; a
// value that is no code has none.
TEST(ReadResult, EveryCodeHasAMeaningOfItsOwn)
{
    std::set<std::string> meanings;
    // Each of the six named codes gives a meaning other than "unknown result", and no two codes
    // give the same meaning.
    for (const EReadResult code : {kReadOk, kReadError, kReadNoModel, kReadBadWeight, kReadBadLength, kReadDamaged}) {
        const std::string meaning = ReadResultMeaning(code);
        EXPECT_NE(meaning, "unknown result") << code;
        EXPECT_TRUE(meanings.insert(meaning).second) << meaning;
    }
    // Values that are not codes, such as -3, -7 and 1, all fall back to "unknown result".
    for (const int other : {-3, -7, 1})
        EXPECT_STREQ(ReadResultMeaning(other), "unknown result") << other;
}

TEST_F(ReaderTest, MissingFileGivesMinusOneAndNoChange)
{
    EXPECT_EQ(m_set.ReadDefinitions((m_dir / "absent").c_str(), &m_report), -1);
    EXPECT_EQ(m_report.line, 0);
    EXPECT_EQ(m_report.reason, "cannot open file");
    EXPECT_EQ(m_set.m_models.GetSize(), 0);
    EXPECT_EQ(m_set.ReadDefinitions(nullptr), -1);
}

TEST_F(ReaderTest, FolderCannotBeOpened)
{
    // The fixture's own folder is passed as a path.
    EXPECT_EQ(m_set.ReadDefinitions(m_dir.c_str(), &m_report), -1);
    EXPECT_EQ(m_report.reason, "cannot open file");
}

// fopen takes a folder and its reads then fail, which once read as an empty
// file: result 0, "read to the end of the file".
TEST_F(ReaderTest, FolderIsAFileThatCannotBeOpenedNotAnEmptyOne)
{
    // A fresh empty folder must also give -1, not the result 0 of an empty file.
    fs::create_directory(m_dir / "folder");
    EXPECT_EQ(m_set.ReadDefinitions((m_dir / "folder").c_str(), &m_report), -1);
    EXPECT_EQ(m_report.line, 0);
    EXPECT_EQ(m_report.reason, "cannot open file");
    EXPECT_EQ(m_set.m_models.GetSize(), 0);
}

TEST_F(ReaderTest, FailedModelKeepsWhatItHad)
{
    // A full component is followed by a MEAN of the wrong length. The result is -5, but the model
    // and its first component stay with their values.
    ASSERT_EQ(Read(kOpen + Component("<MIXTURE> 1 1.0", 1.0, 1.0) + "<MEAN> 13\n"), -5);
    ASSERT_EQ(m_set.m_models.GetSize(), 1);
    EXPECT_EQ(m_set.m_models[0].m_states[0].m_mixes.GetSize(), 1);
    EXPECT_EQ(m_set.m_models[0].m_states[0].m_mixes[0].m_mean[2], VecValue(2, 1.0));
}

TEST_F(ReaderTest, NoModelMacroGivesEmptySet)
{
    // With a header and no model macro, the result is 0 with an empty set, yet VECSIZE 39 is still
    // taken.
    EXPECT_EQ(Read(kHeader), 0);
    EXPECT_EQ(m_set.m_models.GetSize(), 0);
    EXPECT_EQ(m_set.m_vecSize, 39);
}

// ---- NUMSTATES below 2 -------------------------------------------------------

TEST_F(ReaderTest, NumStatesBelowTwoRaisesAfterClosingTheFile)
{
    // Model "b" declares NUMSTATES 1, and "c" is never reached. The descriptor count taken before
    // the call is compared afterwards, to show the file is closed when the exception leaves.
    const std::string path = Write(kHeader + Model("aa", 1.0) + "~h \"b\"\n<BEGINHMM>\n<NUMSTATES> 1\n" + Model("c", 1.0));
    const int filesBefore = OpenFileCount();
    EXPECT_THROW(m_set.ReadDefinitions(path.c_str(), &m_report), CInvalidArgException);
    EXPECT_EQ(OpenFileCount(), filesBefore);
    EXPECT_TRUE(m_report.exception);
    EXPECT_EQ(m_report.result, -1);
    // The stop is the NUMSTATES line of "b": 3 header lines, 28 lines of "aa", then ~h, BEGINHMM
    // and NUMSTATES, giving 34. The report records the exception with result -1.
    EXPECT_EQ(m_report.line, 3 + Lines(Model("aa", 1.0)) + 3);
    EXPECT_EQ(m_report.reason, "NUMSTATES 1 is below 2");
    EXPECT_EQ(m_set.m_models.GetSize(), 2); // "b" was added before its NUMSTATES
}

// ---- skip rules ----------------------------------------------------------------

struct SkipCase {
    // models is the count expected after reading, and lastName is checked only when that count is
    // above 0.
    const char* name;
    std::string text;
    int models;
    const char* lastName;   // name of the last model, when there is one
};

class SkipRuleTest : public ReaderTest, public testing::WithParamInterface<SkipCase> {};

TEST_P(SkipRuleTest, SkipsAndGoesOn)
{
    const SkipCase& c = GetParam();
    EXPECT_EQ(Read(c.text), 0) << m_report.reason;
    ASSERT_EQ(m_set.m_models.GetSize(), c.models);
    if (c.models > 0) {
        EXPECT_EQ(m_set.m_models[c.models - 1].m_name, c.lastName);
    }
}

std::string WithLine(const std::string& model, const char* after, const std::string& insert)
{
    // Inserts the given text right after the first occurrence of after in the model text.
    std::string s = model;
    const std::size_t at = s.find(after);
    return s.insert(at + std::strlen(after), insert);
}

// Unknown keywords such as DURATION and SWEIGHTS are skipped. Cutting the last 9 bytes removes
// "<ENDHMM>" with its newline. Macro kinds other than ~h, ~s and ~o, a third byte of ~, a lone ~,
// a BEGINHMM inside a shared state and loose text all skip to the next macro. Reading still ends
// at 0 each time.
const SkipCase kSkipCases[] = {
    // Every "~h" starts a new model name, whatever happened before.
    {"DurationReadOverNextModelHasItsOwnName",
     kHeader + WithLine(Model("aa", 1.0), "<NUMSTATES> 5\n", "<DURATION> 5\n 1 2 3 4 5\n") + Model("bb", 1.0), 2, "bb"},
    {"SweightsLikewise", kHeader + WithLine(Model("aa", 1.0), "<BEGINHMM>\n", "<SWEIGHTS> 1\n 1.0\n") + Model("bb", 1.0), 2,
     "bb"},
    {"MissingEndHmmNextModelHasItsOwnName",
     kHeader + Model("aa", 1.0).substr(0, Model("aa", 1.0).size() - 9) + Model("bb", 1.0), 2, "bb"},
    {"KindNotDrawnSkippedToNextMacro", kHeader + "~r \"tree\"\n<MEAN> 13\n" + Vec(13, 1.0) + Model("aa", 1.0), 1, "aa"},
    {"AdaptationKindsSkippedToNextMacro",
     kHeader + "~a \"xf\"\n<MEAN> 2\n 1 2\n~b \"b\"\n<NODE> 3\n~j \"j\"\n~x \"x\"\n<XFORM> 1 1\n 1\n" + Model("aa", 1.0), 1, "aa"},
    {"ThirdByteTildeSkipped", kHeader + "~h~ \"x\"\n<BEGINHMM>\n" + Model("aa", 1.0), 1, "aa"},
    {"TildeAloneSkipped", kHeader + "~\n<BEGINHMM>\n" + Model("aa", 1.0), 1, "aa"},
    {"BeginHmmInSharedStateSkipsMacro", kHeader + "~s \"s\"\n<BEGINHMM>\n<NUMSTATES> 5\n" + Model("aa", 1.0), 1, "aa"},
    {"TextBetweenMacrosSkipped", kHeader + "some words\n<MEAN> 13\n" + Model("aa", 1.0), 1, "aa"},
};

INSTANTIATE_TEST_SUITE_P(Reader, SkipRuleTest, testing::ValuesIn(kSkipCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReaderTest, MixedCaseKeywordIsRead)
{
    // Keywords match without regard to case: <Mean> is read as MEAN.
    const std::string text = kOpen + "<MIXTURE> 1 1.0\n<Mean> 39\n" + Vec(39, 4.0) + "<VARIANCE> 39\n" + Vec(39, 2.0)
                             + "<ENDHMM>\n";
    ASSERT_EQ(Read(text), 0);
    const CMix& mix = m_set.m_models[0].m_states[0].m_mixes[0];
    EXPECT_EQ(mix.m_mean[0], 4.0f);
    EXPECT_EQ(mix.m_variance[0], 2.0f);
}

TEST_F(ReaderTest, VectorOverTwoLinesGoesOnOnTheNextLine)
{
    const std::string first = Vec(39, 1.0);
    // The second component's vector is split: 20 values, then 19 on the next line.
    const std::string text = kOpen + "<MIXTURE> 1 0.5\n<MEAN> 39\n" + first + "<MIXTURE> 2 0.5\n<MEAN> 39\n" + Vec(20, 3.0)
                             + Vec(19, 100.0) + "<VARIANCE> 39\n" + first + "<ENDHMM>\n";
    ASSERT_EQ(Read(text), 0) << m_report.reason;
    const CMix& mix = m_set.m_models[0].m_states[0].m_mixes[1];
    EXPECT_EQ(mix.m_mean[0], VecValue(0, 3.0));
    EXPECT_EQ(mix.m_mean[19], VecValue(19, 3.0));
    EXPECT_EQ(mix.m_mean[20], VecValue(0, 100.0)); // from the second line, never from the vector before
    EXPECT_EQ(mix.m_mean[38], VecValue(18, 100.0));
}

TEST_F(ReaderTest, LineOver5119BytesComesInPieces)
{
    // The bytes from the 5120th on are a line of their own: here a model macro.
    const std::string text = kHeader + std::string(5119, 'x') + "~h \"late\"\n<BEGINHMM>\n<NUMSTATES> 3\n<ENDHMM>\n";
    ASSERT_EQ(Read(text), 0);
    ASSERT_EQ(m_set.m_models.GetSize(), 1);
    EXPECT_EQ(m_set.m_models[0].m_name, "late");
    EXPECT_EQ(m_report.line, 7); // file lines, not pieces
}

TEST_F(ReaderTest, LongVectorLineGoesOnInTheNextPiece)
{
    // 39 values padded to 200 bytes each: 25 fit in the first 5119 bytes, the
    // rest come in the next piece of the line, cut after a space.
    std::string line;
    for (int k = 0; k < 39; ++k) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%e", 1.0 + k);
        // Each value is right-aligned in 200 bytes. 25 values make 5000 bytes and 26 would make
        // 5200, so the piece boundary falls inside the 26th value's padding.
        line += std::string(200 - std::strlen(buf), ' ') + buf;
    }
    ASSERT_EQ(Read(kOpen + "<MIXTURE> 1 1.0\n<MEAN> 39\n" + line + "\n<VARIANCE> 39\n" + line + "\n<ENDHMM>\n"), 0)
        << m_report.reason;
    const CMix& mix = m_set.m_models[0].m_states[0].m_mixes[0];
    for (int k = 0; k < 39; ++k)
        EXPECT_EQ(mix.m_mean[k], 1.0f + static_cast<float>(k)) << k;
    // kOpen's 7 lines plus MIXTURE, MEAN, values, VARIANCE, values and ENDHMM make 13. The long
    // lines count once each, though they come in pieces.
    EXPECT_EQ(m_report.line, 13);
}

TEST_F(ReaderTest, TransitionRowsComeFromTheirOwnLines)
{
    // Numbers after the TRANSP size on its own line (9 9 9 9) and a fourth number in row 2 (7) are
    // ignored. Each row is read from its own line.
    const std::string text = kOpen + "<TRANSP> 3 9 9 9 9\n 0 1 0\n 0 0.5 0.5 7\n 1 2 3\n<ENDHMM>\n";
    ASSERT_EQ(Read(text), 0);
    const CHMMModel& model = m_set.m_models[0];
    EXPECT_EQ(model.m_transP[0][1], 1.0f);
    EXPECT_EQ(model.m_transP[1][2], 0.5f);
    EXPECT_EQ(model.m_transP[2][2], 3.0f);
}

TEST_F(ReaderTest, ShortTransitionRowIsDamageAndLeavesNoMatrix)
{
    const std::string text = kOpen + "<TRANSP> 3\n 0 1 0\n 0 1\n 1 2 3\n<ENDHMM>\n";
    ASSERT_EQ(Read(text), kReadDamaged);
    EXPECT_EQ(m_report.reason, "TRANSP at line 8, row 2, in model \"m\" has 2 of 3 numbers");
    EXPECT_EQ(m_report.line, 10);
    ASSERT_EQ(m_set.m_models.GetSize(), 1);
    EXPECT_TRUE(m_set.m_models[0].m_damaged);
    EXPECT_TRUE(m_set.m_models[0].m_transP.IsEmpty());
}

// ---- damage -------------------------------------------------------------------------

// A component the damage breaks in is dropped, the ones before it stay with
// exactly their numbers, and the model is marked.
TEST_F(ReaderTest, DamageDropsTheComponentItBreaksIn)
{
    const std::string text = kOpen + "<NUMMIXES> 3\n<MIXTURE> 1 0.5\n<MEAN> 39\n" + Vec(39, 1.0) + "<VARIANCE> 39\n"
                             + Vec(39, 2.0) + "<MIXTURE> 2 0.5\n<MEAN> 39\n" + Vec(39, 3.0) + "<VARIANCE> 39\n" + Vec(20, 4.0)
                             + "<GCONST> 1\n";
    ASSERT_EQ(Read(text), kReadDamaged);
    EXPECT_EQ(m_report.reason, "VARIANCE at line 17 in model \"m\" has 20 of 39 numbers (line 19 holds \"<GCONST> 1\")");
    ASSERT_EQ(m_set.m_models.GetSize(), 1);
    const CHMMModel& model = m_set.m_models[0];
    EXPECT_TRUE(model.m_damaged);
    ASSERT_EQ(model.m_states[0].m_mixes.GetSize(), 1);
    EXPECT_EQ(model.m_states[0].m_mixes[0].m_variance[38], VecValue(38, 2.0));
    EXPECT_EQ(model.m_states[1].m_mixes.GetSize(), 0);
}

// HTK leaves out components whose weight fell below its floor: a state with
// fewer components than NUMMIXES that the model goes on after is whole.
TEST_F(ReaderTest, FewerComponentsThanNumMixesBeforeTheNextStateIsNoDamage)
{
    const std::string comp = "<MEAN> 39\n" + Vec(39, 1.0) + "<VARIANCE> 39\n" + Vec(39, 2.0);
    // NUMMIXES 3 is followed by only components 1 and 3. Because STATE 3 follows, the state is
    // whole with 2 components. States 3 and 4 have components with no MIXTURE line.
    const std::string text = kHeader + "~h \"m\"\n<BEGINHMM>\n<NUMSTATES> 5\n<STATE> 2\n<NUMMIXES> 3\n<MIXTURE> 1 0.5\n"
                             + comp + "<MIXTURE> 3 0.5\n" + comp + "<STATE> 3\n" + comp + "<STATE> 4\n" + comp + kTransP5
                             + "<ENDHMM>\n";
    ASSERT_EQ(Read(text), 0) << m_report.reason;
    EXPECT_FALSE(m_set.m_models[0].m_damaged);
    EXPECT_EQ(m_set.m_models[0].m_states[0].m_mixes.GetSize(), 2);
}

TEST_F(ReaderTest, NonFiniteValuesAreCountedWithTheirFirstLineAndModel)
{
    const std::string variance = Vec(38, 1.0);
    // The mean is "nan", "-inf" and 37 more values. The variance drops Vec's final newline to
    // append 1e39, which is beyond the float range and reads as infinity. That makes 3 non-finite
    // values, all in model "b", and the result is still 0.
    const std::string text = kHeader + Model("a", 1.0) + "~h \"b\"\n<BEGINHMM>\n<NUMSTATES> 5\n<STATE> 2\n<MIXTURE> 1 1\n"
                             + "<MEAN> 39\n nan -inf" + Vec(37, 1.0) + "<VARIANCE> 39\n"
                             + variance.substr(0, variance.size() - 1) + " 1e39\n" + kTransP5 + "<ENDHMM>\n";
    ASSERT_EQ(Read(text), 0) << m_report.reason;
    EXPECT_EQ(m_report.nonFinite, 3);
    EXPECT_EQ(m_report.nonFiniteModel, "model \"b\"");
    EXPECT_EQ(NonFiniteText(m_report).rfind("3 values are not finite: first at line ", 0), 0u) << NonFiniteText(m_report);
    const CMix& mix = m_set.m_models[1].m_states[0].m_mixes[0];
    EXPECT_TRUE(std::isnan(mix.m_mean[0]));
    EXPECT_EQ(mix.m_mean[1], -INFINITY);
    EXPECT_EQ(mix.m_mean[2], VecValue(0, 1.0));
    EXPECT_EQ(mix.m_variance[38], INFINITY);
}

// ---- size guard -------------------------------------------------------------------

struct GuardCase {
    // reason is a substring expected in the report's reason for the refused count.
    const char* name;
    std::string text;
    const char* reason;
};

class SizeGuardTest : public ReaderTest, public testing::WithParamInterface<GuardCase> {};

TEST_P(SizeGuardTest, RefusesCountsTheFileCannotBack)
{
    // A refused count gives -1, names the count in the reason, and stops on a counted line.
    const GuardCase& c = GetParam();
    EXPECT_EQ(Read(c.text), -1);
    EXPECT_NE(m_report.reason.find(c.reason), std::string::npos) << m_report.reason;
    EXPECT_GT(m_report.line, 0);
}

std::string ManyMixtures(int count)
{
    // VECSIZE 90000 is under the limit of 100000. Each MIXTURE line is 14 bytes, so 200 of them
    // plus a line of a million spaces make a file about 1 MB long. That is less than the values
    // those components announce.
    std::string s = "~o\n<VECSIZE> 90000\n~h \"m\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n";
    for (int i = 0; i < count; ++i)
        s += "<MIXTURE> 1 1\n";
    return s + std::string(1000000, ' ') + "\n";
}

// TRANSP 1000 announces a million cells after only about 100,000 spaces. Negative VECSIZE and
// TRANSP values are refused as negative, not as too large.
const GuardCase kGuardCases[] = {
    {"VecSizeHuge", "~o\n<VECSIZE> 2000000000\n", "VECSIZE 2000000000 is more than the largest vector size read (100000)"},
    {"VecSizeNegative", "~o\n<VECSIZE> -39\n", "VECSIZE -39 is negative"},
    {"NumStatesHuge", kHeader + "~h \"m\"\n<BEGINHMM>\n<NUMSTATES> 2000000000\n", "NUMSTATES 2000000000 is more than"},
    {"TranspSquareHuge", kHeader + "~h \"m\"\n<BEGINHMM>\n<TRANSP> 1000\n" + std::string(100000, ' '),
     "TRANSP size 1000 is more than a file of"},
    {"TranspNegative", kHeader + "~h \"m\"\n<BEGINHMM>\n<TRANSP> -5\n", "TRANSP -5 is negative"},
    {"MixturesBeyondWhatTheFileHolds", ManyMixtures(200), "MIXTURE announces more values than a file of"},
};

INSTANTIATE_TEST_SUITE_P(Reader, SizeGuardTest, testing::ValuesIn(kGuardCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ReaderTest, CountsTheFileCanBackAreRead)
{
    // A long file may announce a large matrix as long as its size could hold it.
    std::string text = kHeader + "~h \"m\"\n<BEGINHMM>\n<NUMSTATES> 3\n<TRANSP> 40\n";
    for (int r = 0; r < 40; ++r)
        text += Vec(40, 0.0);
    ASSERT_EQ(Read(text + "<ENDHMM>\n"), 0) << m_report.reason;
    EXPECT_EQ(m_set.m_models[0].m_transP.GetSize(), 40);
}

} // namespace
