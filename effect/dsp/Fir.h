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
#include "effect/dsp/BuildNamespace.h"
#include "effect/dsp/FirTaps.h"
#include "effect/dsp/ReferenceFir.h"
#include "effect/dsp/SimdGroup.h"
#include "effect/dsp/StuffedTaps.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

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
        if constexpr (Arithmetic::kVector && kWidth == 2) {
            if (stuffed.usable() && (reinterpret_cast<uintptr_t>(hist.data) & 15) == 0 && dst.count > 0) {
                dst.data[0] = dot(hist.data, taps);
                const View rest = dst.sub(1, dst.count - 1);
                runFrom(1 + interpolateStuffedBatches(rest, hist.data + 1, taps, stuffed), dst, hist, taps, 1);
                return;
            }
        }
        interpolate(dst, hist, taps);
    }

    // Whether interpolateSamples is available: float groups, and then for taps whose StuffedTaps are usable.
    static constexpr bool kReadsSamples = Arithmetic::kVector && FirTaps<T>::kCopies == 4;

    // interpolateStuffed for the history that the samples stuffed with zeros would make (samples[s] =
    // hist[2s], from the step's aligned start), read from the samples themselves: the same values, without
    // forming the stuffed history. samples.count >= (dst.count + L) / 2.
    static void interpolateSamples(View dst, Source samples, const FirTaps<T>& taps, const StuffedTaps<T>& stuffed)
    {
        static_assert(kReadsSamples, "float groups only");
        assert(stuffed.usable() && 2 * uint64_t(samples.count) >= uint64_t(dst.count) + taps.count());
        const uint32_t done = interpolateSampleBatches(dst, samples.data, taps.count(), stuffed);
        for (uint32_t p = done; p < dst.count; ++p)
            dst.data[p] = sampleDot(samples.data, p, taps);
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

    // Float up step from the step's input samples x (hist[2s] = x[s]): eight outputs 8R .. 8R + 7 per
    // pair, two pairs at a time. Each phase r = p % 4 keeps the lane sums l0 and l2 of two outputs in one
    // register (the stuffed zeros' lanes are +0), so every load of x feeds four products and no shuffle
    // is needed; the lane sums then add pairwise into the outputs in their order (l0 + l2 is every
    // build's lane order once the zero lanes are gone), between the head and tail products.
    // Answers how many outputs it computed.
    static uint32_t interpolateSampleBatches(View dst, const T* x, uint32_t L, const StuffedTaps<T>& stuffed)
    {
        const uint32_t quads = dst.count / 16;
        for (uint32_t b = 0; b < quads; ++b)
            interpolateSamplePairs<2>(dst.data + 16 * b, x + 8 * b, L, stuffed);
        uint32_t done = 16 * quads;
        if (dst.count - done >= 8) {
            interpolateSamplePairs<1>(dst.data + done, x + done / 2, L, stuffed);
            done += 8;
        }
        return done;
    }

    template <uint32_t P>
    static void interpolateSamplePairs(T* out, const T* x, uint32_t L, const StuffedTaps<T>& stuffed)
    {
        using Vec = typename Group::Vec;
        const uint32_t groups = stuffed.groups();
        const T* t = stuffed.groupTaps();
        Vec a[P][4];
        for (uint32_t p = 0; p < P; ++p) {
            a[p][0] = Group::add(Group::zero(), Group::multiply(Group::loadUnaligned(x + 4 * p), Group::load(t)));
            a[p][1] = a[p][2] = a[p][3] = Group::zero();
        }
        for (uint32_t k = 1; k < groups; ++k) {
            const T* tk = t + 16 * k;
            const Vec t0 = Group::load(tk), t1 = Group::load(tk + 4), t2 = Group::load(tk + 8),
                      t3 = Group::load(tk + 12);
            for (uint32_t p = 0; p < P; ++p) {
                const Vec v = Group::loadUnaligned(x + 4 * p + 2 * k);
                a[p][0] = Group::add(a[p][0], Group::multiply(v, t0));
                a[p][1] = Group::add(a[p][1], Group::multiply(v, t1));
                a[p][2] = Group::add(a[p][2], Group::multiply(v, t2));
                a[p][3] = Group::add(a[p][3], Group::multiply(v, t3));
            }
        }
        // Head and tail products in the layout of the pairwise lane sums, whose lanes are the outputs
        // (0, 4, 1, 5) and (2, 6, 3, 7) of the pair: the first group of x holds the head samples of both
        // halves in lanes 1 and 3, the group at L / 2 their tail samples.
        const T* edge = stuffed.edgeTaps();
        const Vec head01 = Group::load(edge), head23 = Group::load(edge + 4), tail01 = Group::load(edge + 8),
                  tail23 = Group::load(edge + 12), far23 = Group::load(edge + 16);
        const uint32_t half = L / 2;
        for (uint32_t p = 0; p < P; ++p) {
            const Vec first = Group::loadUnaligned(x + 4 * p);
            const Vec last = Group::loadUnaligned(x + 4 * p + half);
            const Vec heads = Group::oddLanes(first, first);
            const Vec tails = Group::evenLanes(last, last);
            const Vec fars = Group::oddLanes(last, last);
            // The head sum goes first in each output; with the lane sums, which are never -0, the order
            // of this one addition does not matter.
            Vec c01 = Group::add(Group::multiply(heads, head01), Group::addPairs(a[p][0], a[p][1]));
            Vec c23 = Group::add(Group::multiply(heads, head23), Group::addPairs(a[p][2], a[p][3]));
            c01 = Group::add(c01, Group::multiply(tails, tail01));
            c23 = Group::add(c23, Group::multiply(tails, tail23));
            c23 = Group::add(c23, Group::multiply(fars, far23));
            Group::storeUnaligned(out + 8 * p, Group::evenLanes(c01, c23));
            Group::storeUnaligned(out + 8 * p + 4, Group::oddLanes(c01, c23));
        }
    }

    // One output of interpolateSampleBatches, alone: output p = 4q + r with the head and tail products its
    // phase has (the others would add a +0 to a sum that is never -0).
    static T sampleDot(const T* x, uint32_t p, const FirTaps<T>& taps)
    {
        const uint32_t L = taps.count();
        const T* h = taps.copy(0);
        const uint32_t r = p % 4, m = (4 - r) % 4, q = p / 4;
        const uint32_t groups = r == 0 ? L / 4 : L / 4 - 1;
        const T* y = x + (p + m) / 2;
        T l0 = 0, l2 = 0;
        for (uint32_t g = 0; g < groups; ++g) {
            l0 = l0 + y[2 * g] * h[m + 4 * g];
            l2 = l2 + y[2 * g + 1] * h[m + 4 * g + 2];
        }
        const T* tail = x + 2 * q + L / 2;
        T s = 0;
        if (r == 1 || r == 2)
            s = s + x[2 * q + 1] * h[r == 1 ? 1 : 0];
        s = s + (l0 + l2);
        if (r == 1)
            s = s + tail[0] * h[L - 1];
        else if (r == 2)
            s = s + tail[0] * h[L - 2];
        else if (r == 3)
            s = (s + tail[0] * h[L - 3]) + tail[1] * h[L - 1];
        return s;
    }

    // Double: batches of four pairs of outputs starting 1 and 0 elements before a boundary; window 1
    // element before one. Answers how many outputs it computed.
    static uint32_t interpolateStuffedBatches(View dst, const T* window, const FirTaps<T>& taps,
                                              const StuffedTaps<T>& stuffed)
    {
        const uint32_t L = taps.count();
        const uint32_t groups = stuffed.groups();
        const T* t = stuffed.groupTaps();
        const T* edge = stuffed.edgeTaps();
        constexpr uint32_t kOutputs = 8;
        const uint32_t batches = dst.count / kOutputs;
        for (uint32_t b = 0; b < batches; ++b) {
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
        const auto h0 = Group::spread(h[0]), h1 = Group::spread(h[1]), hL2 = Group::spread(h[L - 2]),
                   hL1 = Group::spread(h[L - 1]);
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
            // Outputs 0, 2, 4, 6 (windows 2 before a boundary): head, lane sums and tail side by side,
            // their first and last two samples gathered from the aligned groups around them.
            const auto headPairs = Group::interleaveHigh(Group::load(x - 4), Group::load(x));
            const auto headPairs2 = Group::interleaveHigh(Group::load(x + 4), Group::load(x + 8));
            const auto tailPairs = Group::interleaveLow(Group::load(x + L - 4), Group::load(x + L));
            const auto tailPairs2 = Group::interleaveLow(Group::load(x + L + 4), Group::load(x + L + 8));
            auto early = Group::add(Group::zero(), Group::multiply(Group::lowHalves(headPairs, headPairs2), h0));
            early = Group::add(early, Group::multiply(Group::highHalves(headPairs, headPairs2), h1));
            early = Group::add(early, Group::addLanes4(l0, l2, l4, l6));
            early = Group::add(early, Group::multiply(Group::lowHalves(tailPairs, tailPairs2), hL2));
            early = Group::add(early, Group::multiply(Group::highHalves(tailPairs, tailPairs2), hL1));
            // Outputs 1, 3, 5, 7 (windows on a boundary): the lane sums alone.
            const auto onBoundary = Group::add(Group::zero(), Group::addLanes4(l1, l3, l5, l7));
            T* out = dst.data + kOutputs * b;
            Group::storeUnaligned(out, Group::interleaveLow(early, onBoundary));
            Group::storeUnaligned(out + 4, Group::interleaveHigh(early, onBoundary));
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
}
