// The Kaldi GMM model reader. The whole file is read into memory and parsed
// with one cursor that knows both of Kaldi's forms: in the text form tokens
// and numbers are separated by white space; in the binary form a token is
// followed by one space, an int32 is a size byte 4 and four bytes, a float a
// size byte 4 (or 8 for a double) and its bytes, and vectors and matrices are
// raw runs of numbers after a small header. Any stop throws a CKaldiStop with
// the position and the reason; the set is filled only after the last GMM.
#include "model/KaldiReader.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// The reader copies raw bytes straight into ints, floats and doubles with memcpy. That gives the
// file's values only when the host stores numbers little-endian too, so a big-endian build stops
// here instead of reading swapped values.
static_assert(std::endian::native == std::endian::little,
              "Kaldi's binary files hold little-endian numbers, read here as they lie");

namespace {

// Every failed check throws one of these. pos is a byte index into the file's data.
// ReadKaldiModelData turns it into a byte offset for the binary form and into a line number for
// the text form.
struct CKaldiStop {
    std::string reason;
    std::size_t pos;
};

// These are the six bytes that the C locale's isspace accepts, tested directly with no locale
// lookup.
bool IsSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Quotes at most 40 bytes of a token for a message. Bytes outside printable ASCII become '?', and
// "..." marks a cut. A 50-byte token shows its first 40 bytes followed by "...".
std::string Shown(std::string_view text)
{
    constexpr std::size_t kMost = 40;
    std::string shown;
    for (char c : text.substr(0, kMost))
        shown += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (text.size() > kMost)
        shown += "...";
    return "'" + shown + "'";
}

// The decimal digits at p, eight bytes at once (eight bytes must be
// readable): how many lead the bytes (0 to 8), their value in *value.
[[gnu::always_inline]] inline int EightDigits(const char* p, std::uint64_t* value)
{
    // The bytes are loaded in file order, so the first character lands in the lowest byte of
    // chunk. The static_assert above guarantees this.
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    // Subtracts '0' from every byte at once. A digit byte becomes 0 to 9; any other byte becomes
    // 0x80 or more, or borrows from the byte after it.
    const std::uint64_t digits = chunk - 0x3030303030303030ULL;
    // A byte below '0' borrows and one above '9' passes 0x80 once 0x76 is
    // added; borrows and carries only reach the bytes after it.
    const std::uint64_t nonDigit = (digits | (digits + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
    // countr_zero finds the lowest flagged byte, which is the first non-digit in text order. For
    // "123.4567", n is 3.
    const int n = nonDigit == 0 ? 8 : std::countr_zero(nonDigit) / 8;
    // A run that starts with a non-digit is empty: the value is 0 and p does not move.
    if (n == 0) {
        *value = 0;
        return 0;
    }
    // The n digits right-aligned behind zeros, then combined pairwise.
    std::uint64_t v = digits << (8 * (8 - n));
    // Each byte becomes ten times itself plus the byte after it. The even bytes then hold
    // two-digit pairs: for "123" they hold 0, 0, 1 and 23.
    v = v * 10 + (v >> 8);
    // The two products weight the pairs by 10^6, 10^4, 100 and 1 in their high 32 bits. Their sum
    // shifted down is the value: for "123", 1*100 + 23 = 123. Eight digits stay below 10^8, which
    // fits the uint32.
    v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32)))
         + (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >> 32;
    *value = static_cast<std::uint32_t>(v);
    return n;
}

// Appends the digits at p to *mantissa; the end of them. *count grows by
// their number (the mantissa is only right while it stays at 19 or below).
[[gnu::always_inline]] inline const char* Digits(const char* p, const char* last, std::uint64_t* mantissa, int* count)
{
    // kScale[n] shifts the digits read so far left by n places before the new block's value is
    // added.
    static constexpr std::uint64_t kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    // Blocks of eight are taken only while eight bytes are left, because EightDigits reads eight
    // bytes. A block with fewer than eight digits ends the run.
    while (last - p >= 8) {
        std::uint64_t v;
        const int n = EightDigits(p, &v);
        *mantissa = *mantissa * kScale[n] + v;
        *count += n;
        p += n;
        if (n < 8)
            return p;
    }
    // Fewer than eight bytes remain here, so they are read one by one. The unsigned cast makes
    // bytes below '0' wrap to large values, so the < 10 test rejects them too.
    while (p < last && static_cast<unsigned>(*p - '0') < 10) {
        *mantissa = *mantissa * 10 + static_cast<unsigned>(*p - '0');
        ++*count;
        ++p;
    }
    return p;
}

// Reads the number at [first, last) into *value, rounded correctly to a
// float; the end of the number, or nullptr when there is none. Plain
// decimals ("-4.60517", "6.636472e-05": at most 19 digits, a power of ten
// within 10^22) take one exact double operation, which rounds to the same
// float as the decimal unless it lands exactly halfway between two floats;
// those and every other form (inf, nan, long or far numbers) go through
// std::from_chars.
[[gnu::always_inline]] inline const char* ParseFloat(const char* first, const char* last, float* value)
{
    // Every power of ten up to 10^22 is an exact double, so a multiplication by one of them rounds
    // only once.
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    static constexpr double kInvPow10[] = {1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                           1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                           1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
    const char* p = first;
    // Only '-' is taken as a sign. Any other first byte goes to the digit readers or to
    // std::from_chars.
    const bool negative = p < last && *p == '-';
    if (negative)
        ++p;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int scale = 0;
    // Most numbers have one digit before the point ("0.5648371", "-4.60517").
    if (last - p >= 2 && static_cast<unsigned>(*p - '0') < 10 && p[1] == '.') {
        mantissa = static_cast<unsigned>(*p - '0');
        digits = 1;
        ++p;
    } else {
        p = Digits(p, last, &mantissa, &digits);
    }
    // Fraction digits join the mantissa, and scale counts them as a negative power. For "-4.60517"
    // the mantissa is 460517 and the scale is -5.
    if (p < last && *p == '.') {
        const int before = digits;
        p = Digits(p + 1, last, &mantissa, &digits);
        scale = before - digits;
    }
    // 19 decimal digits always fit in 64 bits; a 20th could overflow the mantissa. Longer numbers
    // leave the fast path.
    bool fast = digits > 0 && digits <= 19;
    if (fast && p < last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool expNegative = q < last && *q == '-';
        if (q < last && (*q == '-' || *q == '+'))
            ++q;
        int exponent = 0;
        const char* expStart = q;
        // Accumulation stops near 10000, which is already far outside the table. If more digits
        // follow, the next test sees a digit and the fast path is dropped.
        while (q < last && static_cast<unsigned>(*q - '0') < 10 && exponent < 10000)
            exponent = exponent * 10 + (*q++ - '0');
        // The exponent needs at least one digit and must end the digit run. For "6.636472e-05" the
        // mantissa is 6636472 and the scale is -6 - 5 = -11.
        fast = q != expStart && (q == last || static_cast<unsigned>(*q - '0') >= 10);
        scale += expNegative ? -exponent : exponent;
        p = q;
    }
    // A zero mantissa gives a signed zero whatever the exponent, so "-0.0e7" gives -0.0f.
    if (fast && mantissa == 0) {
        *value = negative ? -0.0f : 0.0f;
        return p;
    }
    // Mantissas up to 2^53 convert to double exactly. With |scale| ≤ 22, a positive scale costs
    // one exactly rounded multiplication.
    if (fast && mantissa <= (std::uint64_t{1} << 53) && scale >= -22 && scale <= 22) {
        const auto m = static_cast<double>(mantissa);
        // A division is slow: the product with the rounded 10^-k is within
        // two units of the last place of the quotient, and rounds to the
        // same float unless it lies that close to a halfway point (the 29
        // bits a float drops: a one, then 28 zeros); then the quotient.
        double r = scale < 0 ? m * kInvPow10[-scale] : m * kPow10[scale];
        std::uint64_t bits;
        std::memcpy(&bits, &r, 8);
        // The low 29 bits are the ones a float drops. When they lie within four units either side
        // of the halfway pattern 0x10000000, the product of the rounded 10^-k could land on the
        // wrong side, so the exact quotient replaces it.
        if (scale < 0 && static_cast<std::uint32_t>((bits & 0x1fffffffu) - 0x10000000u + 4u) <= 8u) {
            r = m / kPow10[-scale];
            std::memcpy(&bits, &r, 8);
        }
        // Within the normal floats, and not exactly halfway between two of
        // them: one exact operation rounds to the same float as the decimal.
        const bool halfway = (bits & 0x1fffffffu) == 0x10000000u;
        // 0x1p-126 is the smallest normal float. Smaller results and results from 2^127 upward are
        // left to std::from_chars.
        if (r >= 0x1p-126 && r < 0x1p127 && !halfway) {
            const auto f = static_cast<float>(r);
            *value = negative ? -f : f;
            return p;
        }
    }
    // std::from_chars starts again from first, not from p, so it sees the sign and the whole text.
    // It also reads "inf" and "nan", which the fast path never takes.
    const auto [end, ec] = std::from_chars(first, last, *value);
    // std::from_chars leaves *value unset on this error. strtod gets a string holding only the
    // number's bytes, and its double is narrowed to float.
    if (ec == std::errc::result_out_of_range)  // beyond the floats: infinity or zero, as strtod gives them
        *value = static_cast<float>(std::strtod(std::string(first, end).c_str(), nullptr));
    else if (ec != std::errc())
        return nullptr;
    return end;
}

// One cursor over the file's bytes, text or binary.
class CKaldiInput {
public:
    // A binary file begins with the two-byte mark "\0B", so its cursor starts past that mark.
    CKaldiInput(const char* data, std::size_t size, bool binary)
        : m_data(data), m_size(size), m_pos(binary ? 2 : 0), m_binary(binary)
    {
    }

    bool Binary() const { return m_binary; }
    std::size_t LineEnds() const { return m_lineEnds; }
    std::size_t Pos() const { return m_pos; }

    // Fail points at m_start, the start of the item being read, so a bad value is reported where
    // it begins. FailAt takes an explicit position.
    [[noreturn]] void Fail(std::string reason) const { throw CKaldiStop{std::move(reason), m_start}; }
    [[noreturn]] void FailAt(std::size_t pos, std::string reason) const { throw CKaldiStop{std::move(reason), pos}; }

    // The next token; empty at the end of the file.
    std::string_view Token()
    {
        // Leading white space is skipped in both forms. In text form this is also where line ends
        // get counted.
        SkipSpace();
        m_start = m_pos;
        const std::size_t begin = m_pos;
        while (m_pos < m_size && !IsSpace(m_data[m_pos]))
            ++m_pos;
        const std::string_view token(m_data + begin, m_pos - begin);
        // A binary token is closed by one byte of white space, which is consumed. The next byte
        // may then be the size byte of a number.
        if (m_binary && !token.empty()) {
            // A token that runs to the end of a binary file has no closing byte, so it is rejected
            // here. A text token may end the file.
            if (m_pos >= m_size)
                Fail("the file ends after " + Shown(token) + ", before the space that follows a token");
            ++m_pos;  // the one space after a binary token
        }
        // An empty token means the end of the data. Callers report it as "the end of the file".
        return token;
    }

    void Expect(std::string_view wanted)
    {
        const std::string_view found = Token();
        if (found != wanted)
            Fail("expected " + std::string(wanted) + ", found " + (found.empty() ? "the end of the file" : Shown(found)));
    }

    std::int32_t Int(const char* what)
    {
        // Binary integers are a size byte of 4 followed by four little-endian bytes. Need checks
        // that all five bytes are present before any is read.
        if (m_binary) {
            m_start = m_pos;
            Need(5, what);
            const auto sizeByte = static_cast<unsigned char>(m_data[m_pos]);
            if (sizeByte != 4) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%02x", sizeByte);
                Fail(std::string("size byte ") + hex + " before " + what + ", expected 04 (a 32-bit signed integer)");
            }
            std::int32_t v;
            std::memcpy(&v, m_data + m_pos + 1, 4);
            m_pos += 5;
            return v;
        }
        const std::string_view token = Token();
        std::int32_t v = 0;
        // The whole token must parse. "12a" fails, and so does a value outside int32, because
        // std::from_chars reports it as out of range.
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
        if (token.empty())
            Fail(std::string("the file ends before ") + what);
        if (ec != std::errc() || end != token.data() + token.size())
            Fail(std::string("expected an integer for ") + what + ", found " + Shown(token));
        return v;
    }

    // A count: an int of at least 0 whose items, each at least perItem
    // bytes, the rest of the file could hold.
    std::int32_t Count(const char* what, std::size_t perItem)
    {
        // Both the sign and the bytes left are checked before any vector is sized from the count.
        // With perItem 10 and 100 bytes left, 10 is accepted and 11 is refused.
        const std::int32_t n = Int(what);
        if (n < 0)
            Fail(std::string(what) + " is " + std::to_string(n) + ", below 0");
        if (static_cast<std::uint64_t>(n) * perItem > m_size - m_pos)
            Fail(std::string(what) + " " + std::to_string(n) + " is more than the rest of the file could hold");
        return n;
    }

    float Float(const char* what)
    {
        // A binary number has a size byte of 4 for a float or 8 for a double. A double is narrowed
        // to float.
        if (m_binary) {
            m_start = m_pos;
            Need(1, what);
            const auto sizeByte = static_cast<unsigned char>(m_data[m_pos]);
            if (sizeByte == 4) {
                Need(5, what);
                float v;
                std::memcpy(&v, m_data + m_pos + 1, 4);
                m_pos += 5;
                return v;
            }
            if (sizeByte == 8) {
                Need(9, what);
                double v;
                std::memcpy(&v, m_data + m_pos + 1, 8);
                m_pos += 9;
                return static_cast<float>(v);
            }
            char hex[8];
            std::snprintf(hex, sizeof hex, "%02x", sizeByte);
            Fail(std::string("size byte ") + hex + " before " + what + ", expected 04 (float) or 08 (double)");
        }
        const std::string_view token = Token();
        if (token.empty())
            Fail(std::string("the file ends before ") + what);
        float v = 0.0f;
        // The parser must use up the whole token. "1.5x" and an empty parse (nullptr) both fail.
        if (ParseFloat(token.data(), token.data() + token.size(), &v) != token.data() + token.size())
            Fail(std::string("expected a number for ") + what + ", found " + Shown(token));
        return v;
    }

    // A float vector (text "[ a b ]", binary FV/DV); its values replace out's.
    void FloatVector(std::vector<float>& out, const char* what)
    {
        // In binary form the header token decides the element size. The count is checked against
        // that size before ReadRaw copies anything.
        if (m_binary) {
            const bool isDouble = MatrixKind(what, 'V');
            const std::int32_t n = Count(what, isDouble ? 8 : 4);
            ReadRaw(out, static_cast<std::size_t>(n), isDouble);
            return;
        }
        out.clear();
        TextList(out, what);
    }

    // A float matrix (text rows in brackets, binary FM/DM): its values row by
    // row replace out's; the rows and columns of a binary matrix, -1 for text
    // (whose rows the caller tells from the number of values).
    // A binary matrix of floats is not copied: *raw points at its bytes in
    // the file (out is left as it is); nullptr for every other form.
    void FloatMatrix(std::vector<float>& out, const char* what, std::int32_t* rows, std::int32_t* cols,
                     const char** raw)
    {
        *rows = -1;
        *cols = -1;
        *raw = nullptr;
        // rows and columns are each only checked for sign, with perItem 0. Their product is then
        // checked against the bytes left.
        if (m_binary) {
            const bool isDouble = MatrixKind(what, 'M');
            *rows = Count(what, 0);
            *cols = Count(what, 0);
            const std::uint64_t n = static_cast<std::uint64_t>(*rows) * static_cast<std::uint64_t>(*cols);
            if (n * (isDouble ? 8 : 4) > m_size - m_pos)
                Fail(std::string(what) + ": " + std::to_string(*rows) + " x " + std::to_string(*cols) + " values do not fit in the "
                     + std::to_string(m_size - m_pos) + " bytes left");
            // A float matrix is exposed in place through *raw. The caller must copy it while the
            // file's bytes still exist, as ReadDiagGmm does straight away.
            if (!isDouble) {
                *raw = m_data + m_pos;
                m_pos += static_cast<std::size_t>(4 * n);
                return;
            }
            // A double matrix cannot be used in place, so its values are narrowed into out.
            ReadRaw(out, static_cast<std::size_t>(n), isDouble);
            return;
        }
        out.clear();
        TextList(out, what);
    }

    // A binary integer vector: size byte 4, a raw int32 count, raw int32s.
    void IntVector(std::vector<std::int32_t>& out, const char* what)
    {
        // This is read only in binary form, by the topology reader. The count is a raw int32 after
        // a size byte of 4, without the token header that FloatVector expects.
        m_start = m_pos;
        Need(5, what);
        if (m_data[m_pos] != 4)
            Fail(std::string("element size of ") + what + " is not 4");
        std::int32_t n;
        std::memcpy(&n, m_data + m_pos + 1, 4);
        m_pos += 5;
        // A negative count, or one larger than the bytes left could hold, fails before out is
        // resized.
        if (n < 0 || static_cast<std::uint64_t>(n) * 4 > m_size - m_pos)
            Fail(std::string(what) + " of " + std::to_string(n) + " integers does not fit the file");
        out.resize(static_cast<std::size_t>(n));
        if (n > 0)
            std::memcpy(out.data(), m_data + m_pos, static_cast<std::size_t>(n) * 4);
        m_pos += static_cast<std::size_t>(n) * 4;
    }

    // True when only white space (text) or nothing (binary) is left.
    bool AtEnd()
    {
        // Trailing white space is allowed only in text. A binary file must end exactly after its
        // last value.
        if (!m_binary)
            SkipSpace();
        m_start = m_pos;
        return m_pos >= m_size;
    }

private:
    // Every white space byte of the file passes here: the line ends are
    // counted on the way.
    void SkipSpace()
    {
        // Only the text form's white space all passes here, since tokens and numbers contain none.
        // At the end of a successful text read, LineEnds therefore counts every '\n' of the file.
        while (m_pos < m_size && IsSpace(m_data[m_pos])) {
            m_lineEnds += m_data[m_pos] == '\n' ? 1 : 0;
            ++m_pos;
        }
    }

    // Reports at the current position, which is where the data ran out.
    void Need(std::size_t bytes, const char* what) const
    {
        if (m_size - m_pos < bytes)
            FailAt(m_pos, std::string("the file ends inside ") + what);
    }

    // The binary header token of a vector ('V') or matrix ('M'): true for doubles.
    bool MatrixKind(const char* what, char kind)
    {
        const std::string_view token = Token();
        // The accepted headers are "FV", "DV", "FM" and "DM". A leading 'D' means doubles.
        if (token.size() == 2 && token[1] == kind && (token[0] == 'F' || token[0] == 'D'))
            return token[0] == 'D';
        // Compressed matrices, marked by a "CM" prefix, get their own refusal instead of the
        // generic message.
        if (token.size() >= 2 && token[0] == 'C' && token[1] == 'M')
            Fail(std::string("compressed matrix ") + Shown(token) + " for " + what + " is not read");
        Fail(std::string("expected F") + kind + " or D" + kind + " for " + what + ", found "
             + (token.empty() ? "the end of the file" : Shown(token)));
    }

    // Replaces out's values (a vector of the same size, as the GMMs of a
    // model mostly give, is reused as it is).
    void ReadRaw(std::vector<float>& out, std::size_t n, bool isDouble)
    {
        // When the size is unchanged, resize keeps the buffer. This lets the scratch vectors be
        // reused from one GMM to the next without reallocation.
        out.resize(n);
        if (n == 0)
            return;
        if (isDouble) {
            // Doubles are copied one at a time with memcpy, which reads them whatever their
            // alignment, and narrowed to float.
            for (std::size_t i = 0; i < n; ++i) {
                double v;
                std::memcpy(&v, m_data + m_pos + 8 * i, 8);
                out[i] = static_cast<float>(v);
            }
            m_pos += 8 * n;
        } else {
            std::memcpy(out.data(), m_data + m_pos, 4 * n);
            m_pos += 4 * n;
        }
    }

    // "[ numbers ]" in text.
    void TextList(std::vector<float>& out, const char* what)
    {
        SkipSpace();
        m_start = m_pos;
        if (m_pos >= m_size)
            Fail(std::string("the file ends before ") + what);
        // The list must open with '['. Anything else is quoted up to the next white space.
        if (m_data[m_pos] != '[') {
            const std::size_t begin = m_pos;
            while (m_pos < m_size && !IsSpace(m_data[m_pos]))
                ++m_pos;
            Fail(std::string("expected '[' for ") + what + ", found "
                 + Shown(std::string_view(m_data + begin, m_pos - begin)));
        }
        ++m_pos;
        // Values are read until ']'. Reaching the end of the data first is reported at the end,
        // inside the list.
        for (;;) {
            SkipSpace();
            if (m_pos >= m_size)
                FailAt(m_pos, std::string("the file ends inside ") + what + ", before its ']'");
            if (m_data[m_pos] == ']') {
                ++m_pos;
                return;
            }
            float v = 0.0f;
            const char* end = ParseFloat(m_data + m_pos, m_data + m_size, &v);
            // A number must be followed by white space, ']' or the end of the data. "1.5]" closes
            // the list; "1.5x" is reported at the start of that value.
            if (end == nullptr || (end < m_data + m_size && !IsSpace(*end) && *end != ']')) {
                std::size_t stop = m_pos;
                while (stop < m_size && !IsSpace(m_data[stop]))
                    ++stop;
                FailAt(m_pos, std::string("expected a number or ']' in ") + what + ", found "
                       + Shown(std::string_view(m_data + m_pos, stop - m_pos)));
            }
            out.push_back(v);
            m_pos = static_cast<std::size_t>(end - m_data);
        }
    }

    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos;
    // Set by every reader of an item, so that Fail can point at the item's start rather than at
    // the byte where the problem was found.
    std::size_t m_start = 0;  // where the item being read began
    std::size_t m_lineEnds = 0;  // line ends passed
    bool m_binary;
};

// A class of -1 means the state has no pdf class, such as the text form's final state. BuildModels
// does not make such a state a model state. Each transition pairs a destination state index with
// its probability.
struct CTopoState {
    std::int32_t forwardClass = -1;
    std::int32_t selfLoopClass = -1;
    std::vector<std::pair<std::int32_t, float>> transitions;
};

// One transition state. In triples the self-loop pdf is the forward pdf.
struct CTuple {
    std::int32_t phone, hmmState, forwardPdf, selfLoopPdf;
};

struct CTransitionModel {
    // Sorted so that BuildModels can walk the phones alongside the tuples sorted by phone.
    std::vector<std::int32_t> phones;       // ascending
    // Indexed by phone id: the index of the phone's topology entry.
    std::vector<std::int32_t> phoneToEntry; // -1 for none
    std::vector<std::vector<CTopoState>> entries;
    bool twoClass = false;                  // a chain-model topology
    std::vector<CTuple> tuples;
    // Indexed by transition id. Ids start at 1, so ReadTransitionModel requires one value more
    // than there are ids.
    std::vector<float> logProbs;
};

// The token after a TransitionModel (or at the start) that names a model
// kind other than a diagonal-covariance GMM model, with what to call it.
const char* OtherKind(std::string_view token, bool twoClass)
{
    // twoClass only changes the wording, so that an nnet3 model with a two-class topology is named
    // a chain model.
    if (token == "<Nnet3>")
        return twoClass ? "a chain model (nnet3 with a two-class topology, <Nnet3>)" : "an nnet3 model (<Nnet3>)";
    if (token == "<Nnet>")
        return "an nnet2 model (<Nnet>)";
    if (token == "<SGMM>")
        return "an SGMM model (<SGMM>)";
    if (token == "<FullGMM>" || token == "<FullGMMBegin>" || token == "<AmFullGmm>")
        return "a full-covariance GMM (AmFullGmm, <FullGMM>)";
    return nullptr;
}

// Each entry's index is the number of entries before it, and is recorded for its phones before its
// states are read.
void ReadTextTopology(CKaldiInput& in, CTransitionModel& tm)
{
    for (;;) {
        const std::string_view token = in.Token();
        if (token == "</Topology>")
            break;
        if (token != "<TopologyEntry>")
            in.Fail("expected <TopologyEntry> or </Topology>, found "
                    + (token.empty() ? std::string("the end of the file") : Shown(token)));
        in.Expect("<ForPhones>");
        const int entry = static_cast<int>(tm.entries.size());
        for (;;) {
            const std::string_view t = in.Token();
            if (t == "</ForPhones>")
                break;
            std::int32_t phone = 0;
            const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), phone);
            if (t.empty())
                in.Fail("the file ends inside <ForPhones>");
            // Phone ids from 1 to 2^24 are accepted. phoneToEntry grows to the largest id seen,
            // and the gaps hold -1.
            if (ec != std::errc() || end != t.data() + t.size() || phone < 1 || phone > (1 << 24))
                in.Fail("expected a phone id or </ForPhones>, found " + Shown(t));
            if (static_cast<std::size_t>(phone) >= tm.phoneToEntry.size())
                tm.phoneToEntry.resize(static_cast<std::size_t>(phone) + 1, -1);
            // A phone listed in a second entry is refused rather than silently moved to the later
            // entry.
            if (tm.phoneToEntry[static_cast<std::size_t>(phone)] >= 0)
                in.Fail("phone " + std::to_string(phone) + " is in two topology entries");
            tm.phoneToEntry[static_cast<std::size_t>(phone)] = entry;
            tm.phones.push_back(phone);
        }
        std::vector<CTopoState> states;
        std::string_view t = in.Token();
        while (t != "</TopologyEntry>") {
            if (t != "<State>")
                in.Fail("expected <State> or </TopologyEntry>, found "
                        + (t.empty() ? std::string("the end of the file") : Shown(t)));
            const std::int32_t number = in.Int("the state number");
            // States must be numbered 0, 1, 2 and so on in order, because their position in the
            // vector is their number.
            if (number != static_cast<std::int32_t>(states.size()))
                in.Fail("state " + std::to_string(number) + " out of order, expected " + std::to_string(states.size()));
            CTopoState state;
            t = in.Token();
            // <PdfClass> gives one class for both transitions. <ForwardPdfClass> gives two and
            // marks the topology as two-class. Without either, both classes stay -1.
            if (t == "<PdfClass>") {
                state.forwardClass = state.selfLoopClass = in.Int("the pdf class");
                t = in.Token();
            } else if (t == "<ForwardPdfClass>") {
                state.forwardClass = in.Int("the forward pdf class");
                in.Expect("<SelfLoopPdfClass>");
                state.selfLoopClass = in.Int("the self-loop pdf class");
                tm.twoClass = true;
                t = in.Token();
            }
            while (t == "<Transition>") {
                const std::int32_t dest = in.Int("the transition's destination");
                const float prob = in.Float("the transition probability");
                state.transitions.emplace_back(dest, prob);
                t = in.Token();
            }
            // Old-format files describe final states with <Final>, which this reader refuses.
            if (t == "<Final>")
                in.Fail("old-format topology (<Final>) is not read");
            if (t != "</State>")
                in.Fail("expected <Transition> or </State>, found "
                        + (t.empty() ? std::string("the end of the file") : Shown(t)));
            states.push_back(std::move(state));
            t = in.Token();
        }
        tm.entries.push_back(std::move(states));
    }
    // The phones are gathered entry by entry, in whatever order the entries list them, so they are
    // sorted here.
    std::sort(tm.phones.begin(), tm.phones.end());
}

