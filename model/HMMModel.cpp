#include "model/HMMModel.h"

#include <algorithm>

namespace {

// Resizes v to size and copies size values from values when given.
void ResizeAndCopy(CArray<float>& v, int size, const float* values)
{
    v.SetSize(size);
    if (values != nullptr && size > 0)
        std::copy(values, values + size, v.GetData());
}

} // namespace

void CMix::SetMean(int size, const float* values)
{
    ResizeAndCopy(m_mean, size, values);
}

void CMix::SetVariance(int size, const float* values)
{
    ResizeAndCopy(m_variance, size, values);
}

const CArray<CMix>& CMixArray::Read() const
{
    static const CArray<CMix> kNone;
    return m_mixes ? *m_mixes : kNone;
}

CArray<CMix>& CMixArray::Write()
{
    if (!m_mixes)
        m_mixes = std::make_shared<CArray<CMix>>();
    else if (m_mixes.use_count() > 1)
        m_mixes = std::make_shared<CArray<CMix>>(*m_mixes); // this array's own copy from now on
    return *m_mixes;
}

CMix* CHMMState::GetMix(int index)
{
    return index >= 0 && index < m_mixes.GetSize() ? &m_mixes[index] : nullptr;
}

const CMix* CHMMState::GetMix(int index) const
{
    return index >= 0 && index < m_mixes.GetSize() ? &m_mixes[index] : nullptr;
}

int CHMMState::AddMix(int size, const float* mean, const float* variance)
{
    CMix mix;
    mix.SetMean(size, mean);
    mix.SetVariance(size, variance);
    return m_mixes.Add(std::move(mix));
}

int CHMMModel::SetNumStates(int n)
{
    m_states.SetSize(n);
    return n;
}

CHMMState* CHMMModel::GetState(int index)
{
    return index >= 0 && index < m_states.GetSize() ? &m_states[index] : nullptr;
}

const CHMMState* CHMMModel::GetState(int index) const
{
    return index >= 0 && index < m_states.GetSize() ? &m_states[index] : nullptr;
}

void CHMMModel::SetTransPSize(int n)
{
    m_transP.SetSize(n);
    for (CArray<float>& row : m_transP)
        row.SetSize(n);
}

void CHMMModel::SetTransPRow(int row, const float* values)
{
    CArray<float>& target = m_transP[row];
    if (values != nullptr)
        ResizeAndCopy(target, target.GetSize(), values);
}

void CHMMModel::SetName(const char* name)
{
    m_name = name != nullptr ? name : "";
}

int CHMMModelSet::AddModel()
{
    return m_models.Add(CHMMModel());
}

void CHMMModelSet::IndexSharedStates(bool rebuild) const
{
    if (rebuild || m_indexedNames > m_sharedStateNames.GetSize()) {
        m_sharedIndex.clear();
        m_indexedNames = 0;
    }
    for (; m_indexedNames < m_sharedStateNames.GetSize(); ++m_indexedNames)
        m_sharedIndex.emplace(m_sharedStateNames[m_indexedNames], m_indexedNames); // the first one wins
}

int CHMMModelSet::FindSharedState(std::string_view name) const
{
    for (const bool rebuild : {false, true}) {
        IndexSharedStates(rebuild);
        const auto found = m_sharedIndex.find(name);
        if (found == m_sharedIndex.end())
            return -1;
        if (found->second < m_sharedStateNames.GetSize() && m_sharedStateNames[found->second] == name)
            return found->second;
        // A name was changed in place: index them all again.
    }
    return -1;
}

void CHMMModelSet::RemoveAll()
{
    m_vecSize = 0;
    m_parmKind.clear();
    m_models.RemoveAll();
    m_sharedStates.RemoveAll();
    m_sharedStateNames.RemoveAll();
    m_sharedIndex.clear();
    m_indexedNames = 0;
}

bool CHMMModelSet::CopySharedState(CHMMModel* model, int stateIndex, const char* name)
{
    if (model == nullptr || name == nullptr)
        return false;
    const int source = FindSharedState(name);
    CHMMState* target = model->GetState(stateIndex);
    if (source < 0 || target == nullptr)
        return false;
    const CHMMState& from = m_sharedStates[source];
    const bool sameSizes = std::all_of(from.m_mixes.begin(), from.m_mixes.end(), [](const CMix& mix) {
        return mix.m_variance.GetSize() == mix.m_mean.GetSize();
    });
    if (target->m_mixes.IsEmpty() && sameSizes) {
        target->m_mixes.ShareFrom(from.m_mixes);
        return true;
    }
    for (const CMix& mix : from.m_mixes) {
        const int meanSize = mix.m_mean.GetSize();
        if (mix.m_variance.GetSize() < meanSize)
            AfxThrowInvalidArgException("shared state variance shorter than its mean");
        CMix& copy = target->m_mixes[target->AddMix(meanSize)];
        copy.m_weight = mix.m_weight;
        copy.m_gconst = mix.m_gconst;
        copy.SetVariance(mix.m_variance.GetSize(), nullptr);
        // Element by element over the mean: a longer variance keeps 0.0 beyond it.
        std::copy_n(mix.m_mean.GetData(), meanSize, copy.m_mean.GetData());
        std::copy_n(mix.m_variance.GetData(), meanSize, copy.m_variance.GetData());
    }
    return true;
}
