// Kernel build 0: the x87 unit only, both sample types.

#include "effect/kernel/KernelBuildInstantiation.h"

#if defined(__SSE_MATH__) || (defined(__i386__) && (defined(__SSE__) || defined(__MMX__)))
#error "build 0 computes on the x87 unit only"
#endif

BREVANE_INSTANTIATE_KERNEL(float, kMachineAccelerationX87)
BREVANE_INSTANTIATE_KERNEL(double, kMachineAccelerationX87)
