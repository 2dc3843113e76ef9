// Comparing two model sets state by state.
#include "analysis/SetDiff.h"

#include "analysis/ModelNames.h"
#include "model/HMMModel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace {

// Not-a-number marks a measure that cannot be computed; it is also what MarginalDivergence returns
// when either state has no usable term.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kLogTwoPi = 1.8378770664093453;  // log(2 pi)
// The grid for the divergence runs from the lowest mean - 5 sd to the highest mean + 5 sd over
// both states' terms.
constexpr double kSpanSd = 5.0;                   // grid span beyond the outermost components

// One component in one dimension, ready for the log density.
struct CTerm {
    double weight;
    double mean;
    double variance;
    // With it, the log of the term's weighted normal density at x is logScale - (x - mean)^2 / (2
    // variance), so LogDensity takes no logs per point.
    double logScale;   // log(weight) - log(2 pi variance) / 2
};

// A NaN weight fails the > 0 test as well, so such a component is skipped.
bool Usable(const CMix& mix, int vecSize)
{
    return mix.m_mean.GetSize() >= vecSize && mix.m_variance.GetSize() >= vecSize
        && mix.m_weight > 0.0f && std::isfinite(mix.m_weight);
}

// The state's usable components in dimension d.
std::vector<CTerm> Terms(const CHMMState& state, int d, int vecSize)
{
    std::vector<CTerm> terms;
    // In a multi-stream state the components of d's stream alone, each
    // vector as wide as its stream.
    const CDimMixes span = state.MixesAt(d);
    // Without streams each vector must hold all vecSize entries; in a stream it need only reach
    // d's index within the stream, the one entry read.
    const int width = state.m_streams.IsEmpty() ? vecSize : span.m_index + 1;
    const int at = span.m_index;
    for (int k = span.m_begin; k < span.m_end; ++k) {
        const CMix& mix = state.m_mixes[k];
        if (!Usable(mix, width))
            continue;
        const double mean = mix.m_mean[at];
        const double variance = mix.m_variance[at];
        // The negated comparison also rejects a NaN variance; a variance of 0 or below would leave
        // log(variance) and the division undefined.
        if (!(variance > 0.0) || !std::isfinite(variance) || !std::isfinite(mean))
            continue;
        terms.push_back(CTerm{mix.m_weight, mean, variance,
                              std::log(static_cast<double>(mix.m_weight)) - 0.5 * (kLogTwoPi + std::log(variance))});
    }
    return terms;
}

// log of the mixture density at x (log-sum-exp over the terms).
double LogDensity(const std::vector<CTerm>& terms, double x)
{
    // Log-sum-exp: the largest term is taken out first, so no exponent exceeds 0. Example: terms
    // -1000 and -1001 give 1 + e^-1 = 1.368 and -1000 + 0.313 = -999.687, where plain exp would
    // underflow to 0.
    double top = -std::numeric_limits<double>::infinity();
    for (const CTerm& t : terms)
        top = std::max(top, t.logScale - 0.5 * (x - t.mean) * (x - t.mean) / t.variance);
    double sum = 0.0;
    for (const CTerm& t : terms)
        sum += std::exp(t.logScale - 0.5 * (x - t.mean) * (x - t.mean) / t.variance - top);
    return top + std::log(sum);
}

// Normalises log densities over the grid: log P_i = log p_i - log sum_j p_j.
void NormaliseLog(std::vector<double>& logs)
{
    // logs must not be empty; DiffStates raises gridSize to at least 2. Afterwards the exps of the
    // entries sum to 1.
    const double top = *std::max_element(logs.begin(), logs.end());
    double sum = 0.0;
    for (const double l : logs)
        sum += std::exp(l - top);
    const double norm = top + std::log(sum);
    for (double& l : logs)
        l -= norm;
}

// Symmetric KL divergence of the two marginals in one dimension, on the grid.
double MarginalDivergence(const std::vector<CTerm>& a, const std::vector<CTerm>& b, int gridSize)
{
    if (a.empty() || b.empty())
        return kNaN;
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const std::vector<CTerm>* terms : {&a, &b})
        for (const CTerm& t : *terms) {
            const double reach = kSpanSd * std::sqrt(t.variance);
            lo = std::min(lo, t.mean - reach);
            hi = std::max(hi, t.mean + reach);
        }
    const auto n = static_cast<std::size_t>(gridSize);
    std::vector<double> la(n);
    std::vector<double> lb(n);
    const double step = (hi - lo) / static_cast<double>(gridSize - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = lo + static_cast<double>(i) * step;
        la[i] = LogDensity(a, x);
        lb[i] = LogDensity(b, x);
    }
    NormaliseLog(la);
    NormaliseLog(lb);
    double kl = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        kl += (std::exp(la[i]) - std::exp(lb[i])) * (la[i] - lb[i]);
    return kl;
}

// The mixture's mean and variance (its first two moments) from its terms.
std::pair<double, double> Moments(const std::vector<CTerm>& terms)
{
    double weights = 0.0;
    double first = 0.0;
    double second = 0.0;
    for (const CTerm& t : terms) {
        weights += t.weight;
        first += t.weight * t.mean;
        second += t.weight * (t.variance + t.mean * t.mean);
    }
    const double mean = first / weights;
    // Variance is E[x^2] - mean^2, clamped because rounding can leave it just below 0. Example:
    // weights 0.5 and 0.5, means 0 and 2, variances 1: mean 1, E[x^2] = 3, variance 2.
    return {mean, std::max(0.0, second / weights - mean * mean)};
}

