// The inner loops of the density grid, apart from the model classes so that
// they can be built once per instruction set. Plain pointers only: the
// kernel files include nothing else, so no inline function of a shared
// header is ever compiled for a wider instruction set than the CPU has.
#pragma once

// Adds weight * density(points[g]) to sums[g] for g in [0, count), where the
// density is GaussDensity's formula with norm = 1 / sqrt(variance * 6.28318)
// computed by the caller: the product in double, each sum rounded to float
// after the addition. Each density is within 1 float ULP of the formula with
// the scalar exp (in practice identical). count < 1 does nothing.
using GridKernelFn = void (*)(const float* points, int count, double mean, double variance,
                              double norm, double weight, float* sums);

// Instruction sets that a kernel is built for.
enum class KernelIsa { Baseline, Avx2, Avx512 };

// The kernel built for isa, or nullptr when this CPU cannot run it.
GridKernelFn GetGridKernel(KernelIsa isa);
// The widest instruction set that this CPU runs a kernel of.
KernelIsa BestKernelIsa();
// Name of an instruction set for reports: "x86-64", "avx2" or "avx512f".
const char* KernelIsaName(KernelIsa isa);

// NearestIndex for values that are finite and in non-decreasing order, with
// a finite x; the same answer (lowest index among equally near values) in
// O(log count). -1 for count < 1.
int NearestIndexSorted(float x, const float* values, int count);
// True when count >= 1 values are all finite and in non-decreasing order.
bool IsSortedFinite(const float* values, int count);

// The grid points [*first, *last) beyond which the component's float density
// is +0, so that its weighted addition would leave every sum as it is. All
// points (0, count) when that cannot be shown: points not sorted and finite,
// or a mean, variance, factor or weight that is not finite (or a variance or
// factor not positive).
void NonZeroDensityRange(const float* points, int count, bool sortedFinite, double mean,
                         double variance, double norm, double weight, int* first, int* last);

// One kernel per instruction set (GridKernel_*.cpp).
void AddWeightedDensitiesBaseline(const float* points, int count, double mean, double variance,
                                  double norm, double weight, float* sums);
void AddWeightedDensitiesAvx2(const float* points, int count, double mean, double variance,
                              double norm, double weight, float* sums);
void AddWeightedDensitiesAvx512(const float* points, int count, double mean, double variance,
                                double norm, double weight, float* sums);
