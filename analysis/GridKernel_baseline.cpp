// The grid kernel for plain x86-64 (any CPU); see GridKernelBody.inc.
#include "GridKernel.h"

#define ZORVEL_GRID_KERNEL AddWeightedDensitiesBaseline
#include "GridKernelBody.inc"
