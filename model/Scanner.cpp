#include "model/Scanner.h"

#include <cstring>
#include <limits>

const KeywordEntry g_keywordTable[kKeywordTableSize] = {
    {"BEGINHMM", 0},   {"USE", 1},        {"ENDHMM", 2},      {"NUMMIXES", 3},
    {"NUMSTATES", 4},  {"STREAMINFO", 5}, {"VECSIZE", 6},     {"NULLD", 7},
    {"POISSOND", 8},   {"GAMMAD", 9},     {"RELD", 10},       {"GEND", 11},
    {"DIAGC", 12},     {"FULLC", 13},     {"XFORMC", 14},     {"STATE", 15},
    {"TMIX", 16},      {"MIXTURE", 17},   {"STREAM", 18},     {"SWEIGHTS", 19},
    {"MEAN", 20},      {"VARIANCE", 21},  {"INVCOVAR", 22},   {"XFORM", 23},
    {"GCONST", 24},    {"DURATION", 25},  {"INVDIAGC", 26},   {"TRANSP", 27},
    {"DPROB", 28},     {"LLTC", 29},      {"LLTCOVAR", 30},   {"RCLASS", 110},
    {"REGTREE", 111},  {"NODE", 112},     {"TNODE", 113},     {"HMMSETID", 119},
    {"PARMKIND", 120}, {"MACRO", 121},    {"EOF", 122},       {"XFORMKIND", 90},
    {"PARENTXFORM", 91}, {"NUMXFORMS", 92}, {"XFORMSET", 93}, {"LINXFORM", 94},
    {"OFFSET", 95},    {"BIAS", 96},      {"BLOCKINFO", 97},  {"BLOCK", 98},
    {"BASECLASS", 99}, {"CLASS", 100},    {"XFORMWGTSET", 101}, {"CLASSXFORM", 102},
    {"MMFIDMASK", 103}, {"PARAMETERS", 104}, {"NUMCLASSES", 105}, {"ADAPTKIND", 106},
    {"PREQUAL", 107},  {"INPUTXFORM", 108}, {"", KW_NONE},
};

namespace {

inline bool IsSpace(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b >= 1 && b <= 32;
}

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Exponent digits beyond this change nothing: every finite nonzero float
// reaches 0 or infinity in fewer steps.
constexpr std::int32_t kExponentCap = 100000;

// Fraction digits are ignored once the divisor would pass this: the
// accumulator stays a finite float and the divisor an exact power of ten.
constexpr double kDivisorCap = 1e30;

// Largest integer up to which every float step of the fraction accumulator
// is exact: below it the accumulator is kept as an integer, which gives the
// same value as rounding to float after every digit, only faster.
constexpr std::uint32_t kExactFloatInt = 1u << 24;

// The number being read by ReadReal, one byte at a time.
struct RealState {
    int sign = 0;                 // 0 while not started
    double intPart = 0.0;         // whole part; exact for every 32-bit value
    std::uint32_t fracInt = 0;    // fraction digits while exact as a float
    float fraction = 0.0f;        // fraction digits once past kExactFloatInt
    bool fracIsFloat = false;
    double divisor = 0.0;         // 0 until a decimal point; a power of ten
    bool exponent = false;
    int expSign = 0;
    std::int32_t expValue = 0;

