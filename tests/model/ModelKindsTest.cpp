// The reader on every kind of model HTK's text form holds beyond diagonal
// Gaussian mixtures: macro references of every kind, multi-stream sets with
// multi-space streams, tied mixtures and full covariances. The fixtures
// under examples/layouts are made by examples/make_example.py --layouts;
// each set of references has a twin with every reference written out.
#include "FileFolderFixture.h"
#include "model/HMMModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Full path of a fixture under examples/layouts, rooted at ZORVEL_SOURCE_DIR.
std::string Layout(const std::string& name)
{
    return std::string(ZORVEL_SOURCE_DIR) + "/examples/layouts/" + name;
}

// Compares the bytes of the two floats rather than using ==, so 0.0 and -0.0 differ and two NaNs
// with the same bits match; this is the "bit for bit" of the twin checks.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two states hold the same components bit for bit, the same streams and
// the same covariance kind.
void ExpectSameState(const CHMMState& a, const CHMMState& b, const std::string& where)
{
    // Sizes are asserted before the loops because b is indexed with a's counts; a failing ASSERT
    // returns from this helper only, and the calling test goes on.
    ASSERT_EQ(a.m_mixes.GetSize(), b.m_mixes.GetSize()) << where;
    for (int k = 0; k < a.m_mixes.GetSize(); ++k) {
        const CMix& x = a.m_mixes[k];
        const CMix& y = b.m_mixes[k];
        EXPECT_TRUE(SameBits(x.m_weight, y.m_weight)) << where << " component " << k;
        EXPECT_TRUE(SameBits(x.m_gconst, y.m_gconst)) << where << " component " << k;
        ASSERT_EQ(x.m_mean.GetSize(), y.m_mean.GetSize()) << where << " component " << k;
        ASSERT_EQ(x.m_variance.GetSize(), y.m_variance.GetSize()) << where << " component " << k;
        for (int d = 0; d < x.m_mean.GetSize(); ++d) {
            EXPECT_TRUE(SameBits(x.m_mean[d], y.m_mean[d])) << where << " component " << k << " dim " << d;
            EXPECT_TRUE(SameBits(x.m_variance[d], y.m_variance[d])) << where << " component " << k << " dim " << d;
        }
    }
    // m_firstMix and m_mixCount index into m_mixes, so two states with the same components grouped
    // into streams in another way still fail here.
    ASSERT_EQ(a.m_streams.GetSize(), b.m_streams.GetSize()) << where;
    for (int s = 0; s < a.m_streams.GetSize(); ++s) {
        const CStreamPart& x = a.m_streams[s];
        const CStreamPart& y = b.m_streams[s];
        EXPECT_EQ(x.m_stream, y.m_stream) << where;
        EXPECT_EQ(x.m_firstDim, y.m_firstDim) << where;
        EXPECT_EQ(x.m_width, y.m_width) << where;
        EXPECT_EQ(x.m_firstMix, y.m_firstMix) << where;
        EXPECT_EQ(x.m_mixCount, y.m_mixCount) << where;
        EXPECT_EQ(x.m_msd, y.m_msd) << where;
        EXPECT_TRUE(SameBits(x.m_weight, y.m_weight)) << where;
    }
    EXPECT_EQ(a.m_fullCovariance, b.m_fullCovariance) << where;
}

class ModelKindsTest : public CFileFolderFixture {};

const std::string kHeader2 = "~o\n<VECSIZE> 2<USER><DIAGC>\n";
const std::string kTransP3 = "<TRANSP> 3\n 0 1 0\n 0 0.5 0.5\n 0 0 0\n<ENDHMM>\n";

std::string OneStateModel(const std::string& state)
{
    return "~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n" + state + kTransP3;
}

// ---- every reference reads as its macro written out in place ------------------

class TwinTest : public ModelKindsTest, public testing::WithParamInterface<const char*> {};

