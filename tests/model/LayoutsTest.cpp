// The reader on the layouts real model sets come in: tied-state triphones
// with references inside the models, other vector sizes and parameter kinds,
// keywords in mixed case, options on the "~o" line, a set split into macros
// and hmmdefs, files saved in HTK's binary form. The fixtures under
// examples/layouts are made by examples/make_example.py --layouts.
#include "FileFolderFixture.h"
#include "SameSets.h"
#include "model/HMMModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Layout(const char* name)
{
    return std::string(ZORVEL_SOURCE_DIR) + "/examples/layouts/" + name;
}

std::string Vec(int n, double base)
{
    std::string line;
    for (int k = 0; k < n; ++k) {
        line += ' ';
        line += std::to_string(base + k);
    }
    return line + "\n";
}

// A model of one single-component state over n dimensions and a TRANSP 3 block.
std::string SmallModel(const char* name, int n, const std::string& beforeTransP = "")
{
    return std::string("~h \"") + name + "\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> " + std::to_string(n)
           + "\n" + Vec(n, 1.0) + "<VARIANCE> " + std::to_string(n) + "\n" + Vec(n, 2.0) + beforeTransP
           + "<TRANSP> 3\n 0 1 0\n 0 0.5 0.5\n 0 0 0\n<ENDHMM>\n";
}

const std::string kHeader4 = "~o\n<STREAMINFO> 1 4\n<VECSIZE> 4<NULLD><USER><DIAGC>\n";

class LayoutsTest : public CFileFolderFixture {};

// ---- names and references inside models ----------------------------------------

TEST_F(LayoutsTest, TiedTriphonesKeepTheirOwnNamesAndSharedStates)
{
    ASSERT_EQ(ReadFile(Layout("tied/hmmdefs")), 0) << m_report.reason;
    EXPECT_TRUE(m_report.reason.empty()) << m_report.reason;
    const char* const names[] = {"ax-ax+b", "ax-b+t", "ax-t+ax", "b-ax+b", "b-b+t",
                                 "b-t+ax",  "t-ax+b", "t-b+t",   "t-t+ax"};
    ASSERT_EQ(m_set.m_models.GetSize(), 9);
    ASSERT_EQ(m_set.m_sharedStates.GetSize(), 9);
    for (int m = 0; m < 9; ++m) {
        const CHMMModel& model = m_set.m_models[m];
        EXPECT_EQ(model.m_name, names[m]);
        ASSERT_EQ(model.m_states.GetSize(), 3);
        // The base phone's three shared states, in order.
        const int base = m % 3;
        for (int s = 0; s < 3; ++s)
            ExpectSameState(model.m_states[s], m_set.m_sharedStates[3 * base + s], model.m_name);
        // The shared transition matrix referred to, "T_ax" for the first base phone.
        ASSERT_EQ(model.m_transP.GetSize(), 5);
        if (base == 0) {
            EXPECT_EQ(model.m_transP[1][2], 4.009890e-01f);
        }
    }
}

struct ReferenceCase {
    const char* name;
    const char* line;
};

class InModelReferenceTest : public LayoutsTest, public testing::WithParamInterface<ReferenceCase> {};

// Macros of every kind a model may refer to, defined before the models.
const std::string kMacros4 = "~t \"T_ax\"\n<TRANSP> 3\n 0 1 0\n 0 0.25 0.75\n 0 0 0\n~v \"var1\"\n<VARIANCE> 4\n"
                             + Vec(4, 3.0) + "~u \"mean1\"\n<MEAN> 4\n" + Vec(4, 5.0) + "~m \"mix1\"\n<MEAN> 4\n"
                             + Vec(4, 6.0) + "<VARIANCE> 4\n" + Vec(4, 7.0) + "~w \"sw\"\n<SWEIGHTS> 1\n 1.0\n";