    bool FractionNonZero() const { return fracIsFloat ? fraction != 0.0f : fracInt != 0; }
    double Fraction() const { return fracIsFloat ? static_cast<double>(fraction) : fracInt; }
};

// accumulator = accumulator * 10 + d, rounded to a float.
inline void FractionDigit(RealState& s, int d)
{
    if (!s.fracIsFloat) {
        const std::uint32_t next = s.fracInt * 10u + static_cast<std::uint32_t>(d);
        if (next <= kExactFloatInt) {
            s.fracInt = next;
            return;
        }
        s.fracIsFloat = true;
        s.fraction = static_cast<float>(static_cast<double>(s.fracInt) * 10.0 + d);
        return;
    }
    s.fraction = static_cast<float>(static_cast<double>(s.fraction) * 10.0 + d);
}

enum class RealStep { Next, End, Fail };

inline RealStep RealDigit(RealState& s, int d)
{
    if (s.exponent) {
        if (s.expValue < kExponentCap)
            s.expValue = s.expValue * 10 + d;
        return RealStep::Next;
    }
    if (s.sign == 0)
        s.sign = 1;
    if (s.divisor != 0.0) {
        if (s.divisor * 10.0 <= kDivisorCap) {
            FractionDigit(s, d);
            s.divisor *= 10.0;
        }
    } else {
        s.intPart = s.intPart * 10.0 + d;
    }
    return RealStep::Next;
}

inline RealStep RealByte(RealState& s, char c)
{
    if (IsDigit(c))
        return RealDigit(s, c - '0');
    switch (c) {
    case '+':
    case '-':
        if (s.exponent) {
            if (s.expSign != 0)
                return RealStep::End;
            s.expSign = c == '+' ? 1 : -1;
        } else {
            if (s.sign != 0)
                return RealStep::End;
            s.sign = c == '+' ? 1 : -1;
        }
        return RealStep::Next;
    case '.':
    case ',':
        if (s.FractionNonZero())
            return RealStep::End;
        s.divisor = 1.0;
        return RealStep::Next;
    case 'e':
    case 'E':
        if (s.sign == 0)
            return RealStep::Fail;
        s.exponent = true;
        return RealStep::Next;
    case '\0':
        return s.sign != 0 ? RealStep::End : RealStep::Fail;
    default:
        return s.sign != 0 ? RealStep::End : RealStep::Next;
    }
}

// Applies the exponent by steps of *10 or /10, a float rounding after each.
// Steps past 0 or infinity change nothing, so they are cut short.
float ApplyExponent(float value, std::int32_t count, bool down)
{
    for (std::int32_t i = 0; i < count; ++i) {
        if (value == 0.0f || value == std::numeric_limits<float>::infinity()
            || value == -std::numeric_limits<float>::infinity())
            break;
        const double step = down ? static_cast<double>(value) / 10.0 : static_cast<double>(value) * 10.0;
        value = static_cast<float>(step);
    }
    return value;
}

float RealValue(const RealState& s)
{
    float f = 0.0f;
    if (s.FractionNonZero())
        f = static_cast<float>(s.Fraction() / s.divisor);
    const float value = static_cast<float>((s.intPart + static_cast<double>(f)) * s.sign);
    return s.exponent ? ApplyExponent(value, s.expValue, s.expSign < 0) : value;
}

constexpr double kPowersOfTen[] = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6, 1e7};

// The form HTK writes, [+-]D.F...e[+-]X.. with 1 to 7 fraction digits and 1 to
// 3 exponent digits, read in one go with the same arithmetic as the general
// loop. False (nothing written) when the bytes are not exactly that form, or
// the byte after it would carry the number on; the general loop then reads it.
bool ReadHtkForm(float* out, const char* line, int* pos)
{
    int p = *pos;
    while (IsSpace(line[p]))
        ++p;
    int sign = 1;
    if (line[p] == '-' || line[p] == '+')
        sign = line[p++] == '-' ? -1 : 1;
    if (!IsDigit(line[p]) || line[p + 1] != '.')
        return false;
    const int intDigit = line[p] - '0';
    p += 2;
    std::uint32_t frac = 0;
    int digits = 0;
    for (; IsDigit(line[p]) && digits < 7; ++p, ++digits)
        frac = frac * 10u + static_cast<std::uint32_t>(line[p] - '0');
    if (digits == 0 || (line[p] != 'e' && line[p] != 'E'))
        return false;
    ++p;
    int expSign = 0;
    if (line[p] == '-' || line[p] == '+')
        expSign = line[p++] == '-' ? -1 : 1;
    std::int32_t exp10 = 0;
    int expDigits = 0;
    for (; IsDigit(line[p]) && expDigits < 3; ++p, ++expDigits)
        exp10 = exp10 * 10 + (line[p] - '0');
    const char next = line[p];
    const bool carriesOn = IsDigit(next) || next == '.' || next == ',' || next == 'e' || next == 'E'
                           || (expSign == 0 && (next == '+' || next == '-'));
    if (expDigits == 0 || carriesOn)
        return false;
    float f = 0.0f;
    if (frac != 0)
        f = static_cast<float>(static_cast<double>(frac) / kPowersOfTen[digits]);
    const float value = static_cast<float>((intDigit + static_cast<double>(f)) * sign);
    *out = ApplyExponent(value, exp10, expSign < 0);
    *pos = p;
    return true;
}

} // namespace

