// Value ranges of every dimension and the density grids of the current model.
#include "analysis/HMMLook.h"

#include "analysis/GridKernel.h"
#include "analysis/WorkerPool.h"
#include "model/KaldiReader.h"
#include "model/VarFloor.h"

#include <sched.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Below this many density evaluations the grids take a millisecond or two:
// starting threads would cost more than it saves.
constexpr double kParallelEvaluations = 1.0e6;
// Grid points a state's components pass over together: with their sums
// 64 KiB, within the second-level cache.
constexpr int kGridChunk = 8192;

constexpr float kRangeStartLow = 1000000.0f;
constexpr float kRangeStartHigh = -1000000.0f;

// The set's vector size; a negative one counts as none.
int VecSizeOf(const CHMMModelSet& set)
{
    return std::max<int>(0, set.m_vecSize);
}

// Raises the invalid-argument error when the component's mean or variance
// has fewer than vecSize values.
void RequireVectors(const CMix& mix, int vecSize)
{
    if (mix.m_mean.GetSize() < vecSize || mix.m_variance.GetSize() < vecSize)
        AfxThrowInvalidArgException("component vector shorter than the vector size");
}

// The same for every component of a state: the vector size for a state of
// one stream; each stream's width (or none, for a multi-space stream's
// zero-dimensional space) and parts inside the vector and the components
// for one of several.
void RequireStateVectors(const CHMMState& state, int vecSize)
{
    if (state.m_streams.IsEmpty()) {
        for (const CMix& mix : state.m_mixes)
            RequireVectors(mix, vecSize);
        return;
    }
    for (const CStreamPart& part : state.m_streams) {
        if (part.m_firstDim < 0 || part.m_width < 0 || part.m_firstDim > vecSize - part.m_width
            || part.m_firstMix < 0 || part.m_mixCount < 0 || part.m_firstMix > state.m_mixes.GetSize() - part.m_mixCount)
            AfxThrowInvalidArgException("stream outside the vector or the components");
        for (int k = part.m_firstMix; k < part.m_firstMix + part.m_mixCount; ++k) {
            const CMix& mix = state.m_mixes[k];
            if (mix.m_mean.GetSize() != 0 || mix.m_variance.GetSize() != 0)
                RequireVectors(mix, part.m_width);
        }
    }
}

// Widens low/high (one entry per dimension) by mean -/+ 3 standard
// deviations of the component; bounds that are not finite are left out.
void WidenRanges(const CMix& mix, int vecSize, float* low, float* high)
{
    const float* mean = mix.m_mean.GetData();
    const float* variance = mix.m_variance.GetData();
    for (int d = 0; d < vecSize; ++d) {
        const float s = static_cast<float>(std::sqrt(static_cast<double>(variance[d])));
        const float up = static_cast<float>(static_cast<double>(mean[d]) + 3.0 * static_cast<double>(s));
        const float down = static_cast<float>(static_cast<double>(mean[d]) - 3.0 * static_cast<double>(s));
        if (!std::isfinite(up) || !std::isfinite(down))
            continue; // a value read as nan or infinity takes no part in the ranges
        if (high[d] < up)
            high[d] = up;
        if (low[d] > down)
            low[d] = down;
    }
}

// The G grid point values of one dimension's range [lo, hi].
void FillGridPoints(float lo, float hi, int gridSize, float* points)
{
    const float step = static_cast<float>((static_cast<double>(hi) - static_cast<double>(lo)) /
                                          static_cast<double>(gridSize - 1));
    for (int g = 0; g < gridSize; ++g)
        points[g] = static_cast<float>(static_cast<double>(lo) +
                                       static_cast<double>(g) * static_cast<double>(step));
}

// One dimension's grid points and what their order allows: the logarithmic
// nearest-point search (same answers as NearestIndex) and skipping the
// points where a component's density is +0.
class CGridPoints {
public:
    CGridPoints(const float* points, int count)
        : m_points(points), m_count(count), m_sorted(IsSortedFinite(points, count)) {}
    // Points already known to be sorted and finite, or not.
    CGridPoints(const float* points, int count, bool sortedFinite)
        : m_points(points), m_count(count), m_sorted(sortedFinite) {}

    const float* Data() const { return m_points; }
    int Count() const { return m_count; }
    bool SortedFinite() const { return m_sorted; }

