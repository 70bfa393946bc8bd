#pragma once
// Zero-stuffing and the FIR dot products of the 2x up and down steps, for one sample type and build.
// Every output is summed in exactly the order of referenceFirDot (ReferenceFir.h); the vector builds get
// there faster by computing several outputs at once with independent lane sums, sharing history loads
// between outputs, adding the lane sums of several outputs in one go and, in the up steps, skipping the
// products of the stuffed zeros (which adds nothing for finite samples). Audio thread; never throws.

#include <cassert>
#include <cstdint>

#include "effect/dsp/AlignedBuffer.h"
#include "effect/dsp/BuildArithmetic.h"
#include "effect/dsp/FirTaps.h"
#include "effect/dsp/ReferenceFir.h"
#include "effect/dsp/SimdGroup.h"
#include "effect/dsp/StuffedTaps.h"

namespace Brevane {

template <class T, MachineAcceleration N>
struct Fir {
    using Arithmetic = BuildArithmetic<T, N>;
    using Group = SimdGroup<T, N>;
    using View = BufferView<T>;
    using Source = BufferView<const T>;
    static_assert(!Arithmetic::kVector || Group::kAvailable,
                  "a build's blocks are compiled with that build's instruction-set flags");

    // dst[2i] = src[i], dst[2i + 1] = 0 for every i < src.count; no gain.
    static void zeroStuff(View dst, Source src)
    {
        assert(dst.count >= 2 * uint64_t(src.count));
        for (uint32_t i = 0; i < src.count; ++i) {
            dst.data[2 * i] = src.data[i];
            dst.data[2 * i + 1] = T(0);
        }
    }
    // dst[i] = sum over j < L of hist[i + j] * h[j]; dst.count = hist.count - L.
    static void interpolate(View dst, Source hist, const FirTaps<T>& taps)
    {
        assert(hist.count >= taps.count() && dst.count == hist.count - taps.count());
        run(dst, hist, taps, 1);
    }
    // interpolate, for a history whose odd elements are stuffed zeros (hist.data the start of the step's
    // history, so 16-byte aligned, and an even tap count): the products of the zeros are skipped, which
    // changes no value for finite samples. stuffed is made from taps.
    static void interpolateStuffed(View dst, Source hist, const FirTaps<T>& taps, const StuffedTaps<T>& stuffed)
    {
        assert(hist.count >= taps.count() && dst.count == hist.count - taps.count());
        if constexpr (Arithmetic::kVector) {
            if (stuffed.usable() && (reinterpret_cast<uintptr_t>(hist.data) & 15) == 0 && dst.count > 0) {
                dst.data[0] = dot(hist.data, taps);
                const View rest = dst.sub(1, dst.count - 1);
                runFrom(1 + interpolateStuffedBatches(rest, hist.data + 1, taps, stuffed), dst, hist, taps, 1);
                return;
            }
        }
        interpolate(dst, hist, taps);
    }
    // dst[i] = sum over j < L of hist[2i + j] * h[j]; dst.count = (hist.count - L) / 2.
    static void decimate(View dst, Source hist, const FirTaps<T>& taps)
    {
        assert(hist.count >= taps.count() && dst.count == (hist.count - taps.count()) / 2);
        if constexpr (Arithmetic::kVector && kWidth == 4) {
            if (taps.count() % 4 == 0 && taps.count() >= 8 && (reinterpret_cast<uintptr_t>(hist.data) & 15) == 0 &&
                dst.count > 0) {
                dst.data[0] = dot(hist.data, taps);
                runFrom(1 + decimateAlignedBatches(dst.sub(1, dst.count - 1), hist.data + 2, taps), dst, hist, taps, 2);
                return;
            }
        }
        run(dst, hist, taps, 2);
    }

private:
    static constexpr uint32_t kWidth = FirTaps<T>::kCopies;
    static constexpr uint32_t kBatch = 4;

    static void run(View dst, Source hist, const FirTaps<T>& taps, uint32_t stride)
    {
        if constexpr (!Arithmetic::kVector)
            referenceFir<T, N>(dst, hist, taps, stride);
        else
            runFrom(0, dst, hist, taps, stride);
    }

