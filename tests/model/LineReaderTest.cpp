// The line reader's skip to the next piece that starts with a given byte: it
// lands on exactly the pieces that reading every piece would find, for short
// and long lines (cut into pieces), both line ends, NUL bytes and texts that
// span several of the reader's blocks.
#include "model/LineReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Hands out a text in reads of uneven sizes after a full first one (the
// reader tells the line end from its first read).
class CTextSource : public CLineSource {
public:
    explicit CTextSource(std::string text) : m_text(std::move(text)) {}
    std::size_t Read(char* buffer, std::size_t size) override
    {
        const std::size_t step = m_reads++ == 0 ? size : 1 + (m_reads * 7919u) % 300000u;
        const std::size_t n = std::min({size, step, m_text.size() - m_at});
        std::memcpy(buffer, m_text.data() + m_at, n);
        m_at += n;
        return n;
    }

private:
    std::string m_text;
    std::size_t m_at = 0;
    std::size_t m_reads = 0;
};

// The pieces that start with c, found by reading every piece, or by skipping
// to each one.
std::vector<std::string> PiecesStartingWith(const std::string& text, char c, int capacity, bool skip)
{
    CTextSource source(text);
    CLineReader reader(source, text.size());
    std::vector<std::string> found;
    for (;;) {
        if (skip && !reader.SkipToPieceStartingWith(c, capacity))
            break;
        const char* piece = reader.NextInPlace(capacity);
        if (piece == nullptr)
            break;
        if (piece[0] == c)
            found.emplace_back(piece);
        else
            EXPECT_FALSE(skip) << "the skip stopped before a piece that does not start with the byte";
    }
    return found;
}

// A text of lines of random lengths (some longer than the piece size, some
// longer than a block), with the byte at line starts, inside lines and
// after spaces where a long line may be cut.
std::string RandomText(std::uint32_t seed, std::size_t size, char lineEnd)
{
    std::string text;
    std::uint32_t r = seed;
    auto next = [&r](std::uint32_t n) {
        r = r * 1664525u + 1013904223u;
        return (r >> 8) % n;
    };
    while (text.size() < size) {
        const std::uint32_t kind = next(100);
        std::size_t length = kind < 70 ? next(60) : kind < 95 ? next(400) : kind < 99 ? next(5000) : next(400000);
        if (next(4) == 0)
            text += '~';
        for (; length > 0; --length) {
            const std::uint32_t b = next(40);
            text += b < 8 ? ' ' : b == 8 ? '~' : b == 9 ? '\0' : static_cast<char>('a' + b % 26);
        }
        text += lineEnd;
    }
    if (next(2) == 0)
        text += "~ the last line without its end";
    return text;
}

TEST(LineReaderSkip, LandsOnThePiecesThatReadingEveryPieceFinds)
{
    for (const char lineEnd : {'\n', '\r'}) {
        for (const int capacity : {2, 9, 64, 5120, 1 << 16}) {
            for (std::uint32_t seed = 1; seed <= 3; ++seed) {
                SCOPED_TRACE("line end " + std::to_string(lineEnd) + ", capacity " + std::to_string(capacity)
                             + ", seed " + std::to_string(seed));
                const std::string text = RandomText(seed, 900000, lineEnd);
                const std::vector<std::string> all = PiecesStartingWith(text, '~', capacity, false);
                EXPECT_FALSE(all.empty());
                EXPECT_EQ(PiecesStartingWith(text, '~', capacity, true), all);
            }
        }
    }
}

TEST(LineReaderSkip, SmallTexts)
{
    struct Case {
        const char* name;
        std::string text;
        int capacity;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"empty", "", 64, {}},
        {"none", "ab\ncd\n", 64, {}},
        {"first byte", "~a\nb\n~c", 64, {"~a\n", "~c"}},
        {"inside lines only", "a~b\n c ~\n", 64, {}},
        {"a long line cut before the byte", "aaaa ~bbbb\n~c\n", 6, {"~bbbb", "~c\n"}},
        {"crlf", "x\r\n~y\r\n", 64, {"~y\r\n"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PiecesStartingWith(c.text, '~', c.capacity, true), c.want) << c.name;
        EXPECT_EQ(PiecesStartingWith(c.text, '~', c.capacity, false), c.want) << c.name;
    }
}

} // namespace