// More than one model is required, so a reference shared across models is compared. Every state
// must hold components, so a reference that read as empty on both sides cannot pass as equal.
TEST_P(TwinTest, ReferencesReadAsTheirMacrosWrittenOut)
{
    const std::string folder = GetParam();
    ASSERT_EQ(m_set.ReadDefinitions(Layout(folder + "/hmmdefs").c_str(), &m_report), 0) << m_report.reason;
    CHMMModelSet twin;
    CReadReport report;
    ASSERT_EQ(twin.ReadDefinitions(Layout(folder + "/inline").c_str(), &report), 0) << report.reason;
    ASSERT_EQ(m_set.m_models.GetSize(), twin.m_models.GetSize());
    ASSERT_GT(m_set.m_models.GetSize(), 1);
    for (int m = 0; m < m_set.m_models.GetSize(); ++m) {
        const CHMMModel& x = m_set.m_models[m];
        const CHMMModel& y = twin.m_models[m];
        EXPECT_EQ(x.m_name, y.m_name);
        ASSERT_EQ(x.m_states.GetSize(), y.m_states.GetSize());
        for (int s = 0; s < x.m_states.GetSize(); ++s) {
            EXPECT_FALSE(x.m_states[s].m_mixes.IsEmpty()) << x.m_name << " state " << s;
            ExpectSameState(x.m_states[s], y.m_states[s], x.m_name + " state " + std::to_string(s));
        }
        ASSERT_EQ(x.m_transP.GetSize(), y.m_transP.GetSize()) << x.m_name;
        for (int r = 0; r < x.m_transP.GetSize(); ++r)
            for (int c = 0; c < x.m_transP[r].GetSize(); ++c)
                EXPECT_TRUE(SameBits(x.m_transP[r][c], y.m_transP[r][c])) << x.m_name;
    }
}

// Each name is a folder holding an "hmmdefs" file with references and an "inline" twin with every
// reference written out.
INSTANTIATE_TEST_SUITE_P(Layouts, TwinTest, testing::Values("macros", "streams", "tmix"),
                         [](const auto& row) { return std::string(row.param); });

TEST_F(ModelKindsTest, ReferencesTakeTheValuesWrittenAndShareWholeStates)
{
    // "mix" writes its mean in place but takes its variance from ~v "var" and adds its own GCONST
    // 4.5. "st" builds component 1 from "mix" and component 2 from "mu" and "var". Model b shares
    // "st" as state 2, and its state 3 takes "mu" with a variance of its own.
    const std::string text = kHeader2 + "~u \"mu\"\n<MEAN> 2\n 1.5 -2.25\n~v \"var\"\n<VARIANCE> 2\n 0.125 3e-2\n"
                             + "~m \"mix\"\n<MEAN> 2\n 7 8\n~v \"var\"\n<GCONST> 4.5\n"
                             + "~s \"st\"\n<NUMMIXES> 2\n<MIXTURE> 1 0.25\n~m \"mix\"\n<MIXTURE> 2 0.75\n~u \"mu\"\n~v \"var\"\n"
                             + OneStateModel("~s \"st\"\n") + "~h \"b\"\n<BEGINHMM>\n<NUMSTATES> 4\n<STATE> 2\n~s \"st\"\n"
                             + "<STATE> 3\n~u \"mu\"\n<VARIANCE> 2\n 1 1\n<TRANSP> 4\n 0 1 0 0\n 0 0.5 0.5 0\n 0 0 0.5 0.5\n 0 0 0 0\n<ENDHMM>\n";
    ASSERT_EQ(Read(text), 0) << m_report.reason;
    ASSERT_EQ(m_set.m_models.GetSize(), 2);
    // m_states begins at the first emitting state, so index 0 is <STATE> 2 of model "a".
    const CHMMState& a = m_set.m_models[0].m_states[0];
    ASSERT_EQ(a.m_mixes.GetSize(), 2);
    // "<MIXTURE> 1 0.25" then "~m": the macro's vectors and GCONST, the mixture's weight.
    EXPECT_EQ(a.m_mixes[0].m_weight, 0.25f);
    EXPECT_EQ(a.m_mixes[0].m_mean[1], 8.0f);
    EXPECT_EQ(a.m_mixes[0].m_variance[1], 3e-2f);
    EXPECT_EQ(a.m_mixes[0].m_gconst, 4.5f);
    EXPECT_EQ(a.m_mixes[1].m_weight, 0.75f);
    EXPECT_EQ(a.m_mixes[1].m_mean[0], 1.5f);
    EXPECT_EQ(a.m_mixes[1].m_mean[1], -2.25f);
    EXPECT_EQ(a.m_mixes[1].m_variance[0], 0.125f);
    // Both models refer to "st": one storage.
    EXPECT_EQ(m_set.m_models[1].m_states[0].m_mixes.StorageId(), a.m_mixes.StorageId());
    // Model b's <STATE> 3 sits at index 1. Its mean comes from "mu" (-2.25 in dimension 1) and its
    // variance from its own "1 1".
    const CHMMState& b3 = m_set.m_models[1].m_states[1];
    ASSERT_EQ(b3.m_mixes.GetSize(), 1);
    EXPECT_EQ(b3.m_mixes[0].m_mean[1], -2.25f);
    EXPECT_EQ(b3.m_mixes[0].m_variance[1], 1.0f);
}

