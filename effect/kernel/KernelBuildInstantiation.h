#pragma once
// Instantiates the kernel and its entry points for one sample type and build; used once per pair by the
// build's translation units, each compiled with that build's flags only.

#include "effect/kernel/KernelBuilds.h"
#include "effect/kernel/OrvekKernel.h"

#define BREVANE_INSTANTIATE_KERNEL(T, N)                                                                              \
    namespace Brevane {                                                                                               \
    template class OrvekKernel<T, N>;                                                                                 \
    template PlugInInstanceBase::Kernel<T>* newOrvekKernel<T, N>(OrvekPlugInInstance*, const T&, uint32_t, uint32_t); \
    template bool isOrvekKernel<T, N>(const PlugInInstanceBase::Kernel<T>*);                                          \
    }
