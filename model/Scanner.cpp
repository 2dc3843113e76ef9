#include "model/Scanner.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <system_error>

// x86-64 processors with SSSE3 and SSE4.1 read the usual numbers with vector
// instructions, chosen at run time; the others with the portable reading.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZORVEL_SCAN_SSSE3 1
#include <immintrin.h>
#endif

constexpr KeywordEntry g_keywordTable[kKeywordTableSize] = {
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

// The first position from p on that holds no space.
inline int SkipSpaces(const char* line, int p)
{
    while (IsSpace(line[p]))
        ++p;
    return p;
}

// Exponent digits beyond this change nothing: every finite nonzero float
// reaches 0 or infinity long before, for any number a line can hold.
constexpr std::int32_t kExponentCap = 100000;

// Fraction digits past this divisor do not count as "nonzero" when a second
// decimal point asks whether the fraction so far was zero (a point after a
// zero fraction starts the fraction again). The value takes every digit.
constexpr double kDivisorCap = 1e30;

// Significant digits kept for the conversion. The float nearest to a
// decimal number is decided by at most about 112 significant digits (the
// longest exact halfway point between two floats); digits beyond the kept
// ones only tell whether the number lies above such a point, which one
// nonzero digit appended in their place keeps.
constexpr int kKeptDigits = 160;

// Decimal exponents beyond which every nonzero number is past the float
// range: 1e39 is above the largest float, 1e-46 below half the smallest.
constexpr int kOverflowExp10 = 39;

// The float nearest to the decimal number digits[0..count) x 10^exp10 (a
// whole number of digits, no sign), round to nearest with ties to even; the
// sign applied after. Beyond the float range: infinity, or zero below it.
float NearestFloat(const char* digits, int count, std::int32_t exp10, bool negative)
{
    if (count == 0)
        return negative ? -0.0f : 0.0f;
    // Where the leading digit stands: 10^lead <= |value| < 10^(lead + 1).
    const std::int64_t lead = std::int64_t{exp10} + count - 1;
    float value = 0.0f;
    if (lead >= kOverflowExp10) {
        value = std::numeric_limits<float>::infinity();
    } else if (lead >= -kOverflowExp10 - 8) {
        char text[kKeptDigits + 16];
        std::memcpy(text, digits, static_cast<std::size_t>(count));
        char* end = text + count;
        *end++ = 'e';
        end = std::to_chars(end, text + sizeof text, exp10).ptr;
        const auto res = std::from_chars(text, end, value);
        if (res.ec == std::errc::result_out_of_range)
            value = lead > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    return negative ? -value : value;
}

// Exact powers of ten as floats: the product or quotient of two exact
// floats is rounded once, so it is the float nearest the decimal value.
constexpr float kFloatPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// Whole numbers up to this are exact as floats.
constexpr std::uint32_t kExactFloatInt = 1u << 24;

// 10^-22 to 10^8 as the nearest doubles (from 10^0 on, exact).
constexpr int kDoublePowersOfTenLow = -22;
constexpr int kDoublePowersOfTenHigh = 8;
constexpr double kDoublePowersOfTen[] = {1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12,
                                         1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,
                                         1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8};
static_assert(std::size(kDoublePowersOfTen) == kDoublePowersOfTenHigh - kDoublePowersOfTenLow + 1);

// The float nearest to mantissa x 10^exp10 the general way, from the
// mantissa's digits.
float NearestFloatOfDigits(std::uint32_t mantissa, std::int32_t exp10, bool negative)
{
    char digits[16];
    const auto res = std::to_chars(digits, digits + sizeof digits, mantissa);
    return NearestFloat(digits, static_cast<int>(res.ptr - digits), exp10, negative);
}

// The float nearest to mantissa x 10^exp10 (mantissa <= 2^24, exp10 from
// kDoublePowersOfTenLow to kDoublePowersOfTenHigh) without a division. From
// 10^0 on, the double product q is exact (below 2^53), so rounding it to a
// float is rounding the number once. Below 10^0, q is within 3 units in its
// last place of the true value x (two roundings of 2^-53 each), and far
// inside the range of normal floats. A float rounds to the nearest one by
// where it stands between the midpoints of adjacent floats; every such
// midpoint is a double whose significand has bit 28 as its lowest one set.
// When q is more than 16 units from any midpoint, none lies between q and
// x, so both round to the same float: q's. Otherwise the value is rounded
// the exact way: by one division of two exact floats down to 10^-10, from
// its digits below.
inline float NearestFloatScaled(std::uint32_t mantissa, std::int32_t exp10)
{
    const double q = static_cast<double>(mantissa) * kDoublePowersOfTen[exp10 - kDoublePowersOfTenLow];
    std::uint64_t bits = 0;
    std::memcpy(&bits, &q, sizeof bits);
    constexpr std::uint64_t kLowMask = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t kMidpoint = std::uint64_t{1} << 28;
    const std::uint64_t low = bits & kLowMask;
    const std::uint64_t distance = low > kMidpoint ? low - kMidpoint : kMidpoint - low;
    if (distance > 16) [[likely]]
        return static_cast<float>(q);
    if (exp10 < -10)
        return NearestFloatOfDigits(mantissa, exp10, false);
    const auto m = static_cast<float>(mantissa);
    return exp10 >= 0 ? m * kFloatPowersOfTen[exp10] : m / kFloatPowersOfTen[-exp10];
}

// The float nearest to mantissa x 10^exp10, with a fast path for the usual
// case (a mantissa exact as a float, a scale from 10^-22 to 10^10).
float NearestFloat(std::uint32_t mantissa, std::int32_t exp10, bool negative)
{
    if (mantissa <= kExactFloatInt && exp10 >= kDoublePowersOfTenLow && exp10 <= 10) {
        const float v = exp10 <= kDoublePowersOfTenHigh ? NearestFloatScaled(mantissa, exp10)
                                                        : static_cast<float>(mantissa) * kFloatPowersOfTen[exp10];
        return negative ? -v : v;
    }
    return NearestFloatOfDigits(mantissa, exp10, negative);
}

// Stores the float nearest to d.dddddd e(+/-)exp, the number printf's %e
// writes with 7 significant digits (mantissa holds its 7 digits), with the
// sign bit of negative: -0 stays -0. The mantissa is below 2^24, an exact
// float, and so is 10^k up to 10^10: their quotient or product, rounded once
// by the one IEEE operation, is the float nearest the text. Inlined, as it
// runs once for nearly every number of a file.
[[gnu::always_inline]] inline void StoreHtkReal(float* out, std::uint32_t mantissa, std::int32_t exp, bool expNegative,
                                                bool negative)
{
    // The exponent's sign by arithmetic: it comes in no order a processor
    // could guess.
    const std::int32_t minus = -static_cast<std::int32_t>(expNegative);
    const std::int32_t exp10 = ((exp ^ minus) - minus) - 6;
    float v = 0.0f;
    if (exp10 < 0 && exp10 >= -10) [[likely]]
        v = static_cast<float>(mantissa) / kFloatPowersOfTen[-exp10];
    else if (exp10 >= 0 && exp10 <= 10)
        v = static_cast<float>(mantissa) * kFloatPowersOfTen[exp10];
    else
        v = NearestFloat(mantissa, exp10, false);
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    bits |= static_cast<std::uint32_t>(negative) << 31;
    std::memcpy(out, &bits, sizeof bits);
}

// The number being read by ReadReal, one byte at a time: its significant
// digits as text, and the power of ten they stand at.
struct RealState {
    int sign = 0;                 // 0 while not started
    char digits[kKeptDigits + 1]; // significant digits, leading zeros dropped; room for one more
    int count = 0;
    bool dropped = false;         // a nonzero digit beyond the kept ones
    std::int32_t scale = 0;       // the value is digits x 10^(scale + exponent)
    double divisor = 0.0;         // 0 until a decimal point; counts fraction digits
    bool fracNonZero = false;     // a nonzero fraction digit within kDivisorCap
    int pointCount = 0;           // count, scale and dropped where the fraction
    std::int32_t pointScale = 0;  // began, to start it again
    bool pointDropped = false;
    bool exponent = false;
    int expSign = 0;
    std::int32_t expValue = 0;
};

inline void KeepDigit(RealState& s, int d)
{
    if (s.count < kKeptDigits)
        s.digits[s.count++] = static_cast<char>('0' + d);
    else if (d != 0)
        s.dropped = true;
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
            s.fracNonZero = s.fracNonZero || d != 0;
            s.divisor *= 10.0;
        }
        if (s.count < kKeptDigits) {
            if (s.count > 0 || d != 0)
                KeepDigit(s, d);
            --s.scale;
        } else if (d != 0) {
            s.dropped = true;
        }
    } else if (s.count < kKeptDigits) {
        if (s.count > 0 || d != 0)
            KeepDigit(s, d);
    } else {
        s.dropped = s.dropped || d != 0;
        ++s.scale;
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
        if (s.fracNonZero)
            return RealStep::End;
        if (s.divisor != 0.0) {
            // A point after a zero fraction: the fraction starts again.
            s.count = s.pointCount;
            s.scale = s.pointScale;
            s.dropped = s.pointDropped;
        } else {
            s.pointCount = s.count;
            s.pointScale = s.scale;
            s.pointDropped = s.dropped;
        }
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

float RealValue(RealState& s)
{
    std::int32_t scale = s.scale;
    if (s.dropped) {
        // One nonzero digit stands for the nonzero digits beyond the kept ones.
        s.digits[s.count++] = '1';
        --scale;
    }
    const std::int32_t exp = s.exponent ? (s.expSign < 0 ? -s.expValue : s.expValue) : 0;
    return NearestFloat(s.digits, s.count, scale + exp, s.sign < 0);
}

// Passes over the spaces from p on and a sign after them; *negative tells
// whether the sign was a minus. The position after them.
inline int SkipSpacesAndSign(const char* line, int p, bool* negative)
{
    p = SkipSpaces(line, p);
    if (line[p] == '-' || line[p] == '+')
        *negative = line[p++] == '-';
    return p;
}

// The form HTK writes, [+-]D.F...e[+-]X.. with 1 to 7 fraction digits and 1 to
// 3 exponent digits, read in one go. False (nothing written) when the bytes are
// not exactly that form, or the byte after it would carry the number on; the
// general loop then reads it.
bool ReadHtkForm(float* out, const char* line, int* pos)
{
    bool negative = false;
    int p = SkipSpacesAndSign(line, *pos, &negative);
    if (!IsDigit(line[p]) || line[p + 1] != '.')
        return false;
    std::uint32_t mantissa = static_cast<std::uint32_t>(line[p] - '0');
    p += 2;
    int digits = 0;
    for (; IsDigit(line[p]) && digits < 7; ++p, ++digits)
        mantissa = mantissa * 10u + static_cast<std::uint32_t>(line[p] - '0');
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
    *out = NearestFloat(mantissa, (expSign < 0 ? -exp10 : exp10) - digits, negative);
    *pos = p;
    return true;
}

inline char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when line from p on starts with word (lower case) in any case.
bool StartsWithWord(const char* line, int p, const char* word)
{
    for (; *word != '\0'; ++word, ++p) {
        if (Lower(line[p]) != *word)
            return false;
    }
    return true;
}

inline bool IsWordByte(char c)
{
    return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'z') || c == '_';
}

// "nan", "inf" and "infinity" in any case, with a sign or none, as C's
// printf writes them and strtof reads them ("nan(...)" too); a word that
// only begins so ("information") is none. Spaces before it are passed over.
bool ReadNonFinite(float* out, const char* line, int* pos)
{
    bool negative = false;
    int p = SkipSpacesAndSign(line, *pos, &negative);
    float value = 0.0f;
    if (StartsWithWord(line, p, "nan")) {
        p += 3;
        if (line[p] == '(') {
            int q = p + 1;
            while (IsWordByte(line[q]))
                ++q;
            if (line[q] == ')')
                p = q + 1;
        }
        value = std::numeric_limits<float>::quiet_NaN();
    } else if (StartsWithWord(line, p, "inf")) {
        p += StartsWithWord(line, p, "infinity") ? 8 : 3;
        value = std::numeric_limits<float>::infinity();
    } else {
        return false;
    }
    if (IsWordByte(line[p]))
        return false;
    *out = negative ? -value : value;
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


namespace {

inline std::uint32_t DigitAt(const char* s, int i)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i]) - '0');
}