    // Outputs from index i on: in batches of four, the rest one by one.
    static void runFrom(uint32_t i, View dst, Source hist, const FirTaps<T>& taps, uint32_t stride)
    {
        if (taps.count() >= kWidth + kWidth - 1 && i < dst.count)
            i += runBatches(dst.sub(i, dst.count - i), hist.sub(i * stride, hist.count - i * stride), taps, stride);
        for (; i < dst.count; ++i)
            dst.data[i] = dot(hist.data + size_t(i) * stride, taps);
    }

    // One output, in the order of referenceFirDot for this build.
    static T dot(const T* window, const FirTaps<T>& taps)
    {
        const uint32_t L = taps.count();
        const uint32_t m = firHeadCount(window, L);
        const uint32_t groups = (L - m) / kWidth;
        const T* h = taps.copy(0);
        const T* c = taps.copy(m);
        const T* x = window + m;
        T s = 0;
        for (uint32_t j = 0; j < m; ++j)
            s = s + window[j] * h[j];
        auto lanes = Group::zero();
        for (uint32_t g = 0; g < groups; ++g)
            lanes = Group::add(lanes, Group::multiply(Group::load(x + g * kWidth), Group::load(c + g * kWidth)));
        s = s + Group::addLanes(lanes);
        for (uint32_t j = m + groups * kWidth; j < L; ++j)
            s = s + window[j] * h[j];
        return s;
    }

    // Float: batches of sixteen outputs whose windows start 3, 2, 1, 0 elements before four consecutive group
    // boundaries; the two nonzero lanes of each output's groups share one load of the history and the
    // head, lane additions and tail go in vector registers. window points at the first
    // output's window, 3 elements before a boundary. Double: batches of four pairs starting 1 and 0 elements
    // before a boundary; window 1 element before one. Answers how many outputs it computed.
    static uint32_t interpolateStuffedBatches(View dst, const T* window, const FirTaps<T>& taps,
                                              const StuffedTaps<T>& stuffed)
    {
        const uint32_t L = taps.count();
        const uint32_t groups = stuffed.groups();
        const T* t = stuffed.groupTaps();
        const T* edge = stuffed.edgeTaps();
        constexpr uint32_t kOutputs = kWidth == 4 ? 16 : 8;
        const uint32_t batches = dst.count / kOutputs;
        for (uint32_t b = 0; b < batches; ++b) {
            if constexpr (kWidth == 4) {
                // Four boundaries, four outputs each: eight independent lane-pair sums.
                const T* x = window + kOutputs * b + 3;
                auto a0 = Group::zero(), a1 = Group::zero(), a2 = Group::zero(), a3 = Group::zero();
                auto a4 = Group::zero(), a5 = Group::zero(), a6 = Group::zero(), a7 = Group::zero();
                for (uint32_t g = 0; g < groups; ++g) {
                    const auto tNear = Group::load(t + 8 * g);
                    const auto tFar = Group::load(t + 8 * g + 4);
                    const auto e0 = Group::evenLanesTwice(Group::load(x + 4 * g));
                    const auto e1 = Group::evenLanesTwice(Group::load(x + 4 + 4 * g));
                    const auto e2 = Group::evenLanesTwice(Group::load(x + 8 + 4 * g));
                    const auto e3 = Group::evenLanesTwice(Group::load(x + 12 + 4 * g));
                    a0 = Group::add(a0, Group::multiply(e0, tNear));
                    a1 = Group::add(a1, Group::multiply(e0, tFar));
                    a2 = Group::add(a2, Group::multiply(e1, tNear));
                    a3 = Group::add(a3, Group::multiply(e1, tFar));
                    a4 = Group::add(a4, Group::multiply(e2, tNear));
                    a5 = Group::add(a5, Group::multiply(e2, tFar));
                    a6 = Group::add(a6, Group::multiply(e3, tNear));
                    a7 = Group::add(a7, Group::multiply(e3, tFar));
                }
                const auto head = Group::load(edge);
                const auto tailNear = Group::load(edge + 4);
                const auto tailFar = Group::load(edge + 8);
                auto finish = [&](uint32_t k, auto near, auto far) {
                    const T* y = x + 4 * k;
                    auto s = Group::add(Group::zero(), Group::multiply(Group::spreadFrom(y - 2), head));
                    s = Group::add(s, Group::addPairs(near, far));
                    s = Group::add(s, Group::multiply(Group::spreadFrom(y + L - 4), tailNear));
                    s = Group::add(s, Group::multiply(Group::spreadFrom(y + L - 2), tailFar));
                    Group::storeUnaligned(dst.data + kOutputs * b + 4 * k, s);
                };
                finish(0, a0, a1);
                finish(1, a2, a3);
                finish(2, a4, a5);
                finish(3, a6, a7);
            } else {
                const T* x = window + kOutputs * b + 1;
                auto a0 = Group::zero(), a1 = Group::zero(), a2 = Group::zero(), a3 = Group::zero();
                for (uint32_t g = 0; g < groups; ++g) {
                    const auto c = Group::load(t + 2 * g);
                    a0 = Group::add(a0, Group::multiply(Group::spreadFrom(x + 2 * g), c));
                    a1 = Group::add(a1, Group::multiply(Group::spreadFrom(x + 2 + 2 * g), c));
                    a2 = Group::add(a2, Group::multiply(Group::spreadFrom(x + 4 + 2 * g), c));
                    a3 = Group::add(a3, Group::multiply(Group::spreadFrom(x + 6 + 2 * g), c));
                }
                const auto tail = Group::load(edge);
                // The m = 1 output's head product meets a stuffed zero; the lane sum of the zeros is +0.
                auto finish = [&](auto lanes, uint32_t k) {
                    const auto s = Group::add(Group::zero(), lanes);
                    Group::storeUnaligned(dst.data + kOutputs * b + 2 * k,
                                          Group::add(s, Group::multiply(Group::spreadFrom(x + 2 * k + L - 2), tail)));
                };
                finish(a0, 0);
                finish(a1, 1);
                finish(a2, 2);
                finish(a3, 3);
            }
        }
        return batches * kOutputs;
    }