// Orders NaN last, larger first.
bool Before(double x, double y)
{
    // Two NaNs compare as equal, so the order stays strict and stable_sort keeps their order.
    if (std::isnan(y))
        return !std::isnan(x);
    return !std::isnan(x) && x > y;
}

} // namespace

CStateDiff DiffStates(const CHMMState& a, const CHMMState& b, int vecSize, int gridSize)
{
    CStateDiff diff;
    diff.mixesA = a.m_mixes.GetSize();
    diff.mixesB = b.m_mixes.GetSize();
    gridSize = std::max(gridSize, 2);
    double furthest = 0.0;  // |log ratio| of the variance ratio kept
    for (int d = 0; d < vecSize; ++d) {
        const std::vector<CTerm> ta = Terms(a, d, vecSize);
        const std::vector<CTerm> tb = Terms(b, d, vecSize);
        // A dimension without usable terms gives NaN, which carries through the sum into the
        // state's divergence.
        diff.divergence += MarginalDivergence(ta, tb, gridSize);
        // Once NaN, meanShift and varianceRatio stay NaN: the updates below test for it.
        if (ta.empty() || tb.empty()) {
            diff.meanShift = kNaN;
            diff.varianceRatio = kNaN;
            continue;
        }
        const auto [meanA, varA] = Moments(ta);
        const auto [meanB, varB] = Moments(tb);
        const double shift = std::abs(meanB - meanA) / std::sqrt(varA);
        // The Dim < 0 test takes the first computed dimension even with a shift of 0, which the
        // initial 0 would not beat.
        if (!std::isnan(diff.meanShift) && (diff.meanShiftDim < 0 || shift > diff.meanShift)) {
            diff.meanShift = shift;
            diff.meanShiftDim = d;
        }
        const double ratio = varB / varA;
        // Comparing |log ratio| treats halving and doubling alike; e.g. 0.5 (0.693) wins over 1.8
        // (0.588). On a tie the earlier dimension stays.
        const double far = std::abs(std::log(ratio));
        if (!std::isnan(diff.varianceRatio) && (diff.varianceRatioDim < 0 || far > furthest)) {
            furthest = far;
            diff.varianceRatio = ratio;
            diff.varianceRatioDim = d;
        }
    }
    const int common = std::min(diff.mixesA, diff.mixesB);
    // Weights are compared by index over all components, usable or not; a NaN difference never
    // wins, since std::max returns its first argument unless that is smaller.
    for (int k = 0; k < common; ++k)
        diff.weightChange = std::max(diff.weightChange,
                                     std::abs(static_cast<double>(b.m_mixes[k].m_weight)
                                              - static_cast<double>(a.m_mixes[k].m_weight)));
    return diff;
}

CSetDiff DiffSets(const CHMMModelSet& a, const CHMMModelSet& b, int gridSize)
{
    CSetDiff result;
    const int vecSize = std::max(0, std::min(a.m_vecSize, b.m_vecSize));
    // B's models by name and occurrence.
    std::map<std::pair<std::string, int>, int> inB;
    for (int i = 0; i < b.m_models.GetSize(); ++i)
        inB.emplace(std::make_pair(b.m_models[i].m_name, NameOccurrence(b, i)), i);
    for (int i = 0; i < a.m_models.GetSize(); ++i) {
        const CHMMModel& ma = a.m_models[i];
        const int occurrence = NameOccurrence(a, i);
        const auto found = inB.find(std::make_pair(ma.m_name, occurrence));
        if (found == inB.end()) {
            result.onlyA.push_back(CModelOnly{ma.m_name, occurrence, i});
            continue;
        }
        const int j = found->second;
        // Erasing the match leaves in inB only B's models that no model of A claimed; they become
        // onlyB.
        inB.erase(found);
        const CHMMModel& mb = b.m_models[j];
        if (ma.m_states.GetSize() != mb.m_states.GetSize())
            result.stateCounts.push_back(
                CStateCountChange{ma.m_name, occurrence, ma.m_states.GetSize(), mb.m_states.GetSize()});
        const int states = std::min(ma.m_states.GetSize(), mb.m_states.GetSize());
        for (int s = 0; s < states; ++s)
            result.states.push_back(CRankedState{ma.m_name, occurrence, i, j, s + 2,
                                                 DiffStates(ma.m_states[s], mb.m_states[s], vecSize, gridSize)});
    }
    for (const auto& [key, j] : inB)
        result.onlyB.push_back(CModelOnly{key.first, key.second, j});
    // The map iterates in name order; sorting by index restores B's model order.
    std::sort(result.onlyB.begin(), result.onlyB.end(),
              [](const CModelOnly& x, const CModelOnly& y) { return x.index < y.index; });
    // Rows were added in A's model and state order, which stable_sort keeps among ties.
    std::stable_sort(result.states.begin(), result.states.end(), [](const CRankedState& x, const CRankedState& y) {
        if (Before(x.diff.divergence, y.diff.divergence))
            return true;
        if (Before(y.diff.divergence, x.diff.divergence))
            return false;
        return Before(x.diff.meanShift, y.diff.meanShift);
    });
    return result;
}
