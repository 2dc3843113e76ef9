// The Kaldi GMM model reader: every token of the text form, Kaldi's binary
// integer, float, vector and matrix forms, triples and tuples, the phones.txt
// lookup, the stops with their line or byte offset, and the model kinds it
// refuses. The bundled example is read through CHMMLook as the viewer does.
#include "SameSets.h"
#include "analysis/HMMLook.h"
#include "model/KaldiReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <memory>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Two phones of one three-state topology (two emitting states), three pdfs of
// one component over two dimensions; phone 2's second state shows pdf 2.
// Transition ids: 4 triples x 2 transitions = 8, so 9 LogProbs.
const char kText[] =
    "<TransitionModel> \n<Topology> \n<TopologyEntry> \n<ForPhones> \n1 2 \n</ForPhones> \n"
    "<State> 0 <PdfClass> 0 <Transition> 0 0.5 <Transition> 1 0.5 </State> \n"
    "<State> 1 <PdfClass> 1 <Transition> 1 0.5 <Transition> 2 0.5 </State> \n"
    "<State> 2 </State> \n</TopologyEntry> \n</Topology> \n"
    "<Triples> 4 \n1 0 0 \n1 1 1 \n2 0 0 \n2 1 2 \n</Triples> \n"
    "<LogProbs> \n [ 0 -0.25 -1.5 -0.5 -0.75 -0.125 -2 -1 -0.0625 ]\n</LogProbs> \n</TransitionModel> \n"
    "<DIMENSION> 2 <NUMPDFS> 3 "
    "<DiagGMM> \n<GCONSTS>  [ -3 ]\n<WEIGHTS>  [ 1 ]\n<MEANS_INVVARS>  [\n  2 -1 ]\n<INV_VARS>  [\n  4 0.5 ]\n</DiagGMM> \n"
    "<DiagGMM> \n<GCONSTS>  [ -4 ]\n<WEIGHTS>  [ 1 ]\n<MEANS_INVVARS>  [\n  3 1 ]\n<INV_VARS>  [\n  2 8 ]\n</DiagGMM> \n"
    "<DiagGMM> \n<GCONSTS>  [ -5 -6 ]\n<WEIGHTS>  [ 0.25 0.75 ]\n<MEANS_INVVARS>  [\n  1 1\n  -1 -1 ]\n"
    "<INV_VARS>  [\n  1 1\n  0.5 0.25 ]\n</DiagGMM> \n";

// Returns text with the first match of from replaced, or every match when all is set; text without
// a match comes back unchanged. The search resumes past the inserted text, so a replacement that
// contains from is not replaced again: turning "\n" into "\r\n" would otherwise find the new "\n"
// and loop forever.
std::string Replaced(std::string text, const std::string& from, const std::string& to, bool all = false)
{
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
        if (!all)
            break;
    }
    return text;
}

// Kaldi's binary form, item by item.
class CKaldiBytes {
public:
    // Every binary stream opens with a zero byte and 'B', the mark the reader checks before it
    // reads binary items.
    CKaldiBytes() { m_b.assign({'\0', 'B'}); }
    // Tokens are followed by a single space, as in Kaldi's binary form, so "<Topology>" takes 11
    // bytes.
    CKaldiBytes& Tok(const std::string& t)
    {
        m_b.insert(m_b.end(), t.begin(), t.end());
        m_b.push_back(' ');
        return *this;
    }
    CKaldiBytes& Raw(const void* p, std::size_t n)
    {
        const auto* c = static_cast<const char*>(p);
        m_b.insert(m_b.end(), c, c + n);
        return *this;
    }
    // A binary integer is a size byte of 4 and then its four bytes in host order.
    CKaldiBytes& I32(std::int32_t v) { return Byte(4).Raw(&v, 4); }
    // With m_double set, every scalar float is widened and written with a size byte of 8, so one
    // builder yields both the float and the double streams.
    CKaldiBytes& F32(float v) { return m_double ? F64(v) : Byte(4).Raw(&v, 4); }
    CKaldiBytes& F64(double v) { return Byte(8).Raw(&v, 8); }
    CKaldiBytes& Byte(char c)
    {
        m_b.push_back(c);
        return *this;
    }
    // An integer vector carries one size byte (the element size, 4) and a 32-bit count. Its
    // elements follow as raw bytes without size bytes of their own, so {1, 2} takes 1 + 4 + 8 = 13
    // bytes.
    CKaldiBytes& IntVec(const std::vector<std::int32_t>& v)
    {
        const auto n = static_cast<std::int32_t>(v.size());
        Byte(4).Raw(&n, 4);
        return Raw(v.data(), 4 * v.size());
    }
    // Vector and matrix elements are raw, 4 or 8 bytes each with no size bytes. Vec and Mat write
    // the header that gives the element type and count.
    CKaldiBytes& Floats(const std::vector<float>& v)
    {
        for (float f : v) {
            if (m_double) {
                const double d = f;
                Raw(&d, 8);
            } else {
                Raw(&f, 4);
            }
        }
        return *this;
    }
    // The token names the element type: FV for floats, DV for doubles. The length follows as a
    // sized integer.
    CKaldiBytes& Vec(const std::vector<float>& v)
    {
        return Tok(m_double ? "DV" : "FV").I32(static_cast<std::int32_t>(v.size())).Floats(v);
    }
    // rows times cols values follow the two sized integers, row by row, so v must hold rows * cols
    // values.
    CKaldiBytes& Mat(int rows, int cols, const std::vector<float>& v)
    {
        return Tok(m_double ? "DM" : "FM").I32(rows).I32(cols).Floats(v);
    }
    std::string Str() const { return std::string(m_b.begin(), m_b.end()); }