void ReadBinaryTopology(CKaldiInput& in, CTransitionModel& tm)
{
    // Both lists are taken as they stand and are checked against each other once the entries are
    // read.
    in.IntVector(tm.phones, "the topology's phone list");
    in.IntVector(tm.phoneToEntry, "the topology's phone-to-entry list");
    std::int32_t entries = in.Int("the number of topology entries");
    // A leading -1 marks the two-class form. The real count follows it.
    if (entries == -1) {
        tm.twoClass = true;
        entries = in.Int("the number of topology entries");
    }
    if (entries < 0 || static_cast<std::uint64_t>(entries) * 5 > 0x7fffffff)
        in.Fail("number of topology entries " + std::to_string(entries) + " is not valid");
    for (std::int32_t e = 0; e < entries; ++e) {
        // Each state needs at least 10 bytes (a class and a transition count, 5 bytes each), and
        // so does each transition (a destination and a number). Counts the rest of the file could
        // not hold fail before any allocation.
        const std::int32_t numStates = in.Count("the number of states of a topology entry", 10);
        std::vector<CTopoState> states(static_cast<std::size_t>(numStates));
        for (CTopoState& state : states) {
            state.forwardClass = in.Int("a pdf class");
            state.selfLoopClass = tm.twoClass ? in.Int("a self-loop pdf class") : state.forwardClass;
            const std::int32_t numTrans = in.Count("the number of transitions of a state", 10);
            state.transitions.reserve(static_cast<std::size_t>(numTrans));
            for (std::int32_t k = 0; k < numTrans; ++k) {
                const std::int32_t dest = in.Int("a transition's destination");
                state.transitions.emplace_back(dest, in.Float("a transition probability"));
            }
        }
        tm.entries.push_back(std::move(states));
    }
    in.Expect("</Topology>");
    // Check the phone lists against each other and the entries.
    for (std::size_t i = 0; i < tm.phones.size(); ++i) {
        const std::int32_t p = tm.phones[i];
        if (p < 1 || static_cast<std::size_t>(p) >= tm.phoneToEntry.size() || (i > 0 && tm.phones[i - 1] >= p))
            in.Fail("the topology's phone list does not match its phone-to-entry list");
        const std::int32_t e = tm.phoneToEntry[static_cast<std::size_t>(p)];
        if (e < 0 || e >= entries)
            in.Fail("phone " + std::to_string(p) + " has no topology entry");
    }
}

