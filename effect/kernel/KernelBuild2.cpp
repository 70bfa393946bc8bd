// Kernel build 2: SSE2, both sample types.

#include "effect/kernel/KernelBuildInstantiation.h"

#if !defined(__SSE2__) || defined(__SSE3__) || !defined(__SSE2_MATH__)
#error "build 2 is compiled with -msse2 -mno-sse3 -mfpmath=sse"
#endif

// These instantiations are compiled under the SSE2 flags checked above, so build 2 contains no
// SSE3 instructions.
BREVANE_INSTANTIATE_KERNEL(float, kMachineAccelerationSSE2)
BREVANE_INSTANTIATE_KERNEL(double, kMachineAccelerationSSE2)