    // Float decimation over an aligned history with a tap count that is a multiple of four: outputs whose
    // windows start 2 and 0 elements before the same boundary share its loads, four boundaries at a time.
    // window points at the first output's window (2 elements before a boundary). Answers how many outputs
    // it computed.
    static uint32_t decimateAlignedBatches(View dst, const T* window, const FirTaps<T>& taps)
    {
        constexpr uint32_t kOutputs = 8;
        const uint32_t L = taps.count();
        const uint32_t groups = L / 4;
        const T* h = taps.copy(0);
        const T* c0 = taps.copy(0);
        const T* c2 = taps.copy(2);
        const uint32_t batches = dst.count / kOutputs;
        for (uint32_t b = 0; b < batches; ++b) {
            const T* x = window + 2 * kOutputs * b + 2;
            auto l0 = Group::zero(), l1 = Group::zero(), l2 = Group::zero(), l3 = Group::zero();
            auto l4 = Group::zero(), l5 = Group::zero(), l6 = Group::zero(), l7 = Group::zero();
            uint32_t g = 0;
            for (; g + 1 < groups; ++g) {
                const auto t2 = Group::load(c2 + 4 * g);
                const auto t0 = Group::load(c0 + 4 * g);
                const auto v0 = Group::load(x + 4 * g);
                const auto v1 = Group::load(x + 4 + 4 * g);
                const auto v2 = Group::load(x + 8 + 4 * g);
                const auto v3 = Group::load(x + 12 + 4 * g);
                l0 = Group::add(l0, Group::multiply(v0, t2));
                l1 = Group::add(l1, Group::multiply(v0, t0));
                l2 = Group::add(l2, Group::multiply(v1, t2));
                l3 = Group::add(l3, Group::multiply(v1, t0));
                l4 = Group::add(l4, Group::multiply(v2, t2));
                l5 = Group::add(l5, Group::multiply(v2, t0));
                l6 = Group::add(l6, Group::multiply(v3, t2));
                l7 = Group::add(l7, Group::multiply(v3, t0));
            }
            // The last group of copy 2 is the tail of the outputs that start 2 elements early.
            const auto t0 = Group::load(c0 + 4 * g);
            l1 = Group::add(l1, Group::multiply(Group::load(x + 4 * g), t0));
            l3 = Group::add(l3, Group::multiply(Group::load(x + 4 + 4 * g), t0));
            l5 = Group::add(l5, Group::multiply(Group::load(x + 8 + 4 * g), t0));
            l7 = Group::add(l7, Group::multiply(Group::load(x + 12 + 4 * g), t0));
            alignas(16) T sums[kOutputs];
            Group::store(sums, Group::addLanes4(l0, l1, l2, l3));
            Group::store(sums + 4, Group::addLanes4(l4, l5, l6, l7));
            T* out = dst.data + kOutputs * b;
            for (uint32_t k = 0; k < kOutputs; k += 2) {
                const T* w = x + 2 * k - 2;
                T s = 0;
                s = s + w[0] * h[0];
                s = s + w[1] * h[1];
                s = s + sums[k];
                s = s + w[L - 2] * h[L - 2];
                out[k] = s + w[L - 1] * h[L - 1];
                out[k + 1] = T(0) + sums[k + 1];
            }
        }
        return batches * kOutputs;
    }

