// A minimal archive: a buffered byte stream over a CFile, either loading or
// storing, through which objects serialize themselves. Objects that write
// straight to the file call Flush first, so that the archive's buffered bytes
// and the file's position agree.
#pragma once

#include <cstddef>
#include <vector>

class CFile;

class CArchive {
public:
    enum Mode : unsigned int { store = 0, load = 1 };

    // An archive over file (not owned) in mode; file must outlive it.
    CArchive(CFile* file, unsigned int mode);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Writes out what a storing archive still buffers (see Close).
    ~CArchive();

    bool IsLoading() const { return m_loading; }
    bool IsStoring() const { return !m_loading; }
    // The file under the archive.
    CFile* GetFile() const { return m_file; }

    // Storing: writes the buffered bytes to the file. Loading: hands back the
    // bytes read ahead, so that the file stands where the archive's reader
    // stands. Afterwards the file can be used directly.
    void Flush();
    // Flushes; the archive is not used afterwards. False when it has failed.
    bool Close();

    // Reads up to count bytes; the number read (fewer at the file's end).
    long long Read(void* buffer, long long count);
    // Writes count bytes (buffered); false when the file refused them.
    bool Write(const void* buffer, long long count);

    // Whether a read or write through the archive, or an object's
    // serialization, failed since the archive was made.
    bool IsFailed() const { return m_failed; }
    // Records that an object could not be serialized.
    void SetFailed() { m_failed = true; }

private:
    bool Fill();

    CFile* m_file;
    bool m_loading;
    bool m_failed = false;
    bool m_closed = false;
    std::vector<unsigned char> m_buffer;  // storing: bytes not yet written
    std::size_t m_next = 0;               // loading: next unread byte of m_buffer
};