inline bool IsDigitAt(const char* s, int i)
{
    return DigitAt(s, i) <= 9;
}

// The exact text printf's "%e" writes, [+-]D.DDDDDDe[+-]DD, from s on (no
// spaces before it), with a byte after it that ends the number: the value
// and the bytes taken, or 0 when the text is any other form (ReadHtkForm
// then reads it the general way). The tests run left to right and stop at
// the first that fails, so no byte past a NUL is looked at.
inline int ReadPrintfForm(float* out, const char* s)
{
    // Signs by arithmetic, not branches: they come in no order a processor
    // could guess.
    const bool negative = s[0] == '-';
    const int p = static_cast<int>(negative) | static_cast<int>(s[0] == '+');
    const char* t = s + p;
    if (!(IsDigitAt(t, 0) && t[1] == '.' && IsDigitAt(t, 2) && IsDigitAt(t, 3) && IsDigitAt(t, 4)
          && IsDigitAt(t, 5) && IsDigitAt(t, 6) && IsDigitAt(t, 7) && (t[8] == 'e' || t[8] == 'E')
          && (t[9] == '-' || t[9] == '+') && IsDigitAt(t, 10) && IsDigitAt(t, 11)))
        return 0;
    const char next = t[12];
    if (IsDigit(next) || next == '.' || next == ',' || next == 'e' || next == 'E')
        return 0;
    const std::uint32_t mantissa = DigitAt(t, 0) * 1000000u + DigitAt(t, 2) * 100000u + DigitAt(t, 3) * 10000u
                                   + DigitAt(t, 4) * 1000u + DigitAt(t, 5) * 100u + DigitAt(t, 6) * 10u
                                   + DigitAt(t, 7);
    const auto exp = static_cast<std::int32_t>(DigitAt(t, 10) * 10u + DigitAt(t, 11));
    StoreHtkReal(out, mantissa, exp, t[9] == '-', negative);
    return p + 12;
}

} // namespace

