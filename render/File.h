// Files that the bitmap classes read and write: CFile over a file on disk,
// CMemoryFile over bytes in memory. Failures are results, never exceptions.
#pragma once

#include "platform/gdi/Gdi.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <vector>

class CFile {
public:
    // Open flags: one mode, with modeCreate or without.
    enum OpenFlags : unsigned int {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,  // create, or empty an existing file
    };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    // Closes the file; a failure there is lost (call Close to see it).
    virtual ~CFile();

    // Opens path with flags; false (nothing open) when it cannot be opened.
    bool Open(const QString& path, unsigned int flags);
    // Reads up to count bytes at the position; the number read (0 at the end,
    // on an error, or for count <= 0).
    virtual long long Read(void* buffer, long long count);
    // Writes count bytes at the position; false when not all were written.
    virtual bool Write(const void* buffer, long long count);
    // Moves to position bytes from the start; false for a negative position.
    virtual bool Seek(long long position);
    // Position from the start; -1 when nothing is open.
    virtual long long GetPosition() const;
    // Length in bytes; -1 when nothing is open or it cannot be known.
    virtual long long GetLength() const;
    // Writes buffered data out; false when that fails.
    virtual bool Flush();
    // Closes; false when buffered data could not be written. Harmless twice.
    virtual bool Close();

private:
    std::FILE* m_file = nullptr;
};

// A file in memory: reads and writes a byte vector, growing it on writes.
class CMemoryFile : public CFile {
public:
    // An empty file at position 0.
    CMemoryFile() = default;
    // A file holding a copy of size bytes of data, at position 0.
    CMemoryFile(const void* data, std::size_t size);

    long long Read(void* buffer, long long count) override;
    bool Write(const void* buffer, long long count) override;
    bool Seek(long long position) override;
    long long GetPosition() const override { return m_position; }
    long long GetLength() const override { return static_cast<long long>(m_data.size()); }
    bool Flush() override { return true; }
    bool Close() override { return true; }

    // The bytes the file holds.
    const std::vector<BYTE>& GetData() const { return m_data; }

private:
    std::vector<BYTE> m_data;
    long long m_position = 0;
};
