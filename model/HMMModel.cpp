/*
 * Implements the model set's storage: mixture components whose mean and variance share one heap
 * block, component arrays that states share until one is written, states with their stream layout,
 * models, and the set's lookup and copying of shared states. CMix's constructors, assignments and
 * setters all go through Reshape and Swap, which keep the block reachable through m_mean.m_data
 * with the variance placed after the mean. CopySharedState finds a shared state by name through
 * FindSharedState, an open-addressed hash index kept in step with m_sharedStateNames. It then
 * either shares that state's component storage or copies the components one by one. HasEvenVectors
 * remembers storage it has already checked, so sharing it again costs no rescan.
 */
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

// Allocates a separate CArray and copies m_size floats into it, so later changes to the component
// do not reach the result.
CMixVector::operator CArray<float>() const
{
    CArray<float> copy;
    copy.SetSize(m_size);
    std::copy(begin(), end(), copy.GetData());
    return copy;
}

// Reshape on the still-empty vectors allocates one block sized for both, so the copy never shares
// other's block; weight and gconst come from the initializer list.
CMix::CMix(const CMix& other) : m_weight(other.m_weight), m_gconst(other.m_gconst)
{
    Reshape(other.m_mean.m_size, other.m_variance.m_size);
    std::copy(other.m_mean.begin(), other.m_mean.end(), m_mean.m_data);
    std::copy(other.m_variance.begin(), other.m_variance.end(), m_variance.m_data);
}

// Swap hands over other's block and leaves other with the empty vectors this one started with, so
// other's destructor frees nothing; weight and gconst are swapped too, which leaves other with the
// values it already had.
CMix::CMix(CMix&& other) noexcept : m_weight(other.m_weight), m_gconst(other.m_gconst)
{
    Swap(other);
}

CMix& CMix::operator=(const CMix& other)
{
    // Copy-and-swap: the copy is built before anything here changes, so a failed allocation leaves
    // this component as it was, and the old block is freed by the copy's destructor.
    if (this != &other) {
        CMix copy(other);
        Swap(copy);
    }
    return *this;
}

CMix& CMix::operator=(CMix&& other) noexcept
{
    if (this != &other) {
        // The temporary takes other's block; swapping then gives this component that block and
        // lets the temporary free the old one.
        CMix taken(std::move(other));
        Swap(taken);
    }
    return *this;
}

CMix::~CMix()
{
    // Deleting through the mean's pointer frees both vectors; m_variance.m_data points into the
    // same block and must never be deleted on its own.
    delete[] m_mean.m_data; // the block: the mean comes first in it
}

void CMix::Swap(CMix& other) noexcept
{
    std::swap(m_weight, other.m_weight);
    std::swap(m_gconst, other.m_gconst);
    std::swap(m_mean.m_data, other.m_mean.m_data);
    std::swap(m_mean.m_size, other.m_mean.m_size);
    std::swap(m_variance.m_data, other.m_variance.m_data);
    std::swap(m_variance.m_size, other.m_variance.m_size);
}

void CMix::Reshape(int meanSize, int varianceSize)
{
    if (meanSize < 0 || varianceSize < 0)
        AfxThrowInvalidArgException("negative array size");
    // Equal sizes keep the block and its values, which is the path the setters take when called
    // with the sizes already in place.
    if (meanSize == m_mean.m_size && varianceSize == m_variance.m_size)
        return;
    const auto total = static_cast<std::size_t>(meanSize) + static_cast<std::size_t>(varianceSize);
    // The trailing () value-initializes the block, which gives the 0.0 beyond the kept values; a
    // total of zero leaves both vectors without storage.
    float* block = total > 0 ? new float[total]() : nullptr;
    // Example: a mean and variance of 3 each, reshaped to (5, 3), get a block of 8, with the 3
    // means at 0..2, zeros at 3 and 4, and the 3 variances at 5..7.
    std::copy_n(m_mean.m_data, std::min(meanSize, m_mean.m_size), block);
    std::copy_n(m_variance.m_data, std::min(varianceSize, m_variance.m_size), block + meanSize);
    // The old block is deleted only after both vectors have been copied out of it.
    delete[] m_mean.m_data;
    m_mean.m_data = block;
    m_mean.m_size = meanSize;
    m_variance.m_data = block != nullptr ? block + meanSize : nullptr;
    m_variance.m_size = varianceSize;
}