bool ReadReal(float* out, const char* line, int* pos)
{
    int q = SkipSpaces(line, *pos);
    if (const int len = ReadPrintfForm(out, line + q); len != 0) {
        *pos = q + len;
        return true;
    }
    if (ReadHtkForm(out, line, pos) || ReadNonFinite(out, line, pos))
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

namespace {

inline std::uint64_t Load8(const char* s)
{
    std::uint64_t w = 0;
    std::memcpy(&w, s, sizeof w);
    return w;
}

// True when each of the eight bytes of w is an ASCII digit.
inline bool AllDigits(std::uint64_t w)
{
    return ((w & 0xF0F0F0F0F0F0F0F0u) | (((w + 0x0606060606060606u) & 0xF0F0F0F0F0F0F0F0u) >> 4))
           == 0x3333333333333333u;
}

// The eight ASCII digits of w, the first in the lowest byte, as a number.
inline std::uint32_t EightDigits(std::uint64_t w)
{
    w -= 0x3030303030303030u;
    w = w * 10 + (w >> 8);
    w = (((w & 0x000000FF000000FFu) * (100 + (1000000ull << 32)))
         + (((w >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32))))
        >> 32;
    return static_cast<std::uint32_t>(w);
}

// ReadPrintfForm on a line with kScanPadding bytes after its NUL that may be
// read: the bytes are tested eight at a time. The form's twelve bytes hold
// no NUL, so no byte past the NUL decides anything but a mismatch.
inline int ReadPrintfFormPadded(float* out, const char* s)
{
    if constexpr (std::endian::native != std::endian::little) {
        return ReadPrintfForm(out, s);
    } else {
        const bool negative = s[0] == '-';
        const int p = static_cast<int>(negative) | static_cast<int>(s[0] == '+');
        const char* t = s + p;
        const std::uint64_t w1 = Load8(t);       // D.DDDDDD
        const std::uint64_t w2 = Load8(t + 8);   // e+DD and the byte after
        // The seven digits as eight, a '0' first: "0DDDDDDD".
        const std::uint64_t digits = (w1 & ~std::uint64_t{0xFFFF}) | ((w1 & 0xFF) << 8) | '0';
        const auto e = static_cast<char>(w2 & 0xFF);
        const auto expSign = static_cast<char>((w2 >> 8) & 0xFF);
        const auto expDigits = static_cast<std::uint32_t>((w2 >> 16) & 0xFFFF);
        const auto next = static_cast<char>((w2 >> 32) & 0xFF);
        if (!(static_cast<char>((w1 >> 8) & 0xFF) == '.' && AllDigits(digits) && (e == 'e' || e == 'E')
              && (expSign == '-' || expSign == '+') && (expDigits & 0xF0F0u) == 0x3030u
              && ((expDigits + 0x0606u) & 0xF0F0u) == 0x3030u))
            return 0;
        if (IsDigit(next) || next == '.' || next == ',' || next == 'e' || next == 'E')
            return 0;
        const std::uint32_t mantissa = EightDigits(digits);
        const auto exp = static_cast<std::int32_t>((expDigits & 0x0F) * 10u + ((expDigits >> 8) & 0x0F));
        StoreHtkReal(out, mantissa, exp, expSign == '-', negative);
        return p + 12;
    }
}

#if defined(ZORVEL_SCAN_SSSE3)
// The printf form read with vector instructions, all sixteen bytes from t
// (the number after its sign) at once: 0 when they are not D.DDDDDDe+DD and
// a byte that ends the number, else 12 and the value stored as
// StoreHtkReal stores it.
[[gnu::target("ssse3,sse4.1"), gnu::always_inline]] inline int ReadPrintfFormVector(float* out, const char* t,
                                                                                     bool negative)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
    // '.' at 1, '+' at 9, and at 12 a '.' that would carry the number on.
    // Where a mark is tested, every pattern holds a byte that belongs there:
    // a 0 would take a NUL for the mark.
    const __m128i eq1 = _mm_cmpeq_epi8(v, _mm_setr_epi8(0, '.', 0, 0, 0, 0, 0, 0, 'e', '+', 0, 0, '.', 0, 0, 0));
    // '-' at 9, ',' at 12.
    const __m128i eq2 = _mm_cmpeq_epi8(v, _mm_setr_epi8(0, '.', 0, 0, 0, 0, 0, 0, 'e', '-', 0, 0, ',', 0, 0, 0));
    // 'e' or 'E' at 8, and at 12.
    const __m128i eq3 = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)),
                                       _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 'e', 0, 0, 0, 'e', 0, 0, 0));
    const auto digits = static_cast<std::uint32_t>(_mm_movemask_epi8(isDigit));
    const auto marks = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(eq1, eq2), eq3)));
    // Digits at 0, 2-7, 10 and 11, the marks at 1, 8 and 9, and at 12 none
    // of either.
    if (((digits & 0x1CFDu) | (marks & 0x1302u)) != 0x0FFFu)
        return 0;
    // "0" d0 | d2 d3 | d4 d5 | d6 d7 | d10 d11 as pairs of bytes, each pair
    // made a number of two digits, then pairs of those a number of four.
    const __m128i picked = _mm_shuffle_epi8(d, _mm_setr_epi8(-1, 0, 2, 3, 4, 5, 6, 7, 10, 11, -1, -1, -1, -1, -1, -1));
    const __m128i pairs = _mm_maddubs_epi16(picked, _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 0, 0, 0, 0, 0, 0));
    const __m128i quads = _mm_madd_epi16(pairs, _mm_setr_epi16(100, 1, 100, 1, 1, 0, 0, 0));
    const auto mantissa = static_cast<std::uint32_t>(_mm_cvtsi128_si32(quads)) * 10000u
                          + static_cast<std::uint32_t>(_mm_extract_epi32(quads, 1));
    const auto exp = static_cast<std::int32_t>(_mm_extract_epi32(quads, 2));
    StoreHtkReal(out, mantissa, exp, t[9] == '-', negative);
    return 12;
}

