// Kernel build 1: SSE for single precision; double precision runs on the x87 unit.

#include "effect/kernel/KernelBuildInstantiation.h"

#if !defined(__SSE__) || defined(__SSE2__) || !defined(__SSE_MATH__)
#error "build 1 is compiled with -msse -mno-sse2 -mfpmath=sse"
#endif

BREVANE_INSTANTIATE_KERNEL(float, kMachineAccelerationSSE)
BREVANE_INSTANTIATE_KERNEL(double, kMachineAccelerationSSE)
