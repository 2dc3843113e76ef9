/*
 * Implements CArchive over one byte buffer used in either direction. Storing appends to the buffer
 * and writes it out once it reaches 4096 bytes, or on Flush. Loading fills the buffer with up to
 * 4096 bytes from the file and hands bytes out from m_next. Flush brings the file back to the
 * reader's position by seeking back over unread bytes. Any failure stays recorded in m_failed,
 * which Close reports; Close flushes only once, from the destructor if not called before.
 */
#include "render/Archive.h"

#include "render/File.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kBufferBytes = 4096;

}  // namespace

CArchive::CArchive(CFile* file, unsigned int mode) : m_file(file), m_loading(mode == load)
{
    if (m_file == nullptr)
        m_failed = true;
}

CArchive::~CArchive()
{
    Close();
}

void CArchive::Flush()
{
    if (m_file == nullptr)
        return;
    if (m_loading) {
        const std::size_t unread = m_buffer.size() - m_next;
        // A file at 4096 after one fill, with 100 bytes consumed, seeks back 3996 bytes to
        // position 100.
        if (unread > 0 && !m_file->Seek(m_file->GetPosition() - static_cast<long long>(unread)))
            m_failed = true;
    } else if (!m_buffer.empty()
               && !m_file->Write(m_buffer.data(), static_cast<long long>(m_buffer.size()))) {
        m_failed = true;
    }
    m_buffer.clear();
    m_next = 0;
}

bool CArchive::Close()
{
    if (!m_closed) {
        Flush();
        m_closed = true;
    }
    return !m_failed;
}

bool CArchive::Fill()
{
    m_buffer.resize(kBufferBytes);
    m_next = 0;
    const long long n = m_file->Read(m_buffer.data(), static_cast<long long>(kBufferBytes));
    // A negative result from Read counts as no data, which ends the read loop.
    m_buffer.resize(static_cast<std::size_t>(std::max(n, 0LL)));
    return !m_buffer.empty();
}

long long CArchive::Read(void* buffer, long long count)
{
    if (!m_loading || m_file == nullptr || buffer == nullptr || count <= 0)
        return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    long long done = 0;
    // The loop stops when a fill brings nothing, so at the file's end Read returns fewer than
    // count bytes.
    while (done < count && (m_next < m_buffer.size() || Fill())) {
        const auto n = std::min(static_cast<std::size_t>(count - done), m_buffer.size() - m_next);
        std::memcpy(out + done, m_buffer.data() + m_next, n);
        m_next += n;
        done += static_cast<long long>(n);
    }
    return done;
}

bool CArchive::Write(const void* buffer, long long count)
{
    // A null buffer with a count of 0 passes this check and writes nothing.
    if (m_loading || m_file == nullptr || count < 0 || (buffer == nullptr && count > 0)) {
        m_failed = true;
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(buffer);
    m_buffer.insert(m_buffer.end(), in, in + count);
    // The whole buffer is written at once, so a single large Write goes out in one call rather
    // than in 4096-byte pieces.
    if (m_buffer.size() >= kBufferBytes)
        Flush();
    return !m_failed;
}