    bool m_double = false;  // DV, DM and 08 floats, as a double-precision build writes them

private:
    std::vector<char> m_b;
};

// kText in the binary form; tuples adds a self-loop pdf per entry (then the
// topology is the two-class kind).
std::string Binary(bool doubles, bool tuples = false)
{
    CKaldiBytes b;
    b.m_double = doubles;
    b.Tok("<TransitionModel>").Tok("<Topology>").IntVec({1, 2}).IntVec({-1, 0, 0});
    // The extra -1 before the entry count is written only in the two-class form.
    if (tuples)
        b.I32(-1);
    // One entry of three states. Each emitting state s gives its pdf class (twice with tuples),
    // then two transitions: to itself and to s + 1, at probability 0.5 each.
    b.I32(1).I32(3);
    for (int s = 0; s < 2; ++s) {
        b.I32(s);
        if (tuples)
            b.I32(s);
        b.I32(2).I32(s).F32(0.5f).I32(s + 1).F32(0.5f);
    }
    // The final state has pdf class -1 (again for the self-loop class with tuples) and zero
    // transitions.
    b.I32(-1);
    if (tuples)
        b.I32(-1);
    b.I32(0).Tok("</Topology>").Tok(tuples ? "<Tuples>" : "<Triples>").I32(4);
    // Each row is phone, HMM state, forward pdf and self-loop pdf. The fourth column is written
    // only with tuples. In the last row the self-loop pdf is 1, so phone 2's state 1 splits into
    // two columns.
    const std::int32_t rows[4][4] = {{1, 0, 0, 0}, {1, 1, 1, 1}, {2, 0, 0, 0}, {2, 1, 2, tuples ? 1 : 2}};
    for (const auto& r : rows) {
        b.I32(r[0]).I32(r[1]).I32(r[2]);
        if (tuples)
            b.I32(r[3]);
    }
    b.Tok(tuples ? "</Tuples>" : "</Triples>").Tok("<LogProbs>");
    // Nine log-probabilities: index 0 belongs to no transition id, and ids 1 to 8 follow, as in
    // kText.
    b.Vec({0, -0.25f, -1.5f, -0.5f, -0.75f, -0.125f, -2, -1, -0.0625f});
    b.Tok("</LogProbs>").Tok("</TransitionModel>").Tok("<DIMENSION>").I32(2).Tok("<NUMPDFS>").I32(3);
    // The three GMMs match kText value for value, so the binary read can be compared with the text
    // read.
    b.Tok("<DiagGMM>").Tok("<GCONSTS>").Vec({-3}).Tok("<WEIGHTS>").Vec({1});
    b.Tok("<MEANS_INVVARS>").Mat(1, 2, {2, -1}).Tok("<INV_VARS>").Mat(1, 2, {4, 0.5f}).Tok("</DiagGMM>");
    b.Tok("<DiagGMM>").Tok("<GCONSTS>").Vec({-4}).Tok("<WEIGHTS>").Vec({1});
    b.Tok("<MEANS_INVVARS>").Mat(1, 2, {3, 1}).Tok("<INV_VARS>").Mat(1, 2, {2, 8}).Tok("</DiagGMM>");
    b.Tok("<DiagGMM>").Tok("<GCONSTS>").Vec({-5, -6}).Tok("<WEIGHTS>").Vec({0.25f, 0.75f});
    b.Tok("<MEANS_INVVARS>").Mat(2, 2, {1, 1, -1, -1}).Tok("<INV_VARS>").Mat(2, 2, {1, 1, 0.5f, 0.25f});
    b.Tok("</DiagGMM>");
    return b.Str();
}