    // Index of the point nearest to x.
    std::uint16_t Nearest(float x) const
    {
        const int idx = (m_sorted && std::isfinite(x)) ? NearestIndexSorted(x, m_points, m_count)
                                                       : NearestIndex(x, m_points, m_count);
        return static_cast<std::uint16_t>(idx);
    }

private:
    const float* m_points;
    int m_count;
    bool m_sorted;
};

// The kernel of the widest instruction set this CPU runs.
GridKernelFn Kernel()
{
    static const GridKernelFn kernel = GetGridKernel(BestKernelIsa());
    return kernel;
}

// True when every grid and index table of the model fits an array and the
// grids together stay within kMaxGridFloats.
bool TablesFit(const CHMMModel& model, int vecSize, int gridSize)
{
    const std::int64_t perState = static_cast<std::int64_t>(gridSize) * vecSize;
    if (perState > INT_MAX || perState * model.m_states.GetSize() > kMaxGridFloats)
        return false;
    for (const CHMMState& state : model.m_states)
        if (static_cast<std::int64_t>(state.m_mixes.GetSize()) * vecSize > INT_MAX)
            return false;
    return true;
}

// One state in one dimension: the mean indexes of its K components into
// meanIdxes[0..K) and its densities at the grid points into sums. The hot
// part: per component the mean, variance, weight and normalising factor are
// taken once, and the kernel runs over the points where the density is not
// +0 (the others would add nothing).
void ComputeStateDim(const CHMMState& state, int d, const CGridPoints& points,
                     std::uint16_t* meanIdxes, float* sums)
{
    std::fill(sums, sums + points.Count(), 0.0f);
    const GridKernelFn kernel = Kernel();
    struct Component {
        double mean;
        double variance;
        double norm;
        double weight;
        int first;
        int last;
    };
    std::vector<Component> components(static_cast<std::size_t>(state.m_mixes.GetSize()));
    bool chunked = true;
    // In a multi-stream state only the components of d's stream take part,
    // d at its place in their vectors.
    const CDimMixes span = state.MixesAt(d);
    const int at = span.m_index;
    for (int k = 0; k < state.m_mixes.GetSize(); ++k) {
        const CMix& mix = state.m_mixes[k];
        Component& c = components[static_cast<std::size_t>(k)];
        if (k < span.m_begin || k >= span.m_end || at >= mix.m_mean.GetSize()) {
            c = Component{0.0, 1.0, 0.0, 0.0, 0, 0};
            meanIdxes[k] = 0;
            continue;
        }
        c.mean = mix.m_mean[at];
        c.variance = mix.m_variance[at];
        c.norm = 1.0 / std::sqrt(c.variance * 6.28318);
        c.weight = mix.m_weight;
        meanIdxes[k] = points.Nearest(mix.m_mean[at]);
        if (!MixFiniteAt(mix, at)) {
            c.first = c.last = 0;
            continue; // a value read as nan or infinity adds nothing to the image
        }
        NonZeroDensityRange(points.Data(), points.Count(), points.SortedFinite(), c.mean, c.variance,
                            c.norm, c.weight, &c.first, &c.last);
        // The kernel's special path for an infinite factor may take its
        // last points apart: such a component keeps its one call.
        chunked = chunked && std::isfinite(c.norm);
    }
    // Every point adds the components in their order whatever the chunks;
    // the kernel gives each point the same density wherever a call starts
    // (every point goes through the vector exp). Chunks of points that stay
    // in the cache with their sums make the components' passes cheap on
    // fine grids.
    const int chunk = chunked ? kGridChunk : std::max(points.Count(), 1);
    for (int start = 0; start < points.Count(); start += chunk) {
        const int end = std::min(points.Count(), start + chunk);
        for (const Component& c : components) {
            const int first = std::max(c.first, start);
            const int last = std::min(c.last, end);
            if (first < last)
                kernel(points.Data() + first, last - first, c.mean, c.variance, c.norm, c.weight,
                       sums + first);
        }
    }
}

