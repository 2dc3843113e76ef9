// The definition reader on a file made of the fuzzer's bytes, through
// CHMMLook::LoadDefinitions. Checks the result code, the stop report and the
// current model that the load promises.
#include "analysis/HMMLook.h"
#include "fuzz/MemFile.h"
#include "fuzz/Require.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool KnownResult(int code)
{
    return code == 0 || code == -1 || code == -2 || code == -4 || code == -5 || code == -6;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const CMemFile file(data, size);
    CHMMLook look;
    look.m_curModel = 7;
    int result = 0;
    bool raised = false;
    try {
        result = look.LoadDefinitions(file.Path());
    } catch (const CInvalidArgException&) {
        raised = true;
        result = -1;
    }
    const CReadReport& report = look.m_lastLoad;
    Require(KnownResult(result) && report.result == result);
    Require(report.exception == raised);
    // An error always has a reason; a clean read has one only when it gave no model.
    Require(result != 0 ? !report.reason.empty()
                        : report.reason.empty() == (look.m_modelSet.m_models.GetSize() > 0));
    Require(look.m_curModel == (result == 0 ? 0 : 7));
    // Lines end in '\n', or in '\r' in a file whose first line end is a lone '\r'.
    const auto lines = std::max(std::count(data, data + size, '\n'), std::count(data, data + size, '\r')) + 1;
    Require(report.line >= 0 && report.line <= lines);
    // Only damage marks a model, and at most the last one read.
    const CArray<CHMMModel>& models = look.m_modelSet.m_models;
    for (int m = 0; m < models.GetSize(); ++m)
        Require(!models[m].m_damaged || (result == -6 && m == models.GetSize() - 1));
    // A binary file names the byte of the first value that is not finite, a text file its line.
    const bool binary = report.offset >= 0;
    Require(report.nonFinite >= 0
            && (report.nonFinite == 0) == (binary ? report.nonFiniteOffset < 0 : report.nonFiniteLine == 0));
    Require(report.nonFiniteLine <= lines && report.nonFiniteOffset <= static_cast<std::int64_t>(size));
    Require(look.m_modelSet.m_sharedStates.GetSize() == look.m_modelSet.m_sharedStateNames.GetSize());
    return 0;
}
