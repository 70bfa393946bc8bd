#pragma once
// One FIR output at a time in the exact order of summation of each build: the head products one by one
// into a running sum, the aligned groups into lane sums that are then added in the build's order, the
// tail products one by one. This is the arithmetic of the x87 builds (build 0, and build 1 for doubles)
// and the plain reference that the grouped forms of the other builds must match bit for bit.
// Any thread; never throws.

#include <cassert>
#include <cstdint>
#include <type_traits>

#include "effect/dsp/AlignedBuffer.h"
#include "effect/dsp/BuildArithmetic.h"
#include "effect/dsp/BuildNamespace.h"
#include "effect/dsp/FirTaps.h"
#include "effect/dsp/MachineAcceleration.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

// Products from window[0] that come before the window's first 16-byte boundary (at most the tap count).
template <class T>
inline uint32_t firHeadCount(const T* window, uint32_t tapCount)
{
    constexpr uint32_t kWidth = 16 / sizeof(T);
    const uint32_t offset = uint32_t(reinterpret_cast<uintptr_t>(window) & 15) / sizeof(T);
    const uint32_t head = (kWidth - offset) % kWidth;
    return head < tapCount ? head : tapCount;
}

// sum over j < L of window[j] * h[j]
template <class T, MachineAcceleration N>
T referenceFirDot(const T* window, const FirTaps<T>& taps)
{
    constexpr uint32_t S = FirTaps<T>::kCopies;
    const uint32_t L = taps.count();
    const uint32_t m = firHeadCount(window, L);
    const uint32_t groups = (L - m) / S;
    const T* h = taps.copy(0);
    const T* c = taps.copy(m);
    const T* x = window + m;
    constexpr bool kX87Float = std::is_same_v<T, float> && N == kMachineAccelerationX87;
    constexpr bool kX87Double = std::is_same_v<T, double> && N <= kMachineAccelerationSSE;

    if constexpr (kX87Float || kX87Double) {
        // Running sum, final lane sums and their addition at 64-bit significand; products and lane sums
        // rounded to T inside the groups except the last addition into the lanes named below.
        long double s = 0;
        for (uint32_t j = 0; j < m; ++j)
            s += (long double)window[j] * h[j];
        T lane[S] = {};
        long double last[S] = {};
        for (uint32_t g = 0; g < groups; ++g) {
            for (uint32_t k = 0; k < S; ++k) {
                const T product = roundThroughMemory<T>((long double)x[g * S + k] * c[g * S + k]);
                const long double sum = (long double)lane[k] + product;
                if (g + 1 < groups)
                    lane[k] = roundThroughMemory<T>(sum);
                else if constexpr (kX87Float)
                    last[k] = (k == 0 || k == 3) ? sum : (long double)roundThroughMemory<T>(sum);
                else
                    last[k] = sum;
            }
        }
        long double lanes = last[0] + 0.0L;
        for (uint32_t k = 1; k < S; ++k)
            lanes += last[k];
        s += lanes;
        for (uint32_t j = m + groups * S; j < L; ++j)
            s += (long double)window[j] * h[j];
        return roundThroughMemory<T>(s);
    } else {
        T s = 0;
        for (uint32_t j = 0; j < m; ++j)
            s = s + window[j] * h[j];
        T lane[S] = {};
        for (uint32_t g = 0; g < groups; ++g)
            for (uint32_t k = 0; k < S; ++k)
                lane[k] = lane[k] + x[g * S + k] * c[g * S + k];
        T lanes;
        if constexpr (S == 2)
            lanes = lane[0] + lane[1];
        else if constexpr (N >= kMachineAccelerationSSE3)
            lanes = (lane[0] + lane[1]) + (lane[2] + lane[3]);
        else
            lanes = (lane[0] + lane[2]) + (lane[1] + lane[3]);
        s = s + lanes;
        for (uint32_t j = m + groups * S; j < L; ++j)
            s = s + window[j] * h[j];
        return s;
    }
}

// dst[i] = dot(hist[i * stride ..], taps) for i < dst.count: stride 1 interpolates, 2 decimates.
template <class T, MachineAcceleration N>
void referenceFir(BufferView<T> dst, BufferView<const T> hist, const FirTaps<T>& taps, uint32_t stride)
{
    assert(dst.count == 0 || uint64_t(dst.count - 1) * stride + taps.count() <= hist.count);
    for (uint32_t i = 0; i < dst.count; ++i)
        dst.data[i] = referenceFirDot<T, N>(hist.data + size_t(i) * stride, taps);
}

}
}
