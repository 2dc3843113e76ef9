#include "analysis/Readout.h"

#include "analysis/HMMLook.h"

float GridPointValue(float lo, float hi, int gridSize, int g)
{
    const float step = static_cast<float>((static_cast<double>(hi) - static_cast<double>(lo)) /
                                          static_cast<double>(gridSize - 1));
    return static_cast<float>(static_cast<double>(lo)
                              + static_cast<double>(g) * static_cast<double>(step));
}

std::string DimensionName(const CHMMModelSet& /*set*/, int /*dim*/)
{
    // The header's parameter kind names the dimensions; until the set keeps
    // it, dimensions go by their index alone.
    return std::string();
}

CGridReadout ReadGridPoint(const CHMMLook& look, int state, int dim, int g)
{
    CGridReadout out;
    const CArray<CHMMModel>& models = look.m_modelSet.m_models;
    const int vecSize = look.m_modelSet.m_vecSize;
    if (look.m_curModel < 0 || look.m_curModel >= models.GetSize() || state < 0
        || state >= look.m_grids.GetSize() || dim < 0 || dim >= vecSize
        || look.m_ranges.GetSize() < 2 * vecSize)
        return out;
    const CHMMModel& model = models[look.m_curModel];
    const CArray<float>& grid = look.m_grids[state];
    if (state >= model.m_states.GetSize() || vecSize < 1)
        return out;
    const int gridSize = grid.GetSize() / vecSize;
    if (g < 0 || g >= gridSize)
        return out;
    out.valid = true;
    out.value = GridPointValue(look.m_ranges[2 * dim], look.m_ranges[2 * dim + 1], gridSize, g);
    out.density = grid[dim * gridSize + g];
    const CArray<CMix>& mixes = model.m_states[state].m_mixes;
    double total = 0.0;
    double best = -1.0;
    for (int k = 0; k < mixes.GetSize(); ++k) {
        const CMix& mix = mixes[k];
        const double part = static_cast<double>(mix.m_weight)
            * static_cast<double>(GaussDensity(out.value, mix.m_mean[dim], mix.m_variance[dim]));
        if (look.GetMeanIdx(state, dim, k) == g) {
            if (out.tick < 0) {
                out.tick = k;
                out.weight = mix.m_weight;
                out.mean = mix.m_mean[dim];
                out.variance = mix.m_variance[dim];
            }
            ++out.ticks;
        }
        if (!(part >= 0.0))
            continue;  // no density (a variance of 0 or below)
        total += part;
        if (part > best) {
            best = part;
            out.strongest = k;
        }
    }
    out.share = total > 0.0 ? best / total : 0.0;
    return out;
}
