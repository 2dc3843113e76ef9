// The grid kernel for AVX2 CPUs (built with -mavx2); see GridKernelBody.inc.
#include "GridKernel.h"

#define ZORVEL_GRID_KERNEL AddWeightedDensitiesAvx2
#include "GridKernelBody.inc"