void ReadTransitionModel(CKaldiInput& in, CTransitionModel& tm)
{
    in.Expect("<Topology>");
    if (in.Binary())
        ReadBinaryTopology(in, tm);
    else
        ReadTextTopology(in, tm);
    // Checked for both forms: no entry is empty, and every transition's destination is a state of
    // its own entry.
    for (const auto& entry : tm.entries) {
        if (entry.empty())
            in.Fail("a topology entry has no states");
        for (const CTopoState& state : entry)
            for (const auto& [dest, prob] : state.transitions)
                if (dest < 0 || static_cast<std::size_t>(dest) >= entry.size())
                    in.Fail("a transition goes to state " + std::to_string(dest) + ", outside its entry of "
                            + std::to_string(entry.size()) + " states");
    }
    const std::string_view kind = in.Token();
    const bool tuples = kind == "<Tuples>";
    if (!tuples && kind != "<Triples>")
        in.Fail("expected <Triples> or <Tuples>, found " + (kind.empty() ? std::string("the end of the file") : Shown(kind)));
    // The minimum bytes per item: a binary triple is three integers of 5 bytes each. A text triple
    // needs at least three one-digit numbers with their separators, 6 bytes.
    const std::int32_t count = in.Count(tuples ? "the number of tuples" : "the number of triples", in.Binary() ? 15 : 6);
    tm.tuples.resize(static_cast<std::size_t>(count));
    for (CTuple& t : tm.tuples) {
        t.phone = in.Int("a phone id");
        t.hmmState = in.Int("an HMM state");
        t.forwardPdf = in.Int("a pdf id");
        t.selfLoopPdf = tuples ? in.Int("a self-loop pdf id") : t.forwardPdf;
        // Each tuple's phone must have a topology entry and its HMM state must be in that entry.
        // The pdf upper bound can only be checked once NUMPDFS is read.
        const bool known = t.phone >= 0 && static_cast<std::size_t>(t.phone) < tm.phoneToEntry.size()
            && tm.phoneToEntry[static_cast<std::size_t>(t.phone)] >= 0;
        if (!known)
            in.Fail("phone " + std::to_string(t.phone) + " of the " + (tuples ? "tuples" : "triples")
                    + " is not in the topology");
        const auto& entry = tm.entries[static_cast<std::size_t>(tm.phoneToEntry[static_cast<std::size_t>(t.phone)])];
        if (t.hmmState < 0 || static_cast<std::size_t>(t.hmmState) >= entry.size())
            in.Fail("HMM state " + std::to_string(t.hmmState) + " of phone " + std::to_string(t.phone)
                    + " is not in its topology entry");
        if (t.forwardPdf < 0 || t.selfLoopPdf < 0)
            in.Fail("a pdf id below 0 in the " + std::string(tuples ? "tuples" : "triples"));
    }
    in.Expect(tuples ? "</Tuples>" : "</Triples>");
    in.Expect("<LogProbs>");
    in.FloatVector(tm.logProbs, "<LogProbs>");
    in.Expect("</LogProbs>");
    in.Expect("</TransitionModel>");
    // Each tuple owns one transition id per transition of its HMM state, with ids numbered from 1.
    // Two tuples of two transitions each make 4 ids and need 5 log probabilities.
    std::size_t ids = 0;
    for (const CTuple& t : tm.tuples)
        ids += tm.entries[static_cast<std::size_t>(tm.phoneToEntry[static_cast<std::size_t>(t.phone)])]
                   [static_cast<std::size_t>(t.hmmState)].transitions.size();
    if (tm.logProbs.size() != ids + 1)
        in.Fail("<LogProbs> has " + std::to_string(tm.logProbs.size()) + " values, the transition ids need "
                + std::to_string(ids + 1));
}

