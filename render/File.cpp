/*
 * Implements CFile over C stdio streams and CMemoryFile over a growable byte vector, both
 * reporting failure through return values. CFile opens with a fopen mode derived from the flags,
 * moves with 64-bit fseeko and ftello offsets, and closes in its destructor. CMemoryFile overrides
 * every operation and keeps its own position, which may lie past the end: reads there return 0,
 * and writes there first grow the vector with zeros.
 */
#include "render/File.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

const char* FopenMode(unsigned int flags)
{
    // The low two bits pick the mode.
    const unsigned int mode = flags & 0x3;
    if (flags & CFile::modeCreate)
        return mode == CFile::modeWrite ? "wb" : "w+b";
    return mode == CFile::modeRead ? "rb" : "r+b";
}

}  // namespace

CFile::~CFile()
{
    Close();
}

bool CFile::Open(const QString& path, unsigned int flags)
{
    // Any file already open is closed first, so a failed Open leaves nothing open.
    Close();
    if (path.isEmpty())
        return false;
    // encodeName gives the path in the local 8-bit file-name encoding that fopen takes.
    const QByteArray name = QFile::encodeName(path);
    m_file = std::fopen(name.constData(), FopenMode(flags));
    return m_file != nullptr;
}

long long CFile::Read(void* buffer, long long count)
{
    if (m_file == nullptr || buffer == nullptr || count <= 0)
        return 0;
    return static_cast<long long>(std::fread(buffer, 1, static_cast<std::size_t>(count), m_file));
}

bool CFile::Write(const void* buffer, long long count)
{
    if (m_file == nullptr || count < 0 || (buffer == nullptr && count > 0))
        return false;
    const auto n = static_cast<std::size_t>(count);
    return std::fwrite(buffer, 1, n, m_file) == n;
}

bool CFile::Seek(long long position)
{
    if (m_file == nullptr || position < 0)
        return false;
    return fseeko(m_file, static_cast<off_t>(position), SEEK_SET) == 0;
}

long long CFile::GetPosition() const
{
    return m_file != nullptr ? static_cast<long long>(ftello(m_file)) : -1;
}

long long CFile::GetLength() const
{
    if (m_file == nullptr)
        return -1;
    const off_t here = ftello(m_file);
    // The length is found by seeking to the end and back; the position is restored, and -1 is
    // returned if any step fails.
    if (here < 0 || fseeko(m_file, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ftello(m_file);
    if (fseeko(m_file, here, SEEK_SET) != 0)
        return -1;
    return static_cast<long long>(end);
}

bool CFile::Flush()
{
    return m_file != nullptr && std::fflush(m_file) == 0 && !std::ferror(m_file);
}

bool CFile::Close()
{
    if (m_file == nullptr)
        return true;
    // The error flag is read before fclose, because the stream cannot be queried afterwards.
    const bool ok = !std::ferror(m_file);
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    return ok && closed;
}

// ---------------------------------------------------------------- CMemoryFile

CMemoryFile::CMemoryFile(const void* data, std::size_t size)
{
    if (data != nullptr && size > 0) {
        const auto* bytes = static_cast<const BYTE*>(data);
        m_data.assign(bytes, bytes + size);
    }
}

long long CMemoryFile::Read(void* buffer, long long count)
{
    // left is negative when the position lies past the end; such a read returns 0.
    const long long left = GetLength() - m_position;
    if (buffer == nullptr || count <= 0 || left <= 0)
        return 0;
    const long long n = std::min(count, left);
    std::memcpy(buffer, m_data.data() + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}

bool CMemoryFile::Write(const void* buffer, long long count)
{
    // The overflow test keeps m_position + count within long long.
    if (count < 0 || (buffer == nullptr && count > 0)
        || count > std::numeric_limits<long long>::max() - m_position)
        return false;
    if (count == 0)
        return true;
    // Writing past the end grows the vector; resize fills any gap before the position with zeros.
    const auto end = static_cast<std::size_t>(m_position + count);
    if (end > m_data.size()) {
        try {
            m_data.resize(end);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    std::memcpy(m_data.data() + m_position, buffer, static_cast<std::size_t>(count));
    m_position += count;
    return true;
}

bool CMemoryFile::Seek(long long position)
{
    if (position < 0)
        return false;
    // Any non-negative position is accepted, even one past the end.
    m_position = position;
    return true;
}