bool ReadInt(std::int32_t* out, const char* line, int* pos)
{
    int p = *pos;
    if (line[p] == '\0')
        return false;
    bool started = false;
    std::uint32_t value = 0; // wraps like 32-bit two's complement arithmetic
    std::uint32_t sign = 1;
    for (;; ++p) {
        const char c = line[p];
        if (IsDigit(c)) {
            value = value * 10u + static_cast<std::uint32_t>(c - '0');
            started = true;
        } else if (started) {
            break;
        } else if (c == '+' || c == '-') {
            sign = c == '-' ? ~0u : 1u;
            started = true;
        } else if (c == '\0') {
            return false;
        }
    }
    *out = static_cast<std::int32_t>(sign * value);
    *pos = p;
    return true;
}

bool ReadReal(float* out, const char* line, int* pos)
{
    if (ReadHtkForm(out, line, pos))
        return true;
    int p = *pos;
    if (line[p] == '\0')
        return false;
    RealState s;
    for (;; ++p) {
        const RealStep step = RealByte(s, line[p]);
        if (step == RealStep::Fail)
            return false;
        if (step == RealStep::End)
            break;
    }
    *out = RealValue(s);
    *pos = p;
    return true;
}

int ReadRealVector(float* out, int count, const char* line, int* pos)
{
    int n = 0;
    while (n < count && ReadReal(&out[n], line, pos))
        ++n;
    return n;
}

namespace {

// The keyword in angle brackets from *pos on, spaces inside dropped; with
// anyCase, letters are compared as capitals.
int ReadTagText(const char* line, int* pos, bool anyCase)
{
    int p = *pos;
    while (IsSpace(line[p]))
        ++p;
    if (line[p] != '<')
        return KW_NONE;
    char text[kMaxTagText + 1];
    int len = 0;
    bool tooLong = false;
    for (++p; line[p] != '>'; ++p) {
        if (line[p] == '\0')
            return KW_NONE;
        if (IsSpace(line[p]))
            continue;
        if (len < kMaxTagText) {
            const char c = line[p];
            text[len++] = anyCase && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        } else {
            tooLong = true;
        }
    }
    text[len] = '\0';
    if (tooLong)
        return KW_NONE;
    for (const KeywordEntry& entry : g_keywordTable) {
        if (entry.text[0] == text[0] && std::strcmp(entry.text, text) == 0) {
            if (entry.id == KW_NONE)
                return KW_NONE;
            *pos = p;
            return entry.id;
        }
    }
    return KW_NONE;
}

} // namespace

int ReadTag(const char* line, int* pos)
{
    return ReadTagText(line, pos, false);
}

int ReadTagAnyCase(const char* line, int* pos)
{
    return ReadTagText(line, pos, true);
}

int ReadQuotedName(char* out, const char* line, int pos)
{
    int p = pos;
    while (line[p] != '\0' && line[p] != '"')
        ++p;
    if (line[p] == '\0')
        return 0;
    int len = 0;
    for (++p; line[p] != '\0' && line[p] != '"'; ++p) {
        if (!IsSpace(line[p]) && len < kMaxNameText)
            out[len++] = line[p];
    }
    out[len] = '\0';
    return len;
}
