/*
 * Reads a model's transition matrix and a state's component weights for display. HasTransitionGrid
 * accepts a square matrix of at least 2 rows only when no two states with a pdf share an HMM
 * state. ExpectedDuration reads a state's self-loop from row state + 1, and DurationText formats
 * that result.
 */
#include "analysis/Transitions.h"

#include "model/HMMModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>

bool HasTransitionGrid(const CHMMModel& model)
{
    const int n = model.m_transP.GetSize();
    if (n < 2)
        return false;
    for (const CArray<float>& row : model.m_transP)
        if (row.GetSize() != n)
            return false;
    std::set<int> hmmStates;
    for (const CHMMState& state : model.m_states) {
        if (state.m_pdf < 0)
            continue;
        // States with a negative pdf are skipped; set::insert returns false for an HMM state
        // already seen.
        if (!hmmStates.insert(state.m_hmmState).second)
            return false;  // a second pdf of one HMM state
    }
    return true;
}

CStateDuration ExpectedDuration(const CHMMModel& model, int state)
{
    CStateDuration out;
    const int row = state + 1;  // the matrix counts the entry state first
    if (state < 0 || state >= model.m_states.GetSize() || row >= model.m_transP.GetSize()
        || row >= model.m_transP[row].GetSize())
        return out;
    out.selfLoop = model.m_transP[row][row];
    // The negated test also rejects a NaN self-loop. Example: a_ii = 0.75 gives 1 / 0.25 = 4
    // frames.
    if (!(out.selfLoop >= 0.0f && out.selfLoop <= 1.0f))
        return out;  // no probability: no duration either
    out.known = true;
    out.frames = out.selfLoop == 1.0f ? std::numeric_limits<double>::infinity()
                                       : 1.0 / (1.0 - static_cast<double>(out.selfLoop));
    return out;
}

std::string DurationText(const CStateDuration& duration)
{
    if (!duration.known)
        return std::string();
    if (std::isinf(duration.frames))
        return "inf fr";
    char text[48];
    std::snprintf(text, sizeof text, "%.1f fr", duration.frames);
    return text;
}

std::vector<int> ComponentsByWeight(const CHMMState& state)
{
    std::vector<int> order(static_cast<std::size_t>(state.m_mixes.GetSize()));
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = static_cast<int>(k);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const float wa = state.m_mixes[a].m_weight;
        const float wb = state.m_mixes[b].m_weight;
        // With a NaN, a goes first only when a is a number and b is NaN, which keeps the ordering
        // strict.
        if (std::isnan(wa) || std::isnan(wb))
            return !std::isnan(wa) && std::isnan(wb);
        return wa > wb;
    });
    return order;
}
