/*
 * Reads CPUID leaf 1 and ranks its SSE flags into a level from 0 to 4. Each level requires every
 * flag checked for the levels below it.
 */
#include "effect/kernel/CpuFeatures.h"

#include <cpuid.h>

namespace Brevane {

namespace {
constexpr uint32_t kEdxSse = 1u << 25;
constexpr uint32_t kEdxSse2 = 1u << 26;
constexpr uint32_t kEcxSse3 = 1u << 0;
constexpr uint32_t kEcxSsse3 = 1u << 9;
constexpr uint32_t kEcxSse41 = 1u << 19;
}

CpuidRegisters readCpuid(uint32_t leaf)
{
    CpuidRegisters r{};
    __cpuid(leaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
}

int accelerationLevelOf(uint32_t ecx, uint32_t edx)
{
    if (!(edx & kEdxSse))
        return 0;
    if (!(edx & kEdxSse2))
        return 1;
    // SSE3 and SSSE3 are needed together for level 3. SSE4.1 lifts only a processor that already
    // has both.
    if (!(ecx & kEcxSse3) || !(ecx & kEcxSsse3))
        return 2;
    if (ecx & kEcxSse41)
        return 4;
    return 3;
}

int cpuAccelerationLevel()
{
    const CpuidRegisters r = readCpuid(1);
    return accelerationLevelOf(r.ecx, r.edx);
}

}
