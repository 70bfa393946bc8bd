/*
 * Maps a processor feature level to one of the kernel builds and calls that build's factory.
 * kernelBuildOf goes the other way, trying each build's type check in turn. Build 0 exists only
 * when compiling for 32-bit x86, and __i386__ guards both kX87Deliverable and the code that names
 * build 0. The explicit instantiations at the end provide these templates for float and double
 * samples.
 */
#include "effect/kernel/KernelFactory.h"

#include "effect/kernel/CpuFeatures.h"
#include "effect/kernel/KernelBuilds.h"

namespace Brevane {

namespace {

#if defined(__i386__)
// Only the 32-bit x86 deliverable carries the x87-only build 0.
constexpr bool kX87Deliverable = true;
#else
constexpr bool kX87Deliverable = false;
#endif

}

int kernelBuildForLevel(int level, bool x87Deliverable)
{
    switch (level) {
    case 0:
        // A processor without SSE can run nothing but build 0. The 64-bit deliverable returns -1,
        // so newKernelForLevel returns null.
        return x87Deliverable ? 0 : -1;
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
    // No build is made for SSE4.1, so level 4 runs build 3.
    case 4:
        return 3;
    default:
        // An unexpected level, such as 7 or -1, falls back to build 0 on 32-bit and build 1 on
        // 64-bit.
        return x87Deliverable ? 0 : 1;
    }
}

template <class T>
PlugInInstanceBase::Kernel<T>* newKernel(OrvekPlugInInstance* instance, T sampleRate, uint32_t maxFrames,
                                         uint32_t channel)
{
    return newKernelForLevel<T>(cpuAccelerationLevel(), instance, sampleRate, maxFrames, channel);
}

template <class T>
PlugInInstanceBase::Kernel<T>* newKernelForLevel(int level, OrvekPlugInInstance* instance, T sampleRate,
                                                 uint32_t maxFrames, uint32_t channel)
{
    // On 64-bit, kernelBuildForLevel never returns 0 there, so dropping case 0 loses nothing.
    switch (kernelBuildForLevel(level, kX87Deliverable)) {
#if defined(__i386__)
    case 0:
        // The by-value sampleRate binds to the build's const T& parameter, which keeps the double
        // out of SSE2 registers in build 1.
        return newOrvekKernel<T, kMachineAccelerationX87>(instance, sampleRate, maxFrames, channel);
#endif
    case 1:
        return newOrvekKernel<T, kMachineAccelerationSSE>(instance, sampleRate, maxFrames, channel);
    case 2:
        return newOrvekKernel<T, kMachineAccelerationSSE2>(instance, sampleRate, maxFrames, channel);
    case 3:
        return newOrvekKernel<T, kMachineAccelerationSSE3>(instance, sampleRate, maxFrames, channel);
    default:
        return nullptr;
    }
}

template <class T>
int kernelBuildOf(const PlugInInstanceBase::Kernel<T>* kernel)
{
#if defined(__i386__)
    // Each check is a dynamic_cast to one build's type; a null kernel fails all of them and gives
    // -1.
    if (isOrvekKernel<T, kMachineAccelerationX87>(kernel))
        return 0;
#endif
    if (isOrvekKernel<T, kMachineAccelerationSSE>(kernel))
        return 1;
    if (isOrvekKernel<T, kMachineAccelerationSSE2>(kernel))
        return 2;
    if (isOrvekKernel<T, kMachineAccelerationSSE3>(kernel))
        return 3;
    return -1;
}

// Both sample types are instantiated here, so callers need only the declarations.
template PlugInInstanceBase::Kernel<float>* newKernel<float>(OrvekPlugInInstance*, float, uint32_t, uint32_t);
template PlugInInstanceBase::Kernel<double>* newKernel<double>(OrvekPlugInInstance*, double, uint32_t, uint32_t);
template PlugInInstanceBase::Kernel<float>* newKernelForLevel<float>(int, OrvekPlugInInstance*, float, uint32_t,
                                                                     uint32_t);
template PlugInInstanceBase::Kernel<double>* newKernelForLevel<double>(int, OrvekPlugInInstance*, double,
                                                                       uint32_t, uint32_t);
template int kernelBuildOf<float>(const PlugInInstanceBase::Kernel<float>*);
template int kernelBuildOf<double>(const PlugInInstanceBase::Kernel<double>*);

}