TEST_F(ModelKindsTest, MacrosOfAFileReadBeforeResolve)
{
    // The macro file holds the header, a complete ~m and a ~t whose TRANSP block is kTransP3 cut
    // before "<ENDHMM>", since a macro has no ENDHMM.
    const std::string macros = Write(kHeader2 + "~m \"mix\"\n<MEAN> 2\n 7 8\n<VARIANCE> 2\n 1 2\n~t \"T\"\n" + kTransP3.substr(0, kTransP3.find("<ENDHMM>")));
    ASSERT_EQ(m_set.ReadDefinitions(macros.c_str(), &m_report), 0) << m_report.reason;
    // This second file has no header and no TRANSP of its own. Its ~m and ~t must resolve against
    // the macros the first read left in m_set.
    ASSERT_EQ(Read("~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n~m \"mix\"\n~t \"T\"\n<ENDHMM>\n"), 0) << m_report.reason;
    ASSERT_EQ(m_set.m_models.GetSize(), 1);
    EXPECT_EQ(m_set.m_models[0].m_states[0].m_mixes[0].m_variance[1], 2.0f);
    ASSERT_EQ(m_set.m_models[0].m_transP.GetSize(), 3);
    EXPECT_EQ(m_set.m_models[0].m_transP[1][2], 0.5f);
}

// ---- a reference to a macro no file defined ------------------------------------

struct UndefinedCase {
    const char* name;
    std::string text;
    // Counted from 1 over the whole text, header lines included.
    int line;
    const char* reason;
};

class UndefinedMacroTest : public ModelKindsTest, public testing::WithParamInterface<UndefinedCase> {};

// Each undefined reference returns -1, and the reason quotes the macro's kind letter and name.
TEST_P(UndefinedMacroTest, StopsWithItsLineAndName)
{
    const UndefinedCase& c = GetParam();
    EXPECT_EQ(Read(c.text), -1);
    EXPECT_EQ(m_report.reason, c.reason);
    EXPECT_EQ(m_report.line, c.line);
}

const std::string kMixDefs = "~m \"mix\"\n<MEAN> 2\n 7 8\n<VARIANCE> 2\n 1 2\n";

