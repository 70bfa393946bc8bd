/*
 * Checks the whole chain of kernel selection. CPUID leaf 1 flags are decoded into an acceleration
 * level, the level is mapped to a kernel build for the 32-bit and 64-bit deliverables, and the
 * factory makes kernels of those builds in both precisions. The last step ties the factory's own
 * choice to the running processor's level.
 */
#include <gtest/gtest.h>

#include "effect/kernel/CpuFeatures.h"
#include "effect/kernel/KernelFactory.h"
#include "tests/effect/kernel/KernelTestHost.h"

namespace Brevane {
namespace {

// CPUID leaf 1 bit positions: SSE and SSE2 sit in edx, while SSE3, SSSE3 and SSE4.1 sit in ecx.
constexpr uint32_t kSse = 1u << 25;
constexpr uint32_t kSse2 = 1u << 26;
constexpr uint32_t kSse3 = 1u << 0;
constexpr uint32_t kSsse3 = 1u << 9;
constexpr uint32_t kSse41 = 1u << 19;

TEST(KernelSelection, FeatureLevelFromFlags)
{
    struct Case {
        uint32_t ecx;
        uint32_t edx;
        int level;
    };
    // A level counts only when every lower feature is present too: SSE4.1 without SSSE3 stays at
    // 2, and SSE2 without SSE stays at 0.
    const Case cases[] = {
        {0, 0, 0},
        {kSse3 | kSsse3 | kSse41, kSse2, 0},  // SSE2 without SSE is still level 0
        {0, kSse, 1},
        {kSse3 | kSsse3, kSse, 1},
        {0, kSse | kSse2, 2},
        {kSse3, kSse | kSse2, 2},             // SSE3 without SSSE3
        {kSsse3, kSse | kSse2, 2},
        {kSse3 | kSsse3, kSse | kSse2, 3},
        {kSse3 | kSsse3 | kSse41, kSse | kSse2, 4},
        {kSse41, kSse | kSse2, 2},
        {0xffffffffu, 0xffffffffu, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(accelerationLevelOf(c.ecx, c.edx), c.level) << std::hex << c.ecx << " " << c.edx;
}

TEST(KernelSelection, BuildForLevelPerDeliverable)
{
    struct Case {
        int level;
        int build64;
        int build32;
    };
    // Level 0 has no 64-bit build (-1) but build 0 in 32 bits. Level 4 shares build 3, and
    // out-of-range levels such as 5, -1 or 1000 fall back to build 1 in 64 bits and build 0 in 32
    // bits.
    const Case cases[] = {
        {0, -1, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 3, 3}, {5, 1, 0}, {-1, 1, 0}, {1000, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kernelBuildForLevel(c.level, false), c.build64) << c.level;
        EXPECT_EQ(kernelBuildForLevel(c.level, true), c.build32) << c.level;
    }
}

TEST(KernelSelection, ThisProcessorHasSse2)
{
    // The cached level must equal a fresh decoding of the same registers, and the test machine is
    // expected to reach level 2.
    const CpuidRegisters r = readCpuid(1);
    EXPECT_EQ(cpuAccelerationLevel(), accelerationLevelOf(r.ecx, r.edx));
    EXPECT_GE(cpuAccelerationLevel(), 2);
}

// The 32-bit deliverable makes build 0 where the 64-bit ones make none or build 1.
constexpr bool kX87Deliverable = sizeof(void*) == 4;

template <class T>
void expectBuildsForLevels()
{
    KernelTestHost host(48000.0f, 64);
    struct Case {
        int level;
        int build;
    };
    // The build that unknown levels fall back to, which differs between the two deliverables.
    const int other = kX87Deliverable ? 0 : 1;
    const Case cases[] = {
        {0, kX87Deliverable ? 0 : -1}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {7, other}, {-3, other},
    };
    for (const Case& c : cases) {
        std::unique_ptr<PlugInInstanceBase::Kernel<T>> kernel(
            newKernelForLevel<T>(c.level, host.m_instance.get(), T(48000), 64, 0));
        // A negative expected build means the factory must return null for that level.
        if (c.build < 0) {
            EXPECT_EQ(kernel, nullptr);
            continue;
        }
        ASSERT_NE(kernel, nullptr);
        EXPECT_EQ(kernelBuildOf<T>(kernel.get()), c.build) << c.level;
    }
    // newKernel chooses from the running processor's level, so its build must match the mapping
    // for that level.
    std::unique_ptr<PlugInInstanceBase::Kernel<T>> current(newKernel<T>(host.m_instance.get(), T(48000), 64, 0));
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(kernelBuildOf<T>(current.get()), kernelBuildForLevel(cpuAccelerationLevel(), kX87Deliverable));
}

TEST(KernelSelection, MakesTheBuildOfTheLevelInBothPrecisions)
{
    expectBuildsForLevels<float>();
    expectBuildsForLevels<double>();
}

TEST(KernelSelection, PrecisionsAreDistinctKernels)
{
    KernelTestHost host(44100.0f, 32);
    auto f = host.make<float>(2);
    auto d = host.make<double>(2);
    EXPECT_EQ(kernelBuildOf<float>(f.get()), 2);
    EXPECT_EQ(kernelBuildOf<double>(d.get()), 2);
    // The build check depends on the template arguments, so a build 2 float kernel is not taken
    // for build 3.
    EXPECT_FALSE((isOrvekKernel<float, MachineAcceleration(3)>(f.get())));
}

}
}