// A "~" line of a kind other than s while a model is current is one line:
// the model goes on after it and its ENDHMM is seen.
TEST_P(InModelReferenceTest, IsOneLineAndTheModelGoesOn)
{
    ASSERT_EQ(Read(kHeader4 + kMacros4 + SmallModel("aa", 4, GetParam().line) + SmallModel("bb", 4)), 0) << m_report.reason;
    ASSERT_EQ(m_set.m_models.GetSize(), 2);
    EXPECT_EQ(m_set.m_models[0].m_name, "aa");
    EXPECT_EQ(m_set.m_models[1].m_name, "bb");
    ASSERT_EQ(m_set.m_models[0].m_transP.GetSize(), 3);
    EXPECT_EQ(m_set.m_models[0].m_transP[1][2], 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, InModelReferenceTest,
                         testing::Values(ReferenceCase{"Transitions", "~t \"T_ax\"\n"},
                                         ReferenceCase{"Variance", "~v \"var1\"\n"},
                                         ReferenceCase{"Mean", "~u \"mean1\"\n"},
                                         ReferenceCase{"Mixture", "~m \"mix1\"\n"},
                                         ReferenceCase{"StreamWeights", "~w \"sw\"\n"},
                                         ReferenceCase{"KindNotDrawn", "~x \"xform\"\n"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(LayoutsTest, TopLevelTransitionMacroLeavesAModelsOwnMatrix)
{
    const std::string macro = "~t \"T\"\n<TRANSP> 3\n 0 1 0\n 0 0.25 0.75\n 0 0 0\n";
    ASSERT_EQ(Read(kHeader4 + macro + SmallModel("aa", 4)), 0) << m_report.reason;
    ASSERT_EQ(m_set.m_models.GetSize(), 1);
    EXPECT_EQ(m_set.m_models[0].m_transP[1][2], 0.5f);
}

TEST_F(LayoutsTest, ModelMacroEndsTheModelBeforeIt)
{
    // "aa" has neither TRANSP nor ENDHMM; "bb" is a model of its own.
    const std::string open = "~h \"aa\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 4\n" + Vec(4, 1.0)
                             + "<VARIANCE> 4\n" + Vec(4, 2.0);
    ASSERT_EQ(Read(kHeader4 + open + SmallModel("bb", 4)), 0);
    ASSERT_EQ(m_set.m_models.GetSize(), 2);
    EXPECT_EQ(m_set.m_models[0].m_name, "aa");
    EXPECT_EQ(m_set.m_models[0].m_transP.GetSize(), 0);
    EXPECT_EQ(m_set.m_models[1].m_name, "bb");
    EXPECT_EQ(m_set.m_models[1].m_states[0].m_mixes.GetSize(), 1);
}

// ---- keywords in any case, options anywhere ------------------------------------

TEST_F(LayoutsTest, MixedCaseReadsAsItsCapitalTwinBitForBit)
{
    ASSERT_EQ(ReadFile(Layout("mixedcase/hmmdefs")), 0) << m_report.reason;
    CHMMModelSet capitals;
    ASSERT_EQ(capitals.ReadDefinitions(Layout("mixedcase/capitals").c_str()), 0);
    ASSERT_EQ(m_set.m_models.GetSize(), 2);
    ExpectSameModels(m_set, capitals);
    EXPECT_EQ(m_set.m_parmKind, "MFCC_0_D_A");
}

struct OptionsCase {
    const char* name;
    std::string header;
    int vecSize;
    const char* parmKind;
};

class OptionsTest : public LayoutsTest, public testing::WithParamInterface<OptionsCase> {};

TEST_P(OptionsTest, GiveVectorSizeAndParameterKind)
{
    const OptionsCase& c = GetParam();
    ASSERT_EQ(Read(c.header + SmallModel("aa", c.vecSize)), 0) << m_report.reason;
    EXPECT_EQ(m_set.m_vecSize, c.vecSize);
    EXPECT_EQ(m_set.m_parmKind, c.parmKind);
    ASSERT_EQ(m_set.m_models.GetSize(), 1);
    EXPECT_EQ(m_set.m_models[0].m_states[0].m_mixes[0].m_mean[c.vecSize - 1], static_cast<float>(c.vecSize));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, OptionsTest,
    testing::Values(
        OptionsCase{"HtkLayout", "~o\n<STREAMINFO> 1 39\n<VECSIZE> 39<NULLD><MFCC_0_D_A><DIAGC>\n", 39, "MFCC_0_D_A"},
        OptionsCase{"OnTheMacroLine", "~o <VecSize> 25 <MFCC_0_D_N_Z>\n", 25, "MFCC_0_D_N_Z"},
        OptionsCase{"StreamInfoOnTheMacroLine", "~o <StreamInfo> 1 25\n<VecSize> 25<nullD><MFCC_E_D_N_Z><diagC>\n",
                    25, "MFCC_E_D_N_Z"},
        OptionsCase{"SeveralToALine", "~o <STREAMINFO> 1 25 <VECSIZE> 25 <mfcc_e_d_n_z> <DIAGC>\n", 25, "MFCC_E_D_N_Z"},
        // An options keyword the reader does not use never skips the rest.
        OptionsCase{"UnusedKeywordFirst", "~o\n<DIAGC>\n<NULLD> <VECSIZE> 16\n<PLP_E>\n", 16, "PLP_E"},
        OptionsCase{"NoParameterKind", "~o\n<VECSIZE> 4\n", 4, ""},
        OptionsCase{"WordThatIsNoKind", "~o <VECSIZE> 4 <MFCC_Q>\n", 4, ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(LayoutsTest, GeneratedLayoutsOfOtherSizesRead)
{
    const struct {
        const char* file;
        const char* kind;
        int models;
    } cases[] = {{"mfcc25/hmmdefs", "MFCC_E_D_N_Z", 3}, {"oneline/hmmdefs", "MFCC_0_D_N_Z", 2}};
    for (const auto& c : cases) {
        CHMMModelSet set;
        CReadReport report;
        ASSERT_EQ(set.ReadDefinitions(Layout(c.file).c_str(), &report), 0) << c.file << ": " << report.reason;
        EXPECT_EQ(set.m_vecSize, 25) << c.file;
        EXPECT_EQ(set.m_parmKind, c.kind) << c.file;
        ASSERT_EQ(set.m_models.GetSize(), c.models) << c.file;
        EXPECT_EQ(set.m_models[0].m_name, "a");
        EXPECT_EQ(set.m_models[c.models - 1].m_name, "sil");
        EXPECT_EQ(set.m_models[0].m_states[2].m_mixes[0].m_variance.GetSize(), 25);
    }
}

// ---- never silently empty --------------------------------------------------------

TEST_F(LayoutsTest, BinaryFileReadsAsTheSameSet)
{
    ASSERT_EQ(ReadFile(Layout("binary/hmmdefs")), 0) << m_report.reason;
    CHMMModelSet text;
    ASSERT_EQ(text.ReadDefinitions(Layout("tied/hmmdefs").c_str()), 0);
    ExpectSameModels(text, m_set);
    EXPECT_EQ(m_report.line, 0);
    EXPECT_EQ(m_report.offset, static_cast<std::int64_t>(fs::file_size(Layout("binary/hmmdefs"))));
}

TEST_F(LayoutsTest, BinaryKeywordWhereTheGrammarHasNoneStopsAndANulByteIsDamage)
{
    // ':' and a keyword code is HTK's binary form: NUMSTATES before the
    // model's BEGINHMM is refused at its byte.
    CHMMModelSet set;
    CReadReport report;
    EXPECT_EQ(set.ReadDefinitions(Write(kHeader4 + "~h \"a\"\n:\x04\x01\x05\n").c_str(), &report), -1);
    EXPECT_EQ(report.reason, "keyword NUMSTATES (code 0x04) at byte " + std::to_string(kHeader4.size() + 7)
                                 + " does not belong here in model \"a\": expected <BEGINHMM>");
    EXPECT_EQ(report.offset, static_cast<std::int64_t>(kHeader4.size() + 7));
    // A NUL byte anywhere else in a text model file is damage.
    CHMMModelSet damaged;
    EXPECT_EQ(damaged.ReadDefinitions(Write(kHeader4 + "~h \"a\"\n" + std::string("abc\0def\n", 8)).c_str(), &report),
              kReadDamaged);
    EXPECT_NE(report.reason.find("NUL"), std::string::npos) << report.reason;
    EXPECT_EQ(report.line, 5);
}

TEST_F(LayoutsTest, FileWithoutModelsSaysWhy)
{
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {{kHeader4, "no ~h model macro in the file"},
                 {"", "no ~h model macro in the file"},
                 {kHeader4 + "~h \"a\"\n~h \"b\"\n<NUMMIXES> 2\n~o\n", "no model in the file: its ~h macros hold no <BEGINHMM>"}};
    for (const auto& c : cases) {
        CHMMModelSet set;
        CReadReport report;
        EXPECT_EQ(set.ReadDefinitions(Write(c.text).c_str(), &report), 0);
        EXPECT_EQ(report.reason, c.reason);
        EXPECT_EQ(set.m_models.GetSize(), 0);
    }
    // A file that gives models has no reason.
    ASSERT_EQ(Read(kHeader4 + SmallModel("aa", 4)), 0);
    EXPECT_TRUE(m_report.reason.empty());
}

// ---- a set split into macros and hmmdefs -------------------------------------------

TEST_F(LayoutsTest, DefinitionsWithoutHeaderSayWhereItMayBe)
{
    EXPECT_EQ(ReadFile(Layout("split/hmmdefs")), -5);
    EXPECT_TRUE(m_report.missedVecSize);
    EXPECT_EQ(m_report.reason, "no VECSIZE before the first model: the header may be in the macros file beside it");
}

TEST_F(LayoutsTest, MacrosReadFirstGiveTheVectorSize)
{
    ASSERT_EQ(ReadFile(Layout("split/macros")), 0);
    EXPECT_EQ(m_set.m_vecSize, 39);
    ASSERT_EQ(ReadFile(Layout("split/hmmdefs")), 0) << m_report.reason;
    EXPECT_FALSE(m_report.missedVecSize);
    ASSERT_EQ(m_set.m_models.GetSize(), 3);
    EXPECT_EQ(m_set.m_models[2].m_name, "sil");
    EXPECT_EQ(m_set.m_parmKind, "MFCC_0_D_A");
    // The same set in one file reads the same.
    std::ifstream macros(Layout("split/macros"));
    std::ifstream hmmdefs(Layout("split/hmmdefs"));
    const std::string whole = std::string(std::istreambuf_iterator<char>(macros), {})
                              + std::string(std::istreambuf_iterator<char>(hmmdefs), {});
    CHMMModelSet one;
    ASSERT_EQ(one.ReadDefinitions(Write(whole).c_str()), 0);
    ExpectSameModels(m_set, one);
}

} // namespace
