// The one-dimensional density and the nearest-value searches.
#include "analysis/GridKernel.h"
#include "analysis/HMMLook.h"

#include <algorithm>
#include <cmath>

namespace {

// |x - value| formed in double and stored as a float.
float Distance(float x, float value)
{
    return static_cast<float>(std::fabs(static_cast<double>(x) - static_cast<double>(value)));
}

// First index in [lo, hi) at which pred holds, for a pred that once true
// stays true; hi when it never holds.
template <typename Pred>
int FirstWhere(int lo, int hi, Pred pred)
{
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (pred(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// FirstWhere, starting from a guess at the answer: a few steps from there,
// then the binary search in what is left. The same answer whatever the guess.
template <typename Pred>
int FirstWhereFrom(int lo, int hi, int guess, Pred pred)
{
    constexpr int kSteps = 4;
    int g = std::clamp(guess, lo, hi);
    if (g == hi || pred(g)) {
        // The answer is g or below.
        for (int step = 0; step < kSteps && g > lo; ++step) {
            if (!pred(g - 1))
                return g;
            --g;
        }
        return FirstWhere(lo, g, pred);
    }
    // pred(g) is false: the answer is above g.
    for (int step = 0; step < kSteps && g < hi; ++step) {
        ++g;
        if (g == hi || pred(g))
            return g;
    }
    return FirstWhere(g, hi, pred);
}

// Where v falls among sorted values, estimated as if they were evenly spaced
// from the first to the last (as grid points are, up to rounding); in
// [0, count], and 0 where no estimate can be made.
int GuessIndex(const float* values, int count, double v)
{
    if (count < 2)
        return 0;
    const double first = values[0];
    const double span = static_cast<double>(values[count - 1]) - first;
    const double g = (v - first) / span * (count - 1);
    if (!(span > 0.0) || !(g > 0.0))
        return 0;
    return g >= count ? count : static_cast<int>(g);
}

} // namespace

float GaussDensity(float x, float mean, float variance)
{
    const double d = static_cast<double>(x) - static_cast<double>(mean);
    const double v = static_cast<double>(variance);
    const double n = 1.0 / std::sqrt(v * 6.28318);
    const double e = std::exp((-0.5 * d) * d / v);
    return static_cast<float>(e * n);
}

int NearestIndex(float x, const float* values, int count)
{
    if (values == nullptr || count < 1)
        return -1;
    float best = Distance(x, values[0]);
    int result = 0;
    for (int i = 1; i < count; ++i) {
        const float dist = Distance(x, values[i]);
        if (dist < best) {
            best = dist;
            result = i;
        }
    }
    return result;
}

// With the values in order, the distances fall (not strictly) up to the last
// value at or below x and rise from the first value above it. The linear scan
// answers the lowest index of the smallest distance: either the first value
// above x, when it is strictly nearer, or the start of the run of equal
// distances that ends the falling part.
int NearestIndexSorted(float x, const float* values, int count)
{
    if (values == nullptr || count < 1)
        return -1;
    const int above = FirstWhereFrom(0, count, GuessIndex(values, count, x),
                                     [&](int i) { return values[i] > x; });
    if (above == 0)
        return 0;
    const float belowDist = Distance(x, values[above - 1]);
    if (above < count && Distance(x, values[above]) < belowDist)
        return above;
    return FirstWhereFrom(0, above - 1, above - 1,
                          [&](int i) { return Distance(x, values[i]) <= belowDist; });
}

bool IsSortedFinite(const float* values, int count)
{
    if (values == nullptr || count < 1)
        return false;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]) || (i > 0 && values[i] < values[i - 1]))
            return false;
    }
    return true;
}

// Beyond the radius R the exponent a = -d*d / (2 variance) is below
// ln(2^-151 / norm) - 1 (taken with ln norm < (ilogb(norm) + 1) ln 2, which
// only widens R), so exp(a) * norm < 2^-151 / e and the density rounds
// to the float +0; adding weight * +0 to a sum (never -0, as sums start at +0)
// leaves it unchanged. R carries a relative margin of 1e-9, far above the
// roundings of d, a and the vector exp.
void NonZeroDensityRange(const float* points, int count, bool sortedFinite, double mean,
                         double variance, double norm, double weight, int* first, int* last)
{
    *first = 0;
    *last = count < 0 ? 0 : count;
    const bool provable = sortedFinite && std::isfinite(mean) && std::isfinite(variance) &&
                          variance > 0.0 && std::isfinite(norm) && norm > 0.0 && std::isfinite(weight);
    if (!provable || count < 1)
        return;
    constexpr double kLn2 = 0.693147180559945309;
    const double floorExponent = -(152.0 + std::ilogb(norm)) * kLn2 - 1.0;
    if (!(floorExponent < 0.0))
        return;
    const double radius = std::sqrt(2.0 * variance * -floorExponent) * (1.0 + 1e-9);
    const double low = mean - radius;
    const double high = mean + radius;
    *first = FirstWhereFrom(0, count, GuessIndex(points, count, low),
                            [&](int i) { return static_cast<double>(points[i]) >= low; });
    *last = FirstWhereFrom(*first, count, GuessIndex(points, count, high),
                           [&](int i) { return static_cast<double>(points[i]) > high; });
}
