// The number, keyword and name readers, one table per reader.
#include "model/Scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// ---- ReadInt ---------------------------------------------------------------

struct IntCase {
    const char* name;
    const char* line;
    int start;
    bool ok;
    std::int32_t value;
    int end;   // position afterwards (start when !ok)
};

class ReadIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(ReadIntTest, ReadsAsTheRulesSay)
{
    const IntCase& c = GetParam();
    std::int32_t v = -777;
    int pos = c.start;
    EXPECT_EQ(ReadInt(&v, c.line, &pos), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : -777);
    EXPECT_EQ(pos, c.end);
}

const IntCase kIntCases[] = {
    {"SpacesThenNumber", "  42x", 0, true, 42, 4},
    {"SingleZero", "0", 0, true, 0, 1},
    {"LeadingZeros", "007", 0, true, 7, 3},
    {"SignEndsNumber", "12-3", 0, true, 12, 2},
    {"SecondCallReadsNegative", "12-3", 2, true, -3, 4},
    {"LettersOnlyFail", "abc", 0, false, 0, 0},
    {"EmptyFails", "", 0, false, 0, 0},
    {"SignWithoutDigitsIsZero", "- x", 0, true, 0, 1},
    {"PlusSign", "+5 ", 0, true, 5, 2},
    {"SkipsKeywordText", "<NUMSTATES> 5", 0, true, 5, 13},
    {"PositionPastNumberFromMiddle", "<STATE> 2 7", 9, true, 7, 11},
    {"HighBytesAreSkipped", "\xC3\xA9" "9", 0, true, 9, 3},
    {"WrapsLike32Bit", "4294967297", 0, true, 1, 10},
};

INSTANTIATE_TEST_SUITE_P(Scanner, ReadIntTest, testing::ValuesIn(kIntCases),
                         [](const auto& row) { return std::string(row.param.name); });

// ---- ReadReal --------------------------------------------------------------

struct RealCase {
    const char* name;
    const char* line;
    int start;
    bool ok;
    float value;
    int end;
};

class ReadRealTest : public testing::TestWithParam<RealCase> {};

TEST_P(ReadRealTest, ReadsAsTheRulesSay)
{
    const RealCase& c = GetParam();
    float v = -777.0f;
    int pos = c.start;
    EXPECT_EQ(ReadReal(&v, c.line, &pos), c.ok);
    if (c.ok) {
        EXPECT_EQ(std::memcmp(&v, &c.value, sizeof v), 0) << v << " vs " << c.value;
    } else {
        EXPECT_EQ(v, -777.0f);
    }
    EXPECT_EQ(pos, c.end);
}

const RealCase kRealCases[] = {
    {"NegativeWithPlusExponent", "-2.5e+00", 0, true, -2.5f, 8},
    {"MinusExponent", "6.7e-01", 0, true, 0.67f, 7},
    {"CommaIsADecimalPoint", "3,5", 0, true, 3.5f, 3},
    {"LeadingPoint", ".5", 0, true, 0.5f, 2},
    {"ZeroWithExponent", "0.000000e+00", 0, true, 0.0f, 12},
    {"SmallFraction", "0.05", 0, true, 0.05f, 4},
    {"ExponentWithoutSign", "5e2", 0, true, 500.0f, 3},
    {"ExponentLetterFirstFails", "e5", 0, false, 0, 0},
    {"ExponentLetterBeforeDigitsFails", "  E 12", 0, false, 0, 0},
    {"SecondPointEndsNumber", "1.5.3", 0, true, 1.5f, 3},
    {"PointAfterZeroFractionRestarts", "1.0.3", 0, true, 1.3f, 5},
    {"AfterKeywordBracket", "> 2.5e+01", 0, true, 25.0f, 9},
    {"SignAfterNumberStartsNext", "1.5-2.5", 0, true, 1.5f, 3},
    {"SecondOfTwoNumbers", "1.5-2.5", 3, true, -2.5f, 7},
    {"SignWithoutDigitsIsNegativeZero", "- ", 0, true, -0.0f, 1},
    {"OnlyPointFails", ".", 0, false, 0, 0},
    {"EmptyFails", "", 0, false, 0, 0},
    {"LettersFail", "abc", 0, false, 0, 0},
    {"SecondExponentSignEnds", "1e+1-2", 0, true, 10.0f, 4},
    {"EightDigits", "1.2345678", 0, true, 1.2345678f, 9},
    {"NineFractionDigits", "0.987654321", 0, true, 0.987654321f, 11},
    {"EightFractionDigitsWithExponent", "1.23456789e+00", 0, true, 1.23456789f, 14},
    {"ExponentSignAfterDigitsCarriesOn", "1.5e5+2", 0, true, INFINITY, 7},
    {"PointAfterExponentEndsNumber", "1.25e+00.5", 0, true, 1.25f, 8},
    {"ZeroFractionPointAfterExponentGoesOn", "0.000000e+00.5", 0, true, 0.0f, 14},
    {"FourExponentDigits", "1.0e-0001", 0, true, 0.1f, 9},
    {"HugeExponentGivesInfinity", "1e999999999999", 0, true, INFINITY, 14},
    {"HugeNegativeExponentGivesZero", "1e-999999999999", 0, true, 0.0f, 15},
    {"StopsAtNewline", "4.25\n", 0, true, 4.25f, 4},
};