void CMix::SetMean(int size, const float* values)
{
    // Keeps the variance's size, and through Reshape its values, while only the mean changes
    // length.
    Reshape(size, m_variance.m_size);
    if (values != nullptr && size > 0)
        std::copy(values, values + size, m_mean.m_data);
}

void CMix::SetVariance(int size, const float* values)
{
    Reshape(m_mean.m_size, size);
    if (values != nullptr && size > 0)
        std::copy(values, values + size, m_variance.m_data);
}

void CMix::SetVectors(int size, const float* mean, const float* variance)
{
    // Both sizes change in one Reshape, so a component built this way costs one allocation instead
    // of two.
    Reshape(size, size);
    if (mean != nullptr && size > 0)
        std::copy(mean, mean + size, m_mean.m_data);
    if (variance != nullptr && size > 0)
        std::copy(variance, variance + size, m_variance.m_data);
}

const CArray<CMix>& CMixArray::Read() const
{
    // A never-written array reads as this shared empty array, so const access never allocates.
    static const CArray<CMix> kNone;
    return m_mixes ? *m_mixes : kNone;
}

CArray<CMix>& CMixArray::Write()
{
    // The first write allocates; a use count above one means another CMixArray (a state or the
    // m_evenStorage cache) holds the storage, so it is copied before a mutable reference is given
    // out.
    if (!m_mixes)
        m_mixes = std::make_shared<CArray<CMix>>();
    else if (m_mixes.use_count() > 1)
        m_mixes = std::make_shared<CArray<CMix>>(*m_mixes); // this array's own copy from now on
    return *m_mixes;
}

CMix* CHMMState::GetMix(int index)
{
    // An index out of range yields nullptr instead of the checked array's exception.
    return index >= 0 && index < m_mixes.GetSize() ? &m_mixes[index] : nullptr;
}

const CMix* CHMMState::GetMix(int index) const
{
    return index >= 0 && index < m_mixes.GetSize() ? &m_mixes[index] : nullptr;
}

int CHMMState::AddMix(int size, const float* mean, const float* variance)
{
    CMix mix;
    mix.SetVectors(size, mean, variance);
    return m_mixes.Add(std::move(mix));
}

// Without stream parts every component covers the whole vector, so dim is its own index. Example:
// with parts {firstDim 0, width 13, mixes 0..1} and {firstDim 13, width 13, mixes 2..5}, dim 15
// gives the range [2, 6) at index 2. A dim no part covers gets the empty default range.
CDimMixes CHMMState::MixesAt(int dim) const
{
    if (m_streams.IsEmpty())
        return CDimMixes{0, m_mixes.GetSize(), dim};
    for (const CStreamPart& part : m_streams) {
        if (dim >= part.m_firstDim && dim - part.m_firstDim < part.m_width)
            return CDimMixes{part.m_firstMix, part.m_firstMix + part.m_mixCount, dim - part.m_firstDim};
    }
    return CDimMixes{};
}

int CHMMState::MixIndexAt(int k, int dim) const
{
    const CMix* mix = GetMix(k);
    if (mix == nullptr)
        return -1;
    const CDimMixes span = MixesAt(dim);
    // Rejects a k outside the stream of dim, and a component whose vectors are too short to hold
    // the index, as in a zero-dimensional space.
    if (k < span.m_begin || k >= span.m_end || span.m_index < 0 || span.m_index >= mix->m_mean.GetSize()
        || span.m_index >= mix->m_variance.GetSize())
        return -1;
    return span.m_index;
}

const CStreamPart* CHMMState::StreamOfMix(int k) const
{
    // Returns the first part whose component range contains k, so a state with no parts gives
    // nullptr for every k.
    for (const CStreamPart& part : m_streams) {
        if (k >= part.m_firstMix && k < part.m_firstMix + part.m_mixCount)
            return &part;
    }
    return nullptr;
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
    // Every row gets n columns, so the matrix stays square; values already in kept rows stay.
    for (CArray<float>& row : m_transP)
        row.SetSize(n);
}

