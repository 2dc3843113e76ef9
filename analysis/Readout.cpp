/*
 * Answers what a point of the current model's density grid shows: the value there, the grid
 * density, and which mixture components have their mean there or dominate it. GridPointValue maps
 * a grid index back onto a dimension's range, and DimensionName names a dimension from the set's
 * parameter kind. ReadGridPoint reads the look's grids, ranges and mean index tables together.
 */
#include "analysis/Readout.h"

#include "analysis/Floors.h"
#include "analysis/HMMLook.h"

#include <cmath>
#include <string>
#include <vector>

float GridPointValue(float lo, float hi, int gridSize, int g)
{
    // The step is rounded to float before use; with lo -2, hi 2 and 5 points the step is 1, so g 3
    // gives 1.
    const float step = static_cast<float>((static_cast<double>(hi) - static_cast<double>(lo)) /
                                          static_cast<double>(gridSize - 1));
    return static_cast<float>(static_cast<double>(lo)
                              + static_cast<double>(g) * static_cast<double>(step));
}

std::string DimensionName(const CHMMModelSet& set, int dim)
{
    const std::string& kind = set.m_parmKind;
    // The text before the first underscore, or the whole kind when there is none: "MFCC_E_D" gives
    // "MFCC".
    const std::string base = kind.substr(0, kind.find('_'));
    // Only cepstral kinds have coefficients called c1, c2 ...
    if (base != "MFCC" && base != "PLP" && base != "LPCEPSTRA" && base != "MELCEPSTRA")
        return std::string();
    // Static block plus one per difference order: MFCC_E_D_A gives 3.
    const int blocks = 1 + ParmKindHas(kind, 'D') + ParmKindHas(kind, 'A') + ParmKindHas(kind, 'T');
    // Each block: c1..cN, then c0 and E as far as the kind has them (HTK's
    // order); the static block lacks its last energy term under _N.
    std::vector<std::string> terms;
    if (ParmKindHas(kind, '0'))
        terms.push_back("c0");
    if (ParmKindHas(kind, 'E'))
        terms.push_back("E");
    // Under _N the static energy term is missing from the vector; adding it back makes every block
    // equally long, as with MFCC_E_D_A_N at 38 dimensions: full 39, block 13, cepstra 12, statics
    // 12.
    const int suppressed = ParmKindHas(kind, 'N') && !terms.empty() ? 1 : 0;
    const long long full = static_cast<long long>(set.m_vecSize) + suppressed;
    if (full % blocks != 0 || dim < 0 || dim >= set.m_vecSize)
        return std::string();  // the kind does not fit the vector size
    const int block = static_cast<int>(full / blocks);
    const int cepstra = block - static_cast<int>(terms.size());
    if (cepstra < 1)
        return std::string();
    const int statics = block - suppressed;
    // With that example, dim 12 gives order 1, offset 0 ("Δc1"); dim 37 gives order 2, offset 12,
    // the first term ("ΔΔE").
    const int order = dim < statics ? 0 : 1 + (dim - statics) / block;
    const int offset = dim < statics ? dim : (dim - statics) % block;
    std::string name;
    for (int i = 0; i < order; ++i)
        name += "\xce\x94";  // a delta sign per order of difference
    if (offset < cepstra)
        return name + "c" + std::to_string(offset + 1);
    return name + terms[static_cast<std::size_t>(offset - cepstra)];
}

namespace {

// Appends "component k what value" when value is not finite.
void AppendNonFinite(std::string& text, int k, const char* what, float value)
{
    // Components are named from 1.
    if (std::isfinite(value))
        return;
    if (!text.empty())
        text += ", ";
    text += "component " + std::to_string(k + 1) + ' ' + what + ' '
            + (std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf");
}

} // namespace

CGridReadout ReadGridPoint(const CHMMLook& look, int state, int dim, int g)
{
    CGridReadout out;
    const CArray<CHMMModel>& models = look.m_modelSet.m_models;
    const int vecSize = look.m_modelSet.m_vecSize;
    // Any out-of-range argument, or ranges that do not cover every dimension, returns the readout
    // with valid still false.
    if (look.m_curModel < 0 || look.m_curModel >= models.GetSize() || state < 0
        || state >= look.m_grids.GetSize() || dim < 0 || dim >= vecSize
        || look.m_ranges.GetSize() < 2 * vecSize)
        return out;
    const CHMMModel& model = models[look.m_curModel];
    const CArray<float>& grid = look.m_grids[state];
    // The grids may hold more states than this model, and a vector size below 1 would divide by
    // zero next.
    if (state >= model.m_states.GetSize() || vecSize < 1)
        return out;
    // G comes from the grid's length, not m_gridSize: 39 dimensions x 256 points = 9984 floats
    // give 256.
    const int gridSize = grid.GetSize() / vecSize;
    if (g < 0 || g >= gridSize)
        return out;
    out.valid = true;
    out.value = GridPointValue(look.m_ranges[2 * dim], look.m_ranges[2 * dim + 1], gridSize, g);
    out.density = grid[dim * gridSize + g];
    const CMixArray& mixes = model.m_states[state].m_mixes;
    double total = 0.0;
    double best = -1.0;
    const CHMMState& hmmState = model.m_states[state];
    out.fullCovariance = hmmState.m_fullCovariance;
    for (const CStreamPart& part : hmmState.m_streams)
        if (dim >= part.m_firstDim && dim - part.m_firstDim < part.m_width)
            out.stream = part.m_stream;
    for (int k = 0; k < mixes.GetSize(); ++k) {
        const CMix& mix = mixes[k];
        // In a multi-stream state the components of dim's stream alone.
        const int at = hmmState.m_streams.IsEmpty() ? dim : hmmState.MixIndexAt(k, dim);
        if (at < 0)
            continue;
        const double part = static_cast<double>(mix.m_weight)
            * static_cast<double>(GaussDensity(out.value, mix.m_mean[at], mix.m_variance[at]));
        // The first component whose mean falls on g supplies the reported values; ticks counts all
        // of them.
        if (look.GetMeanIdx(state, dim, k) == g) {
            if (out.tick < 0) {
                out.tick = k;
                out.weight = mix.m_weight;
                out.mean = mix.m_mean[at];
                out.variance = mix.m_variance[at];
                out.atFloor = MixAtFloor(look.m_modelSet, hmmState, k, dim);
            }
            ++out.ticks;
        }
        if (!MixFiniteAt(mix, at)) {
            AppendNonFinite(out.nonFinite, k, "weight", mix.m_weight);
            AppendNonFinite(out.nonFinite, k, "mean", mix.m_mean[at]);
            AppendNonFinite(out.nonFinite, k, "variance", mix.m_variance[at]);
            continue;  // left out of the image
        }
        // The negated test also skips NaN, which fails every comparison.
        if (!(part >= 0.0))
            continue;  // no density (a variance of 0 or below)
        total += part;
        // Strict test: the lowest component wins a tie; best starts at -1, so a density of 0 still
        // names a strongest.
        if (part > best) {
            best = part;
            out.strongest = k;
        }
    }
    // The strongest component's fraction of the summed densities: densities 0.3 and 0.1 give 0.75;
    // 0 when the sum is 0.
    out.share = total > 0.0 ? best / total : 0.0;
    return out;
}
