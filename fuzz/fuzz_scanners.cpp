// The scanners on one line made of the fuzzer's bytes (cut at the first
// NUL, as a line of the reader is, or with the bytes after it in place). Checks their contracts: a failed read
// moves nothing, no position passes the terminating NUL, names stay within
// their buffer and are terminated.
#include "fuzz/Require.h"
#include "model/Scanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Every number reader from every start position to the end of the line.
void ScanNumbers(const char* line, int length)
{
    for (int start = 0; start <= length; ++start) {
        int pos = start;
        std::int32_t i = 0;
        if (ReadInt(&i, line, &pos))
            Require(pos > start && pos <= length);
        else
            Require(pos == start);
        pos = start;
        float f = 0.0f;
        if (ReadReal(&f, line, &pos))
            Require(pos > start && pos <= length);
        else
            Require(pos == start);
    }
}

// Keywords and names from every start position.
void ScanTagsAndNames(const char* line, int length)
{
    for (int start = 0; start <= length; ++start) {
        int pos = start;
        const int id = ReadTag(line, &pos);
        if (id == KW_NONE)
            Require(pos == start);
        else
            Require(pos > start && pos < length && line[pos] == '>');
        char name[kMaxNameText + 1];
        std::memset(name, 'x', sizeof name);
        const int n = ReadQuotedName(name, line, start);
        Require(n >= 0 && n <= kMaxNameText);
        if (n > 0)
            Require(static_cast<int>(std::strlen(name)) == n);
    }
}

// A vector of as many numbers as the line's first byte says (0 to 255).
void ScanVector(const char* line, int length, const std::string& whole)
{
    const int count = length > 0 ? static_cast<unsigned char>(line[0]) : 0;
    float values[256];
    int pos = 0;
    const int n = ReadRealVector(values, count, line, &pos);
    Require(n >= 0 && n <= count && pos <= length);

    // The padded readers, on the line with padding bytes after its NUL (of
    // a value the line's last byte chooses), give the same numbers, bit for
    // bit, and the same position.
    std::string padded(line, static_cast<std::size_t>(length));
    padded.push_back('\0');
    padded.append(kScanPadding, length > 0 ? line[length - 1] : '7');
    using PaddedRead = int (*)(float*, int, const char*, int*);
    for (const PaddedRead read : {PaddedRead{ReadRealVectorPadded}, PaddedRead{ReadRealVectorPaddedPortable}}) {
        float fast[256];
        int fastPos = 0;
        Require(read(fast, count, padded.c_str(), &fastPos) == n && fastPos == pos);
        Require(std::memcmp(fast, values, sizeof(float) * static_cast<std::size_t>(n)) == 0);
    }

    // Told where the NUL stands, on the whole input with the bytes after
    // that NUL still in place, the padded reader reads the same again.
    std::string rest = whole;
    rest.push_back('\0');
    rest.append(kScanPadding, length > 0 ? line[length - 1] : 'e');
    float fast[256];
    int fastPos = 0;
    Require(ReadRealVectorPadded(fast, count, rest.c_str(), length, &fastPos) == n && fastPos == pos);
    Require(std::memcmp(fast, values, sizeof(float) * static_cast<std::size_t>(n)) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string line(reinterpret_cast<const char*>(data), size);
    const int length = static_cast<int>(std::strlen(line.c_str()));
    ScanNumbers(line.c_str(), length);
    ScanTagsAndNames(line.c_str(), length);
    ScanVector(line.c_str(), length, line);
    return 0;
}