// Sizes every grid and table of tables for the model's states, keeping the
// memory they already have.
void ResizeTables(CGridTables& tables, const CHMMModel& model, int vecSize, int gridSize)
{
    const int numStates = model.m_states.GetSize();
    tables.m_grids.SetSize(numStates);
    for (CArray<float>& grid : tables.m_grids)
        grid.SetSize(gridSize * vecSize);
    tables.m_meanIdxes.SetSize(numStates);
    tables.m_zeroIdxes.SetSize(numStates);
    for (int s = 0; s < numStates; ++s) {
        const int numMixes = model.m_states[s].m_mixes.GetSize();
        tables.m_meanIdxes[s].m_numMixes = numMixes;
        tables.m_meanIdxes[s].m_idxes.SetSize(numMixes * vecSize);
        tables.m_zeroIdxes[s].SetSize(vecSize);
    }
}

// True when the grids and tables have the shape of the grids of request.
bool TablesShaped(const CArray<CArray<float>>& grids, const CArray<CWordArray>& zeroIdxes,
                  const CArray<CStateMeanIdxes>& meanIdxes, const CGridRequest& request)
{
    const auto states = static_cast<int>(request.m_mixCounts.size());
    if (grids.GetSize() != states || zeroIdxes.GetSize() != states || meanIdxes.GetSize() != states)
        return false;
    const std::int64_t perState = static_cast<std::int64_t>(request.m_gridSize) * request.m_vecSize;
    for (int s = 0; s < states; ++s) {
        const int mixes = request.m_mixCounts[static_cast<std::size_t>(s)];
        if (grids[s].GetSize() != perState || zeroIdxes[s].GetSize() != request.m_vecSize
            || meanIdxes[s].m_numMixes != mixes
            || meanIdxes[s].m_idxes.GetSize() != static_cast<std::int64_t>(mixes) * request.m_vecSize)
            return false;
    }
    return true;
}

// Bit-for-bit equality of two float vectors.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// A USER kind without difference qualifiers: the features are the user's
// own, so nothing tells statics from deltas, and the kind gives no blocks.
bool IsBlocklessUser(const std::string& parmKind)
{
    return parmKind.compare(0, parmKind.find('_'), "USER") == 0 && !ParmKindHas(parmKind, 'D')
        && !ParmKindHas(parmKind, 'A') && !ParmKindHas(parmKind, 'T');
}

} // namespace

bool MixFiniteAt(const CMix& mix, int dim)
{
    return std::isfinite(mix.m_weight) && std::isfinite(mix.m_mean[dim]) && std::isfinite(mix.m_variance[dim]);
}

bool StateFiniteAt(const CHMMState& state, int dim)
{
    for (const CMix& mix : state.m_mixes) {
        const bool inside = dim >= 0 && dim < mix.m_mean.GetSize() && dim < mix.m_variance.GetSize();
        if (inside && !MixFiniteAt(mix, dim))
            return false;
    }
    return true;
}

bool CGridRequest::SameInputs(const CGridRequest& other) const
{
    return m_model == other.m_model && m_gridSize == other.m_gridSize && m_vecSize == other.m_vecSize
        && m_mixCounts == other.m_mixCounts && SameBits(m_ranges, other.m_ranges)
        && SameBits(m_parameters, other.m_parameters);
}

double CGridRequest::Evaluations() const
{
    double mixes = 0;
    for (int count : m_mixCounts)
        mixes += count;
    return mixes * m_vecSize * m_gridSize;
}

int UsableCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    const int usable = sched_getaffinity(0, sizeof cores, &cores) == 0
        ? CPU_COUNT(&cores) : static_cast<int>(std::thread::hardware_concurrency());
    return std::max(usable, 1);
}