// Worked lines: kMixDefs adds five lines (3 to 7), so "~h" moves to 8 and the state's first
// reference to 12, putting "~t" or "~d" on 13. In "Transitions" the missing ~m stops the read
// before ~t is looked up. A bare name is reported in quotes. "<TMIX> cb" with two weights needs
// cb1 and cb2; only cb1 exists.
const UndefinedCase kUndefinedCases[] = {
    {"Mixture", kHeader2 + OneStateModel("~m \"mix1\"\n"), 7, "macro ~m \"mix1\" is not defined"},
    {"BareName", kHeader2 + OneStateModel("~m mix2\n"), 7, "macro ~m \"mix2\" is not defined"},
    {"Mean", kHeader2 + OneStateModel("~u \"mu\"\n"), 7, "macro ~u \"mu\" is not defined"},
    {"Variance", kHeader2 + OneStateModel("<MEAN> 2\n 0 0\n~v \"var\"\n"), 9, "macro ~v \"var\" is not defined"},
    {"InverseCovariance", kHeader2 + OneStateModel("<MEAN> 2\n 0 0\n~i \"ic\"\n"), 9, "macro ~i \"ic\" is not defined"},
    {"CholeskyCovariance", kHeader2 + OneStateModel("<MEAN> 2\n 0 0\n~c \"cc\"\n"), 9, "macro ~c \"cc\" is not defined"},
    {"SharedState", kHeader2 + OneStateModel("~s \"st\"\n"), 7, "macro ~s \"st\" is not defined"},
    {"StreamPdf", kHeader2 + OneStateModel("~p \"pdf\"\n"), 7, "macro ~p \"pdf\" is not defined"},
    {"Transitions", kHeader2 + "~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n~m \"mix\"\n~t \"T\"\n<ENDHMM>\n", 7,
     "macro ~m \"mix\" is not defined"},
    {"TransitionsAfterMixture", kHeader2 + kMixDefs + "~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n~m \"mix\"\n~t \"T\"\n<ENDHMM>\n",
     13, "macro ~t \"T\" is not defined"},
    {"StreamWeights", kHeader2 + OneStateModel("~w \"sw\"\n"), 7, "macro ~w \"sw\" is not defined"},
    {"Duration", kHeader2 + kMixDefs + OneStateModel("~m \"mix\"\n~d \"dur\"\n"), 13, "macro ~d \"dur\" is not defined"},
    {"InsideASharedState", kHeader2 + "~s \"st\"\n~m \"nowhere\"\n", 4, "macro ~m \"nowhere\" is not defined"},
    {"InsideAComponentMacro", kHeader2 + "~m \"m\"\n~u \"nowhere\"\n", 4, "macro ~u \"nowhere\" is not defined"},
    {"CodebookMember", kHeader2 + "~m \"cb1\"\n<MEAN> 2\n 0 0\n<VARIANCE> 2\n 1 1\n" + OneStateModel("<TMIX> cb 0.5 0.5\n"),
     12, "macro ~m \"cb2\" is not defined"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, UndefinedMacroTest, testing::ValuesIn(kUndefinedCases),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- streams ---------------------------------------------------------------------

TEST_F(ModelKindsTest, StreamsKeepTheirComponentsWeightsAndZeroDimensionalSpaces)
{
    // The streams fixture declares twelve dimensions split into five streams.
    ASSERT_EQ(m_set.ReadDefinitions(Layout("streams/hmmdefs").c_str(), &m_report), 0) << m_report.reason;
    ASSERT_EQ(m_set.m_vecSize, 12);
    ASSERT_EQ(m_set.m_streamWidths.GetSize(), 5);
    const CHMMState& state = m_set.m_models[0].m_states[0];
    ASSERT_EQ(state.m_streams.GetSize(), 5);
    // Widths 6 1 1 1 3; streams 2 to 4 multi-space, two components each;
    // SWEIGHTS 1 1 1 1 0.
    const struct {
        int firstDim, width, firstMix, mixCount;
        bool msd;
        float weight;
    } expected[] = {{0, 6, 0, 1, false, 1.0f}, {6, 1, 1, 2, true, 1.0f}, {7, 1, 3, 2, true, 1.0f},
                    {8, 1, 5, 2, true, 1.0f}, {9, 3, 7, 1, false, 0.0f}};
    // firstDim is the running sum of widths 6 1 1 1 3, giving 0 6 7 8 9. firstMix is the running
    // sum of component counts 1 2 2 2 1, giving 0 1 3 5 7.
    for (int s = 0; s < 5; ++s) {
        const CStreamPart& part = state.m_streams[s];
        EXPECT_EQ(part.m_stream, s + 1);
        EXPECT_EQ(part.m_firstDim, expected[s].firstDim) << s;
        EXPECT_EQ(part.m_width, expected[s].width) << s;
        EXPECT_EQ(part.m_firstMix, expected[s].firstMix) << s;
        EXPECT_EQ(part.m_mixCount, expected[s].mixCount) << s;
        EXPECT_EQ(part.m_msd, expected[s].msd) << s;
        EXPECT_EQ(part.m_weight, expected[s].weight) << s;
        // A component's mean spans its stream's width; in a multi-space stream it may instead be
        // empty, which is the zero-dimensional space.
        for (int k = part.m_firstMix; k < part.m_firstMix + part.m_mixCount; ++k) {
            const int size = state.m_mixes[k].m_mean.GetSize();
            EXPECT_TRUE(size == part.m_width || (part.m_msd && size == 0)) << s << " component " << k;
        }
    }
    // The unvoiced space of stream 2: no dimensions, the weight the voiced one leaves.
    EXPECT_EQ(state.m_mixes[2].m_mean.GetSize(), 0);
    EXPECT_NEAR(state.m_mixes[1].m_weight + state.m_mixes[2].m_weight, 1.0f, 1e-6);
    // Dimension 10 is the second of stream 5's: its component, at index 1.
    const CDimMixes at10 = state.MixesAt(10);
    EXPECT_EQ(at10.m_begin, 7);
    EXPECT_EQ(at10.m_end, 8);
    EXPECT_EQ(at10.m_index, 1);
    // Dimension 6 is the only dimension of stream 2 (firstDim 6, width 1). Component 1 is its
    // voiced space and holds it at index 0.
    EXPECT_EQ(state.MixIndexAt(2, 6), -1);  // the zero-dimensional component holds nothing
    EXPECT_EQ(state.MixIndexAt(1, 6), 0);
    EXPECT_EQ(state.MixIndexAt(0, 6), -1);  // stream 1's component
    // "pau" refers to a shared state of five streams: its storage and its streams.
    const CHMMState& shared = m_set.m_models[2].m_states[1];
    ASSERT_EQ(m_set.m_sharedStateNames[0], "pau_s3");
    EXPECT_EQ(shared.m_mixes.StorageId(), m_set.m_sharedStates[0].m_mixes.StorageId());
    ASSERT_EQ(shared.m_streams.GetSize(), 5);
    EXPECT_EQ(shared.m_streams[4].m_firstMix, 7);
}

struct StreamErrorCase {
    const char* name;
    std::string state;
    int result;
    const char* reason;
};

class StreamErrorTest : public ModelKindsTest, public testing::WithParamInterface<StreamErrorCase> {};

TEST_P(StreamErrorTest, StopsWithTheReason)
{
    const StreamErrorCase& c = GetParam();
    // Two streams of widths 2 and 1 over three dimensions. MSDINFO makes stream 2 multi-space and
    // stream 1 single-space, so only stream 2 may hold an empty mean.
    const std::string header = "~o\n<STREAMINFO> 2 2 1\n<MSDINFO> 2 0 1\n<VECSIZE> 3<USER>\n";
    EXPECT_EQ(Read(header + OneStateModel(c.state)), c.result);
    EXPECT_EQ(m_report.reason, c.reason);
}

// Length mismatches return -5, while stream numbers out of range or out of order return -1. Even
// MEAN 0 is refused in stream 1 because that stream has one space only.
const StreamErrorCase kStreamErrors[] = {
    {"MeanOfTheVectorSize", "<STREAM> 1\n<MEAN> 3\n 0 0 0\n", -5, "MEAN length 3 differs from the width 2 of stream 1"},
    {"EmptyMeanInAStreamOfOneSpace", "<STREAM> 1\n<MEAN> 0\n", -5, "MEAN length 0 differs from the width 2 of stream 1"},
    {"VarianceOfAnotherLength", "<STREAM> 2\n<MEAN> 1\n 0\n<VARIANCE> 0\n", -5, "VARIANCE length 0 differs from its MEAN's length 1"},
    {"StreamOutsideTheSet", "<STREAM> 3\n", -1, "STREAM 3 in model \"a\" outside the set's streams: expected 1 to 2"},
    {"StreamsOutOfOrder", "<STREAM> 2\n<MEAN> 1\n 0\n<VARIANCE> 1\n 1\n<STREAM> 1\n", -1,
     "STREAM 1 in model \"a\" comes after stream 2"},
};

INSTANTIATE_TEST_SUITE_P(Streams, StreamErrorTest, testing::ValuesIn(kStreamErrors),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ModelKindsTest, StreamWidthsThatMissTheVectorSizeAreRefused)
{
    // The widths 2 + 2 give 4 against VECSIZE 3, so the read stops with -5 before any model is
    // accepted.
    EXPECT_EQ(Read("~o\n<STREAMINFO> 2 2 2\n<VECSIZE> 3<USER>\n" + OneStateModel("<STREAM> 1\n<MEAN> 2\n 0 0\n")), -5);
    EXPECT_EQ(m_report.reason, "STREAMINFO widths add up to 4, not the vector size 3");
}

// ---- tied mixtures ------------------------------------------------------------------

TEST_F(ModelKindsTest, TiedMixtureWeighsTheCodebookSkippingZeroWeights)
{
    // The five codebook members cb1 to cb5 each have mean (k, 0). "0.0*2" and "0.375*2" repeat a
    // weight, so the weights become 0.25 0 0 0.375 0.375.
    std::string codebook;
    for (int k = 1; k <= 5; ++k)
        codebook += "~m \"cb" + std::to_string(k) + "\"\n<MEAN> 2\n " + std::to_string(k) + " 0\n<VARIANCE> 2\n 1 1\n";
    // On the keyword's line, or going on over the lines after it.
    for (const char* weights : {"<TMIX> cb 0.25 0.0*2 0.375*2\n", "<TMIX> cb 0.25\n 0.0*2\n 0.375*2\n"}) {
        CHMMModelSet set;
        ASSERT_EQ(set.ReadDefinitions(Write(kHeader2 + codebook + OneStateModel(std::string("<NUMMIXES> 5\n") + weights)).c_str(),
                                      &m_report), 0) << weights << m_report.reason;
        const CHMMState& state = set.m_models[0].m_states[0];
        // Zero weights drop cb2 and cb3, leaving cb1, cb4 and cb5; their means are 1, 4 and 5 and
        // they keep their nonzero weights.
        ASSERT_EQ(state.m_mixes.GetSize(), 3) << weights;
        const float means[] = {1.0f, 4.0f, 5.0f};
        const float expected[] = {0.25f, 0.375f, 0.375f};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(state.m_mixes[k].m_mean[0], means[k]) << k;
            EXPECT_EQ(state.m_mixes[k].m_weight, expected[k]) << k;
        }
        ASSERT_EQ(set.m_models[0].m_transP.GetSize(), 3) << weights;  // the model goes on after the weights
    }
}

// ---- full covariance ------------------------------------------------------------------

TEST_F(ModelKindsTest, FullCovariancesKeepTheirMarginalVariances)
{
    // The "marginal" twin holds the same sets with diagonal variances that are the diagonals of
    // the full covariances.
    ASSERT_EQ(m_set.ReadDefinitions(Layout("fullcov/hmmdefs").c_str(), &m_report), 0) << m_report.reason;
    CHMMModelSet marginal;
    ASSERT_EQ(marginal.ReadDefinitions(Layout("fullcov/marginal").c_str()), 0);
    ASSERT_EQ(m_set.m_models.GetSize(), marginal.m_models.GetSize());
    for (int m = 0; m < m_set.m_models.GetSize(); ++m)
        for (int s = 0; s < m_set.m_models[m].m_states.GetSize(); ++s) {
            const CHMMState& full = m_set.m_models[m].m_states[s];
            const CHMMState& diagonal = marginal.m_models[m].m_states[s];
            EXPECT_TRUE(full.m_fullCovariance);
            EXPECT_FALSE(diagonal.m_fullCovariance);
            ASSERT_EQ(full.m_mixes.GetSize(), diagonal.m_mixes.GetSize());
            for (int k = 0; k < full.m_mixes.GetSize(); ++k)
                for (int d = 0; d < full.m_mixes[k].m_variance.GetSize(); ++d) {
                    // The text keeps 7 digits of the inverse: the marginal is as near as that allows.
                    const float want = diagonal.m_mixes[k].m_variance[d];
                    // The tolerance is relative, 1e-4 of the expected variance. Means are not
                    // derived from the inverse, so they must match exactly.
                    EXPECT_NEAR(full.m_mixes[k].m_variance[d], want, 1e-4 * want) << m << " " << s << " " << k << " " << d;
                    EXPECT_EQ(full.m_mixes[k].m_mean[d], diagonal.m_mixes[k].m_mean[d]);
                }
        }
}

TEST_F(ModelKindsTest, SmallCovariancesGiveTheirExactMarginals)
{
    // Sigma = [[2, 1], [1, 1]]: its inverse [[1, -1], [-1, 2]], whose
    // Cholesky factor L = [[1, 0], [-1, 1]] (L^T's rows: "1 -1", "1").
    const std::string header = "~o\n<VECSIZE> 2<USER><FULLC>\n";
    // "macros" goes before the model; "form" follows the state's MEAN. The forms are the inverse
    // in place, the factor in place, and each of those through a macro.
    const struct {
        const char* macros;
        const char* form;
    } forms[] = {{"", "<INVCOVAR> 2\n 1 -1\n 2\n"},
                 {"", "<LLTCOVAR> 2\n 1 -1\n 1\n"},
                 {"~i \"inverse\"\n<INVCOVAR> 2\n 1 -1\n 2\n", "~i \"inverse\"\n"},
                 {"~c \"factor\"\n<LLTCOVAR> 2\n 1 -1\n 1\n", "~c \"factor\"\n"}};
    // All four must give exactly the diagonal of Sigma, 2 and 1. The matrices here hold small
    // integers with determinant 1, so no rounding enters.
    for (const auto& [macros, form] : forms) {
        CHMMModelSet set;
        ASSERT_EQ(set.ReadDefinitions(Write(header + macros + OneStateModel(std::string("<MEAN> 2\n 0 0\n") + form)).c_str(), &m_report), 0)
            << form << m_report.reason;
        EXPECT_TRUE(set.m_models[0].m_states[0].m_fullCovariance) << form;
        const CMix& mix = set.m_models[0].m_states[0].m_mixes[0];
        EXPECT_EQ(mix.m_variance[0], 2.0f) << form;
        EXPECT_EQ(mix.m_variance[1], 1.0f) << form;
    }
}

struct BadCovarianceCase {
    const char* name;
    const char* matrix;
    const char* reason;
};

class BadCovarianceTest : public ModelKindsTest, public testing::WithParamInterface<BadCovarianceCase> {};

TEST_P(BadCovarianceTest, IsDamageWithItsReasonAndNoComponent)
{
    const BadCovarianceCase& c = GetParam();
    EXPECT_EQ(Read("~o\n<VECSIZE> 2<USER><FULLC>\n" + OneStateModel(std::string("<MEAN> 2\n 0 0\n") + c.matrix)), -6);
    EXPECT_EQ(m_report.reason, c.reason);
    ASSERT_EQ(m_set.m_models.GetSize(), 1);
    EXPECT_TRUE(m_set.m_models[0].m_damaged);
    EXPECT_TRUE(m_set.m_models[0].m_states[0].m_mixes.IsEmpty());  // no made-up variance kept
}

// Rows are upper triangles. [[1,1],[1,1]] has determinant 0, and [[-1,0],[0,1]] has a negative
// diagonal. The NaN entry makes the matrix not finite. A factor row "0 1" puts a zero on the
// factor's diagonal.
const BadCovarianceCase kBadCovariances[] = {
    {"Singular", "<INVCOVAR> 2\n 1 1\n 1\n", "INVCOVAR at line 9 in model \"a\" is singular or not positive definite"},
    {"NotPositiveDefinite", "<INVCOVAR> 2\n -1 0\n 1\n", "INVCOVAR at line 9 in model \"a\" is singular or not positive definite"},
    {"NotFinite", "<INVCOVAR> 2\n 1 nan\n 1\n", "INVCOVAR at line 9 in model \"a\" is singular or not positive definite"},
    {"FactorWithAZero", "<LLTCOVAR> 2\n 0 1\n 1\n", "LLTCOVAR at line 9 in model \"a\" has a singular factor"},
};

INSTANTIATE_TEST_SUITE_P(Covariances, BadCovarianceTest, testing::ValuesIn(kBadCovariances),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ModelKindsTest, DiscreteStatesAreRefusedNamingDprob)
{
    EXPECT_EQ(Read(kHeader2 + OneStateModel("<DPROB> 3\n 100 200*2\n")), -1);
    EXPECT_EQ(m_report.reason, "DPROB at line 7 in model \"a\": discrete densities are not drawn, only Gaussian mixtures are");
}

}  // namespace

