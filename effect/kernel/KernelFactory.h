#pragma once
// Chooses the kernel build for the processor's feature level and makes the kernel. Control thread.

#include <cstdint>

#include "Kestrix/PlugInInstance.h"

namespace Brevane {

class OrvekPlugInInstance;

// The build (0..3) made for a feature level, or -1 for none. The 64-bit deliverables carry builds
// 1 to 3 and make no kernel at level 0; the 32-bit deliverable adds build 0 for level 0 and for
// levels it does not know.
int kernelBuildForLevel(int level, bool x87Deliverable);

// A new kernel of the build for the processor's feature level (one CPUID per call), owned by the
// caller; null when this deliverable has no build for the processor. The kernel processes blocks
// of at most maxFrames frames for its whole life. Throws std::runtime_error when construction fails.
template <class T>
PlugInInstanceBase::Kernel<T>* newKernel(OrvekPlugInInstance* instance, T sampleRate, uint32_t maxFrames,
                                         uint32_t channel);

// As newKernel, for a given feature level.
template <class T>
PlugInInstanceBase::Kernel<T>* newKernelForLevel(int level, OrvekPlugInInstance* instance, T sampleRate,
                                                 uint32_t maxFrames, uint32_t channel);

// The build of a kernel this deliverable makes, or -1 when it is no such kernel. Any thread.
template <class T>
int kernelBuildOf(const PlugInInstanceBase::Kernel<T>* kernel);

}
