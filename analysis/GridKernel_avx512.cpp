// The grid kernel for AVX-512 CPUs (built with -mavx512f); see GridKernelBody.inc.
#include "GridKernel.h"

#define ZORVEL_GRID_KERNEL AddWeightedDensitiesAvx512
#include "GridKernelBody.inc"
