// Reads a text file one line at a time the way fgets does into a fixed
// buffer: a line longer than the buffer holds comes in pieces, each a line of
// its own for the caller, cut after a space where one is near so that no
// number is cut in two. A file whose first line ends in a lone '\r' (CR-only
// line ends) is read with '\r' as its line end. Reads the file in large blocks, so a line costs one
// search, and with NextInPlace no copy. It may also read from a source of
// bytes made in memory instead of a file. No Qt; standard C file input only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

// Bytes the line reader reads instead of a file's (a file translated in
// memory, say).
class CLineSource {
public:
    virtual ~CLineSource() = default;
    // Copies up to size next bytes into buffer; returns how many, 0 at the end.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

class CLineReader {
public:
    // Opens path for reading; IsOpen() tells whether that worked (a folder
    // is not opened).
    explicit CLineReader(const char* path);
    // Reads the bytes of source (which must outlive the reader) as the
    // file's; FileSize() answers size.
    CLineReader(CLineSource& source, std::uint64_t size);
    CLineReader(const CLineReader&) = delete;
    CLineReader& operator=(const CLineReader&) = delete;
    // Closes the file.
    ~CLineReader();

    // True when the file was opened.
    bool IsOpen() const { return m_file != nullptr || m_source != nullptr; }
    // Size of the file in bytes when it is a regular file, else 0.
    std::uint64_t FileSize() const { return m_fileSize; }
    // Copies the next piece into line: up to capacity - 1 bytes, through the
    // first line end, then a NUL. False at the end of the file (line untouched).
    bool Next(char* line, int capacity);
    // Next without the copy: the piece as it stands in the reader's block,
    // NUL-terminated there, with kReadAhead bytes after the NUL that may be
    // read (of any value). Valid until the next call; nullptr at the end of
    // the file.
    const char* NextInPlace(int capacity);
    // Passes over the pieces NextInPlace(capacity) would give until the next
    // one starts with c: true with that piece next, false at the end of the
    // file. Whole lines without c are passed over without a line search, so
    // a scan for rare lines goes at the speed of memchr. Line numbers are not
    // counted over what it passes: LineNumber() answers 0 from then on.
    bool SkipToPieceStartingWith(char c, int capacity);
    // Bytes after the NUL of a NextInPlace piece that may be read.
    static constexpr std::size_t kReadAhead = 16;
    // 1-based number of the file line the last piece belongs to; 0 before any.
    int LineNumber() const { return m_linesCounted ? m_lineNumber : 0; }
    // True when the last piece holds a NUL byte before its end: no text file
    // does, a file in a binary form nearly always does.
    bool LastHadNul() const { return m_lastHadNul; }
    // Bytes of the last piece, its NUL not counted.
    std::size_t LastLength() const { return m_lastLength; }
    // True when the last piece was the file's last bytes and ended without a
    // line end: a file cut off in the middle of its last line.
    bool LastWasCut() const { return !m_atLineStart && m_eof && m_begin == m_end; }

private:
    void Refill();
    // Puts back the byte NextInPlace replaced by its NUL.
    void RestoreCut();
    // Where the next piece starts and how long it is (0 at the end of the file).
    std::size_t NextPiece(std::size_t maxLen);

    std::FILE* m_file = nullptr;
    CLineSource* m_source = nullptr;
    std::uint64_t m_fileSize = 0;
    std::unique_ptr<char[]> m_block;
    std::size_t m_begin = 0;     // first unread byte of the block
    std::size_t m_end = 0;       // one past the last byte read into the block
    bool m_eof = false;
    bool m_atLineStart = true;   // the next piece starts a new file line
    int m_lineNumber = 0;
    bool m_linesCounted = true;  // false once SkipToPieceStartingWith passed lines
    bool m_lastHadNul = false;
    std::size_t m_lastLength = 0;
    char m_lineEnd = '\n';       // '\r' for a file with CR-only line ends
    bool m_lineEndKnown = false; // decided on the first block read
    std::size_t m_cutAt = 0;     // where NextInPlace wrote its NUL, and the byte it replaced
    char m_cutByte = '\0';
    bool m_cut = false;
};
