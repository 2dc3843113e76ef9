// HTK's binary and mixed model files: the translation into the text form
// on the fuzzer's bytes, then the same bytes read as a definition file.
// Checks what the translation promises (whole lines, a byte per line that
// moves only forward and stays in the file, a stop inside the file with a
// reason) and the reader's result code and stop offset.
#include "fuzz/MemFile.h"
#include "fuzz/Require.h"
#include "model/HMMModel.h"
#include "model/HtkBinary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const CHtkTranslation t = TranslateHtkBinary(bytes);
    Require(t.text.empty() || t.text.back() == '\n');
    std::size_t lines = 0;
    for (const char c : t.text)
        lines += c == '\n';
    Require(t.lineOffsets.size() == lines);
    std::int64_t last = 0;
    for (const std::int64_t offset : t.lineOffsets) {
        Require(offset >= last && offset <= static_cast<std::int64_t>(size));
        last = offset;
    }
    const CHtkBinaryStop& stop = t.stop;
    Require(stop.result == kReadOk || stop.result == kReadError || stop.result == kReadDamaged);
    Require((stop.result == kReadOk) == stop.reason.empty());
    Require(stop.result == kReadOk || (stop.offset >= 0 && stop.offset <= static_cast<std::int64_t>(size)));

    const CMemFile file(data, size);
    CHMMModelSet set;
    CReadReport report;
    try {
        set.ReadDefinitions(file.Path(), &report);
    } catch (const CInvalidArgException&) {
        Require(report.exception);
    }
    const int r = report.result;
    Require(r == 0 || r == -1 || r == -2 || r == -4 || r == -5 || r == -6);
    Require(r == 0 || !report.reason.empty());
    Require(report.offset <= static_cast<std::int64_t>(size));
    Require(report.offset < 0 || report.line == 0);
    Require(set.m_sharedStates.GetSize() == set.m_sharedStateNames.GetSize());
    return 0;
}