INSTANTIATE_TEST_SUITE_P(Scanner, ReadRealTest, testing::ValuesIn(kRealCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Every number is the float nearest to its text, as strtof gives it.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Reads text alone and behind a '>' (which sends it through the
// byte-by-byte loop rather than the fast path for HTK's "%e" form); both
// must be the bits of strtof(reference).
void ExpectNearest(const std::string& text, const std::string& reference)
{
    const float want = std::strtof(reference.c_str(), nullptr);
    float v = -777.0f;
    int pos = 0;
    ASSERT_TRUE(ReadReal(&v, text.c_str(), &pos)) << text;
    EXPECT_TRUE(SameBits(v, want)) << text << ": " << v << " vs " << want;
    const std::string behind = ">" + text;
    pos = 0;
    ASSERT_TRUE(ReadReal(&v, behind.c_str(), &pos)) << behind;
    EXPECT_TRUE(SameBits(v, want)) << behind << ": " << v << " vs " << want;
}

struct HardCase {
    const char* text;
    const char* reference; // the same number in strtof's syntax; nullptr: text
};

// Numbers where a conversion that rounds more than once goes wrong.
const HardCase kHardCases[] = {
    // Halfway between two floats: ties go to the even one.
    {"1.000000059604644775390625", nullptr},          // 1 + 2^-24: to 1
    {"1.000000178813934326171875", nullptr},          // 1 + 3 * 2^-24: to 1 + 2^-22
    {"1.0000000596046447753906250000000001", nullptr}, // just above: up
    {"1.0000000596046447753906249999999999", nullptr}, // just below: down
    {"16777217", nullptr},
    {"16777219", nullptr},
    {"1.6777217e+007", nullptr},
    {"3.3554434e+007", nullptr},
    // Subnormals, the smallest float, half of it and the rounding there.
    {"1.401298e-45", nullptr},
    {"7.006492321624085354618647916449580656401309709382578858785341419448955413429303e-46", nullptr},
    {"7.0064923216240854e-46", nullptr},
    {"7.0e-46", nullptr},
    {"2.350989e-38", nullptr},
    {"1.1754942e-38", nullptr},
    {"1.17549435e-38", nullptr},
    {"-5.877472e-39", nullptr},
    // The top of the range and just past it.
    {"3.4028234e+38", nullptr},
    {"3.40282356779733661637539395458142568447e38", nullptr},
    {"3.40282356779733661637539395458142568448e38", nullptr},
    {"1e39", nullptr},
    {"-1e999", nullptr},
    {"1e-999", nullptr},
    // Nine and more significant digits.
    {"0.123456789012", nullptr},
    {"123456789", nullptr},
    {"1234567890123456789012345", nullptr},
    {"0.1234567890123456789012345678901234567890", nullptr},
    {"9.999999999999999999e-01", nullptr},
    {"8.589973e+09", nullptr},
    {"0.3333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333"
     "33333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333333",
     nullptr},
    // Small numbers whose product of mantissa and power of ten, as doubles,
    // lies within 16 of its last units of a midpoint between floats: of all
    // mantissas up to 2^24 at scales 10^-22 to 10^-11, the only ones that
    // are rounded from their digits.
    {"1.5059547e-14", nullptr},
    {"1.4033779e-10", nullptr},
    {"1.0808591e-07", nullptr},
    {"1.3494369e-06", nullptr},
    // HTK's exponents with four digits and the other forms the reader takes.
    {"1.5e+004", nullptr},
    {"-2.500000E-004", nullptr},
    {"7.812500e-003", nullptr},
    {"3,5", "3.5"},
    {"+4.25", "4.25"},
    {"1.0.3", "1.3"},
};

TEST(ReadRealNearest, HardCasesMatchStrtof)
{
    for (const HardCase& c : kHardCases)
        ExpectNearest(c.text, c.reference != nullptr ? c.reference : c.text);
}

// Digits far beyond the ones that decide most numbers still decide a tie.
TEST(ReadRealNearest, ADigitFarBehindATieDecidesIt)
{
    const std::string tie = "1.000000059604644775390625";
    for (const int zeros : {10, 100, 150, 200, 1000}) {
        ExpectNearest(tie + std::string(static_cast<std::size_t>(zeros), '0') + "1", tie + std::string(static_cast<std::size_t>(zeros), '0') + "1");
        std::string scaled(1, '1');
        scaled.append(static_cast<std::size_t>(zeros), '0');
        scaled += "e-";
        scaled += std::to_string(zeros);
        ExpectNearest(scaled, "1");
        ExpectNearest("0." + std::string(static_cast<std::size_t>(zeros), '0') + "1e+" + std::to_string(zeros + 1), "1");
    }
}

TEST(ReadRealNearest, RandomNumbersInEveryFormMatchStrtof)
{
    std::mt19937 rng(12345);
    std::normal_distribution<double> dist(0.0, 30.0);
    const char* const forms[] = {"%e", "%.7e", "%.8e", "%.9g", "%.12g", "%.3f", "%.20e", "%E"};
    for (int n = 0; n < 40000; ++n) {
        char text[64];
        const double x = dist(rng) * std::pow(10.0, (n % 17) - 8);
        std::snprintf(text, sizeof text, forms[n % 8], x);
        ExpectNearest(text, text);
        if (testing::Test::HasFailure())
            return;
    }
}

// Every number of the bundled example reads as strtof reads it.
TEST(ReadRealNearest, EveryNumberOfTheExampleMatchesStrtof)
{
    std::FILE* f = std::fopen(ZORVEL_SOURCE_DIR "/examples/hmmdefs", "r");
    ASSERT_NE(f, nullptr);
    char word[256];
    int numbers = 0;
    while (std::fscanf(f, "%255s", word) == 1) {
        char* end = nullptr;
        std::strtof(word, &end);
        if (end == word || *end != '\0')
            continue; // a keyword or a name
        ExpectNearest(word, word);
        ++numbers;
        if (testing::Test::HasFailure())
            break;
    }
    std::fclose(f);
    EXPECT_GT(numbers, 60000);
}

// ---- ReadRealVector --------------------------------------------------------

TEST(ReadRealVector, StopsAtFirstFailureAndWritesOnlyWhatItRead)
{
    float out[3] = {9.0f, 9.0f, 9.0f};
    int pos = 0;
    EXPECT_EQ(ReadRealVector(out, 3, " 1 2", &pos), 2);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 2.0f);
    EXPECT_EQ(out[2], 9.0f);
    EXPECT_EQ(pos, 4);
}

TEST(ReadRealVector, CountZeroOrBelowReadsNothing)
{
    float out[1] = {9.0f};
    int pos = 0;
    EXPECT_EQ(ReadRealVector(out, 0, "1 2", &pos), 0);
    EXPECT_EQ(ReadRealVector(out, -4, "1 2", &pos), 0);
    EXPECT_EQ(out[0], 9.0f);
    EXPECT_EQ(pos, 0);
}

TEST(ReadRealVector, StopsAtCount)
{
    float out[2] = {};
    int pos = 0;
    EXPECT_EQ(ReadRealVector(out, 2, "1 2 3", &pos), 2);
    EXPECT_EQ(pos, 3);
}

// The padded reader as it runs here (with vector instructions where the
// processor has them) and as it runs where they are missing.
struct PaddedReader {
    const char* name;
    int (*function)(float*, int, const char*, int*);
};
const PaddedReader kPaddedReaders[] = {
    {"padded", ReadRealVectorPadded},
    {"portable", ReadRealVectorPaddedPortable},
};

// The padded readers give the numbers, count and position of the plain one,
// whatever bytes stand after the NUL; printf's "%e" form at every exponent,
// both signs, and near-forms that the general loop must read.
TEST(ReadRealVectorPadded, ReadsAsThePlainReaderWhateverFollowsTheNul)
{
    std::vector<std::string> lines;
    std::mt19937 rng(26);
    std::uniform_real_distribution<double> dist(1.0, 10.0);
    for (int exp = -45; exp <= 39; ++exp) {
        std::string line;
        for (int k = 0; k < 40; ++k) {
            char text[48];
            const double x = dist(rng) * std::pow(10.0, exp) * (k % 2 == 0 ? 1.0 : -1.0);
            std::snprintf(text, sizeof text, k % 5 == 0 ? " %E" : " %e", x);
            line += text;
        }
        lines.push_back(line);
    }
    for (const char* near : {" 1.234567e+001", " 1.234567e+0", " 1.2345678e+00", " 1.234567e+00.5", " 1.234567e+00e",
                             " 1.234567e+00,5", " +1.234567e-01 -0.000000e+00", " 1.234567e+00-2.000000e+00",
                             " 1.234567e+00x", " 1.234567", " 1.23456e+00", " -1.234567e-01\n", " 1.234567e+0"}) {
        lines.emplace_back(near);
    }
    for (const std::string& line : lines) {
        for (const char fill : {'\0', '7', 'e', '.', '+'}) {
            std::vector<char> padded(line.size() + 1 + kScanPadding, fill);
            std::memcpy(padded.data(), line.c_str(), line.size() + 1);
            float plain[64];
            int plainPos = 0;
            const int nPlain = ReadRealVector(plain, 64, line.c_str(), &plainPos);
            for (const auto read : kPaddedReaders) {
                float fast[64];
                int fastPos = 0;
                const int nFast = read.function(fast, 64, padded.data(), &fastPos);
                ASSERT_EQ(nFast, nPlain) << read.name << ": " << line;
                EXPECT_EQ(fastPos, plainPos) << read.name << ": " << line;
                for (int i = 0; i < nPlain; ++i)
                    ASSERT_TRUE(SameBits(fast[i], plain[i])) << read.name << ": " << line << " number " << i;
            }
        }
    }
    // And the printf lines read as strtof reads them.
    for (std::size_t l = 0; l + 13 < lines.size(); ++l) {
        const char* p = lines[l].c_str();
        float v[64];
        int pos = 0;
        const int n = ReadRealVector(v, 64, p, &pos);
        char* end = const_cast<char*>(p);
        for (int i = 0; i < n; ++i) {
            const float want = std::strtof(end, &end);
            ASSERT_TRUE(SameBits(v[i], want)) << lines[l] << " number " << i;
        }
        EXPECT_EQ(n, 40);
    }
}

// The form HTK writes, d.dddddde+XX, over every scale its fast roundings
// cover (10^-22 to 10^10 times the seven digits) and the scales around it:
// many random digits, and digits that are multiples of powers of five, whose
// quotients lie closest to the midpoints between floats.
TEST(ReadRealVectorPadded, PrintfFormAtEveryScaleMatchesStrtof)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::uint32_t> digits(1000000, 9999999);
    std::vector<std::uint32_t> mantissas;
    for (int k = 0; k < 20000; ++k)
        mantissas.push_back(digits(rng));
    for (std::uint32_t five = 5; five < 10000000; five *= 5) {
        for (std::uint32_t m = (1000000 + five - 1) / five * five; m < 10000000 && m < 1000000 + 40 * five; m += five)
            mantissas.push_back(m);
    }
    for (int exp = -20; exp <= 18; ++exp) {
        std::string line;
        int count = 0;
        for (const std::uint32_t m : mantissas) {
            char text[32];
            std::snprintf(text, sizeof text, " %s%u.%06ue%c%02d", count % 3 == 1 ? "-" : "", m / 1000000, m % 1000000,
                          exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
            line += text;
            ++count;
        }
        std::vector<char> padded(line.size() + 1 + kScanPadding, '\0');
        std::memcpy(padded.data(), line.c_str(), line.size() + 1);
        for (const auto read : kPaddedReaders) {
            std::vector<float> got(mantissas.size());
            int pos = 0;
            ASSERT_EQ(read.function(got.data(), count, padded.data(), &pos), count) << read.name << ", exponent " << exp;
            const char* at = line.c_str();
            for (int i = 0; i < count; ++i) {
                char* end = nullptr;
                const float want = std::strtof(at, &end);
                ASSERT_TRUE(SameBits(got[static_cast<std::size_t>(i)], want))
                    << read.name << ": " << std::string(at, static_cast<std::size_t>(end - at)) << " read as "
                    << got[static_cast<std::size_t>(i)];
                at = end;
            }
        }
    }
}

// A NUL where a number's point or its 'e' should stand ends the line: no
// reader takes the bytes after it for the rest of that number, nor reads
// the numbers beyond.
TEST(ReadRealVectorPadded, ANulWhereAPointOrAnEStandsEndsTheLine)
{
    using namespace std::string_literals;
    for (const std::string& line : {" -1.000000e+00 7\0"s "000000e+00 2.000000e+00 3.000000e+00",
                                    " -1.000000e+00 7.000000\0"s "+00 2.000000e+00 3.000000e+00",
                                    " 7\0"s "000000e+00 2.000000e+00 3.000000e+00 4.000000e+00"}) {
        const int length = static_cast<int>(std::strlen(line.c_str()));
        std::vector<char> padded(line.size() + 1 + kScanPadding, '\0');
        std::memcpy(padded.data(), line.data(), line.size());
        float plain[8];
        int plainPos = 0;
        const int nPlain = ReadRealVector(plain, 8, padded.data(), &plainPos);
        EXPECT_EQ(plainPos, length);
        for (const auto read : kPaddedReaders) {
            float fast[8];
            int fastPos = 0;
            EXPECT_EQ(read.function(fast, 8, padded.data(), &fastPos), nPlain) << read.name;
            EXPECT_EQ(fastPos, plainPos) << read.name;
        }
        float wide[8];
        int widePos = 0;
        EXPECT_EQ(ReadRealVectorPadded(wide, 8, padded.data(), length, &widePos), nPlain);
        EXPECT_EQ(widePos, plainPos);
    }
}

// Lines in printf's form, as HTK writes vectors, with the faults that
// decide whether numbers can be read eight at a time: two spaces or a tab
// between numbers, 'E', a '+' sign, three exponent digits, scales beyond
// 10^+-10, a NUL inside the line, a cut last number, a word after a number,
// no space before the first. Given the line's length (where its first NUL
// stands), the read gives the plain reader's numbers, count and position,
// whatever the bytes after that NUL are; the buffer ends right after the
// padding, so that a sanitizer sees any read beyond it.
TEST(ReadRealVectorPadded, WithTheLineLengthReadsAsThePlainReaderOnFaultyRuns)
{
    std::mt19937 rng(1226);
    const auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::uniform_int_distribution<std::uint32_t> digits(0, 9999999);
    for (int trial = 0; trial < 6000; ++trial) {
        const int numbers = 1 + pick(trial % 10 == 0 ? 200 : 45);
        const int faultRate = trial % 3 == 0 ? 0 : 1 + pick(60); // one fault in faultRate numbers
        std::string line = pick(8) == 0 ? "" : " ";
        for (int i = 0; i < numbers; ++i) {
            const bool fault = faultRate != 0 && pick(faultRate) == 0;
            const std::uint32_t m = digits(rng);
            int exp = pick(10) - 5;
            const char* sign = pick(2) == 0 ? "-" : "";
            const char* expSign = "";
            const char* e = "e";
            const char* separator = " ";
            const char* after = "";
            bool threeDigits = false;
            if (fault) {
                switch (pick(10)) {
                case 0: separator = "  "; break;
                case 1: separator = "\t"; break;
                case 2: e = "E"; break;
                case 3: sign = "+"; break;
                case 4: threeDigits = true; break;
                case 5: exp = pick(2) == 0 ? -(6 + pick(50)) : 6 + pick(40); break;
                case 6: after = "x"; break;
                case 7: after = "e"; break;
                case 8: after = "\n"; break;
                default: expSign = "."; break;
                }
            }
            char text[64];
            std::snprintf(text, sizeof text, "%s%u.%06u%s%s%c%0*d%s%s", sign, m / 1000000, m % 1000000, e, expSign,
                          exp < 0 ? '-' : '+', threeDigits ? 3 : 2, exp < 0 ? -exp : exp, after,
                          i + 1 < numbers ? separator : "");
            line += text;
        }
        // Sometimes a NUL inside the line, or the last number cut short.
        if (pick(10) == 0)
            line[static_cast<std::size_t>(pick(static_cast<int>(line.size())))] = '\0';
        else if (pick(10) == 0)
            line.resize(line.size() - static_cast<std::size_t>(1 + pick(6)));
        const int length = static_cast<int>(std::strlen(line.c_str()));
        const char fill = "\0e7 -."[pick(6)];
        // Numbers after a NUL inside the line stay in the buffer, as they
        // do in the line reader's block.
        std::vector<char> padded(line.size() + 1 + kScanPadding, fill);
        std::memcpy(padded.data(), line.c_str(), line.size() + 1);
        const int count = pick(4) == 0 ? 1 + pick(numbers + 2) : numbers;
        const int start = pick(5) == 0 ? pick(length + 1) : 0;

        std::vector<float> plain(static_cast<std::size_t>(count) + 1);
        int plainPos = start;
        const int nPlain = ReadRealVector(plain.data(), count, padded.data(), &plainPos);
        std::vector<float> fast(static_cast<std::size_t>(count) + 1, 0.0f);
        int fastPos = start;
        const int nFast = ReadRealVectorPadded(fast.data(), count, padded.data(), length, &fastPos);
        ASSERT_EQ(nFast, nPlain) << "trial " << trial << ": " << line;
        ASSERT_EQ(fastPos, plainPos) << "trial " << trial << ": " << line;
        for (int i = 0; i < nPlain; ++i) {
            ASSERT_TRUE(SameBits(fast[static_cast<std::size_t>(i)], plain[static_cast<std::size_t>(i)]))
                << "trial " << trial << ", number " << i << ": " << line;
        }
        EXPECT_EQ(fast[static_cast<std::size_t>(count)], 0.0f) << "written past count, trial " << trial;
    }
}

// ---- ReadTag ---------------------------------------------------------------

struct TagCase {
    const char* name;
    const char* line;
    int id;
    int end;   // position afterwards
};

class ReadTagTest : public testing::TestWithParam<TagCase> {};

TEST_P(ReadTagTest, FindsKeywordsAsTheRulesSay)
{
    const TagCase& c = GetParam();
    int pos = 0;
    EXPECT_EQ(ReadTag(c.line, &pos), c.id);
    EXPECT_EQ(pos, c.end);
}

const TagCase kTagCases[] = {
    {"SpacesThenMean", "  <MEAN> 39", KW_MEAN, 7},
    {"MixedCaseIsNoKeyword", "<Mean> 39", KW_NONE, 0},
    {"LowerCaseIsNoKeyword", "<mean> 39", KW_NONE, 0},
    {"SpacesInsideBrackets", "< ME AN >", KW_MEAN, 8},
    {"VisibleByteBefore", "x<MEAN>", KW_NONE, 0},
    {"UnknownKeyword", "<FOO>", KW_NONE, 0},
    {"EmptyBrackets", "<>", KW_NONE, 0},
    {"NoClosingBracket", "<MEAN 39", KW_NONE, 0},
    {"EmptyLine", "", KW_NONE, 0},
    {"TooLongKeywordCannotMatch", "<MEANMEANMEANMEANMEANMEANMEANMEAN>", KW_NONE, 0},
    {"LastTableEntry", "<INPUTXFORM>", 108, 11},
    {"HighId", "<RCLASS>", 110, 7},
    {"VecSizeWithKindsBehind", "<VECSIZE> 39<NULLD><MFCC_0_D_A><DIAGC>", KW_VECSIZE, 8},
    {"TabsAreSpaces", "\t<TRANSP> 5", KW_TRANSP, 8},
    // Words that share a first letter and a length with keywords, or hold one.
    {"SameLetterAndLengthAsTwoKeywords", "<GCONSX>", KW_NONE, 0},
    {"ThirdOfALetterAndLength", "<NUMSTATEX>", KW_NONE, 0},
    {"PrefixOfAKeyword", "<MEA>", KW_NONE, 0},
    {"KeywordAndMore", "<MEANS>", KW_NONE, 0},
    {"DigitFirst", "<9MEAN>", KW_NONE, 0},
};

INSTANTIATE_TEST_SUITE_P(Scanner, ReadTagTest, testing::ValuesIn(kTagCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ReadTag, SecondCallOnTheBracketFindsNothing)
{
    const char* line = "<MEAN> 39";
    int pos = 0;
    ASSERT_EQ(ReadTag(line, &pos), KW_MEAN);
    EXPECT_EQ(ReadTag(line, &pos), KW_NONE);
    EXPECT_EQ(pos, 5);
}

TEST(KeywordTable, HoldsEveryKeywordWithItsIdAndTheClosingEntry)
{
    EXPECT_EQ(g_keywordTable[kKeywordTableSize - 1].id, KW_NONE);
    EXPECT_STREQ(g_keywordTable[kKeywordTableSize - 1].text, "");
    for (int i = 0; i < kKeywordTableSize - 1; ++i) {
        const std::string line = std::string("<") + g_keywordTable[i].text + ">";
        int pos = 0;
        EXPECT_EQ(ReadTag(line.c_str(), &pos), g_keywordTable[i].id) << line;
    }
    EXPECT_STREQ(g_keywordTable[27].text, "TRANSP");
    EXPECT_STREQ(g_keywordTable[31].text, "RCLASS");
    EXPECT_STREQ(g_keywordTable[39].text, "XFORMKIND");
}

// ---- ReadQuotedName --------------------------------------------------------

struct NameCase {
    const char* name;
    const char* line;
    int start;
    int count;
    const char* out;   // expected output ("old" when untouched)
};

class ReadQuotedNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ReadQuotedNameTest, CopiesTheNameAsTheRulesSay)
{
    const NameCase& c = GetParam();
    char out[kMaxNameText + 1] = "old";
    EXPECT_EQ(ReadQuotedName(out, c.line, c.start), c.count);
    EXPECT_STREQ(out, c.out);
}

const NameCase kNameCases[] = {
    {"HtkMacroLine", "~h \"aa\"", 0, 2, "aa"},
    {"SpaceInsideDropped", "~s \"a b\"", 2, 2, "ab"},
    {"NoQuoteLeavesOutput", "<BEGINHMM>", 0, 0, "old"},
    {"EmptyName", "~h \"\"", 0, 0, ""},
    {"NoClosingQuoteEndsAtLineEnd", "~h \"abc\n", 0, 3, "abc"},
    {"LongNameCutAt31", "~h \"abcdefghijklmnopqrstuvwxyz0123456789\"", 0, 31,
     "abcdefghijklmnopqrstuvwxyz01234"},
    {"HighBytesKept", "~h \"\xE9t\xE9\"", 0, 3, "\xE9t\xE9"},
};

INSTANTIATE_TEST_SUITE_P(Scanner, ReadQuotedNameTest, testing::ValuesIn(kNameCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ReadQuotedName, NeverMovesThePosition)
{
    // The position is passed by value: a const line and a literal position prove it.
    char out[kMaxNameText + 1] = {};
    const int pos = 3;
    EXPECT_EQ(ReadQuotedName(out, "~h \"x\"", pos), 1);
}

} // namespace