// One GMM block into a state's components.
void ReadDiagGmm(CKaldiInput& in, int pdf, int dim, CHMMState& state, std::vector<float> scratch[4])
{
    // Every message names the pdf, so an error in the 300th GMM says "of pdf 299".
    const std::string where = " of pdf " + std::to_string(pdf);
    std::string_view token = in.Token();
    if (token != "<DiagGMM>" && token != "<DiagGMMBegin>") {
        if (token.empty())
            in.Fail("the file ends before <DiagGMM>" + where);
        in.Fail("expected <DiagGMM>" + where + ", found " + Shown(token));
    }
    // The four scratch vectors are kept by the caller across all pdfs, so each GMM reuses the
    // buffers of the one before.
    std::vector<float>& gconsts = scratch[0];
    std::vector<float>& weights = scratch[1];
    std::vector<float>& meansInvVars = scratch[2];
    std::vector<float>& invVars = scratch[3];
    token = in.Token();
    // Without <GCONSTS>, every component's gconst is set to 0.
    const bool haveGconsts = token == "<GCONSTS>";  // optional
    if (haveGconsts) {
        in.FloatVector(gconsts, ("<GCONSTS>" + where).c_str());
        token = in.Token();
    }
    if (token != "<WEIGHTS>")
        in.Fail("expected <WEIGHTS>" + where + ", found " + (token.empty() ? std::string("the end of the file") : Shown(token)));
    in.FloatVector(weights, ("<WEIGHTS>" + where).c_str());
    const std::size_t mixes = weights.size();
    // The weights define the number of components. Every other block must agree with that number.
    if (haveGconsts && gconsts.size() != mixes)
        in.Fail("<GCONSTS>" + where + " has " + std::to_string(gconsts.size()) + " values for "
                + std::to_string(mixes) + " components");
    in.Expect("<MEANS_INVVARS>");
    // Kept so that a wrong matrix shape is reported at the start of the <MEANS_INVVARS> data.
    const std::size_t start = in.Pos();
    std::int32_t rows = 0;
    std::int32_t cols = 0;
    const char* mivRaw = nullptr;
    const char* ivRaw = nullptr;
    in.FloatMatrix(meansInvVars, ("<MEANS_INVVARS>" + where).c_str(), &rows, &cols, &mivRaw);
    // The lambda captures rows and cols by reference, so it checks whichever matrix FloatMatrix
    // read last. Text matrices have rows of -1 and are checked by their total count of values,
    // mixes × DIMENSION.
    const auto checkShape = [&](const std::vector<float>& m, const char* name) {
        const bool shapeOk = rows < 0 ? m.size() == mixes * static_cast<std::size_t>(dim)
                                      : static_cast<std::size_t>(rows) == mixes && cols == dim;
        if (!shapeOk) {
            const std::string found = rows < 0 ? std::to_string(m.size()) + " values"
                                               : std::to_string(rows) + " x " + std::to_string(cols);
            in.FailAt(start, std::string(name) + where + " is " + found + ", expected " + std::to_string(mixes)
                      + " rows (one per weight) of DIMENSION " + std::to_string(dim));
        }
    };
    checkShape(meansInvVars, "<MEANS_INVVARS>");
    in.Expect("<INV_VARS>");
    in.FloatMatrix(invVars, ("<INV_VARS>" + where).c_str(), &rows, &cols, &ivRaw);
    checkShape(invVars, "<INV_VARS>");
    token = in.Token();
    if (token != "</DiagGMM>" && token != "<DiagGMMEnd>")
        in.Fail("expected </DiagGMM>" + where + ", found " + (token.empty() ? std::string("the end of the file") : Shown(token)));

    const auto d = static_cast<std::size_t>(dim);
    state.m_mixes.SetSize(static_cast<int>(mixes));
    // For every component the mean is the stored mean-times-inverse-variance divided by the
    // inverse variance, and the variance is the inverse's reciprocal. With an inverse variance of
    // 4 and 2 stored, the mean is 0.5 and the variance 0.25.
    for (std::size_t m = 0; m < mixes; ++m) {
        CMix& mix = state.m_mixes[static_cast<int>(m)];
        mix.SetVectors(dim, nullptr, nullptr);
        float* mean = mix.m_mean.GetData();
        float* variance = mix.m_variance.GetData();
        // The inverse variances go into the variance first, then each value
        // is divided in place: the same quotients, read from the file or from
        // the values read.
        if (ivRaw != nullptr)
            std::memcpy(variance, ivRaw + 4 * m * d, 4 * d);
        else
            std::memcpy(variance, invVars.data() + m * d, 4 * d);
        if (mivRaw != nullptr)
            std::memcpy(mean, mivRaw + 4 * m * d, 4 * d);
        else
            std::memcpy(mean, meansInvVars.data() + m * d, 4 * d);
        for (std::size_t k = 0; k < d; ++k) {
            mean[k] /= variance[k];
            variance[k] = 1.0f / variance[k];
        }
        mix.m_weight = weights[m];
        mix.m_gconst = haveGconsts ? gconsts[m] : 0.0f;
    }
}

