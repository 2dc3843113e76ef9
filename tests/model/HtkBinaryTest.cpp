// HTK's binary and mixed model files: the translation into the text form,
// keyword by keyword on hand-built bytes; whole binary sets read bit for bit
// as their text twins; and the stops of cut and corrupt files with their
// byte offsets. The fixtures under examples/layouts/binary are made by
// examples/make_example.py --layouts.
#include "FileFolderFixture.h"
#include "SameSets.h"
#include "model/HMMModel.h"
#include "model/HtkBinary.h"
#include "model/VarFloor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Bytes of a binary model file, item by item.
struct Bin {
    std::string s;
    Bin& Text(std::string_view text) { s += text; return *this; }
    Bin& Kw(int code) { s += ':'; s += static_cast<char>(code); return *this; }
    Bin& Short(int v)
    {
        s += static_cast<char>((v >> 8) & 0xff);
        s += static_cast<char>(v & 0xff);
        return *this;
    }
    Bin& Byte(int v) { s += static_cast<char>(v); return *this; }
    Bin& Float(float f)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        for (int shift = 24; shift >= 0; shift -= 8)
            s += static_cast<char>((bits >> shift) & 0xff);
        return *this;
    }
    Bin& Floats(std::initializer_list<float> values)
    {
        for (const float f : values)
            Float(f);
        return *this;
    }
};

// The options of a set of one stream of width n.
Bin Options(int n)
{
    return Bin().Text("~o\n").Kw(5).Short(1).Short(n).Kw(6).Short(n).Kw(7).Text("<USER><DIAGC>");
}

// A model "name" of one state of one component over 2 dimensions.
Bin& Model(Bin& b, const char* name, float m0 = 1.5f)
{
    b.Text(std::string("~h \"") + name + "\"").Kw(0).Kw(4).Short(3).Kw(15).Short(2);
    b.Kw(20).Short(2).Floats({m0, -2.25f}).Kw(21).Short(2).Floats({0.5f, 4.0f}).Kw(24).Float(3.0f);
    b.Kw(27).Short(3).Floats({0, 1, 0, 0, 0.75f, 0.25f, 0, 0, 0});
    return b.Kw(2);
}

std::string SmallSet()
{
    Bin b = Options(2);
    Model(b, "a");
    Model(b, "b", 7.0f);
    return b.s;
}

// ---- the translation, keyword by keyword -----------------------------------------

struct TranslationCase {
    const char* name;
    std::string bytes;
    const char* text;  // the whole translation
};

class TranslationTest : public testing::TestWithParam<TranslationCase> {};

TEST_P(TranslationTest, GivesHtksTextForm)
{
    const CHtkTranslation t = TranslateHtkBinary(GetParam().bytes);
    EXPECT_EQ(t.stop.result, kReadOk) << t.stop.reason;
    EXPECT_EQ(t.text, GetParam().text);
}

