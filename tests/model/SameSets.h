// Bit-for-bit comparison of two model sets read from two forms of one set
// (text and binary, a set of references and its written-out twin, Kaldi's
// text and binary models): every model's name, state, component and
// transition matrix.
#pragma once

#include "model/HMMModel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

inline bool SameBits(const float* a, const float* b, int n)
{
    return n == 0 || std::memcmp(a, b, sizeof(float) * static_cast<std::size_t>(n)) == 0;
}

inline void ExpectSameState(const CHMMState& a, const CHMMState& b, const std::string& where)
{
    EXPECT_EQ(a.m_pdf, b.m_pdf) << where;
    ASSERT_EQ(a.m_mixes.GetSize(), b.m_mixes.GetSize()) << where;
    for (int k = 0; k < a.m_mixes.GetSize(); ++k) {
        const CMix& x = a.m_mixes[k];
        const CMix& y = b.m_mixes[k];
        EXPECT_TRUE(SameBits(&x.m_weight, &y.m_weight, 1)) << where << " mix " << k;
        EXPECT_TRUE(SameBits(&x.m_gconst, &y.m_gconst, 1)) << where << " mix " << k;
        ASSERT_EQ(x.m_mean.GetSize(), y.m_mean.GetSize()) << where;
        ASSERT_EQ(x.m_variance.GetSize(), y.m_variance.GetSize()) << where;
        EXPECT_TRUE(SameBits(x.m_mean.GetData(), y.m_mean.GetData(), x.m_mean.GetSize())) << where << " mix " << k;
        EXPECT_TRUE(SameBits(x.m_variance.GetData(), y.m_variance.GetData(), x.m_variance.GetSize()))
            << where << " mix " << k;
    }
}

// The vector size and the models of two sets (not their shared states).
inline void ExpectSameModels(const CHMMModelSet& a, const CHMMModelSet& b)
{
    EXPECT_EQ(a.m_vecSize, b.m_vecSize);
    ASSERT_EQ(a.m_models.GetSize(), b.m_models.GetSize());
    for (int m = 0; m < a.m_models.GetSize(); ++m) {
        const CHMMModel& x = a.m_models[m];
        const CHMMModel& y = b.m_models[m];
        EXPECT_EQ(x.m_name, y.m_name);
        ASSERT_EQ(x.m_states.GetSize(), y.m_states.GetSize());
        for (int s = 0; s < x.m_states.GetSize(); ++s)
            ExpectSameState(x.m_states[s], y.m_states[s], x.m_name + " state " + std::to_string(s + 2));
        ASSERT_EQ(x.m_transP.GetSize(), y.m_transP.GetSize()) << x.m_name;
        for (int r = 0; r < x.m_transP.GetSize(); ++r) {
            ASSERT_EQ(x.m_transP[r].GetSize(), y.m_transP[r].GetSize()) << x.m_name;
            EXPECT_TRUE(SameBits(x.m_transP[r].GetData(), y.m_transP[r].GetData(), x.m_transP[r].GetSize()))
                << x.m_name;
        }
    }
}