// The usual case of ReadRealVectorImpl on a padded line, with vector
// instructions: what it reads and where it stops are those of the loop
// below.
[[gnu::target("ssse3,sse4.1")]] int ReadPrintfRunVector(float* out, int count, const char* line, int* pos)
{
    int n = 0;
    int p = *pos;
    while (n < count) {
        int q = SkipSpaces(line, p);
        const auto c0 = static_cast<unsigned char>(line[q]);
        const bool negative = c0 == '-';
        const int sign = static_cast<int>(negative) | static_cast<int>(c0 == '+');
        const int len = ReadPrintfFormVector(&out[n], line + q + sign, negative);
        if (len == 0)
            break;
        p = q + sign + len;
        ++n;
    }
    *pos = p;
    return n;
}

bool HasVectorScan()
{
    static const bool has = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
    return has;
}

bool HasWideScan()
{
    static const bool has = HasVectorScan() && __builtin_cpu_supports("avx2");
    return has;
}

// 10^index in each lane, index from 0 to 10: kFloatPowersOfTen's first
// eight entries for 0 to 7, its last eight for 8 to 10.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256 PowersOfTen(__m256i index)
{
    static_assert(std::size(kFloatPowersOfTen) == 11);
    const __m256 low = _mm256_permutevar8x32_ps(_mm256_loadu_ps(kFloatPowersOfTen), index);
    const __m256 high = _mm256_permutevar8x32_ps(_mm256_loadu_ps(kFloatPowersOfTen + 3),
                                                 _mm256_sub_epi32(index, _mm256_set1_epi32(3)));
    return _mm256_blendv_ps(low, high, _mm256_castsi256_ps(_mm256_cmpgt_epi32(index, _mm256_set1_epi32(7))));
}

