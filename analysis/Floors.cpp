// Variances at the floor.
#include "analysis/Floors.h"

#include "analysis/HMMLook.h"
#include "model/VarFloor.h"

#include <algorithm>

// The dimension indexes the floor and the component's variance directly, with no stream mapping,
// so this suits components that span the whole vector.
bool MixAtFloor(const CHMMModelSet& set, const CMix& mix, int dim)
{
    return dim >= 0 && dim < set.m_varFloor.GetSize() && dim < mix.m_variance.GetSize()
        && AtVarianceFloor(mix.m_variance[dim], set.m_varFloor[dim]);
}

bool MixAtFloor(const CHMMModelSet& set, const CHMMState& state, int k, int dim)
{
    const CMix* mix = state.GetMix(k);
    if (mix == nullptr || dim < 0 || dim >= set.m_varFloor.GetSize())
        return false;
    // In a multi-stream state MixIndexAt turns the set's dimension into its place in the
    // component's own vector, and a negative answer gives false; the floor is still read at the
    // set's dimension.
    const int at = state.m_streams.IsEmpty() ? dim : state.MixIndexAt(k, dim);
    return at >= 0 && at < mix->m_variance.GetSize() && AtVarianceFloor(mix->m_variance[at], set.m_varFloor[dim]);
}

bool MixAtFloor(const CHMMLook& look, int state, int dim, int mix)
{
    const CHMMModelSet& set = look.m_modelSet;
    if (set.m_varFloor.IsEmpty() || look.m_curModel < 0 || look.m_curModel >= set.m_models.GetSize())
        return false;
    const CHMMState* s = set.m_models[look.m_curModel].GetState(state);
    // A null state from GetState answers false rather than failing.
    return s != nullptr && MixAtFloor(set, *s, mix, dim);
}

int FlooredDimensions(const CHMMModelSet& set, const CHMMState& state)
{
    int dims = 0;
    const int vecSize = std::max(0, set.m_vecSize);
    // A dimension beyond the floor's size is never counted, and the inner loop stops at the first
    // component at the floor: two components at it in dimension 0 and one in dimension 3 give 2.
    for (int d = 0; d < vecSize && d < set.m_varFloor.GetSize(); ++d) {
        bool any = false;
        for (int k = 0; k < state.m_mixes.GetSize() && !any; ++k)
            any = MixAtFloor(set, state, k, d);
        dims += any ? 1 : 0;
    }
    return dims;
}

CFloorCount CountFloored(const CHMMModelSet& set, const CHMMModel& model)
{
    CFloorCount count;
    if (set.m_varFloor.IsEmpty())
        return count;
    const int vecSize = std::max(0, set.m_vecSize);
    for (const CHMMState& state : model.m_states)
        for (int k = 0; k < state.m_mixes.GetSize(); ++k) {
            int values = 0;
            for (int d = 0; d < vecSize; ++d)
                values += MixAtFloor(set, state, k, d) ? 1 : 0;
            count.values += values;
            // A component at the floor in 3 dimensions adds 3 to values but only 1 to components.
            count.components += values > 0 ? 1 : 0;
        }
    return count;
}