bool ComputeGridTables(const CGridRequest& request, int threads, CGridTables* tables,
                       const std::atomic<bool>* cancel, std::atomic<int>* done)
{
    if (tables == nullptr || request.m_model < 0)
        return false;
    const CHMMModel& model = request.m_modelCopy;
    const int vecSize = request.m_vecSize;
    const int gridSize = request.m_gridSize;
    ResizeTables(*tables, model, vecSize, gridSize);
    // Each state's dimension is one piece of work, written to its own row of
    // that state's tables: the threads take the next piece in turn and never
    // share a value, so the result is that of one thread. Pieces this small
    // keep both cores busy to the end (a model of 3 states gives 117 pieces
    // over 39 dimensions). A dimension counts as done once all its states are.
    const int numStates = model.m_states.GetSize();
    const int statesPerDim = std::max(numStates, 1);
    const long long pieces = static_cast<long long>(vecSize) * statesPerDim;
    std::vector<std::atomic<int>> statesDone(static_cast<std::size_t>(std::max(vecSize, 0)));
    std::atomic<long long> next{0};
    std::atomic<int> finished{0};
    const auto work = [&] {
        std::vector<float> points(static_cast<std::size_t>(gridSize));
        int pointsDim = -1;
        bool sortedFinite = false;
        std::uint16_t zeroIdx = 0;
        for (;;) {
            if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
                return;
            const long long piece = next.fetch_add(1);
            if (piece >= pieces)
                return;
            const int d = static_cast<int>(piece / statesPerDim);
            const int s = static_cast<int>(piece % statesPerDim);
            if (d != pointsDim) {
                FillGridPoints(request.m_ranges[2 * static_cast<std::size_t>(d)],
                               request.m_ranges[2 * static_cast<std::size_t>(d) + 1], gridSize, points.data());
                const CGridPoints fresh(points.data(), gridSize);
                sortedFinite = fresh.SortedFinite();
                zeroIdx = fresh.Nearest(0.0f);
                pointsDim = d;
            }
            if (s < numStates) {
                // The next states of this dimension take its points as they are.
                const CGridPoints gridPoints(points.data(), gridSize, sortedFinite);
                const CHMMState& state = model.m_states[s];
                tables->m_zeroIdxes[s][d] = zeroIdx;
                std::uint16_t* meanIdxes = tables->m_meanIdxes[s].m_idxes.GetData();
                ComputeStateDim(state, d, gridPoints,
                                meanIdxes == nullptr ? nullptr : meanIdxes + d * state.m_mixes.GetSize(),
                                tables->m_grids[s].GetData() + static_cast<std::ptrdiff_t>(d) * gridSize);
            }
            if (statesDone[static_cast<std::size_t>(d)].fetch_add(1) + 1 == statesPerDim) {
                finished.fetch_add(1);
                if (done != nullptr)
                    done->fetch_add(1);
            }
        }
    };
    int count = threads > 0 ? threads : UsableCores();
    if (request.Evaluations() < kParallelEvaluations)
        count = 1;
    count = static_cast<int>(std::clamp<long long>(count, 1, std::max<long long>(pieces, 1)));
    // The pool's waiting threads help when the pool is free; a job of
    // another caller's in it, this one starts threads of its own.
    if (count > 1 && CWorkerPool::Shared().TryRun(count - 1, work))
        return finished.load() == vecSize;
    std::vector<std::thread> helpers;
    for (int t = 1; t < count; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads: the dimensions are still all computed
        }
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    return finished.load() == vecSize;
}

bool ParmKindHas(const std::string& parmKind, char qualifier)
{
    for (std::size_t i = parmKind.find('_'); i != std::string::npos && i + 1 < parmKind.size();
         i = parmKind.find('_', i + 1))
        if (parmKind[i + 1] == qualifier)
            return true;
    return false;
}

CArray<CDimGroup> DimGroups(int vecSize, const std::string& parmKind)
{
    CArray<CDimGroup> groups;
    if (vecSize <= 0)
        return groups;
    // Blocks of the parameter kind: its qualifiers after the base name.
    auto has = [&parmKind](char q) { return ParmKindHas(parmKind, q); };
    if (!parmKind.empty() && !IsBlocklessUser(parmKind)) {
        const int blocks = 1 + has('D') + has('A') + has('T');
        const int energyTerms = has('E') + has('0');
        const int suppressed = has('N') && energyTerms > 0 ? 1 : 0;
        const long long full = static_cast<long long>(vecSize) + suppressed;
        if (full % blocks == 0 && full / blocks > suppressed) {
            const int block = static_cast<int>(full / blocks);
            const int statics = block - suppressed;
            const int own = energyTerms - suppressed;
            groups.Add(CDimGroup{0, statics, own < statics ? statics - own : statics});
            for (int b = 1; b < blocks; ++b)
                groups.Add(CDimGroup{statics + (b - 1) * block, block, block});
            return groups;
        }
    }
    if (vecSize == 39) {
        groups.Add(CDimGroup{0, 13, 12});
        groups.Add(CDimGroup{13, 13, 13});
        groups.Add(CDimGroup{26, 13, 13});
        return groups;
    }
    const int even = vecSize / 3;
    const int rest = vecSize % 3;
    int first = 0;
    for (int g = 0; g < 3; ++g) {
        const int count = even + (g < rest ? 1 : 0);
        if (count > 0)
            groups.Add(CDimGroup{first, count, count});
        first += count;
    }
    return groups;
}

