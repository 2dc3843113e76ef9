// The number, keyword and name readers, one table per reader.
#include "model/Scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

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

// One rounding step of the reader: a double result stored as a float.
float F(double v)
{
    return static_cast<float>(v);
}

// value = (i + f) * sign, stored as float, then exponent steps.
float Compose(double intPart, float fraction, int sign, int exp10)
{
    float v = F((intPart + static_cast<double>(fraction)) * sign);
    for (int i = 0; i < std::abs(exp10); ++i)
        v = F(exp10 > 0 ? static_cast<double>(v) * 10.0 : static_cast<double>(v) / 10.0);
    return v;
}

// Fraction digits accumulated with a float rounding after every digit, over divisor.
float FractionSteps(const char* digits, double divisor)
{
    float acc = 0.0f;
    for (const char* p = digits; *p != '\0'; ++p)
        acc = F(static_cast<double>(acc) * 10.0 + (*p - '0'));
    return F(static_cast<double>(acc) / divisor);
}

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
    {"MinusExponentDividesByTen", "6.7e-01", 0, true, Compose(6, F(7.0 / 10), 1, -1), 7},
    {"CommaIsADecimalPoint", "3,5", 0, true, 3.5f, 3},
    {"LeadingPoint", ".5", 0, true, 0.5f, 2},
    {"ZeroWithExponent", "0.000000e+00", 0, true, 0.0f, 12},
    {"SmallFraction", "0.05", 0, true, F(static_cast<double>(5.0f) / 100), 4},
    {"ExponentWithoutSign", "5e2", 0, true, 500.0f, 3},
    {"ExponentLetterFirstFails", "e5", 0, false, 0, 0},
    {"ExponentLetterBeforeDigitsFails", "  E 12", 0, false, 0, 0},
    {"SecondPointEndsNumber", "1.5.3", 0, true, 1.5f, 3},
    {"PointAfterZeroFractionRestarts", "1.0.3", 0, true, Compose(1, F(3.0 / 10), 1, 0), 5},
    {"AfterKeywordBracket", "> 2.5e+01", 0, true, 25.0f, 9},
    {"SignAfterNumberStartsNext", "1.5-2.5", 0, true, 1.5f, 3},
    {"SecondOfTwoNumbers", "1.5-2.5", 3, true, -2.5f, 7},
    {"SignWithoutDigitsIsNegativeZero", "- ", 0, true, -0.0f, 1},
    {"OnlyPointFails", ".", 0, false, 0, 0},
    {"EmptyFails", "", 0, false, 0, 0},
    {"LettersFail", "abc", 0, false, 0, 0},
    {"SecondExponentSignEnds", "1e+1-2", 0, true, 10.0f, 4},
    {"FractionDigitByDigit", "1.2345678", 0, true,
     Compose(1, F(static_cast<double>(F(F(F(F(F(F(F(2.0) * 10 + 3) * 10 + 4) * 10 + 5) * 10 + 6) * 10 + 7) * 10 + 8))
                  / 1e7), 1, 0), 9},
    {"NineFractionDigitsRoundPerDigit", "0.987654321", 0, true, FractionSteps("987654321", 1e9), 11},
    {"EightFractionDigitsWithExponent", "1.23456789e+00", 0, true, Compose(1, FractionSteps("23456789", 1e8), 1, 0), 14},
    {"ExponentSignAfterDigitsCarriesOn", "1.5e5+2", 0, true, INFINITY, 7},
    {"PointAfterExponentEndsNumber", "1.25e+00.5", 0, true, 1.25f, 8},
    {"ZeroFractionPointAfterExponentGoesOn", "0.000000e+00.5", 0, true, 0.0f, 14},
    {"FourExponentDigits", "1.0e-0001", 0, true, Compose(1, 0.0f, 1, -1), 9},
    {"HugeExponentGivesInfinity", "1e999999999999", 0, true, INFINITY, 14},
    {"HugeNegativeExponentGivesZero", "1e-999999999999", 0, true, 0.0f, 15},
    {"StopsAtNewline", "4.25\n", 0, true, 4.25f, 4},
};

INSTANTIATE_TEST_SUITE_P(Scanner, ReadRealTest, testing::ValuesIn(kRealCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ReadReal, ManyFractionDigitsStayCloseAndFinite)
{
    float v = 0.0f;
    int pos = 0;
    ASSERT_TRUE(ReadReal(&v, "0.1234567890123456789012345678901234567890 ", &pos));
    EXPECT_NEAR(v, 0.12345679f, 1e-6f);
    EXPECT_EQ(pos, 42);
}

// Plain reference for the "%e" form HTK writes: [-]D.FFFFFFe[+-]XX.
float ReferenceExpForm(const std::string& text)
{
    std::size_t i = 0;
    int sign = 1;
    if (text[i] == '-') {
        sign = -1;
        ++i;
    }
    const double intPart = text[i] - '0';
    i += 2;
    float acc = 0.0f;
    int divisor = 1;
    for (; text[i] != 'e'; ++i) {
        acc = F(static_cast<double>(acc) * 10.0 + (text[i] - '0'));
        divisor *= 10;
    }
    const float f = acc != 0.0f ? F(static_cast<double>(acc) / divisor) : 0.0f;
    const int expSign = text[i + 1] == '-' ? -1 : 1;
    const int exp10 = std::stoi(text.substr(i + 2));
    return Compose(intPart, f, sign, expSign * exp10);
}

TEST(ReadRealDifferential, MatchesReferenceOnHtkNumbers)
{
    std::mt19937 rng(12345);
    std::normal_distribution<double> dist(0.0, 30.0);
    int differFromStrtof = 0;
    for (int n = 0; n < 20000; ++n) {
        char text[32];
        std::snprintf(text, sizeof text, "%e", dist(rng) * std::pow(10.0, (n % 9) - 4));
        float v = 0.0f;
        int pos = 0;
        ASSERT_TRUE(ReadReal(&v, text, &pos)) << text;
        const float ref = ReferenceExpForm(text);
        ASSERT_EQ(std::memcmp(&v, &ref, sizeof v), 0) << text;
        // Behind a '>' the same number goes through the byte-by-byte loop.
        const std::string behind = std::string(">") + text;
        float general = 0.0f;
        pos = 0;
        ASSERT_TRUE(ReadReal(&general, behind.c_str(), &pos)) << behind;
        ASSERT_EQ(std::memcmp(&general, &ref, sizeof general), 0) << behind;
        differFromStrtof += v != std::strtof(text, nullptr);
    }
    // The reader's own rounding is intended to differ from strtof now and then.
    EXPECT_GT(differFromStrtof, 0);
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