const TranslationCase kTranslations[] = {
    {"options_and_a_model", SmallSet().substr(0, SmallSet().find("~h \"b\"")),
     "~o\n<STREAMINFO> 1 2\n<VECSIZE> 2\n<NULLD>\n<USER>\n<DIAGC>\n~h \"a\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n"
     "<MEAN> 2\n 1.500000e+00 -2.250000e+00\n<VARIANCE> 2\n 5.000000e-01 4.000000e+00\n<GCONST> 3.000000e+00\n<TRANSP> 3\n"
     " 0.000000e+00 1.000000e+00 0.000000e+00\n 0.000000e+00 7.500000e-01 2.500000e-01\n"
     " 0.000000e+00 0.000000e+00 0.000000e+00\n<ENDHMM>\n"},
    // Five streams: NUMMIXES one count per stream, stream weights, STREAM.
    {"streams",
     Bin().Text("~o\n").Kw(5).Short(3).Short(2).Short(1).Short(1).Kw(6).Short(4)
         .Text("~s \"st\"").Kw(3).Short(2).Short(1).Short(1).Kw(19).Short(3).Floats({1, 0.5f, 0.25f})
         .Kw(18).Short(1).Kw(17).Short(1).Float(0.625f).Text("~m \"m1\"").Kw(17).Short(2).Float(0.375f)
         .Text("~m \"m2\"").Kw(18).Short(2).Text("~p \"p2\"").Kw(18).Short(3).Kw(20).Short(1).Float(2)
         .Text("~v \"v1\"").s,
     "~o\n<STREAMINFO> 3 2 1 1\n<VECSIZE> 4\n~s \"st\"\n<NUMMIXES> 2 1 1\n<SWEIGHTS> 3\n"
     " 1.000000e+00 5.000000e-01 2.500000e-01\n<STREAM> 1\n<MIXTURE> 1 6.250000e-01\n~m \"m1\"\n"
     "<MIXTURE> 2 3.750000e-01\n~m \"m2\"\n<STREAM> 2\n~p \"p2\"\n<STREAM> 3\n<MEAN> 1\n 2.000000e+00\n"
     "~v \"v1\"\n"},
    // Tied weights: a run of k equal weights is w - 2 and a count byte (0 is 256).
    {"tmix_run_lengths",
     Bin().Text("~s \"t\"").Kw(3).Short(260).Kw(16).Text(" \"cb\"").Float(0.5f).Float(0.25f - 2.0f).Byte(3)
         .Float(-2.0f).Byte(0).s,
     "~s \"t\"\n<NUMMIXES> 260\n<TMIX> \"cb\" 5.000000e-01 2.500000e-01*3 0.000000e+00*256\n"},
    {"dprob_run_lengths",
     Bin().Text("~s \"d\"").Kw(3).Short(6).Kw(28).Short(12).Short(0x8000 | 32767).Byte(4).Short(7).s,
     "~s \"d\"\n<NUMMIXES> 6\n<DPROB> 12 32767*4 7\n"},
    // The lower triangle column by column is the upper one row by row.
    {"invcovar_triangle",
     Bin().Text("~i \"ic\"").Kw(22).Short(3).Floats({1, 2, 3, 4, 5, 6}).Text("~c \"lc\"").Kw(30).Short(2)
         .Floats({1, 0.5f, 2}).s,
     "~i \"ic\"\n<INVCOVAR> 3\n 1.000000e+00 2.000000e+00 3.000000e+00\n 4.000000e+00 5.000000e+00\n 6.000000e+00\n"
     "~c \"lc\"\n<LLTCOVAR> 2\n 1.000000e+00 5.000000e-01\n 2.000000e+00\n"},
    {"xform_duration_rclass",
     Bin().Text("~x \"x\"").Kw(23).Short(2).Short(3).Floats({1, 2, 3, 4, 5, 6}).Text("~d \"d\"").Kw(25).Short(2)
         .Floats({7, 8}).Text("~m \"old\"").Kw(110).Short(4).Kw(20).Short(1).Float(1).Kw(21).Short(1).Float(2).s,
     "~x \"x\"\n<XFORM> 2 3\n 1.000000e+00 2.000000e+00 3.000000e+00\n 4.000000e+00 5.000000e+00 6.000000e+00\n"
     "~d \"d\"\n<DURATION> 2\n 7.000000e+00 8.000000e+00\n~m \"old\"\n<MEAN> 1\n 1.000000e+00\n<VARIANCE> 1\n"
     " 2.000000e+00\n"},
    // Every float reads back to its own bits: printf's %e where its seven
    // digits do, else the fewest digits that do.
    {"floats_round_trip",
     Bin().Text("~u \"f\"").Kw(20).Short(7)
         .Floats({0.1f, -0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                  1.0e-5f, std::numeric_limits<float>::infinity(), 123456792.0f}).s,
     "~u \"f\"\n<MEAN> 7\n 1.000000e-01 -0.000000e+00 1.000000e-45 3.4028235e+38 1.000000e-05 inf 1.2345679e+08\n"},
    // Text keywords keep their numbers as written, laid out one keyword a line;
    // names keep their escapes.
    {"mixed_text_and_binary",
     Bin().Text("~o <VecSize> 2<NULLD>").Kw(12).Text("~h \"q\\\"x\"").Kw(0).Text("<NumStates> 3").Kw(15).Short(2)
         .Text("<MEAN> 2 1.000000e+00 2.5e0").Kw(21).Short(2).Floats({1, 2}).Text("<TRANSP> 3 0 1 0 0 0.5 0.5 0 0 0")
         .Kw(2).s,
     "~o\n<VECSIZE> 2\n<NULLD>\n<DIAGC>\n~h \"q\\\"x\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 2\n"
      " 1.000000e+00 2.5e0\n<VARIANCE> 2\n 1.000000e+00 2.000000e+00\n<TRANSP> 3\n 0 1 0\n 0 0.5 0.5\n 0 0 0\n<ENDHMM>\n"},
};

