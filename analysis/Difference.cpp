#include "analysis/Difference.h"

#include "analysis/HMMLook.h"
#include "analysis/ModelNames.h"

#include <cmath>

int MatchingModel(const CHMMModelSet& a, const CHMMModelSet& b, int index)
{
    if (index < 0 || index >= b.m_models.GetSize())
        return -1;
    const int occurrence = NameOccurrence(b, index);
    const int found = FindModelByName(a, b.m_models[index].m_name, occurrence);
    // FindModelByName falls back on the first of the name: the second "aa"
    // of b has no match in a set with one "aa".
    return found >= 0 && NameOccurrence(a, found) == occurrence ? found : -1;
}

bool LookAtModelOn(CHMMLook& other, const CHMMModelSet& set, int index, const CHMMLook& look)
{
    const bool usable = index >= 0 && index < set.m_models.GetSize()
        && set.m_vecSize == look.m_modelSet.m_vecSize;
    other.m_modelSet.m_vecSize = look.m_modelSet.m_vecSize;
    other.m_modelSet.m_parmKind = look.m_modelSet.m_parmKind;
    other.m_modelSet.m_varFloor = set.m_varFloor;
    other.TakeRanges(look);
    other.m_gridSize = look.m_gridSize;
    other.m_modelSet.m_models.SetSize(usable ? 1 : 0);
    // The copy shares the components' storage: nothing is copied but the
    // states' lists, and the grids held stay current while the values are
    // the same.
    if (usable)
        other.m_modelSet.m_models[0] = set.m_models[index];
    other.m_curModel = 0;
    return usable;
}

float LargestDifference(const float* b, const float* a, long long count)
{
    float largest = 0.0f;
    for (long long i = 0; i < count; ++i) {
        const float d = std::fabs(b[i] - a[i]);
        if (d > largest)
            largest = d;
    }
    return largest;
}