// The models of the set: one per phone with an emitting state.
void BuildModels(const CTransitionModel& tm, const CArray<CHMMState>& pdfs, const CPhoneTable* phones,
                 CArray<CHMMModel>& models)
{
    // Tuples per phone and HMM state, in list order.
    std::vector<std::size_t> order(tm.tuples.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // The stable sort keeps the file's order among tuples of the same phone and HMM state, which
    // decides the tuple each column takes.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const CTuple& x = tm.tuples[a];
        const CTuple& y = tm.tuples[b];
        return x.phone != y.phone ? x.phone < y.phone : x.hmmState < y.hmmState;
    });
    // The first transition id of each tuple (transition state).
    std::vector<std::size_t> firstId(tm.tuples.size());
    // firstId follows the file's tuple order, not the sorted one, because transition ids are
    // numbered in list order starting at 1.
    std::size_t next = 1;
    for (std::size_t i = 0; i < tm.tuples.size(); ++i) {
        const CTuple& t = tm.tuples[i];
        firstId[i] = next;
        next += tm.entries[static_cast<std::size_t>(tm.phoneToEntry[static_cast<std::size_t>(t.phone)])]
                    [static_cast<std::size_t>(t.hmmState)].transitions.size();
    }
    std::size_t pos = 0;
    for (const std::int32_t phone : tm.phones) {
        const auto& entry = tm.entries[static_cast<std::size_t>(tm.phoneToEntry[static_cast<std::size_t>(phone)])];
        // Both the phones and order ascend by phone, so pos only moves forward and reaches the
        // first tuple of this phone.
        while (pos < order.size() && tm.tuples[order[pos]].phone < phone)
            ++pos;
        // Columns: per emitting state, its distinct pdfs ascending; each with
        // the tuple whose transitions its row takes.
        struct CColumn {
            std::int32_t hmmState, pdf;
            std::size_t tuple;
        };
        std::vector<CColumn> columns;
        std::vector<int> firstColumn(entry.size(), -1);
        for (std::size_t s = 0; s < entry.size(); ++s) {
            // States with neither class set, such as the final state, get no column.
            if (entry[s].forwardClass < 0 && entry[s].selfLoopClass < 0)
                continue;
            const std::size_t begin = columns.size();
            for (std::size_t i = pos; i < order.size() && tm.tuples[order[i]].phone == phone; ++i) {
                const CTuple& t = tm.tuples[order[i]];
                if (t.hmmState != static_cast<std::int32_t>(s))
                    continue;
                // Both of a tuple's pdfs become columns of the state, each pdf only once. A column
                // records the first tuple in order that brought its pdf.
                for (const std::int32_t pdf : {t.forwardPdf, t.selfLoopPdf}) {
                    const bool seen = std::any_of(columns.begin() + static_cast<std::ptrdiff_t>(begin), columns.end(),
                                                  [&](const CColumn& c) { return c.pdf == pdf; });
                    if (!seen)
                        columns.push_back(CColumn{static_cast<std::int32_t>(s), pdf, order[i]});
                }
            }
            std::sort(columns.begin() + static_cast<std::ptrdiff_t>(begin), columns.end(),
                      [](const CColumn& a, const CColumn& b) { return a.pdf < b.pdf; });
            if (columns.size() > begin)
                firstColumn[s] = static_cast<int>(begin);
        }
        // A phone none of whose states has a tuple yields no model.
        if (columns.empty())
            continue;
        CHMMModel& model = models[models.Add(CHMMModel())];
        model.m_name = phones != nullptr ? phones->NameOf(phone) : "phone " + std::to_string(phone);
        model.m_phoneId = phone;
        // One column per model state, plus an entry state 0 and an exit state n-1. The entry's
        // whole probability goes to the first column.
        const int n = static_cast<int>(columns.size()) + 2;
        model.SetNumStates(n - 2);
        model.SetTransPSize(n);
        model.m_transP[0][1] = 1.0f;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            CHMMState& state = model.m_states[static_cast<int>(c)];
            state.m_mixes.ShareFrom(pdfs[columns[c].pdf].m_mixes);
            state.m_pdf = columns[c].pdf;
            state.m_hmmState = columns[c].hmmState;
            const CTuple& t = tm.tuples[columns[c].tuple];
            const auto& transitions = entry[static_cast<std::size_t>(t.hmmState)].transitions;
            CArray<float>& row = model.m_transP[static_cast<int>(c) + 1];
            // A self-loop stays on its own column. A move to the entry's last state goes to the
            // exit, and a move to another emitting state goes to that state's first column. Other
            // destinations are dropped, and probabilities meeting in one cell are added.
            for (std::size_t k = 0; k < transitions.size(); ++k) {
                const auto dest = static_cast<std::size_t>(transitions[k].first);
                int to = -1;
                if (dest == static_cast<std::size_t>(t.hmmState))
                    to = static_cast<int>(c) + 1;
                else if (dest + 1 == entry.size())
                    to = n - 1;
                else if (firstColumn[dest] >= 0)
                    to = firstColumn[dest] + 1;
                // For a phone whose states 0 and 1 emit and whose state 2 is final, the row of
                // state 1's column gets p(1→1) in its own cell and p(1→2) in the exit cell.
                if (to >= 0)
                    row[to] += static_cast<float>(std::exp(static_cast<double>(tm.logProbs[firstId[columns[c].tuple] + k])));
            }
        }
    }
}

