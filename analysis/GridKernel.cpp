// Choosing the grid kernel for the CPU at run time.
#include "GridKernel.h"

namespace {

#if defined(__x86_64__) || defined(__i386__)
bool CpuRuns(KernelIsa isa)
{
    // Fills in the CPU feature data before __builtin_cpu_supports reads it, even when called
    // during static initialisation.
    __builtin_cpu_init();
    switch (isa) {
    case KernelIsa::Avx512:
        return __builtin_cpu_supports("avx512f");
    case KernelIsa::Avx2:
        return __builtin_cpu_supports("avx2");
    case KernelIsa::Baseline:
        return true;
    }
    return false;
}
#else
// Elsewhere the wider kernels are built without their instruction sets.
bool CpuRuns(KernelIsa isa) { return isa == KernelIsa::Baseline; }
#endif

} // namespace

GridKernelFn GetGridKernel(KernelIsa isa)
{
    // Checked first, so no kernel built for a wider instruction set is ever handed to a CPU that
    // lacks it.
    if (!CpuRuns(isa))
        return nullptr;
    switch (isa) {
    case KernelIsa::Avx512:
        return &AddWeightedDensitiesAvx512;
    case KernelIsa::Avx2:
        return &AddWeightedDensitiesAvx2;
    case KernelIsa::Baseline:
        return &AddWeightedDensitiesBaseline;
    }
    // Reached only for a value outside the three enumerators.
    return nullptr;
}

KernelIsa BestKernelIsa()
{
    // The static is initialised once, on the first call, thread-safely, with the widest set tried
    // first; later calls return the stored answer.
    static const KernelIsa best = CpuRuns(KernelIsa::Avx512) ? KernelIsa::Avx512
                                  : CpuRuns(KernelIsa::Avx2) ? KernelIsa::Avx2
                                                             : KernelIsa::Baseline;
    return best;
}

const char* KernelIsaName(KernelIsa isa)
{
    switch (isa) {
    case KernelIsa::Avx512:
        return "avx512f";
    case KernelIsa::Avx2:
        return "avx2";
    case KernelIsa::Baseline:
        return "x86-64";
    }
    return "";
}