INSTANTIATE_TEST_SUITE_P(HtkBinary, TranslationTest, testing::ValuesIn(kTranslations),
                         [](const testing::TestParamInfo<TranslationCase>& row) { return row.param.name; });

TEST(HtkBinaryTranslation, EachLineKnowsItsByte)
{
    const std::string bytes = SmallSet();
    const CHtkTranslation t = TranslateHtkBinary(bytes);
    // "~h \"b\"" starts the second model; its MEAN values follow its MEAN keyword.
    const std::size_t model = bytes.find("~h \"b\"");
    const std::size_t lineOfModel = static_cast<std::size_t>(std::count(t.text.begin(), t.text.begin() + static_cast<std::ptrdiff_t>(t.text.find("~h \"b\"")), '\n'));
    ASSERT_LT(lineOfModel + 6, t.lineOffsets.size());
    EXPECT_EQ(t.lineOffsets[lineOfModel], static_cast<std::int64_t>(model));
    EXPECT_EQ(bytes[static_cast<std::size_t>(t.lineOffsets[lineOfModel + 4])], ':');   // <MEAN> 2
    EXPECT_EQ(bytes[static_cast<std::size_t>(t.lineOffsets[lineOfModel + 4]) + 1], 20);
    EXPECT_EQ(t.lineOffsets[lineOfModel + 5], t.lineOffsets[lineOfModel + 4] + 4);   // its values
}

// ---- stops -------------------------------------------------------------------

struct StopCase {
    const char* name;
    std::string bytes;
    EReadResult result;
    std::int64_t offset;
    const char* reason;
};

class StopTest : public testing::TestWithParam<StopCase> {};

TEST_P(StopTest, NamesTheByteAndTheReason)
{
    const CHtkTranslation t = TranslateHtkBinary(GetParam().bytes);
    EXPECT_EQ(t.stop.result, GetParam().result);
    EXPECT_EQ(t.stop.offset, GetParam().offset);
    EXPECT_EQ(t.stop.reason, GetParam().reason);
    // Only whole items before the stop are given.
    EXPECT_TRUE(t.text.empty() || t.text.back() == '\n');
}

const std::string kSet = SmallSet();
const std::size_t kMeanB = kSet.find(":\x14", kSet.find("~h \"b\""));
const std::size_t kModelB = kSet.find("~h \"b\"");