    // Outputs in batches of four consecutive ones; answers how many it computed. The alignment of each
    // output's window repeats from batch to batch, so head, group and tail counts are fixed per slot.
    static uint32_t runBatches(View dst, Source hist, const FirTaps<T>& taps, uint32_t stride)
    {
        const uint32_t L = taps.count();
        const T* h = taps.copy(0);
        uint32_t head[kBatch], groups[kBatch], offset[kBatch], tail[kBatch];
        const T* copy[kBatch];
        uint32_t common = UINT32_MAX;
        for (uint32_t o = 0; o < kBatch; ++o) {
            head[o] = firHeadCount(hist.data + o * stride, L);
            groups[o] = (L - head[o]) / kWidth;
            offset[o] = o * stride + head[o];
            tail[o] = head[o] + groups[o] * kWidth;
            copy[o] = taps.copy(head[o]);
            common = groups[o] < common ? groups[o] : common;
        }
        const uint32_t batches = dst.count / kBatch;
        for (uint32_t b = 0; b < batches; ++b) {
            const T* base = hist.data + size_t(b) * kBatch * stride;
            auto l0 = Group::zero(), l1 = Group::zero(), l2 = Group::zero(), l3 = Group::zero();
            const T* x0 = base + offset[0];
            const T* x1 = base + offset[1];
            const T* x2 = base + offset[2];
            const T* x3 = base + offset[3];
            for (uint32_t g = 0; g < common * kWidth; g += kWidth) {
                l0 = Group::add(l0, Group::multiply(Group::load(x0 + g), Group::load(copy[0] + g)));
                l1 = Group::add(l1, Group::multiply(Group::load(x1 + g), Group::load(copy[1] + g)));
                l2 = Group::add(l2, Group::multiply(Group::load(x2 + g), Group::load(copy[2] + g)));
                l3 = Group::add(l3, Group::multiply(Group::load(x3 + g), Group::load(copy[3] + g)));
            }
            // Window alignments differ by less than a group, so group counts by at most one.
            const uint32_t g = common * kWidth;
            if (groups[0] > common)
                l0 = Group::add(l0, Group::multiply(Group::load(x0 + g), Group::load(copy[0] + g)));
            if (groups[1] > common)
                l1 = Group::add(l1, Group::multiply(Group::load(x1 + g), Group::load(copy[1] + g)));
            if (groups[2] > common)
                l2 = Group::add(l2, Group::multiply(Group::load(x2 + g), Group::load(copy[2] + g)));
            if (groups[3] > common)
                l3 = Group::add(l3, Group::multiply(Group::load(x3 + g), Group::load(copy[3] + g)));

            alignas(16) T sums[kBatch];
            if constexpr (kWidth == 4) {
                Group::store(sums, Group::addLanes4(l0, l1, l2, l3));
            } else {
                Group::store(sums, Group::addLanes2(l0, l1));
                Group::store(sums + 2, Group::addLanes2(l2, l3));
            }
            for (uint32_t o = 0; o < kBatch; ++o) {
                const T* w = base + o * stride;
                T s = 0;
                for (uint32_t j = 0; j < head[o]; ++j)
                    s = s + w[j] * h[j];
                s = s + sums[o];
                for (uint32_t j = tail[o]; j < L; ++j)
                    s = s + w[j] * h[j];
                dst.data[b * kBatch + o] = s;
            }
        }
        return batches * kBatch;
    }
};

}