CArray<CDimGroup> SetGroups(const CHMMModelSet& set)
{
    const CArray<std::int32_t>& widths = set.m_streamWidths;
    std::int64_t total = 0;
    for (const std::int32_t w : widths)
        total += w;
    if (widths.GetSize() < 2 || total != VecSizeOf(set))
        return DimGroups(VecSizeOf(set), set.m_parmKind);
    CArray<CDimGroup> groups;
    int first = 0;
    for (const std::int32_t width : widths) {
        if (width > 39) {
            for (const CDimGroup& part : DimGroups(width, std::string()))
                groups.Add(CDimGroup{first + part.m_first, part.m_count, part.m_unified});
        } else if (width > 0) {
            groups.Add(CDimGroup{first, width, width});
        }
        first += width;
    }
    return groups;
}

int StreamOfDim(const CHMMModelSet& set, int dim)
{
    if (set.m_streamWidths.GetSize() < 2 || dim < 0)
        return 0;
    int first = 0;
    for (int s = 0; s < set.m_streamWidths.GetSize(); ++s) {
        if (dim < first + set.m_streamWidths[s])
            return s + 1;
        first += set.m_streamWidths[s];
    }
    return 0;
}

int CHMMLook::LoadDefinitions(const char* path)
{
    const int result = IsKaldiModelFile(path) ? ReadKaldiModel(path, m_modelSet, &m_lastLoad, m_phonesFile)
                                              : m_modelSet.ReadDefinitions(path, &m_lastLoad);
    ReadVarFloors(path, m_modelSet);
    if (result == kReadOk)
        m_curModel = 0;
    return result;
}

int CHMMLook::LoadDefinitions(const std::vector<std::string>& macros, const char* path)
{
    for (const std::string& file : macros) {
        const int result = m_modelSet.ReadDefinitions(file.c_str(), &m_lastLoad);
        ReadVarFloors(file.c_str(), m_modelSet);
        if (result != kReadOk) {
            m_lastLoad.reason = "macros file " + file + ": " + m_lastLoad.reason;
            return result;
        }
    }
    return LoadDefinitions(path);
}

void CHMMLook::PrepareAnalysis()
{
    ComputeRanges();
    m_groups = SetGroups(m_modelSet);
    m_dimRanges = m_ranges;
    if (!m_rangePerDimension)
        UnifyGroupRanges();
    m_computedModel = -1;  // the grids held may belong to a set read before
    ComputeGrid();
}

void CHMMLook::UnifyGroupRanges()
{
    for (const CDimGroup& group : m_groups) {
        UnifyRanges(group.m_first, group.m_unified);
        // Two terms of their own (energy and C0) share a range.
        if (group.m_count - group.m_unified > 1)
            UnifyRanges(group.m_first + group.m_unified, group.m_count - group.m_unified);
    }
}

void CHMMLook::SetRangePerDimension(bool perDimension)
{
    if (perDimension == m_rangePerDimension)
        return;
    m_rangePerDimension = perDimension;
    if (m_dimRanges.IsEmpty())
        return;  // not prepared yet: PrepareAnalysis takes the choice
    m_ranges = m_dimRanges;
    if (!m_rangePerDimension)
        UnifyGroupRanges();
}

void CHMMLook::TakeRanges(const CHMMLook& source)
{
    m_ranges = source.m_ranges;
    m_dimRanges = source.m_dimRanges;
    m_groups = source.m_groups;
    m_rangePerDimension = source.m_rangePerDimension;
}

int CHMMLook::ComputeRanges()
{
    const int vecSize = VecSizeOf(m_modelSet);
    if (vecSize > INT_MAX / 2)
        AfxThrowInvalidArgException("vector size too large for the ranges");
    std::vector<float> low(static_cast<std::size_t>(vecSize), kRangeStartLow);
    std::vector<float> high(static_cast<std::size_t>(vecSize), kRangeStartHigh);
    // Components outside, dimensions inside: each dimension still sees the
    // components in the set's order.
    for (const CHMMModel& model : m_modelSet.m_models)
        for (const CHMMState& state : model.m_states) {
            RequireStateVectors(state, vecSize);
            if (state.m_streams.IsEmpty()) {
                for (const CMix& mix : state.m_mixes)
                    WidenRanges(mix, vecSize, low.data(), high.data());
                continue;
            }
            for (const CStreamPart& part : state.m_streams)
                for (int k = part.m_firstMix; k < part.m_firstMix + part.m_mixCount; ++k)
                    if (state.m_mixes[k].m_mean.GetSize() != 0)
                        WidenRanges(state.m_mixes[k], part.m_width, low.data() + part.m_firstDim,
                                    high.data() + part.m_firstDim);
        }
    m_ranges.SetSize(2 * vecSize);
    for (int d = 0; d < vecSize; ++d) {
        m_ranges[2 * d] = low[static_cast<std::size_t>(d)];
        m_ranges[2 * d + 1] = high[static_cast<std::size_t>(d)];
    }
    return 0;
}