// A tied set refers to its macros many times over: the values its references
// copy may well outnumber the bytes of the file (an HTS voice's states all
// copy their stream pdfs), and such a set reads. A file whose short
// references would make the reader copy without measure still stops.
struct CopyBudgetCase {
    const char* name;
    // The count of ~m references in the file; each model makes three of them.
    int references;
    bool reads;
};

class CopyBudgetTest : public ModelKindsTest, public testing::WithParamInterface<CopyBudgetCase> {};

TEST_P(CopyBudgetTest, ReferencesCopyWhatATiedSetNeeds)
{
    // Each reference to "g" copies 4000 mean and 4000 variance values, 8000 in all.
    constexpr int kDims = 4000;
    std::string text = "~o\n<VECSIZE> " + std::to_string(kDims) + "<NULLD><USER><DIAGC>\n~m \"g\"\n<MEAN> "
                       + std::to_string(kDims) + "\n";
    for (int d = 0; d < kDims; ++d)
        text += " 1.500000e+00";
    text += "\n<VARIANCE> " + std::to_string(kDims) + "\n";
    for (int d = 0; d < kDims; ++d)
        text += " 2.500000e-01";
    text += "\n";
    // 1200 references give 400 models and 9,600,000 copied values. 3600 give 1200 models and
    // 28,800,000 values over the same one "g" macro.
    const int models = GetParam().references / 3;
    for (int m = 0; m < models; ++m)
        text += "~h \"m" + std::to_string(m) + "\"\n<BEGINHMM>\n<NUMSTATES> 5\n<STATE> 2\n~m \"g\"\n<STATE> 3\n~m \"g\"\n"
                "<STATE> 4\n~m \"g\"\n~t \"t\"\n<ENDHMM>\n";
    // The transition macro is put in front of everything, even the ~o line, so that "t" is defined
    // before any model refers to it.
    text = "~t \"t\"\n<TRANSP> 5\n 0 1 0 0 0\n 0 0.5 0.5 0 0\n 0 0 0.5 0.5 0\n 0 0 0 0.5 0.5\n 0 0 0 0 0\n" + text;
    const int result = Read(text);
    if (GetParam().reads) {
        ASSERT_EQ(result, kReadOk) << m_report.reason;
        ASSERT_EQ(m_set.m_models.GetSize(), models);
        const CHMMModel& last = m_set.m_models[models - 1];
        // m_states[2] is <STATE> 4, the third reference to "g" in the last model; both of its
        // vectors must hold the macro's values.
        EXPECT_EQ(last.m_states[2].m_mixes[0].m_mean[kDims - 1], 1.5f);
        EXPECT_EQ(last.m_states[2].m_mixes[0].m_variance[0], 0.25f);
        EXPECT_EQ(last.m_transP[2][3], 0.5f);
    } else {
        EXPECT_EQ(result, kReadError);
        EXPECT_NE(m_report.reason.find("references to ~m macros copy more values than a file of"), std::string::npos)
            << m_report.reason;
    }
}

// Names the generated tests after each row's name field.
INSTANTIATE_TEST_SUITE_P(Sets, CopyBudgetTest,
                         testing::Values(CopyBudgetCase{"TiedSetCopyingMoreThanItsBytes", 1200, true},
                                         CopyBudgetCase{"ShortReferencesWithoutMeasure", 3600, false}),
                         [](const testing::TestParamInfo<CopyBudgetCase>& row) { return std::string(row.param.name); });