// Groups what one read yields. The set is allocated up front so Read can hand ReadKaldiModelData a
// reference.
struct CRead {
    EReadResult result;
    CReadReport report;
    std::unique_ptr<CHMMModelSet> set = std::make_unique<CHMMModelSet>();
};

// phones, when given, supplies the model names; otherwise the reader's default names ("phone 1")
// are expected.
CRead Read(const std::string& bytes, const CPhoneTable* phones = nullptr)
{
    CRead r;
    r.result = ReadKaldiModelData(bytes.data(), bytes.size(), *r.set, &r.report, phones);
    return r;
}

// The model of kText as read: names, pdfs, values, transitions.
void ExpectSmallModel(const CHMMModelSet& set, bool tuples = false)
{
    ASSERT_EQ(set.m_vecSize, 2);
    ASSERT_EQ(set.m_models.GetSize(), 2);
    EXPECT_EQ(set.m_models[0].m_name, "phone 1");
    EXPECT_EQ(set.m_models[1].m_phoneId, 2);
    const CHMMModel& one = set.m_models[0];
    // Only the two emitting states appear; the final state with pdf class -1 becomes none.
    ASSERT_EQ(one.m_states.GetSize(), 2);
    EXPECT_EQ(one.m_states[1].m_pdf, 1);
    EXPECT_EQ(one.m_states[1].m_hmmState, 1);
    const CMix& mix = one.m_states[0].m_mixes[0];
    // The reader recovers means by dividing MEANS_INVVARS by INV_VARS, and variances as the
    // reciprocal of INV_VARS: 1 / 4 = 0.25 and 1 / 0.5 = 2.
    EXPECT_EQ(mix.m_mean[0], 0.5f);    // 2 / 4
    EXPECT_EQ(mix.m_mean[1], -2.0f);   // -1 / 0.5
    EXPECT_EQ(mix.m_variance[0], 0.25f);
    EXPECT_EQ(mix.m_variance[1], 2.0f);
    EXPECT_EQ(mix.m_gconst, -3.0f);
    // Transition ids 1, 2 leave phone 1's state 0; 3, 4 its state 1.
    EXPECT_EQ(one.m_transP[0][1], 1.0f);
    EXPECT_EQ(one.m_transP[1][1], static_cast<float>(std::exp(-0.25)));
    EXPECT_EQ(one.m_transP[1][2], static_cast<float>(std::exp(-1.5)));
    EXPECT_EQ(one.m_transP[2][2], static_cast<float>(std::exp(-0.5)));
    EXPECT_EQ(one.m_transP[2][3], static_cast<float>(std::exp(-0.75)));
    const CHMMModel& two = set.m_models[1];
    // With tuples, phone 2's state 1 moves forward to pdf 2 and loops on pdf 1: a column for each.
    ASSERT_EQ(two.m_states.GetSize(), tuples ? 3 : 2);
    EXPECT_EQ(two.m_states[1].m_pdf, tuples ? 1 : 2);
    // Component 1 of pdf 2: mean -1 / 0.25 = -4, variance 1 / 0.25 = 4.
    const CMix& last = two.m_states[tuples ? 2 : 1].m_mixes[1];
    EXPECT_EQ(last.m_weight, 0.75f);
    EXPECT_EQ(last.m_mean[1], -4.0f);
    EXPECT_EQ(last.m_variance[1], 4.0f);
    // The pdfs are the set's shared states; the phones share their storage.
    ASSERT_EQ(set.m_sharedStates.GetSize(), 3);
    EXPECT_EQ(set.m_sharedStateNames[2], "pdf 2");
    // Both phones' state 0 use pdf 0, so their mixtures must point at one storage rather than two
    // copies.
    EXPECT_EQ(one.m_states[0].m_mixes.StorageId(), two.m_states[0].m_mixes.StorageId());
}

} // namespace