int CHMMLook::UnifyRanges(int first, int count)
{
    if (count == 0)
        return 0;
    const int vecSize = VecSizeOf(m_modelSet);
    if (m_ranges.GetSize() < 2 * static_cast<std::int64_t>(vecSize) || first < 0)
        return -1;
    const int last = count < 0 ? vecSize : static_cast<int>(
        std::min<std::int64_t>(vecSize, static_cast<std::int64_t>(first) + count));
    float low = kRangeStartLow;
    float high = kRangeStartHigh;
    for (int d = first; d < last; ++d) {
        if (low > m_ranges[2 * d])
            low = m_ranges[2 * d];
        if (high < m_ranges[2 * d + 1])
            high = m_ranges[2 * d + 1];
    }
    for (int d = first; d < last; ++d) {
        m_ranges[2 * d] = low;
        m_ranges[2 * d + 1] = high;
    }
    return 0;
}

std::string CHMMLook::GridRefusal(int model) const
{
    if (model < 0 || model >= m_modelSet.m_models.GetSize())
        return "there is no model " + std::to_string(model);
    if (m_gridSize < 1)
        return "grid size " + std::to_string(m_gridSize) + " is below 1";
    const int vecSize = VecSizeOf(m_modelSet);
    if (m_ranges.GetSize() < 2 * static_cast<std::int64_t>(vecSize))
        return "the value ranges were never computed";
    const int gridSize = std::min(m_gridSize, kMaxGridSize);
    const CHMMModel& m = m_modelSet.m_models[model];
    if (!TablesFit(m, vecSize, gridSize))
        return std::to_string(m.m_states.GetSize()) + " states x " + std::to_string(vecSize)
            + " dimensions x " + std::to_string(gridSize) + " grid points exceed the limit of "
            + std::to_string(kMaxGridFloats) + " grid values";
    return std::string();
}

CGridRequest CHMMLook::MakeGridRequest() const
{
    CGridRequest request;
    if (m_curModel < 0 || m_curModel >= m_modelSet.m_models.GetSize() || !GridRefusal(m_curModel).empty())
        return request;
    const int vecSize = VecSizeOf(m_modelSet);
    const CHMMModel& model = m_modelSet.m_models[m_curModel];
    std::size_t parameters = 0;
    for (const CHMMState& state : model.m_states) {
        RequireStateVectors(state, vecSize);
        parameters += static_cast<std::size_t>(state.m_mixes.GetSize()) * (2 * static_cast<std::size_t>(vecSize) + 1);
    }
    request.m_gridSize = std::min(m_gridSize, kMaxGridSize);
    request.m_vecSize = vecSize;
    request.m_ranges.assign(m_ranges.GetData(), m_ranges.GetData() + 2 * static_cast<std::ptrdiff_t>(vecSize));
    request.m_mixCounts.reserve(static_cast<std::size_t>(model.m_states.GetSize()));
    request.m_parameters.reserve(parameters);
    for (const CHMMState& state : model.m_states) {
        request.m_mixCounts.push_back(state.m_mixes.GetSize());
        // A component of a stream gives its own width of values.
        const int width = state.m_streams.IsEmpty() ? vecSize : -1;
        for (const CMix& mix : state.m_mixes) {
            request.m_parameters.push_back(mix.m_weight);
            request.m_parameters.insert(request.m_parameters.end(), mix.m_mean.begin(),
                                        width < 0 ? mix.m_mean.end() : mix.m_mean.begin() + width);
            request.m_parameters.insert(request.m_parameters.end(), mix.m_variance.begin(),
                                        width < 0 ? mix.m_variance.end() : mix.m_variance.begin() + width);
        }
    }
    request.m_modelCopy = model;
    request.m_model = m_curModel;
    return request;
}

