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
    m_block = std::make_unique<char[]>(kBlockSize);
    m_file = std::fopen(path, "r");
    if (m_file != nullptr && IsFolder(path)) {
        // fopen takes a folder, whose reads then fail: it is no file to read.
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (m_file != nullptr)
        m_fileSize = RegularFileSize(path);
}

CLineReader::~CLineReader()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

void CLineReader::Refill()
{
    const std::size_t rest = m_end - m_begin;
    if (rest > 0 && m_begin > 0)
        std::memmove(m_block.get(), m_block.get() + m_begin, rest);
    m_begin = 0;
    m_end = rest;
    const std::size_t got = std::fread(m_block.get() + m_end, 1, kBlockSize - m_end, m_file);
    m_end += got;
    if (got == 0)
        m_eof = true;
}

bool CLineReader::Next(char* line, int capacity)
{
    if (m_file == nullptr || capacity < 2)
        return false;
    const auto maxLen = static_cast<std::size_t>(capacity - 1);
    for (;;) {
        const std::size_t avail = m_end - m_begin;
        const char* start = m_block.get() + m_begin;
        const auto* nl = static_cast<const char*>(std::memchr(start, '\n', avail < maxLen ? avail : maxLen));
        std::size_t len = 0;
        if (nl != nullptr)
            len = static_cast<std::size_t>(nl - start) + 1;
        else if (avail >= maxLen)
            len = maxLen;
        else if (!m_eof) {
            Refill();
            continue;
        } else if (avail == 0)
            return false;
        else
            len = avail;
        std::memcpy(line, start, len);
        line[len] = '\0';
        m_lastHadNul = std::memchr(line, '\0', len) != nullptr;
        m_begin += len;
        if (m_atLineStart)
            ++m_lineNumber;
        m_atLineStart = line[len - 1] == '\n';
        return true;
    }
}
