/*
 * Builds a look's model set in memory for the view tests: every model gets its name and states,
 * each state two 39-dimensional components with fixed means and variances, and the analysis is
 * prepared after all models are in.
 */
#include "TestLook.h"

#include <vector>

namespace {

constexpr int kVecSize = 39;

}  // namespace

void FillLook(CHMMLook& look, std::initializer_list<TestModel> models)
{
    look.m_modelSet.m_vecSize = kVecSize;
    int m = 0;
    for (const TestModel& spec : models) {
        CHMMModel& model = look.m_modelSet.m_models[look.m_modelSet.AddModel()];
        model.SetName(spec.name);
        model.SetNumStates(spec.states);
        for (int s = 0; s < spec.states; ++s) {
            for (int k = 0; k < 2; ++k) {
                std::vector<float> mean(kVecSize);
                std::vector<float> variance(kVecSize);
                for (int d = 0; d < kVecSize; ++d) {
                    // Means rise by 0.1 per model index plus state and vary with the dimension mod
                    // 7, and the two components sit 1.4 apart; variances stay within 0.2 to 0.25.
                    mean[d] = 0.1f * float(m + s) + 0.05f * float(d % 7) + (k ? 0.8f : -0.6f);
                    variance[d] = 0.2f + 0.01f * float(d % 5 + k);
                }
                model.m_states[s].AddMix(kVecSize, mean.data(), variance.data());
            }
        }
        ++m;
    }
    look.PrepareAnalysis();
}
