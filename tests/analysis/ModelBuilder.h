// Small model sets built in code for the analysis tests.
#pragma once

#include "analysis/HMMLook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct MixSpec {
    float weight = 1.0f;
    std::vector<float> mean;
    std::vector<float> variance;
};
using StateSpec = std::vector<MixSpec>;

// Appends a model with the given states and components to set; returns its
// index. Every vector must have the set's vector size.
inline int AddTestModel(CHMMModelSet& set, const std::vector<StateSpec>& states,
                        const char* name = "m")
{
    const int index = set.AddModel();
    CHMMModel& model = set.m_models[index];
    model.SetName(name);
    model.SetNumStates(static_cast<int>(states.size()));
    for (int s = 0; s < static_cast<int>(states.size()); ++s) {
        CHMMState* state = model.GetState(s);
        for (const MixSpec& spec : states[static_cast<std::size_t>(s)]) {
            const int k = state->AddMix(static_cast<int>(spec.mean.size()), spec.mean.data(),
                                        spec.variance.data());
            state->GetMix(k)->m_weight = spec.weight;
        }
    }
    return index;
}

// A component with the same mean and variance in each of vecSize dimensions.
inline MixSpec UniformMix(int vecSize, float mean, float variance, float weight = 1.0f)
{
    const auto n = static_cast<std::size_t>(vecSize);
    return MixSpec{weight, std::vector<float>(n, mean), std::vector<float>(n, variance)};
}

// Names test rows after their name member.
struct RowName {
    template <typename Param>
    std::string operator()(const testing::TestParamInfo<Param>& row) const
    {
        return row.param.name;
    }
};
