// Kernel build 3: SSE3, both sample types.

#include "effect/kernel/KernelBuildInstantiation.h"

#if !defined(__SSE3__) || defined(__SSSE3__) || !defined(__SSE2_MATH__)
#error "build 3 is compiled with -msse3 -mno-ssse3 -mfpmath=sse"
#endif

// These instantiations are compiled under the SSE3 flags checked above, so build 3 contains no
// SSSE3 instructions.
BREVANE_INSTANTIATE_KERNEL(float, kMachineAccelerationSSE3)
BREVANE_INSTANTIATE_KERNEL(double, kMachineAccelerationSSE3)
