#pragma once
// The per-channel processing kernel interface through which adapters drive the product's kernels.
//
// Contract: a kernel serves one channel at the sample rate and largest block its runtime's backend
// reported when it was made. Callers pass at most that many frames and stride 1 (adapters split longer
// blocks and make new kernels when the rate or the largest block changes). process() runs on the audio
// thread: it never allocates, locks or throws for a valid call; a call of 0 frames touches nothing.

#include <typeinfo>

namespace Brevane {

class PlugInInstanceBase;

template <class T>
class PlugInInstanceBaseKernel {
public:
    virtual ~PlugInInstanceBaseKernel() = default;
    // Clears the signal history; the configuration stays. Not on the audio thread while processing.
    virtual void reset() = 0;
    // Audio thread.
    virtual void process(const T* input, T* output, unsigned frames, unsigned stride) = 0;
};

template <class T>
class KernelBase : public PlugInInstanceBaseKernel<T> {};

}
