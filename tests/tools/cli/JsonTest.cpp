// The JSON writer's number and string forms.
#include "tools/cli/Json.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

namespace {

// Checks that AppendJsonFloat writes chosen values in the expected form and that finite floats
// read back with from_chars to the same bits. Also checks that AppendJsonString escapes quotes,
// backslashes, control bytes and bytes that are not valid UTF-8, and that CJsonWriter puts commas
// between members and elements but not after an opening bracket. FloatText wraps the float
// appender so that each case compares one string.
std::string FloatText(float v)
{
    std::string s;
    AppendJsonFloat(s, v);
    return s;
}

struct FloatCase {
    const char* name;
    float value;
    const char* text;
};

class JsonFloatTest : public testing::TestWithParam<FloatCase> {};

TEST_P(JsonFloatTest, WritesShortestOrQuotedName)
{
    EXPECT_EQ(FloatText(GetParam().value), GetParam().text);
}

// Non-finite values are written as quoted names, since JSON numbers cannot hold them, and -0 keeps
// its sign.
const FloatCase kFloatCases[] = {
    {"Integer", 1.0f, "1"},
    {"Fraction", 0.1f, "0.1"},
    {"NegativeZero", -0.0f, "-0"},
    {"Large", 1e30f, "1e+30"},
    {"Denormal", 1e-45f, "1e-45"},
    {"Infinity", INFINITY, "\"inf\""},
    {"NegativeInfinity", -INFINITY, "\"-inf\""},
    {"NotANumber", NAN, "\"nan\""},
};

INSTANTIATE_TEST_SUITE_P(Json, JsonFloatTest, testing::ValuesIn(kFloatCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(JsonFloat, EveryFiniteFloatReadsBackToTheSameBits)
{
    // The fixed seed 7 gives the same sampled bit patterns on every run. Infinity and NaN patterns
    // are skipped because they are written quoted.
    std::mt19937 rng(7);
    for (int i = 0; i < 100000; ++i) {
        const auto bits = static_cast<std::uint32_t>(rng());
        const float v = std::bit_cast<float>(bits);
        if (!std::isfinite(v))
            continue;
        const std::string s = FloatText(v);
        float back = 0.0f;
        const auto res = std::from_chars(s.data(), s.data() + s.size(), back);
        // from_chars must consume the whole text, so nothing may follow the number.
        ASSERT_EQ(res.ptr, s.data() + s.size()) << s;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back), bits) << s;
    }
}

struct StringCase {
    const char* name;
    std::string in;
    const char* out;
};

class JsonStringTest : public testing::TestWithParam<StringCase> {};

TEST_P(JsonStringTest, EscapesToValidJson)
{
    std::string s;
    AppendJsonString(s, GetParam().in);
    EXPECT_EQ(s, GetParam().out);
}

const StringCase kStringCases[] = {
    {"Plain", "aa", "\"aa\""},
    {"QuoteAndBackslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
    {"ControlByte", std::string("a\x01", 2), "\"a\\u0001\""},
    {"ValidTwoByteKept", "\xC3\xA9t\xC3\xA9", "\"\xC3\xA9t\xC3\xA9\""},
    {"ValidFourByteKept", "\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
    {"Latin1BytesEscaped", "b\xE9\xFF", "\"b\\u00e9\\u00ff\""},
    {"TruncatedSequence", "\xC3", "\"\\u00c3\""},
    {"OverlongEscaped", "\xC0\xAF", "\"\\u00c0\\u00af\""},
    {"SurrogateEscaped", "\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\""},
    {"EmbeddedNul", std::string("a\0b", 3), "\"a\\u0000b\""},
};

INSTANTIATE_TEST_SUITE_P(Json, JsonStringTest, testing::ValuesIn(kStringCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(JsonWriter, SeparatesMembersAndElements)
{
    // The writer takes a FILE*, and Flush pushes its text out before the file is rewound and read.
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        CJsonWriter json(f);
        json.BeginObject();
        json.Key("a");
        json.Int(1);
        json.Key("b");
        json.BeginArray();
        json.BeginArray();
        json.EndArray();
        json.Float(2.5f);
        json.String("x");
        json.EndArray();
        json.EndObject();
        json.Flush();
    }
    std::rewind(f);
    char buf[128] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    // The output ends in a newline after the outer object.
    EXPECT_EQ(std::string(buf, n), "{\"a\":1,\"b\":[[],2.5,\"x\"]}\n");
}

} // namespace