const StopCase kStops[] = {
    {"cut_inside_mean", kSet.substr(0, kMeanB + 7), kReadDamaged, static_cast<std::int64_t>(kMeanB + 7),
     "binary model file cut at byte 139 inside MEAN of model \"b\""},
    {"cut_before_endhmm", kSet.substr(0, kSet.size() - 2), kReadDamaged, static_cast<std::int64_t>(kSet.size() - 2),
     "binary model file cut at byte 202 inside model \"b\": expected <STATE>, <TRANSP> or <ENDHMM>"},
    {"cut_inside_a_name", kSet.substr(0, kModelB + 5), kReadDamaged, static_cast<std::int64_t>(kModelB + 5),
     "binary model file cut at byte 121 inside the name of macro ~h"},
    {"unknown_code", kSet.substr(0, kMeanB) + ":\x41" + kSet.substr(kMeanB + 2), kReadError,
     static_cast<std::int64_t>(kMeanB), "unknown keyword code 0x41 at byte 132 in model \"b\""},
    {"code_120_and_above", kSet.substr(0, kMeanB) + ":\x78", kReadError, static_cast<std::int64_t>(kMeanB),
     "unknown keyword code 0x78 at byte 132 in model \"b\""},
    {"code_not_allowed_there", kSet.substr(0, kMeanB) + ":\x5a" + kSet.substr(kMeanB + 2), kReadError,
     static_cast<std::int64_t>(kMeanB),
     "keyword XFORMKIND (code 0x5a) at byte 132 does not belong here in model \"b\": expected <MIXTURE> or <MEAN>"},
    {"little_endian_numstates", Bin().Text("~h \"le\"").Kw(0).Kw(4).Byte(5).Byte(0).s, kReadError, 11,
     "NUMSTATES at byte 11 reads 1280, 5 in little-endian byte order: the file was not written in HTK's big-endian "
     "order (NATURALWRITEORDER), and is not read"},
    {"little_endian_streaminfo", Bin().Text("~o\n").Kw(5).Byte(1).Byte(0).Byte(39).Byte(0).s, kReadError, 5,
     "STREAMINFO at byte 5 reads 256, 1 in little-endian byte order: the file was not written in HTK's big-endian "
     "order (NATURALWRITEORDER), and is not read"},
    {"adaptation_macro", kSet + "~b \"global\"" + ":\x65", kReadError, static_cast<std::int64_t>(kSet.size()),
     "adaptation macro ~b at byte 204 is not read (transforms and regression trees are no model data); nothing after "
     "it is read"},
    {"negative_count", Bin().Text("~u \"n\"").Kw(20).Short(-3).s, kReadError, 8,
     "MEAN -3 at byte 8 in macro ~u \"n\" is negative"},
    {"count_beyond_the_file", Bin().Text("~u \"n\"").Kw(20).Short(30000).Float(1).s, kReadDamaged, 14,
     "binary model file cut at byte 14 inside MEAN of macro ~u \"n\""},
    // Text copied into the translation holds no line end nor control byte:
    // one line of text stays one item of the file.
    {"tag_across_a_line_end", Bin().Text("~o\n<DIAGC\n<VA>").s, kReadError, 3,
     "a '<' at byte 3 in the global options opens no keyword"},
    {"control_byte_in_a_name", Bin().Text("~h \"a\rb\"").Kw(0).s, kReadError, 5,
     "the name of macro ~h at byte 3 holds a control byte (0x0d at byte 5): HTK writes such bytes as \\ooo escapes"},
    {"escaped_line_end_in_a_name", Bin().Text("~h \"a\\\nb\"").Kw(0).s, kReadError, 6,
     "the name of macro ~h at byte 3 holds a control byte (0x0a at byte 6): HTK writes such bytes as \\ooo escapes"},
    {"tmix_run_past_its_codebook",
     Bin().Text("~s \"t\"").Kw(3).Short(2).Kw(16).Text(" \"cb\"").Float(0.5f - 2.0f).Byte(3).s, kReadError, 17,
     "TMIX at byte 17 in shared state \"t\" gives 3 values where <NUMMIXES> gives 2"},
};

INSTANTIATE_TEST_SUITE_P(HtkBinary, StopTest, testing::ValuesIn(kStops),
                         [](const testing::TestParamInfo<StopCase>& row) { return row.param.name; });

// ---- whole files through the reader ------------------------------------------------

class HtkBinaryFileTest : public CFileFolderFixture {};

std::string Layout(const char* name)
{
    return std::string(ZORVEL_SOURCE_DIR) + "/examples/" + name;
}

// Every value, name and shared state of two sets, bit for bit.
void ExpectSameSets(const CHMMModelSet& a, const CHMMModelSet& b)
{
    EXPECT_EQ(a.m_parmKind, b.m_parmKind);
    ASSERT_EQ(a.m_sharedStates.GetSize(), b.m_sharedStates.GetSize());
    for (int s = 0; s < a.m_sharedStates.GetSize(); ++s) {
        EXPECT_EQ(a.m_sharedStateNames[s], b.m_sharedStateNames[s]);
        ExpectSameState(a.m_sharedStates[s], b.m_sharedStates[s], "shared state " + a.m_sharedStateNames[s]);
    }
    ExpectSameModels(a, b);
    // A state that refers to a shared state shares its storage in both.
    for (int m = 0; m < std::min(a.m_models.GetSize(), b.m_models.GetSize()); ++m) {
        const CHMMModel& x = a.m_models[m];
        const CHMMModel& y = b.m_models[m];
        for (int s = 0; s < std::min(x.m_states.GetSize(), y.m_states.GetSize()); ++s)
            EXPECT_EQ(x.m_states[s].m_mixes.StorageId() == nullptr, y.m_states[s].m_mixes.StorageId() == nullptr)
                << x.m_name << " state " << s + 2;
    }
}

struct TwinCase {
    const char* name;
    const char* text;
    const char* binary;
};

class BinaryTwinTest : public HtkBinaryFileTest, public testing::WithParamInterface<TwinCase> {};