TEST(KaldiText, ReadsEveryToken)
{
    const CRead r = Read(kText);
    ASSERT_EQ(r.result, kReadOk) << r.report.reason;
    EXPECT_EQ(r.set->m_format, "kaldi-text");
    EXPECT_EQ(r.report.offset, -1);
    EXPECT_EQ(r.report.line, 47);
    ExpectSmallModel(*r.set);
}

// Forms the text may take that read as the same model (or the one with tuples).
struct CTextForm {
    const char* name;
    std::string text;
    bool tuples;
};

TEST(KaldiText, OtherFormsOfTheSameModel)
{
    // The Triples block gains a self-loop column, and the one "<PdfClass> 1" is split into forward
    // and self-loop classes. Only the first match is replaced, which is the one needed.
    std::string tuples = Replaced(Replaced(kText, "<Triples> 4 \n1 0 0 \n1 1 1 \n2 0 0 \n2 1 2 \n</Triples>",
                                           "<Tuples> 4 \n1 0 0 0 \n1 1 1 1 \n2 0 0 0 \n2 1 2 1 \n</Tuples>"),
                                  "<PdfClass> 1", "<ForwardPdfClass> 1 <SelfLoopPdfClass> 1");
    const CTextForm forms[] = {
        {"older DiagGMMBegin/End", Replaced(Replaced(kText, "<DiagGMM>", "<DiagGMMBegin>", true), "</DiagGMM>",
                                            "<DiagGMMEnd>", true), false},
        {"CR LF line ends and tabs", Replaced(Replaced(kText, "\n", "\r\n", true), " ", "\t", true), false},
        {"brackets without spaces", Replaced(Replaced(kText, "[ 0 -0.25", "[0 -0.25"), "-0.0625 ]", "-0.0625]"), false},
        {"tuples with a two-class topology", tuples, true},
    };
    for (const CTextForm& f : forms) {
        SCOPED_TRACE(f.name);
        const CRead r = Read(f.text);
        ASSERT_EQ(r.result, kReadOk) << r.report.reason;
        ExpectSmallModel(*r.set, f.tuples);
    }
    // GCONSTS are optional: a component without one keeps 0.
    const CRead r = Read(Replaced(kText, "<GCONSTS>  [ -3 ]\n", ""));
    ASSERT_EQ(r.result, kReadOk) << r.report.reason;
    EXPECT_EQ(r.set->m_models[0].m_states[0].m_mixes[0].m_gconst, 0.0f);
    EXPECT_EQ(r.set->m_models[0].m_states[1].m_mixes[0].m_gconst, -4.0f);
}

