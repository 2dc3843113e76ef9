#include "model/LineReader.h"

#include <cstring>
#include <filesystem>

namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

std::uint64_t RegularFileSize(const char* path)
{
    std::error_code ec;
    const std::filesystem::path p(path);
    if (!std::filesystem::is_regular_file(p, ec))
        return 0;
    const auto size = std::filesystem::file_size(p, ec);
    return ec ? 0 : static_cast<std::uint64_t>(size);
}

bool IsFolder(const char* path)
{
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(path), ec);
}

} // namespace

CLineReader::CLineReader(const char* path)
{
    if (path == nullptr)
        return;
    // Room after the block for NextInPlace's NUL and read-ahead bytes.
    m_block = std::make_unique<char[]>(kBlockSize + 1 + kReadAhead);
    m_file = std::fopen(path, "r");
    if (m_file != nullptr && IsFolder(path)) {
        // fopen takes a folder, whose reads then fail: it is no file to read.
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (m_file != nullptr)
        m_fileSize = RegularFileSize(path);
}

CLineReader::CLineReader(CLineSource& source, std::uint64_t size)
    : m_source(&source), m_fileSize(size)
{
    m_block = std::make_unique<char[]>(kBlockSize + 1 + kReadAhead);
}

CLineReader::~CLineReader()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

namespace {

// The line end of a file: '\r' when the first line end in the block is a
// '\r' that no '\n' follows (a file with CR-only line ends), else '\n'.
char LineEndOf(const char* block, std::size_t size)
{
    const auto* nl = static_cast<const char*>(std::memchr(block, '\n', size));
    const auto* cr = static_cast<const char*>(std::memchr(block, '\r', nl != nullptr ? static_cast<std::size_t>(nl - block) : size));
    if (cr != nullptr && (cr + 1 < block + size ? cr[1] != '\n' : nl == nullptr))
        return '\r';
    return '\n';
}

// Where a piece of a line longer than maxLen ends: after the last space or
// tab within its last kPieceSpaceSearch bytes, so that no number is cut in
// two; at maxLen when there is none.
constexpr std::size_t kPieceSpaceSearch = 256;

std::size_t PieceLength(const char* start, std::size_t maxLen)
{
    const std::size_t stop = maxLen > kPieceSpaceSearch ? maxLen - kPieceSpaceSearch : 0;
    for (std::size_t i = maxLen; i > stop; --i) {
        if (start[i - 1] == ' ' || start[i - 1] == '\t')
            return i;
    }
    return maxLen;
}

} // namespace

void CLineReader::Refill()
{
    const std::size_t rest = m_end - m_begin;
    if (rest > 0 && m_begin > 0)
        std::memmove(m_block.get(), m_block.get() + m_begin, rest);
    m_begin = 0;
    m_end = rest;
    char* const into = m_block.get() + m_end;
    const std::size_t room = kBlockSize - m_end;
    const std::size_t got = m_source != nullptr ? m_source->Read(into, room) : std::fread(into, 1, room, m_file);
    m_end += got;
    if (got == 0)
        m_eof = true;
    if (!m_lineEndKnown && m_end > 0) {
        m_lineEnd = LineEndOf(m_block.get(), m_end);
        m_lineEndKnown = true;
    }
}

void CLineReader::RestoreCut()
{
    if (m_cut) {
        m_block[m_cutAt] = m_cutByte;
        m_cut = false;
    }
}

std::size_t CLineReader::NextPiece(std::size_t maxLen)
{
    RestoreCut();
    for (;;) {
        const std::size_t avail = m_end - m_begin;
        const char* start = m_block.get() + m_begin;
        const auto* nl = static_cast<const char*>(std::memchr(start, m_lineEnd, avail < maxLen ? avail : maxLen));
        if (nl != nullptr)
            return static_cast<std::size_t>(nl - start) + 1;
        if (avail >= maxLen)
            return PieceLength(start, maxLen);
        if (!m_eof) {
            Refill();
            continue;
        }
        return avail;
    }
}

bool CLineReader::Next(char* line, int capacity)
{
    if (!IsOpen() || capacity < 2)
        return false;
    const std::size_t len = NextPiece(static_cast<std::size_t>(capacity - 1));
    if (len == 0)
        return false;
    const char* start = m_block.get() + m_begin;
    std::memcpy(line, start, len);
    line[len] = '\0';
    m_lastHadNul = std::memchr(line, '\0', len) != nullptr;
    m_lastLength = len;
    m_begin += len;
    if (m_atLineStart)
        ++m_lineNumber;
    m_atLineStart = line[len - 1] == m_lineEnd;
    return true;
}

const char* CLineReader::NextInPlace(int capacity)
{
    if (!IsOpen() || capacity < 2)
        return nullptr;
    const std::size_t len = NextPiece(static_cast<std::size_t>(capacity - 1));
    if (len == 0)
        return nullptr;
    char* start = m_block.get() + m_begin;
    m_lastHadNul = std::memchr(start, '\0', len) != nullptr;
    m_lastLength = len;
    m_cutAt = m_begin + len;
    m_cutByte = m_block[m_cutAt];
    m_cut = true;
    start[len] = '\0';
    m_begin += len;
    if (m_atLineStart)
        ++m_lineNumber;
    m_atLineStart = start[len - 1] == m_lineEnd;
    return start;
}

bool CLineReader::SkipToPieceStartingWith(char c, int capacity)
{
    if (!IsOpen() || capacity < 2)
        return false;
    RestoreCut();
    m_linesCounted = false;
    const auto maxLen = static_cast<std::size_t>(capacity - 1);
    for (;;) {
        if (m_begin == m_end) {
            if (m_eof)
                return false;
            Refill();
            continue;
        }
        const char* block = m_block.get();
        if (block[m_begin] == c)
            return true;
        if (m_atLineStart) {
            // The lines before the next c, or before the block's last part
            // line, hold no c, so none of their pieces starts with one.
            const char* from = block + m_begin;
            const auto* hit = static_cast<const char*>(std::memchr(from, c, m_end - m_begin));
            const char* stop = hit != nullptr ? hit : block + m_end;
            const auto* lastEnd = static_cast<const char*>(memrchr(from, m_lineEnd, static_cast<std::size_t>(stop - from)));
            if (lastEnd != nullptr) {
                m_begin = static_cast<std::size_t>(lastEnd + 1 - block);
                continue;
            }
        }
        // Inside a line that may come in pieces: one piece as NextInPlace
        // takes it.
        const std::size_t len = NextPiece(maxLen);
        if (len == 0)
            return false;
        m_begin += len;
        m_atLineStart = m_block[m_begin - 1] == m_lineEnd;
    }
}