TEST_P(BinaryTwinTest, ReadsBitForBitAsItsText)
{
    CHMMModelSet text;
    CHMMModelSet binary;
    CReadReport report;
    ASSERT_EQ(text.ReadDefinitions(Layout(GetParam().text).c_str(), &report), kReadOk) << report.reason;
    const std::string path = Layout(GetParam().binary);
    ASSERT_EQ(binary.ReadDefinitions(path.c_str(), &report), kReadOk) << report.reason;
    EXPECT_TRUE(report.reason.empty()) << report.reason;
    EXPECT_EQ(report.offset, static_cast<std::int64_t>(fs::file_size(path)));
    EXPECT_EQ(report.line, 0);
    ExpectSameSets(text, binary);
    EXPECT_GT(binary.m_models.GetSize(), 0);
    // The variance floor too.
    EXPECT_EQ(ReadVarFloors(Layout(GetParam().binary).c_str(), binary), ReadVarFloors(Layout(GetParam().text).c_str(), text));
    ASSERT_EQ(binary.m_varFloor.GetSize(), text.m_varFloor.GetSize());
    EXPECT_TRUE(SameBits(binary.m_varFloor.GetData(), text.m_varFloor.GetData(), text.m_varFloor.GetSize()));
}

const TwinCase kTwins[] = {
    {"example", "hmmdefs", "layouts/binary/example"},
    {"tied_states_and_matrices", "layouts/tied/hmmdefs", "layouts/binary/hmmdefs"},
    {"mixed_text_and_binary", "layouts/tied/hmmdefs", "layouts/binary/mixed"},
    {"variance_floor", "layouts/floored/hmmdefs", "layouts/binary/floored"},
};

INSTANTIATE_TEST_SUITE_P(HtkBinary, BinaryTwinTest, testing::ValuesIn(kTwins),
                         [](const testing::TestParamInfo<TwinCase>& row) { return row.param.name; });

TEST_F(HtkBinaryFileTest, CutFileKeepsTheModelsBeforeAndMarksTheOneItBreaksIn)
{
    const std::string cut = kSet.substr(0, kMeanB + 7);
    CHMMModelSet set;
    CReadReport report;
    EXPECT_EQ(set.ReadDefinitions(Write(cut).c_str(), &report), kReadDamaged);
    EXPECT_EQ(report.reason, "binary model file cut at byte 139 inside MEAN of model \"b\"");
    EXPECT_EQ(report.offset, 139);
    EXPECT_EQ(report.line, 0);
    ASSERT_EQ(set.m_models.GetSize(), 2);
    EXPECT_FALSE(set.m_models[0].m_damaged);
    EXPECT_EQ(set.m_models[0].m_states[0].m_mixes[0].m_mean[0], 1.5f);
    EXPECT_TRUE(set.m_models[1].m_damaged);
    EXPECT_EQ(set.m_models[1].m_states[0].m_mixes.GetSize(), 0);  // the cut component is dropped
}

TEST_F(HtkBinaryFileTest, UnknownCodeStopsWithoutMarkingTheModelDamaged)
{
    // A read error, not damage: as the text reader's errors, the model it
    // stops in keeps what was read and no damage mark.
    const std::string bytes = kSet.substr(0, kMeanB) + ":\x41" + kSet.substr(kMeanB + 2);
    CHMMModelSet set;
    CReadReport report;
    EXPECT_EQ(set.ReadDefinitions(Write(bytes).c_str(), &report), kReadError);
    EXPECT_EQ(report.reason, "unknown keyword code 0x41 at byte 132 in model \"b\"");
    EXPECT_EQ(report.offset, 132);
    ASSERT_EQ(set.m_models.GetSize(), 2);
    EXPECT_FALSE(set.m_models[0].m_damaged);
    EXPECT_FALSE(set.m_models[1].m_damaged);
}

TEST_F(HtkBinaryFileTest, TextReadersStopsNameTheirByte)
{
    // A MEAN whose length differs from the vector size: the text reader's
    // reason, at the byte of the keyword.
    Bin b = Options(3);
    Model(b, "a");
    CHMMModelSet set;
    CReadReport report;
    EXPECT_EQ(set.ReadDefinitions(Write(b.s).c_str(), &report), kReadBadLength);
    EXPECT_EQ(report.reason, "MEAN length 2 differs from the vector size 3");
    EXPECT_EQ(report.offset, static_cast<std::int64_t>(b.s.find(":\x14")));
    EXPECT_EQ(report.line, 0);
    // A value that is not finite is counted at its vector's byte.
    Bin n = Options(2);
    Model(n, "n", std::numeric_limits<float>::quiet_NaN());
    CHMMModelSet withNan;
    EXPECT_EQ(withNan.ReadDefinitions(Write(n.s).c_str(), &report), kReadOk) << report.reason;
    EXPECT_EQ(report.nonFinite, 1);
    EXPECT_EQ(NonFiniteText(report), "1 value is not finite: first at byte " + std::to_string(n.s.find(":\x14") + 4)
                                         + ", model \"n\"");
}