bool CHMMLook::GridsCurrent() const
{
    try {
        const CGridRequest request = MakeGridRequest();
        return request.m_model >= 0 && m_computedModel == request.m_model
            && m_computedGridSize == request.m_gridSize && m_computedFrom.SameInputs(request)
            && TablesShaped(m_grids, m_zeroIdxes, m_meanIdxes, request);
    } catch (const CInvalidArgException&) {
        return false;
    }
}

int CHMMLook::ComputeGrid()
{
    if (m_curModel < 0 || m_curModel >= m_modelSet.m_models.GetSize())
        return -1;
    if (!GridRefusal(m_curModel).empty()) {
        // Refused for this model: grids of another model must not stand in
        // for its own.
        if (m_computedModel != m_curModel) {
            m_grids.SetSize(0);
            m_zeroIdxes.SetSize(0);
            m_meanIdxes.SetSize(0);
            m_computedGridSize = 0;
            ForgetGrids();
        }
        return -1;
    }
    CGridRequest request = MakeGridRequest();  // throws before anything changes
    m_gridSize = request.m_gridSize;
    if (GridsCurrent())
        return 0;
    // The new grids go into the memory of the old ones.
    CGridTables tables{std::move(m_grids), std::move(m_zeroIdxes), std::move(m_meanIdxes)};
    ForgetGrids();
    ComputeGridTables(request, m_gridThreads, &tables);
    TakeTables(std::move(tables), std::move(request));
    return 0;
}

bool CHMMLook::AdoptGrids(CGridTables&& tables, const CGridRequest& request)
{
    CGridRequest current;
    try {
        current = MakeGridRequest();
    } catch (const CInvalidArgException&) {
        return false;
    }
    if (current.m_model < 0 || !current.SameInputs(request) || !TablesShaped(tables.m_grids, tables.m_zeroIdxes, tables.m_meanIdxes, current))
        return false;
    m_gridSize = current.m_gridSize;
    TakeTables(std::move(tables), std::move(current));
    return true;
}

void CHMMLook::ForgetGrids()
{
    m_computedModel = -1;
    m_computedFrom = CGridRequest{};
}

void CHMMLook::TakeTables(CGridTables&& tables, CGridRequest&& request)
{
    m_grids = std::move(tables.m_grids);
    m_zeroIdxes = std::move(tables.m_zeroIdxes);
    m_meanIdxes = std::move(tables.m_meanIdxes);
    m_computedGridSize = request.m_gridSize;
    m_computedModel = request.m_model;
    // Only the values are kept: a copy of the model would share its
    // components' storage, and the look's next change to them would copy it.
    request.m_modelCopy = CHMMModel{};
    m_computedFrom = std::move(request);
}

float* CHMMLook::GetStateGrid(int state, int* gridSize)
{
    if (state < 0 || state >= m_grids.GetSize())
        return nullptr;
    if (gridSize != nullptr)
        *gridSize = m_computedGridSize;
    return m_grids[state].GetData();
}

int CHMMLook::GetZeroIdx(int state, int dim) const
{
    if (state < 0 || dim < 0 || state >= m_zeroIdxes.GetSize() || dim >= m_zeroIdxes[state].GetSize())
        return -1;
    return m_zeroIdxes[state][dim];
}

int CHMMLook::GetMeanIdx(int state, int dim, int mix) const
{
    if (state < 0 || dim < 0 || mix < 0 || state >= m_meanIdxes.GetSize())
        return -1;
    const CStateMeanIdxes& table = m_meanIdxes[state];
    if (mix >= table.m_numMixes)
        return -1;
    if (m_computedModel >= 0 && m_computedModel < m_modelSet.m_models.GetSize()) {
        const CHMMState* s = m_modelSet.m_models[m_computedModel].GetState(state);
        if (s != nullptr && !s->m_streams.IsEmpty() && s->MixIndexAt(mix, dim) < 0)
            return -1; // a component of another stream, or of a zero-dimensional space
    }
    const std::int64_t entry = static_cast<std::int64_t>(dim) * table.m_numMixes + mix;
    if (entry >= table.m_idxes.GetSize())
        AfxThrowInvalidArgException("dimension outside the mean index table");
    return table.m_idxes[static_cast<int>(entry)];
}
