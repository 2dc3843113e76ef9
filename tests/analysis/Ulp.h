// Distance of two floats in units in the last place, for comparing the grid
// kernels with the plain formula.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Number of representable floats between a and b; 0 when both are NaN,
// INT64_MAX when only one is.
inline std::int64_t UlpDistance(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) ? 0 : INT64_MAX;
    std::int32_t ia = 0;
    std::int32_t ib = 0;
    std::memcpy(&ia, &a, sizeof a);
    std::memcpy(&ib, &b, sizeof b);
    // Map the sign-magnitude patterns onto one monotone integer line.
    const std::int64_t la = ia < 0 ? -static_cast<std::int64_t>(ia & 0x7fffffff) : ia;
    const std::int64_t lb = ib < 0 ? -static_cast<std::int64_t>(ib & 0x7fffffff) : ib;
    return la > lb ? la - lb : lb - la;
}
