// The Kaldi GMM model reader on the fuzzer's bytes, text or binary (the
// first two bytes decide, as in a file). Checks the result, the stop report
// (a reason on every stop, a line inside the text or an offset inside the
// bytes) and that a refused model adds nothing, while a read one is whole:
// every state shows a pdf the set holds and has the set's dimension.
#include "fuzz/Require.h"
#include "model/KaldiReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    CHMMModelSet set;
    CReadReport report;
    CPhoneTable phones;
    phones.names = {"", "sil", "a_B"};
    const EReadResult result = ReadKaldiModelData(bytes, size, set, &report, &phones);
    Require(result == kReadOk || result == kReadError);
    Require(report.result == result);
    const bool binary = size >= 2 && data[0] == 0 && data[1] == 'B';
    const auto lines = std::count(bytes, bytes + size, '\n') + 1;
    if (binary || (size > 0 && data[0] == 0)) {
        Require(report.line == 0 && report.offset >= 0 && report.offset <= static_cast<std::int64_t>(size));
    } else {
        Require(report.offset == -1 && report.line >= 0 && report.line <= lines);
    }
    if (result != kReadOk) {
        Require(!report.reason.empty());
        Require(set.m_models.IsEmpty() && set.m_sharedStates.IsEmpty() && set.m_vecSize == 0);
        return 0;
    }
    Require(report.reason.empty() == !set.m_models.IsEmpty());
    Require(set.m_sharedStates.GetSize() == set.m_sharedStateNames.GetSize());
    for (const CHMMModel& model : set.m_models) {
        Require(model.m_transP.GetSize() == model.m_states.GetSize() + 2);
        for (const CHMMState& state : model.m_states) {
            Require(state.m_pdf >= 0 && state.m_pdf < set.m_sharedStates.GetSize());
            for (const CMix& mix : state.m_mixes)
                Require(mix.m_mean.GetSize() == set.m_vecSize && mix.m_variance.GetSize() == set.m_vecSize);
        }
    }
    return 0;
}