// Text numbers read as the nearest float, as std::from_chars reads them:
// Kaldi's seven digits, nine, seventeen, halfway cases, far exponents, inf.
TEST(KaldiText, NumbersReadAsTheNearestFloat)
{
    // Fixed cases: integers just past float precision, signed zero, subnormals, overflow,
    // infinities, long digit strings, and forms with a bare leading or trailing point.
    std::vector<std::string> numbers = {"16777217", "16777219", "-16777217", "0.5", "-0", "1e-40", "1e39",
                                        "3.4028235e38", "1.17549435e-38", "1.4e-45", "7e-46", "inf", "-inf",
                                        "123456789012345678901234", "0.000000000000000000000000001", "1.", ".5",
                                        "33554433", "9007199254740993", "4.5e-23", "2.5e22"};
    // A fixed-seed 64-bit linear congruential generator, so the same 3000 bit patterns are tried
    // on every run.
    std::uint64_t state = 12345;
    for (int i = 0; i < 3000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 32 bits are taken as a float's bit pattern. Patterns for infinities and NaNs are
        // skipped.
        std::uint32_t bits = static_cast<std::uint32_t>(state >> 32);
        float f;
        std::memcpy(&f, &bits, 4);
        if (!std::isfinite(f))
            continue;
        char text[64];
        // The four formats cycle by index, giving shortest-round-trip, nine-, seventeen-digit and
        // exponent spellings.
        const char* formats[] = {"%.7g", "%.9g", "%.17g", "%.6e"};
        std::snprintf(text, sizeof text, formats[i % 4], static_cast<double>(f));
        numbers.emplace_back(text);
        // The decimal halfway between f and the next float, exactly.
        const double mid = (static_cast<double>(f) + static_cast<double>(std::nextafter(f, INFINITY))) / 2;
        std::snprintf(text, sizeof text, "%.17g", mid);
        numbers.emplace_back(text);
    }
    std::string list;
    std::string ones;
    for (const std::string& n : numbers) {
        list += " " + n;
        ones += " 1";
    }
    // A one-pdf model whose single mean vector holds every number. INV_VARS are all 1, so each
    // mean is the number as read.
    std::string text = Replaced(kText, "<DIMENSION> 2", "<DIMENSION> " + std::to_string(numbers.size()));
    text = Replaced(text, "[\n  2 -1 ]", "[\n " + list + " ]");
    text = Replaced(text, "[\n  4 0.5 ]", "[\n " + ones + " ]");
    // Keeps text up to the first "</DiagGMM>" and its trailing space (10 + 1 characters), dropping
    // pdfs 1 and 2.
    text = text.substr(0, text.find("</DiagGMM>") + 11);
    text = Replaced(text, "<NUMPDFS> 3", "<NUMPDFS> 1");
    // Every triple now points at pdf 0, matching NUMPDFS 1.
    text = Replaced(Replaced(text, "1 1 1 \n", "1 1 0 \n"), "2 1 2 \n", "2 1 0 \n");
    text = Replaced(text, "2 0 0 \n", "2 0 0 \n");
    const CRead r = Read(text);
    ASSERT_EQ(r.result, kReadOk) << r.report.reason;
    const CMix& mix = r.set->m_sharedStates[0].m_mixes[0];
    ASSERT_EQ(mix.m_mean.GetSize(), static_cast<int>(numbers.size()));
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        float want = 0.0f;
        const std::string& n = numbers[i];
        // The expected float comes from std::from_chars. For numbers beyond float's range, such as
        // 1e39, it falls back to strtod narrowed to float.
        const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), want);
        if (ec == std::errc::result_out_of_range)
            want = static_cast<float>(std::strtod(n.c_str(), nullptr));
        std::uint32_t a;
        std::uint32_t b;
        // Bit patterns are compared, so -0 must stay distinct from 0 and infinities must match
        // exactly.
        std::memcpy(&a, &want, 4);
        std::memcpy(&b, &mix.m_mean[static_cast<int>(i)], 4);
        EXPECT_EQ(a, b) << n;
    }
}

TEST(KaldiBinary, FloatAndDoubleFormsReadAsTheText)
{
    const CRead text = Read(kText);
    for (const bool doubles : {false, true}) {
        SCOPED_TRACE(doubles ? "DV, DM and 08 floats" : "FV, FM and 04 floats");
        const CRead r = Read(Binary(doubles));
        ASSERT_EQ(r.result, kReadOk) << r.report.reason;
        EXPECT_EQ(r.set->m_format, "kaldi-binary");
        // A binary read reports the byte offset reached, which for a whole file is its size.
        EXPECT_EQ(r.report.offset, static_cast<std::int64_t>(Binary(doubles).size()));
        ExpectSmallModel(*r.set);
        ExpectSameModels(*r.set, *text.set);
    }
    const CRead tuples = Read(Binary(false, true));
    ASSERT_EQ(tuples.result, kReadOk) << tuples.report.reason;
    ExpectSmallModel(*tuples.set, true);
}

TEST(KaldiBinary, EveryCutStopsWithItsOffset)
{
    const std::string whole = Binary(false);
    // Every prefix past the two-byte mark must fail with a reason and an offset inside the prefix,
    // and must leave no models behind.
    for (std::size_t n = 2; n < whole.size(); ++n) {
        const CRead r = Read(whole.substr(0, n));
        ASSERT_EQ(r.result, kReadError) << "cut at " << n;
        EXPECT_FALSE(r.report.reason.empty());
        EXPECT_GE(r.report.offset, 0);
        EXPECT_LE(r.report.offset, static_cast<std::int64_t>(n)) << r.report.reason;
        EXPECT_EQ(r.set->m_models.GetSize(), 0);  // nothing of a model that did not read
    }
    // The last 40 bytes are the INV_VARS matrix of pdf 2 (3-byte "FM ", two 5-byte sizes, 16 bytes
    // of floats) and the 11-byte "</DiagGMM> ". The cut ends just after "<INV_VARS> ".
    const CRead cut = Read(whole.substr(0, whole.size() - 40));
    EXPECT_NE(cut.report.reason.find("pdf 2"), std::string::npos) << cut.report.reason;
}