// Where the 'e's stand on the line from q on (q + 1 <= length, line[length]
// its first NUL), in order: up to max of them (max from 1 to kMaxMarks) into
// marks, which must have room for kMaxMarks + 64. Bytes are compared 64 at a
// time and the positions written without branches, as their count per
// block varies. Returns how many were written.
constexpr int kMaxMarks = 64;

[[gnu::target("avx2"), gnu::always_inline]] inline int GatherMarks(int* marks, int max, const char* line, int length,
                                                                    int q)
{
    const int limit = length - q;
    const int readable = limit + 1 + kScanPadding;
    if (readable < 32)
        return 0; // not room for two numbers: read one at a time
    const char* bytes = line + q;
    const __m256i e = _mm256_set1_epi8('e');
    int got = 0;
    for (int offset = 0; offset < limit && got < max; offset += 64) {
        std::uint64_t bits = 0;
        for (int half = 0; half < 2; ++half) {
            const int at = offset + 32 * half;
            std::uint32_t found = 0;
            if (at >= limit) {
                found = 0;
            } else if (at + 32 <= readable) {
                const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
                found = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, e)));
            } else {
                // The 32 bytes that end where reading must stop, the marks
                // shifted into place.
                const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + readable - 32));
                found = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, e))) >> (at + 32 - readable);
            }
            bits |= std::uint64_t{found} << (32 * half);
        }
        // No 'e' at or past the NUL counts: the bytes there are not the line's.
        if (limit - offset < 64)
            bits &= (std::uint64_t{1} << (limit - offset)) - 1;
        const int count = std::popcount(bits);
        int* out = marks + got;
        for (int i = 0; i < 8; ++i) {
            out[i] = q + offset + std::countr_zero(bits);
            bits &= bits - 1;
        }
        for (int i = 8; bits != 0; ++i) {
            out[i] = q + offset + std::countr_zero(bits);
            bits &= bits - 1;
        }
        got += count;
    }
    return got < max ? got : max;
}