void CHMMModel::SetTransPRow(int row, const float* values)
{
    // The row comes from m_transP's checked access, and its length, set by SetTransPSize, decides
    // how many values are copied.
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

namespace {

std::uint64_t NameHashOf(std::string_view name)
{
    // The hash comes from the standard library, so slot positions hold only within one run of the
    // program.
    return std::hash<std::string_view>{}(name);
}

} // namespace

void CHMMModelSet::IndexSharedState(int index) const
{
    const std::string_view name = m_sharedStateNames[index];
    const std::uint64_t hash = NameHashOf(name);
    // The table size is a power of two, so masking with size - 1 gives both the start slot and the
    // wrap-around of linear probing.
    const std::size_t mask = m_sharedSlots.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        NameSlot& slot = m_sharedSlots[at];
        // An empty slot ends the probe, and the name takes it.
        if (slot.index < 0) {
            slot = NameSlot{hash, index};
            return;
        }
        // An equal name already indexed keeps its slot, so lookups find the lowest index among
        // duplicate names.
        if (slot.hash == hash && std::string_view(m_sharedStateNames[slot.index]) == name)
            return; // the first one wins
    }
}

void CHMMModelSet::IndexSharedStates(bool rebuild) const
{
    const int names = m_sharedStateNames.GetSize();
    std::size_t size = m_sharedSlots.size();
    // The table has at least 16 slots and doubles until it has twice as many slots as names, so it
    // is at most half full and every probe meets an empty slot. Example: 40 names go through 16,
    // 32 and 64 and end at 128 slots.
    if (size < 16)
        size = 16;
    while (size < 2 * static_cast<std::size_t>(names))
        size *= 2;
    // A full rebuild happens on request, when names were removed since indexing, or when the table
    // must grow; otherwise only the names appended since the last call are added.
    if (rebuild || m_indexedNames > names || size != m_sharedSlots.size()) {
        m_sharedSlots.assign(size, NameSlot{});
        m_indexedNames = 0;
    }
    for (; m_indexedNames < names; ++m_indexedNames)
        IndexSharedState(m_indexedNames);
}

int CHMMModelSet::FindSharedState(std::string_view name) const
{
    const std::uint64_t hash = NameHashOf(name);
    // The first pass uses the index as it stands; a second pass with a rebuild runs only when a
    // slot with the same hash named another string.
    for (const bool rebuild : {false, true}) {
        IndexSharedStates(rebuild);
        const std::size_t mask = m_sharedSlots.size() - 1;
        bool changed = false;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const NameSlot& slot = m_sharedSlots[at];
            // An empty slot in the probe means the name was never indexed.
            if (slot.index < 0)
                break;
            if (slot.hash != hash)
                continue;
            // The index guard covers a slot whose position no longer exists in the name list.
            if (slot.index < m_sharedStateNames.GetSize() && std::string_view(m_sharedStateNames[slot.index]) == name)
                return slot.index;
            // Two names with one 64-bit hash are as good as never met: this
            // name was changed in place since it was indexed.
            changed = true;
        }
        // No stale slot was met, so the name is truly absent and no rebuild is needed.
        if (!changed)
            return -1;
    }
    return -1;
}

void CHMMModelSet::Swap(CHMMModelSet& other) noexcept
{
    std::swap(m_vecSize, other.m_vecSize);
    m_parmKind.swap(other.m_parmKind);
    m_format.swap(other.m_format);
    // The name index and the even-storage cache are swapped together with the lists they describe,
    // so each set's index keeps matching its own names.
    std::swap(m_models, other.m_models);
    std::swap(m_sharedStates, other.m_sharedStates);
    std::swap(m_sharedStateNames, other.m_sharedStateNames);
    std::swap(m_varFloor, other.m_varFloor);
    std::swap(m_streamWidths, other.m_streamWidths);
    std::swap(m_streamMsd, other.m_streamMsd);
    m_macros.swap(other.m_macros);
    m_sharedSlots.swap(other.m_sharedSlots);
    std::swap(m_indexedNames, other.m_indexedNames);
    m_evenStorage.swap(other.m_evenStorage);
}