// A corrupt or foreign file: where it stops (text line or binary offset) and why.
struct CStopCase {
    const char* name;
    std::string bytes;
    const char* reason;
    int line;                 // text: the stop line
    std::int64_t offset;      // binary: the stop offset
};

TEST(KaldiStops, CorruptAndForeignFilesNameTheirReason)
{
    const std::string bin = Binary(false);
    // firstInt is the size byte of the topology's phone list, just past the 11 bytes of
    // "<Topology> ".
    const std::size_t firstInt = bin.find("<Topology> ") + 11;
    std::string badElement = bin;
    badElement[firstInt] = '\xfc';
    std::string badSize = bin;
    // The two integer vectors take 13 + 17 = 30 bytes, so this is the size byte of the entry
    // count.
    badSize[firstInt + 30] = '\xfc';  // an unsigned 32-bit size byte, after the two integer vectors
    std::string compressed = bin;
    // The first "FM " is pdf 0's MEANS_INVVARS, so the compressed-matrix stop names that item.
    compressed.replace(compressed.find("FM "), 3, "CM ");
    // A two-class topology followed by <Nnet3> must be refused as a chain model, at the offset of
    // that tag.
    const std::string twoClassNnet = Replaced(Binary(false, true), "<DIMENSION> ", "<Nnet3> ");
    const CStopCase cases[] = {
        {"old-format topology", Replaced(kText, "<State> 2 </State>", "<State> 2 <Final> 1 </State>"), "old-format topology", 9, -1},
        {"misspelled tag", Replaced(kText, "<Triples>", "<Triplets>"), "expected <Triples> or <Tuples>, found '<Triplets>'", 12, -1},
        {"pdf beyond NUMPDFS", Replaced(kText, "2 1 2 \n", "2 1 3 \n"), "pdf 3 of phone 2 is not below NUMPDFS 3", 22, -1},
        {"LogProbs of another length", Replaced(kText, "-0.0625 ", ""), "<LogProbs> has 8 values, the transition ids need 9", 21, -1},
        {"not a number", Replaced(kText, "2 -1 ]", "2 x ]"), "expected a number or ']' in <MEANS_INVVARS> of pdf 0, found 'x'", 26, -1},
        {"a matrix of another shape", Replaced(kText, "2 -1 ]", "2 -1 7 ]"), "<MEANS_INVVARS> of pdf 0 is 3 values, expected 1 rows", 25, -1},
        {"text cut inside a vector", std::string(kText).substr(0, std::string(kText).find("0.25 0.75")), "ends inside <WEIGHTS> of pdf 2, before its ']'", 40, -1},
        {"text cut before the last GMM", std::string(kText).substr(0, std::string(kText).rfind("<DiagGMM>")), "the file ends before <DiagGMM> of pdf 2", 38, -1},
        {"more after the last GMM", std::string(kText) + "<DiagGMM> ", "more follows the last GMM", 48, -1},
        {"nnet3", Replaced(kText, "<DIMENSION>", "<Nnet3>"), "refused: an nnet3 model (<Nnet3>)", 22, -1},
        {"nnet2", Replaced(kText, "<DIMENSION>", "<Nnet>"), "refused: an nnet2 model", 22, -1},
        {"SGMM", Replaced(kText, "<DIMENSION>", "<SGMM>"), "refused: an SGMM model", 22, -1},
        {"full-covariance GMM", "<FullGMM> \n<GCONSTS> [ 1 ]\n", "refused: a full-covariance GMM (AmFullGmm, <FullGMM>)", 1, -1},
        {"full-covariance after a transition model", Replaced(kText, "<DIMENSION>", "<FullGMM>"), "full-covariance", 22, -1},
        {"lone diagonal GMM", "<DiagGMM> \n<WEIGHTS> [ 1 ]\n", "refused: a lone diagonal GMM", 1, -1},
        {"chain model", twoClassNnet, "refused: a chain model (nnet3 with a two-class topology", 0,
         static_cast<std::int64_t>(twoClassNnet.find("<Nnet3>"))},
        {"integer vector of another element size", badElement, "element size of the topology's phone list is not 4", 0,
         static_cast<std::int64_t>(firstInt)},
        {"unsigned size byte", badSize, "size byte fc before the number of topology entries, expected 04", 0,
         static_cast<std::int64_t>(firstInt + 30)},
        {"compressed matrix", compressed, "compressed matrix 'CM' for <MEANS_INVVARS> of pdf 0 is not read", 0,
         static_cast<std::int64_t>(compressed.find("CM "))},
        {"zero byte without B", std::string("\0X<TransitionModel> ", 20), "not with Kaldi's binary mark", 0, 0},
        {"count beyond the file", Replaced(kText, "<Triples> 4", "<Triples> 400000"), "more than the rest of the file could hold", 12, -1},
    };
    for (const CStopCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CRead r = Read(c.bytes);
        EXPECT_EQ(r.result, kReadError);
        EXPECT_NE(r.report.reason.find(c.reason), std::string::npos) << r.report.reason;
        EXPECT_EQ(r.report.line, c.line);
        if (c.offset >= 0) {
            EXPECT_EQ(r.report.offset, c.offset);
        } else if (c.bytes[0] != '\0') {
            EXPECT_EQ(r.report.offset, -1);
        }
        // Every refused file must also leave the set without models.
        EXPECT_EQ(r.set->m_models.GetSize(), 0);
    }
}