// The line ends among the first size bytes of data, eight bytes at a time:
// a byte of w ^ "\n\n..." is zero exactly where w holds a line end.
std::size_t CountLines(const char* data, std::size_t size)
{
    // A byte of x is zero exactly where w has '\n'. Adding kLow7 sets a byte's top bit when its
    // low seven bits are not zero, and OR-ing with x and kLow7 covers the rest. The inverse then
    // keeps 0x80 only in the zero bytes of x, and the shift turns each into 0x01.
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;
    std::size_t lines = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, data + i, 8);
        const std::uint64_t x = w ^ 0x0a0a0a0a0a0a0a0aULL;
        const std::uint64_t ends = ~(((x & kLow7) + kLow7) | x | kLow7) >> 7;  // one per line end
        // The multiplication sums the eight bytes into the top byte. The sum is at most 8, so it
        // never carries.
        lines += static_cast<std::size_t>((ends * 0x0101010101010101ULL) >> 56);
    }
    // Fewer than eight bytes remain, so they are counted one at a time.
    for (; i < size; ++i)
        lines += data[i] == '\n' ? 1 : 0;
    return lines;
}

// Declared ahead because CFileBytes falls back to it when a file cannot be mapped.
bool ReadWholeFile(const char* path, std::string& bytes);

// A file's bytes: mapped from the page cache where the system can (no copy
// of a large model), else read into memory.
class CFileBytes {
public:
    CFileBytes() = default;
    // Copying is refused because the object owns a mapping that its destructor unmaps.
    CFileBytes(const CFileBytes&) = delete;
    CFileBytes& operator=(const CFileBytes&) = delete;
    ~CFileBytes()
    {
        if (m_map != nullptr)
            munmap(m_map, m_size);
    }