// Bytes of a number's sixteen-byte window, from nine before its 'e': the
// byte before it or its sign (0), the leading digit (1), the point (2), six
// digits (3-8), the 'e' (9), the exponent's sign (10) and digits (11, 12),
// and the byte after it (13), which must be a space or the line's NUL.
// Each mask holds 0xFF where its test applies; freeBytes where none does.
#define ZORVEL_WINDOW_BYTES(b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15)                  \
    _mm256_setr_epi8(b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15, b0, b1, b2, b3, b4, b5, \
                     b6, b7, b8, b9, b10, b11, b12, b13, b14, b15)

// The numbers of the next want (1 to 8) 'e's on the line, kIn their
// positions (each before the line's NUL at line[length]), read at once in
// the printf form: each window tested and its digits turned into a number
// with vector instructions, eight lanes converted together. It reads what
// ReadPrintfRunVector would, with the same values, so the run must be
// exactly that form: the first number at q (with its sign or without), each
// next one right after the one space byte that ends the one before. Returns
// the position after the last number, or -1 (nothing written) when the
// bytes are any other way.
[[gnu::target("avx2"), gnu::always_inline]] inline int ReadPrintfBatch(float* out, int want, const char* line,
                                                                        const int* kIn, int q)
{
    // The windows start no earlier than a byte before q, which the line
    // holds: the first 'e' must stand at least eight bytes after q.
    if (q < 1 || kIn[0] < q + 8)
        return -1;
    int k[8];
    for (int i = 0; i < 8; ++i)
        k[i] = kIn[i < want ? i : want - 1]; // lanes past the numbers repeat the last one

    const __m256i zero = _mm256_set1_epi8('0');
    const __m256i nine = _mm256_set1_epi8(9);
    const __m256i space = _mm256_set1_epi8(' ');
    const __m256i dot = _mm256_set1_epi8('.');
    const __m256i minusSign = _mm256_set1_epi8('-');
    const __m256i plusSign = _mm256_set1_epi8('+');
    const __m256i digitBytes = ZORVEL_WINDOW_BYTES(0, -1, 0, -1, -1, -1, -1, -1, -1, 0, 0, -1, -1, 0, 0, 0);
    const __m256i dotBytes = ZORVEL_WINDOW_BYTES(0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i signBytes = ZORVEL_WINDOW_BYTES(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0);
    const __m256i endBytes = ZORVEL_WINDOW_BYTES(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0);
    const __m256i freeBytes = ZORVEL_WINDOW_BYTES(-1, 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, -1);
    // "0" D | D D | D D | D D | exponent digits, as pairs of bytes.
    const __m256i pick = ZORVEL_WINDOW_BYTES(-1, 1, 3, 4, 5, 6, 7, 8, 11, 12, -1, -1, -1, -1, -1, -1);
    // The number's and the exponent's minus into the window's last four bytes.
    const __m256i pickMinus = ZORVEL_WINDOW_BYTES(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 10, -1, -1);
    const __m256i tens = ZORVEL_WINDOW_BYTES(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 0, 0, 0, 0, 0, 0);
    const __m256i hundreds = _mm256_setr_epi16(100, 1, 100, 1, 1, 0, 0, 0, 100, 1, 100, 1, 1, 0, 0, 0);

    // Lanes i and i + 4 share a register, so that the unpacking below puts
    // the eight numbers in order.
    __m256i quads[4];
    std::uint32_t allOk = ~0u;
    std::uint32_t signs = 0;
    for (int j = 0; j < 4; ++j) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + k[j] - 9));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + k[j + 4] - 9));
        const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
        const __m256i d = _mm256_sub_epi8(v, zero);
        const __m256i isDigit = _mm256_cmpeq_epi8(_mm256_min_epu8(d, nine), d);
        const __m256i isMinus = _mm256_cmpeq_epi8(v, minusSign);
        const __m256i isSign = _mm256_or_si256(isMinus, _mm256_cmpeq_epi8(v, plusSign));
        const __m256i isEnd = _mm256_cmpeq_epi8(_mm256_min_epu8(v, space), v); // 0 to 32
        const __m256i ok = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(isDigit, digitBytes), _mm256_and_si256(_mm256_cmpeq_epi8(v, dot), dotBytes)),
            _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(isSign, signBytes), _mm256_and_si256(isEnd, endBytes)),
                            freeBytes));
        allOk &= static_cast<std::uint32_t>(_mm256_movemask_epi8(ok));
        const auto signMask = static_cast<std::uint32_t>(_mm256_movemask_epi8(isSign));
        signs |= ((signMask & 1u) << j) | (((signMask >> 16) & 1u) << (j + 4));
        const __m256i pairs = _mm256_maddubs_epi16(_mm256_shuffle_epi8(d, pick), tens);
        quads[j] = _mm256_or_si256(_mm256_madd_epi16(pairs, hundreds), _mm256_shuffle_epi8(isMinus, pickMinus));
    }
    if (allOk != ~0u)
        return -1;
    // The first number starts at q, with its sign or without; each next one
    // right after the one space byte that ends the one before.
    std::uint32_t bad = static_cast<std::uint32_t>(k[0] - 8 - static_cast<int>(signs & 1u)) ^ static_cast<std::uint32_t>(q);
    for (int i = 1; i < want; ++i)
        bad |= static_cast<std::uint32_t>(k[i] - k[i - 1]) ^ (13u + ((signs >> i) & 1u));
    if (bad != 0)
        return -1;

    // [hi, lo, exponent, minus flags] per lane, unpacked into one register
    // each, lanes in order.
    const __m256i a = _mm256_unpacklo_epi32(quads[0], quads[1]);
    const __m256i b = _mm256_unpacklo_epi32(quads[2], quads[3]);
    const __m256i c = _mm256_unpackhi_epi32(quads[0], quads[1]);
    const __m256i f = _mm256_unpackhi_epi32(quads[2], quads[3]);
    const __m256i mantissa = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_unpacklo_epi64(a, b), _mm256_set1_epi32(10000)),
                                              _mm256_unpackhi_epi64(a, b));
    const __m256i exp = _mm256_unpacklo_epi64(c, f);
    const __m256i flags = _mm256_unpackhi_epi64(c, f);
    const __m256i expMinus = _mm256_srai_epi32(_mm256_slli_epi32(flags, 16), 31);
    const __m256i exp10 = _mm256_sub_epi32(_mm256_sub_epi32(_mm256_xor_si256(exp, expMinus), expMinus), _mm256_set1_epi32(6));
    // As StoreHtkReal: the mantissa and 10^|exp10| are exact floats, so one
    // division or one product rounds the number once (the other operand 1).
    const __m256i ten = _mm256_set1_epi32(10);
    const __m256i none = _mm256_setzero_si256();
    const __m256i divide = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(none, exp10), none), ten);
    const __m256i multiply = _mm256_min_epi32(_mm256_max_epi32(exp10, none), ten);
    __m256 value = _mm256_mul_ps(_mm256_div_ps(_mm256_cvtepi32_ps(mantissa), PowersOfTen(divide)), PowersOfTen(multiply));
    value = _mm256_or_ps(value, _mm256_castsi256_ps(_mm256_slli_epi32(flags, 31)));
    const std::uint32_t lanes = (1u << want) - 1;
    if (want == 8) {
        _mm256_storeu_ps(out, value);
    } else {
        const __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(want), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        _mm256_maskstore_ps(out, keep, value);
    }
    // Scales beyond 10^+-10 the general way.
    const __m256i inRange = _mm256_cmpeq_epi32(_mm256_or_si256(divide, multiply),
                                                _mm256_abs_epi32(exp10));
    const auto outside = ~static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(inRange))) & lanes;
    if (outside != 0) [[unlikely]] {
        alignas(32) std::int32_t mantissas[8];
        alignas(32) std::int32_t exps[8];
        alignas(32) std::int32_t minus[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(mantissas), mantissa);
        _mm256_store_si256(reinterpret_cast<__m256i*>(exps), exp);
        _mm256_store_si256(reinterpret_cast<__m256i*>(minus), flags);
        for (std::uint32_t m = outside; m != 0; m &= m - 1) {
            const int i = std::countr_zero(m);
            StoreHtkReal(&out[i], static_cast<std::uint32_t>(mantissas[i]), exps[i], (minus[i] & 0xFF00) != 0,
                         (minus[i] & 0xFF) != 0);
        }
    }
    return k[want - 1] + 4;
}

