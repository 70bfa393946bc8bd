#pragma once
// The entry points of the kernel builds. Each build's translation unit, compiled with that build's
// instruction-set flags only, defines them for its own N; nothing here is inline, so no code compiled
// for one build can stand in for another's.

#include <cstdint>

#include "Kestrix/PlugInInstance.h"
#include "effect/dsp/MachineAcceleration.h"

namespace Brevane {

class OrvekPlugInInstance;

// Control thread. A new OrvekKernel<T, N> owned by the caller; when construction throws, its storage
// is released and the exception passes on. The sample rate comes by reference: clang cannot receive a double argument
// in build 1, whose flags leave out the SSE2 registers the x86-64 ABI passes it in.
template <class T, MachineAcceleration N>
PlugInInstanceBase::Kernel<T>* newOrvekKernel(OrvekPlugInInstance* instance, const T& sampleRate, uint32_t maxFrames,
                                              uint32_t channel);

// Whether the kernel is an OrvekKernel<T, N>. Any thread; never throws.
template <class T, MachineAcceleration N>
bool isOrvekKernel(const PlugInInstanceBase::Kernel<T>* kernel);

}