    bool Open(const char* path)
    {
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        // Only non-empty regular files are mapped. Empty files and pipes take the plain read.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            // MAP_POPULATE asks the system to fault the pages in now rather than on first touch.
            void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (map != MAP_FAILED) {
                m_map = map;
                m_size = static_cast<std::size_t>(st.st_size);
                // A mapping stays valid after its descriptor is closed, so the descriptor is
                // closed at once.
                close(fd);
                return true;
            }
        }
        close(fd);
        // This read may throw bad_alloc, which ReadKaldiModel catches.
        return ReadWholeFile(path, m_bytes);
    }
    // The pointer is valid only while this object lives, and so are the float matrices that
    // FloatMatrix exposes in place.
    const char* Data() const { return m_map != nullptr ? static_cast<const char*>(m_map) : m_bytes.data(); }
    std::size_t Size() const { return m_map != nullptr ? m_size : m_bytes.size(); }

private:
    void* m_map = nullptr;
    std::size_t m_size = 0;
    std::string m_bytes;
};

bool ReadWholeFile(const char* path, std::string& bytes)
{
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return false;
    // The length only reserves space. When the seek or tell fails, the loop still reads until the
    // end.
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long length = std::ftell(f);
        if (length > 0)
            bytes.reserve(static_cast<std::size_t>(length));
        std::rewind(f);
    }
    char buffer[1 << 16];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    // The result is true only when no read failed, even if some bytes were appended.
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

std::string& DefaultPhones()
{
    // A function-local static holds the path that SetDefaultPhonesFile sets; it starts empty on
    // first use.
    static std::string path;
    return path;
}

// Includes kinds that the reader refuses, so that such files are still recognised and their
// refusal can name them.
constexpr std::string_view kFirstTokens[] = {
    "<TransitionModel>", "<Nnet3>", "<Nnet>", "<FullGMM>", "<FullGMMBegin>", "<DiagGMM>", "<DiagGMMBegin>", "<SGMM>",
};

} // namespace

void SetDefaultPhonesFile(std::string path)
{
    DefaultPhones() = std::move(path);
}

const std::string& DefaultPhonesFile()
{
    return DefaultPhones();
}

bool IsKaldiModelData(const char* data, std::size_t size)
{
    // The binary mark is recognised without looking further.
    if (size >= 2 && data[0] == '\0' && data[1] == 'B')
        return true;
    std::size_t p = 0;
    while (p < size && IsSpace(data[p]))
        ++p;
    const std::string_view rest(data + p, size - p);
    // The token must be followed by white space or the end of the data. "<Nnet3> " matches,
    // "<Nnet3>x" does not.
    for (const std::string_view token : kFirstTokens)
        if (rest.substr(0, token.size()) == token && (rest.size() == token.size() || IsSpace(rest[token.size()])))
            return true;
    return false;
}

bool IsKaldiModelFile(const char* path)
{
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr)
        return false;
    // Only the first 256 bytes are looked at, so a text file with more leading white space than
    // that is not recognised.
    char head[256];
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return IsKaldiModelData(head, n);
}

std::string CPhoneTable::NameOf(int id) const
{
    // Ids outside the table get the fallback name, and so do empty names: gaps, and ids that only
    // '#' symbols used.
    if (id >= 0 && static_cast<std::size_t>(id) < names.size() && !names[static_cast<std::size_t>(id)].empty())
        return names[static_cast<std::size_t>(id)];
    return "phone " + std::to_string(id);
}

bool ReadPhoneTable(const char* path, CPhoneTable* table, std::string* why)
{
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        *why = "cannot open " + std::string(path);
        return false;
    }
    // The table is cleared before reading, so a failure leaves it holding the lines read so far.
    table->names.clear();
    std::size_t pos = 0;
    int line = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view text(bytes.data() + pos, end - pos);
        pos = end + 1;
        ++line;
        while (!text.empty() && IsSpace(text.back()))
            text.remove_suffix(1);
        while (!text.empty() && IsSpace(text.front()))
            text.remove_prefix(1);
        if (text.empty())
            continue;
        // The symbol ends at the first space or tab. After any further white space, the rest of
        // the line must be exactly one integer, so "sil 1 extra" fails.
        const std::size_t gap = text.find_first_of(" \t");
        int id = -1;
        if (gap != std::string_view::npos) {
            std::string_view number = text.substr(gap + 1);
            while (!number.empty() && IsSpace(number.front()))
                number.remove_prefix(1);
            const auto [e, ec] = std::from_chars(number.data(), number.data() + number.size(), id);
            if (ec != std::errc() || e != number.data() + number.size())
                id = -1;
        }
        // A line without a gap keeps id -1 and fails here, like ids above 2^20.
        if (id < 0 || id > (1 << 20)) {
            *why = std::string(path) + " line " + std::to_string(line) + ": expected a symbol and an id";
            return false;
        }
        const std::string_view symbol = text.substr(0, gap);
        // A '#' symbol still extends the table to its id, but its name stays empty. A repeated id
        // takes the later line's symbol.
        if (static_cast<std::size_t>(id) >= table->names.size())
            table->names.resize(static_cast<std::size_t>(id) + 1);
        // Disambiguation symbols (#0, #1 ...) never name a model's phone.
        if (symbol.front() != '#')
            table->names[static_cast<std::size_t>(id)] = std::string(symbol);
    }
    return true;
}

std::string FindPhonesFile(const std::string& modelPath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path folder = fs::absolute(fs::path(modelPath), ec).parent_path();
    if (ec)
        return std::string();
    // The first regular file wins, in this order: the model's folder, its sibling lang, then
    // data/lang in the folder and in up to three folders above it. For /a/b/c/m.mdl the last four
    // tries are under /a/b/c, /a/b, /a and /.
    std::vector<fs::path> tries = {folder / "phones.txt", folder.parent_path() / "lang" / "phones.txt"};
    // data/lang/ of the folder and of up to three folders above it.
    fs::path up = folder;
    for (int level = 0; level < 4; ++level) {
        tries.push_back(up / "data" / "lang" / "phones.txt");
        // The root is its own parent, so the climb stops there.
        if (up == up.parent_path())
            break;
        up = up.parent_path();
    }
    for (const fs::path& p : tries)
        if (fs::is_regular_file(p, ec))
            return p.string();
    return std::string();
}