#undef ZORVEL_WINDOW_BYTES

// ReadPrintfRunVector eight numbers at a time where they come in the
// printf form one space byte apart; other runs one number at a time, as
// there. The same numbers and position.
[[gnu::target("avx2")]] int ReadPrintfRunWide(float* out, int count, const char* line, int length, int* pos)
{
    int marks[kMaxMarks + 64];
    int n = 0;
    int p = *pos;
    while (n < count) {
        int q = SkipSpaces(line, p);
        const int gathered = q < length ? GatherMarks(marks, count - n < kMaxMarks ? count - n : kMaxMarks, line, length, q) : 0;
        int used = 0;
        while (used < gathered) {
            const int want = gathered - used < 8 ? gathered - used : 8;
            const int end = ReadPrintfBatch(out + n, want, line, marks + used, q);
            if (end < 0)
                break;
            n += want;
            used += want;
            p = end;
            q = end + 1;
        }
        if (gathered > 0 && used == gathered)
            continue;
        const int want = count - n < 8 ? count - n : 8;
        const int read = ReadPrintfRunVector(out + n, want, line, &p);
        n += read;
        if (read < want)
            break;
    }
    *pos = p;
    return n;
}
#endif

// How the usual numbers are read: byte by byte (a plain line), eight bytes
// at a time (a padded line), with vector instructions one number at a time
// (a padded line) or eight at a time (a padded line of known length).
enum class Scan { Plain, Padded, Vector, Wide };