void CHMMModelSet::RemoveAll()
{
    m_vecSize = 0;
    m_parmKind.clear();
    m_format.clear();
    m_models.RemoveAll();
    m_sharedStates.RemoveAll();
    m_sharedStateNames.RemoveAll();
    m_varFloor.RemoveAll();
    m_streamWidths.RemoveAll();
    m_streamMsd.RemoveAll();
    m_macros.reset();
    // The caches are cleared together with the names they index, so the next lookup starts from an
    // empty table.
    m_sharedSlots.clear();
    m_indexedNames = 0;
    m_evenStorage.clear();
}

bool CHMMModelSet::CopySharedState(CHMMModel* model, int stateIndex, const char* name)
{
    if (model == nullptr || name == nullptr)
        return false;
    // A name that is not found gives -1, which the index overload turns into false.
    return CopySharedState(model, stateIndex, FindSharedState(name));
}

bool CHMMModelSet::HasEvenVectors(int source) const
{
    // Each component's variance as long as its mean. Storage found so before,
    // and held here since, cannot have changed: while two hold it, a write
    // goes to a copy (see CMixArray). The storage held is matched by
    // identity, so a list of shared states that changed since is no matter.
    const CMixArray& mixes = m_sharedStates[source].m_mixes;
    // Fast path: storage that was checked before cannot have changed, because the cache's share
    // forces any write to copy first.
    const void* storage = mixes.StorageId();
    const auto at = static_cast<std::size_t>(source);
    if (storage != nullptr && at < m_evenStorage.size() && m_evenStorage[at].StorageId() == storage)
        return true;
    const bool even = std::all_of(mixes.begin(), mixes.end(), [](const CMix& mix) {
        return mix.m_variance.GetSize() == mix.m_mean.GetSize();
    });
    if (even && storage != nullptr) {
        // The cache grows to one entry per shared state the first time an index past its end is
        // cached.
        if (at >= m_evenStorage.size())
            m_evenStorage.resize(static_cast<std::size_t>(m_sharedStates.GetSize()));
        // Holding the storage keeps its use count above one, so a later write through the shared
        // state or a sharing model state copies first, and the cached result stays true for this
        // storage.
        m_evenStorage[at].ShareFrom(mixes);
    }
    return even;
}

bool CHMMModelSet::CopySharedState(CHMMModel* model, int stateIndex, int source)
{
    // A null model or a state index outside the model both give a null target, and so false.
    CHMMState* target = model != nullptr ? model->GetState(stateIndex) : nullptr;
    if (source < 0 || source >= m_sharedStates.GetSize() || target == nullptr)
        return false;
    const CHMMState& from = m_sharedStates[source];
    // The flag can only be added here: a target already marked full-covariance stays marked.
    target->m_fullCovariance = target->m_fullCovariance || from.m_fullCovariance;
    // Sharing needs an empty target; a multi-stream state is shared without the length check,
    // while a single-stream one is shared only when every variance matches its mean.
    if (target->m_mixes.IsEmpty() && (!from.m_streams.IsEmpty() || HasEvenVectors(source))) {
        target->m_mixes.ShareFrom(from.m_mixes);
        target->m_streams = from.m_streams;
        return true;
    }
    for (const CMix& mix : from.m_mixes) {
        const int meanSize = mix.m_mean.GetSize();
        // A variance shorter than its mean stops the copy with AfxThrowInvalidArgException;
        // components already appended to the target stay there.
        if (mix.m_variance.GetSize() < meanSize)
            AfxThrowInvalidArgException("shared state variance shorter than its mean");
        // AddMix gives mean and variance meanSize zeros each; SetVariance then lengthens the
        // variance to the source's length, filling the new part with zeros.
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

std::string NonFiniteText(const CReadReport& report)
{
    if (report.nonFinite == 0)
        return "";
    std::string text = std::to_string(report.nonFinite) + (report.nonFinite == 1 ? " value is" : " values are")
                       + " not finite: first at "
                       + (report.nonFiniteOffset >= 0 ? "byte " + std::to_string(report.nonFiniteOffset)
                                                      : "line " + std::to_string(report.nonFiniteLine));
    if (!report.nonFiniteModel.empty())
        text += ", " + report.nonFiniteModel;
    return text;
}