TEST_F(HtkBinaryFileTest, EveryFloatReadsBackToItsBits)
{
    // Random bit patterns over the whole float range (subnormals, signed
    // zeros, the largest values), and infinities: through the text form and
    // the reader, each comes back as the same bits.
    constexpr int kDims = 4000;
    std::mt19937 gen(20261217u);
    std::vector<float> values{0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::min(), std::numeric_limits<float>::infinity()};
    while (static_cast<int>(values.size()) < kDims) {
        const auto bits = static_cast<std::uint32_t>(gen());
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof f);
        if (std::isfinite(f))
            values.push_back(f);
    }
    Bin b = Options(kDims);
    b.Text("~h \"r\"").Kw(0).Kw(4).Short(3).Kw(15).Short(2).Kw(20).Short(kDims);
    for (const float f : values)
        b.Float(f);
    b.Kw(21).Short(kDims);
    for (int d = 0; d < kDims; ++d)
        b.Float(1.0f);
    b.Kw(27).Short(3).Floats({0, 1, 0, 0, 0.5f, 0.5f, 0, 0, 0}).Kw(2);
    CHMMModelSet set;
    CReadReport report;
    ASSERT_EQ(set.ReadDefinitions(Write(b.s).c_str(), &report), kReadOk) << report.reason;
    const CMixVector& mean = set.m_models[0].m_states[0].m_mixes[0].m_mean;
    ASSERT_EQ(mean.GetSize(), kDims);
    for (int d = 0; d < kDims; ++d)
        EXPECT_TRUE(SameBits(&mean[d], &values[static_cast<std::size_t>(d)], 1)) << d << ": " << values[static_cast<std::size_t>(d)];
}

TEST_F(HtkBinaryFileTest, BinaryAfterALongTextStartIsReadAsBinary)
{
    // The binary part starts after the bytes that tell a file's kind: the
    // text read is taken back and the file read again as binary.
    std::string text = "~o\n<STREAMINFO> 1 2\n<VECSIZE> 2<NULLD><USER><DIAGC>\n";
    for (int i = 0; text.size() < 6000; ++i)
        text += "~h \"t" + std::to_string(i) + "\"\n<BEGINHMM>\n<NUMSTATES> 3\n<STATE> 2\n<MEAN> 2\n 1 2\n<VARIANCE> 2\n"
                " 1 1\n<TRANSP> 3\n 0 1 0\n 0 0.5 0.5\n 0 0 0\n<ENDHMM>\n";
    Bin b;
    b.Text(text);
    Model(b, "bin");
    CHMMModelSet set;
    CReadReport report;
    ASSERT_EQ(set.ReadDefinitions(Write(b.s).c_str(), &report), kReadOk) << report.reason;
    EXPECT_EQ(set.m_models[set.m_models.GetSize() - 1].m_name, "bin");
    EXPECT_EQ(set.m_models[0].m_name, "t0");
    EXPECT_EQ(set.m_models[1].m_name, "t1");  // the text models once, not twice
    EXPECT_EQ(report.offset, static_cast<std::int64_t>(b.s.size()));
}

} // namespace

namespace {

TEST_F(HtkBinaryFileTest, NumStatesBelowTwoStaysTheStopOfACutBinaryFile)
{
    // A binary file that announces too few states and is cut short after
    // it: the reading raises the invalid-argument error with its own stop,
    // result and reason, not the cut's.
    Bin b = Options(1);
    b.Text("~h \"a\"").Kw(0).Kw(4).Short(0).Kw(27).Short(3).Floats({0, 1, 0});
    CHMMModelSet set;
    CReadReport report;
    EXPECT_THROW(set.ReadDefinitions(Write(b.s).c_str(), &report), CInvalidArgException);
    EXPECT_TRUE(report.exception);
    EXPECT_EQ(report.result, kReadError);
    EXPECT_NE(report.reason.find("NUMSTATES 0 is below 2"), std::string::npos) << report.reason;
}

} // namespace
