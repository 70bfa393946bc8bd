#pragma once
// The processor's feature flags and the feature level that picks a kernel build.
// Any thread; never throws.

#include <cstdint>

namespace Brevane {

struct CpuidRegisters {
    uint32_t eax;
    uint32_t ebx;
    uint32_t ecx;
    uint32_t edx;
};

// The registers CPUID answers for one leaf.
CpuidRegisters readCpuid(uint32_t leaf);

// Feature level 0..4 from the standard feature flags of leaf 1:
// 0 no SSE, 1 no SSE2, 2 no SSE3 or no SSSE3, 4 SSE4.1, 3 otherwise.
int accelerationLevelOf(uint32_t ecx, uint32_t edx);

// The feature level of this processor; executes CPUID at every call so a kernel made after a
// migration to another processor still gets a build it can run.
int cpuAccelerationLevel();

}