EReadResult ReadKaldiModelData(const char* data, std::size_t size, CHMMModelSet& set, CReadReport* report,
                               const CPhoneTable* phones)
{
    CReadReport local;
    CReadReport& r = report != nullptr ? *report : local;
    // The report is reset, so an earlier read's result or reason never remains in it.
    r = CReadReport{};
    const bool binary = size >= 2 && data[0] == '\0' && data[1] == 'B';
    // Text never starts with NUL, so a NUL not followed by 'B' is refused before parsing.
    if (!binary && size >= 1 && data[0] == '\0') {
        r.result = kReadError;
        r.offset = 0;
        r.reason = "starts with byte 0 but not with Kaldi's binary mark (NUL, 'B')";
        return kReadError;
    }
    CKaldiInput in(data, size, binary);
    try {
        const std::string_view first = in.Token();
        // Kinds that have no transition model are refused by name. Anything else reports the token
        // found.
        if (first != "<TransitionModel>") {
            if (const char* kind = OtherKind(first, false))
                in.Fail(std::string("refused: ") + kind + ", not a GMM model with a transition model");
            if (first == "<DiagGMM>" || first == "<DiagGMMBegin>")
                in.Fail("refused: a lone diagonal GMM (<DiagGMM>, e.g. a UBM) has no transition model");
            in.Fail("expected <TransitionModel>, found " + (first.empty() ? std::string("an empty file") : Shown(first)));
        }
        CTransitionModel tm;
        ReadTransitionModel(in, tm);
        const std::string_view kind = in.Token();
        // This is where an nnet3 model with a two-class topology gets its chain-model name.
        if (const char* other = OtherKind(kind, tm.twoClass))
            in.Fail(std::string("refused: ") + other + ", only diagonal-covariance GMM models (<DIMENSION>) are read");
        if (kind != "<DIMENSION>")
            in.Fail("expected <DIMENSION> after </TransitionModel>, found "
                    + (kind.empty() ? std::string("the end of the file") : Shown(kind)));
        const std::int32_t dim = in.Int("DIMENSION");
        if (dim < 1 || dim > (1 << 20))
            in.Fail("DIMENSION " + std::to_string(dim) + " is not valid");
        // A set that already holds models must keep one vector size. Reading a second file of a
        // different DIMENSION fails.
        if (set.m_vecSize != 0 && set.m_vecSize != dim)
            in.Fail("DIMENSION " + std::to_string(dim) + " differs from the vector size "
                    + std::to_string(set.m_vecSize) + " read before");
        in.Expect("<NUMPDFS>");
        // 60 and 40 are minimum byte counts for one GMM in each form. They refuse counts the rest
        // of the file could not hold before the pdfs are sized.
        const std::int32_t numPdfs = in.Count("NUMPDFS", binary ? 60 : 40);
        // Checked only now, because NUMPDFS comes after the transition model. The message names
        // the larger of the tuple's two pdfs.
        for (const CTuple& t : tm.tuples)
            if (t.forwardPdf >= numPdfs || t.selfLoopPdf >= numPdfs)
                in.Fail("pdf " + std::to_string(std::max(t.forwardPdf, t.selfLoopPdf)) + " of phone "
                        + std::to_string(t.phone) + " is not below NUMPDFS " + std::to_string(numPdfs));
        CArray<CHMMState> pdfs;
        pdfs.SetSize(numPdfs);
        std::vector<float> scratch[4];
        for (int p = 0; p < numPdfs; ++p) {
            ReadDiagGmm(in, p, dim, pdfs[p], scratch);
            pdfs[p].m_pdf = p;
            pdfs[p].m_mixes.FreeExtra();
        }
        // Anything after the last GMM is refused and quoted.
        if (!in.AtEnd())
            in.Fail("more follows the last GMM (NUMPDFS " + std::to_string(numPdfs) + "): " + Shown(in.Token()));

        CArray<CHMMModel> models;
        BuildModels(tm, pdfs, phones, models);
        set.m_vecSize = dim;
        set.m_format = binary ? "kaldi-binary" : "kaldi-text";
        for (CHMMModel& model : models)
            set.m_models.Add(std::move(model));
        for (int p = 0; p < numPdfs; ++p) {
            set.m_sharedStates.Add(std::move(pdfs[p]));
            set.m_sharedStateNames.Add("pdf " + std::to_string(p));
        }
        set.m_models.FreeExtra();
        set.m_sharedStates.FreeExtra();
        set.m_sharedStateNames.FreeExtra();
        r.result = kReadOk;
        // An empty set of models is still a success, but the reason says why it is empty.
        if (models.IsEmpty())
            r.reason = "no phone of the model has an emitting state";
    } catch (const CKaldiStop& stop) {
        r.result = kReadError;
        r.reason = stop.reason;
        if (binary) {
            r.offset = static_cast<std::int64_t>(stop.pos);
        } else {
            // The line is 1 plus the line ends before the stop, so a stop on the third line has
            // two line ends before it and gives 3. min keeps the count inside the data.
            r.line = 1 + static_cast<int>(CountLines(data, std::min(stop.pos, size)));
        }
        return kReadError;
    } catch (const std::bad_alloc&) {
        r.result = kReadError;
        r.reason = "out of memory";
        return kReadError;
    }
    if (binary) {
        // On success a binary read reports the whole file as read.
        r.offset = static_cast<std::int64_t>(size);
    } else {
        const auto lines = in.LineEnds();  // the whole file was passed
        // A last line without '\n' still counts, so "a\nb" reports 2 lines.
        r.line = static_cast<int>(lines + (size > 0 && data[size - 1] != '\n' ? 1 : 0));
    }
    return kReadOk;
}

EReadResult ReadKaldiModel(const char* path, CHMMModelSet& set, CReadReport* report, const std::string& phonesPath)
{
    CReadReport local;
    CReadReport& r = report != nullptr ? *report : local;
    r = CReadReport{};
    CFileBytes bytes;
    try {
        // Open's read fallback allocates, so a bad_alloc from it becomes an error report.
        if (!bytes.Open(path)) {
            r.result = kReadError;
            r.reason = "cannot open file";
            return kReadError;
        }
    } catch (const std::bad_alloc&) {
        r.result = kReadError;
        r.reason = "out of memory";
        return kReadError;
    }
    CPhoneTable table;
    // An explicit path is tried first, then the default set by SetDefaultPhonesFile, then a search
    // near the model.
    const std::string given = phonesPath.empty() ? DefaultPhonesFile() : phonesPath;
    const std::string phonesFile = given.empty() ? FindPhonesFile(path) : given;
    bool named = false;
    if (!phonesFile.empty()) {
        std::string why;
        named = ReadPhoneTable(phonesFile.c_str(), &table, &why);
        // Only a phones file that was given, explicitly or by default, makes a failed read an
        // error. A file that was only found is ignored, and models are named "phone N".
        if (!named && !given.empty()) {
            r.result = kReadError;
            r.reason = "phones file: " + why;
            return kReadError;
        }
    }
    // bytes lives until this call returns, so the float matrices read in place point into live
    // memory for the whole parse.
    return ReadKaldiModelData(bytes.Data(), bytes.Size(), set, &r, named ? &table : nullptr);
}