// The check accepts the binary mark followed by a Kaldi tag, and a tag after leading whitespace.
// It refuses HTK-style heads, a tag that only starts like "<TransitionModel>", two zero bytes, and
// empty input.
TEST(KaldiSniff, TellsKaldiFilesByTheirFirstBytes)
{
    const struct {
        std::string head;
        bool kaldi;
    } cases[] = {
        {std::string("\0B<TransitionModel> ", 20), true}, {" \n<TransitionModel> \n", true},
        {"<Nnet3> ", true}, {"<FullGMM>", true}, {"<DiagGMM> ", true},
        {"~o\n<STREAMINFO> 1 39\n", false}, {"<BEGINHMM>", false}, {"<TransitionModelX>", false},
        {std::string("\0\0", 2), false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsKaldiModelData(c.head.data(), c.head.size()), c.kaldi) << c.head;
}

class KaldiPhones : public testing::Test {
protected:
    // The directory name includes the process id so concurrent test processes do not share files.
    // Any leftover from an earlier run is removed first.
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("zorvel-kaldi-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Parent folders are created as needed. Binary mode writes "\r\n" and tabs exactly as given.
    fs::path Write(const fs::path& relative, const std::string& text)
    {
        const fs::path p = m_root / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    fs::path m_root;
};

TEST_F(KaldiPhones, FoundWhereRecipesLayThemOut)
{
    const struct {
        const char* name;
        std::vector<const char*> phones;  // phones.txt files written
        const char* model;
        // The first case also writes data/lang/phones.txt, so a file beside the model must win
        // over the recipe layout.
        const char* found;                // "" for none
    } cases[] = {
        {"beside the model", {"exp/mono/phones.txt", "data/lang/phones.txt"}, "exp/mono/final.mdl", "exp/mono/phones.txt"},
        {"../lang", {"exp/lang/phones.txt"}, "exp/mono/final.mdl", "exp/lang/phones.txt"},
        {"data/lang of the recipe", {"data/lang/phones.txt"}, "exp/mono/final.mdl", "data/lang/phones.txt"},
        {"data/lang beside the model", {"m/data/lang/phones.txt"}, "m/final.mdl", "m/data/lang/phones.txt"},
        {"none", {}, "exp/mono/final.mdl", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty tree so files from an earlier case cannot be found.
        fs::remove_all(m_root);
        for (const char* p : c.phones)
            Write(p, "<eps> 0\n");
        const fs::path model = Write(c.model, "");
        const std::string found = FindPhonesFile(model.string());
        // An empty result means no phones file was found; otherwise the full path under m_root is
        // expected.
        EXPECT_EQ(found, *c.found ? (m_root / c.found).string() : std::string());
    }
}

TEST_F(KaldiPhones, NamesAsWrittenAndPhoneNumbersElse)
{
    // The table must accept CR LF, a tab separator and a blank line.
    const fs::path path = Write("phones.txt", "<eps> 0\nAA1_B 1\r\nsil\t2\n\n#0 3\n");
    CPhoneTable table;
    std::string why;
    ASSERT_TRUE(ReadPhoneTable(path.c_str(), &table, &why)) << why;
    EXPECT_EQ(table.NameOf(1), "AA1_B");
    EXPECT_EQ(table.NameOf(2), "sil");
    EXPECT_EQ(table.NameOf(3), "phone 3");   // a disambiguation symbol names no phone
    EXPECT_EQ(table.NameOf(12), "phone 12");
    const CRead r = Read(kText, &table);
    ASSERT_EQ(r.result, kReadOk);
    EXPECT_EQ(r.set->m_models[0].m_name, "AA1_B");
    EXPECT_EQ(r.set->m_models[1].m_name, "sil");

    // A non-numeric id makes ReadPhoneTable fail, and the reason names the offending line.
    const fs::path bad = Write("bad.txt", "<eps> 0\nAA one\n");
    EXPECT_FALSE(ReadPhoneTable(bad.c_str(), &table, &why));
    EXPECT_NE(why.find("line 2"), std::string::npos) << why;

    // Through the look: the file beside the model, unless one is given.
    const fs::path model = Write("exp/final.mdl", kText);
    Write("exp/phones.txt", "<eps> 0\nx 1\ny 2\n");
    const fs::path given = Write("other.txt", "<eps> 0\np 1\nq 2\n");
    CHMMLook look;
    // Without m_phonesFile, the look finds exp/phones.txt beside the model, so phone 2 is named
    // "y".
    ASSERT_EQ(look.LoadDefinitions(model.c_str()), 0) << look.m_lastLoad.reason;
    EXPECT_EQ(look.m_modelSet.m_models[1].m_name, "y");
    CHMMLook withPhones;
    // A given phones file overrides the one beside the model.
    withPhones.m_phonesFile = given.string();
    ASSERT_EQ(withPhones.LoadDefinitions(model.c_str()), 0);
    EXPECT_EQ(withPhones.m_modelSet.m_models[1].m_name, "q");
    CHMMLook missing;
    missing.m_phonesFile = (m_root / "nothing.txt").string();
    // A given file that does not exist fails the whole load with kReadError instead of falling
    // back to the file beside the model.
    EXPECT_EQ(missing.LoadDefinitions(model.c_str()), kReadError);
    EXPECT_NE(missing.m_lastLoad.reason.find("phones file"), std::string::npos);
}

TEST(KaldiExample, TextAndBinaryReadAsOneModelThroughTheLook)
{
    // ZORVEL_SOURCE_DIR is expected from the build as the source root. Each directory holds a
    // binary model, with a _text twin holding the same model in text form.
    const std::string root = ZORVEL_SOURCE_DIR "/examples/kaldi/exp/";
    for (const char* dir : {"mono", "tri1"}) {
        SCOPED_TRACE(dir);
        CHMMLook binary;
        CHMMLook text;
        ASSERT_EQ(binary.LoadDefinitions((root + dir + "/final.mdl").c_str()), 0) << binary.m_lastLoad.reason;
        ASSERT_EQ(text.LoadDefinitions((root + dir + "_text/final.mdl").c_str()), 0) << text.m_lastLoad.reason;
        ExpectSameModels(binary.m_modelSet, text.m_modelSet);
        // PrepareAnalysis must build groups and grids from the loaded binary set.
        binary.PrepareAnalysis();
        EXPECT_EQ(binary.m_groups.GetSize(), 3);  // 39 dimensions without a kind: three groups of 13
        EXPECT_FALSE(binary.m_grids.IsEmpty());
    }
    CHMMLook mono;
    ASSERT_EQ(mono.LoadDefinitions((root + "mono/final.mdl").c_str()), 0);
    // Names from data/lang/phones.txt two folders up, position variants kept.
    EXPECT_EQ(mono.m_modelSet.m_models[1].m_name, "aa_B");
    CHMMLook tri;
    ASSERT_EQ(tri.LoadDefinitions((root + "tri1/final.mdl").c_str()), 0);
    // A context-dependent phone: several pdfs per HMM state, in state order.
    const CHMMModel& aB = tri.m_modelSet.m_models[1];
    EXPECT_GT(aB.m_states.GetSize(), 3);
    // The states of a phone must come in non-decreasing HMM-state order even when one state has
    // several pdfs.
    for (int s = 1; s < aB.m_states.GetSize(); ++s)
        EXPECT_LE(aB.m_states[s - 1].m_hmmState, aB.m_states[s].m_hmmState);
}