template <Scan How>
int ReadRealVectorImpl(float* out, int count, const char* line, int* pos, int length = 0)
{
    constexpr bool Padded = How != Scan::Plain;
    int n = 0;
    // The usual case first: numbers as printf writes them, one space apart.
#if defined(ZORVEL_SCAN_SSSE3)
    if constexpr (How == Scan::Wide)
        n = ReadPrintfRunWide(out, count, line, length, pos);
    else if constexpr (How == Scan::Vector)
        n = ReadPrintfRunVector(out, count, line, pos);
    else
#endif
    {
        int p = *pos;
        while (n < count) {
            int q = SkipSpaces(line, p);
            const int len = Padded ? ReadPrintfFormPadded(&out[n], line + q) : ReadPrintfForm(&out[n], line + q);
            if (len == 0)
                break;
            p = q + len;
            ++n;
        }
        *pos = p;
    }
    while (n < count) {
        if (ReadHtkForm(&out[n], line, pos) || ReadNonFinite(&out[n], line, pos)) {
            ++n;
            continue;
        }
        const int p = SkipSpaces(line, *pos);
        const char c = line[p];
        if (!IsDigit(c) && c != '+' && c != '-' && c != '.' && c != ',')
            break; // the end of the line, or a word that is no number
        int q = p;
        if (!ReadReal(&out[n], line, &q))
            break;
        *pos = q;
        ++n;
    }
    return n;
}

} // namespace

int ReadRealVector(float* out, int count, const char* line, int* pos)
{
    return ReadRealVectorImpl<Scan::Plain>(out, count, line, pos);
}

int ReadRealVectorPadded(float* out, int count, const char* line, int* pos)
{
    return ReadRealVectorPadded(out, count, line, *pos + static_cast<int>(std::strlen(line + *pos)), pos);
}

int ReadRealVectorPadded(float* out, int count, const char* line, int length, int* pos)
{
#if defined(ZORVEL_SCAN_SSSE3)
    if (HasWideScan())
        return ReadRealVectorImpl<Scan::Wide>(out, count, line, pos, length);
    if (HasVectorScan())
        return ReadRealVectorImpl<Scan::Vector>(out, count, line, pos);
#else
    (void)length;
#endif
    return ReadRealVectorImpl<Scan::Padded>(out, count, line, pos);
}

int ReadRealVectorPaddedPortable(float* out, int count, const char* line, int* pos)
{
    return ReadRealVectorImpl<Scan::Padded>(out, count, line, pos);
}

namespace {

// The keywords by first letter and length: each bucket lists the table
// entries (their index plus one) whose text starts with that capital and
// has that many bytes, so a keyword is found with one or two compares.
constexpr int kKeywordBucketDepth = 3;

struct KeywordIndex {
    std::uint8_t entries[26][kMaxTagText + 1][kKeywordBucketDepth] = {};
    bool overflow = false;
};

constexpr KeywordIndex MakeKeywordIndex()
{
    KeywordIndex index;
    for (int i = 0; i < kKeywordTableSize; ++i) {
        const char* text = g_keywordTable[i].text;
        int len = 0;
        while (text[len] != '\0')
            ++len;
        if (len == 0)
            continue; // the closing entry: an empty keyword reads as none
        if (text[0] < 'A' || text[0] > 'Z' || len > kMaxTagText) {
            index.overflow = true;
            continue;
        }
        std::uint8_t* bucket = index.entries[text[0] - 'A'][len];
        int k = 0;
        while (k < kKeywordBucketDepth && bucket[k] != 0)
            ++k;
        if (k == kKeywordBucketDepth)
            index.overflow = true;
        else
            bucket[k] = static_cast<std::uint8_t>(i + 1);
    }
    return index;
}

constexpr KeywordIndex kKeywordIndex = MakeKeywordIndex();
static_assert(!kKeywordIndex.overflow, "a keyword bucket is full, or a keyword is no capital word");

// The id of the keyword text[0..len) (capitals as in the table), or KW_NONE.
int KeywordId(const char* text, int len)
{
    if (len <= 0 || len > kMaxTagText || text[0] < 'A' || text[0] > 'Z')
        return KW_NONE;
    for (const std::uint8_t entry : kKeywordIndex.entries[text[0] - 'A'][len]) {
        if (entry == 0)
            break;
        const KeywordEntry& keyword = g_keywordTable[entry - 1];
        if (std::memcmp(keyword.text, text, static_cast<std::size_t>(len)) == 0)
            return keyword.id;
    }
    return KW_NONE;
}

// The keyword in angle brackets from *pos on, spaces inside dropped; with
// anyCase, letters are compared as capitals.
int ReadTagText(const char* line, int* pos, bool anyCase)
{
    int p = SkipSpaces(line, *pos);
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
    const int id = KeywordId(text, len);
    if (id != KW_NONE)
        *pos = p;
    return id;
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
