#pragma once
// The effect's nonlinearity on the oversampled signal: clipping to -1..+1, the second-order term
// (a/2) x^2 and the third-order Chebyshev term (b/4)(3x - 4x^3), each followed by (series) or sharing
// (parallel) a gain that brings a full-scale peak back to 1, with the gains cached while the amounts stand
// still. Made on the control thread (throws std::runtime_error when storage cannot be obtained); the
// stage operations and reset() run on the audio thread and never throw.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "effect/dsp/AlignedBuffer.h"
#include "effect/dsp/AmountRamp.h"
#include "effect/dsp/BuildArithmetic.h"
#include "effect/dsp/BuildNamespace.h"
#include "effect/dsp/VectorOps.h"
#include "effect/tables/GainTables.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

template <class T, MachineAcceleration N>
class HarmonicStages {
public:
    using Ramp = AmountRamp<T, N>;
    using View = BufferView<T>;

    // thirdGain: kGainTableSteps entries (T1); harmonicGain: kGainTableSteps^2 entries, row = third-order
    // index (T2). Both must outlive the stages.
    HarmonicStages(uint32_t maxFrames, const T* thirdGain = thirdHarmonicGain<T>(),
                   const T* harmonicGain = Brevane::harmonicGain<T>())
        : m_scratch{AlignedBuffer<T>(4 * maxFrames), AlignedBuffer<T>(4 * maxFrames),
                    AlignedBuffer<T>(4 * maxFrames), AlignedBuffer<T>(4 * maxFrames)},
          m_capacity(4 * maxFrames),
          m_thirdGain(thirdGain),
          m_harmonicGain(harmonicGain),
          m_gain{AlignedBuffer<T>(4 * maxFrames), AlignedBuffer<T>(4 * maxFrames), AlignedBuffer<T>(4 * maxFrames)}
    {
    }

    // Every key back to -1 (the next block computes its gains) and every buffer zeroed.
    void reset()
    {
        for (AlignedBuffer<T>& buffer : m_scratch)
            buffer.clear();
        for (AlignedBuffer<T>& buffer : m_gain)
            buffer.clear();
        std::fill(std::begin(m_keys), std::end(m_keys), T(-1));
    }

    // clipUnit, addSecondHarmonic, applySerialSecondGain, addThirdHarmonic, applySerialThirdGain.
    void processSerial(View x, const Ramp& second, const Ramp& third)
    {
        if constexpr (Arithmetic::kVector) {
            // Amounts standing still: the five stages in one pass, each element taking the same
            // operations in the same order as through the separate stages.
            if (second.isStatic() && third.isStatic()) {
                const T a = second.target();
                const T b = third.target();
                const T quarterA = Arithmetic::multiply(T(0.25), a);
                if (b == T(0))
                    serialPass<false>(x, a, quarterA, serialSecondGain(a), b, serialThirdGain(b));
                else
                    serialPass<true>(x, a, quarterA, serialSecondGain(a), b, serialThirdGain(b));
                return;
            }
        }
        Ops::clipUnit(x);
        addSecondHarmonic(x, second);
        applySerialSecondGain(x, second);
        addThirdHarmonic(x, third);
        applySerialThirdGain(x, third);
    }
    // clipUnit, addParallelHarmonics, applyParallelGain.
    void processParallel(View x, const Ramp& second, const Ramp& third)
    {
        if constexpr (Arithmetic::kVector) {
            if (second.isStatic() && third.isStatic()) {
                const T a = second.target();
                const T b = third.target();
                parallelPass(x, a, Arithmetic::multiply(T(0.25), a), Arithmetic::multiply(T(0.25), b),
                             parallelGain(a, b));
                return;
            }
        }
        Ops::clipUnit(x);
        addParallelHarmonics(x, second, third);
        applyParallelGain(x, second, third);
    }

    // x += (a/2) x^2, formed as ((2 x^2 - 1) / 4) a + a / 4.
    void addSecondHarmonic(View x, const Ramp& second)
    {
        const View t = scratch(0, x);
        Ops::multiplyInto(t, x, x);
        Ops::scale(t, T(2));
        Ops::subtractScalarInto(t, t, T(1));
        Ops::scale(t, T(0.25));
        scaleAndOffsetByAmount(t, second, 1);
        Ops::add(x, t);
    }

    // x *= 1 / (1 + a/2).
    void applySerialSecondGain(View x, const Ramp& second)
    {
        T& key = m_keys[kSerialSecondKey];
        AlignedBuffer<T>& gain = m_gain[kSerialSecondGain];
        if (second.isStatic()) {
            Ops::scale(x, serialSecondGain(second.target()));
            return;
        }
        const View g = gain.view(x.count);
        Ops::scaleInto(g, amounts(second, x), T(0.5));
        Ops::addScalar(g, T(1));
        Ops::reciprocal(g);
        Ops::multiply(x, g);
        keepLast(key, second, g);
    }

    // x += (b/4)(3x - 4x^3); nothing while b stands at 0.
    void addThirdHarmonic(View x, const Ramp& third)
    {
        if (third.isStatic() && third.target() == T(0))
            return;
        const View t = scratch(0, x);
        Ops::multiplyInto(t, x, x);
        Ops::scale(t, T(-4));
        Ops::addScalar(t, T(3));
        Ops::multiply(t, x);
        Ops::scale(t, T(0.25));
        if (third.isStatic())
            Ops::scale(t, third.target());
        else
            Ops::multiply(t, amounts(third, x));
        Ops::add(x, t);
    }

    // x *= min(T1[floor(146 b)], T1[ceil(146 b)]).
    void applySerialThirdGain(View x, const Ramp& third)
    {
        T& key = m_keys[kSerialThirdKey];
        AlignedBuffer<T>& gain = m_gain[kSerialThirdGain];
        if (third.isStatic()) {
            Ops::scale(x, serialThirdGain(third.target()));
            return;
        }
        const BufferView<const T> b = amounts(third, x);
        for (uint32_t i = 0; i < x.count; ++i)
            gain[i] = thirdGainAt(b[i]);
        Ops::multiply(x, gain.view(x.count));
        keepLast(key, third, gain.view(x.count));
    }

    // x += (a/2) x^2 + (b/4)(3x - 4x^3).
    void addParallelHarmonics(View x, const Ramp& second, const Ramp& third)
    {
        const View v = scratch(0, x);
        const View p = scratch(1, x);
        const View q = scratch(2, x);
        Ops::multiplyInto(v, x, x);
        Ops::scale(v, T(2));
        Ops::subtractScalarInto(p, v, T(1));
        Ops::scale(p, T(0.25));
        scaleAndOffsetByAmount(p, second, 3);
        Ops::scaleInto(q, v, T(-2));
        Ops::addScalar(q, T(3));
        Ops::multiply(q, x);
        if (third.isStatic()) {
            Ops::scale(q, Arithmetic::multiply(T(0.25), third.target()));
        } else {
            Ops::scale(q, T(0.25));
            Ops::multiply(q, amounts(third, x));
        }
        Ops::add(x, p);
        Ops::add(x, q);
    }

    // x *= the smallest of T2 at the neighbouring table points of both amounts.
    void applyParallelGain(View x, const Ramp& second, const Ramp& third)
    {
        T& keyA = m_keys[kParallelSecondKey];
        T& keyB = m_keys[kParallelThirdKey];
        AlignedBuffer<T>& gain = m_gain[kParallelGain];
        if (second.isStatic() && third.isStatic()) {
            Ops::scale(x, parallelGain(second.target(), third.target()));
            return;
        }
        for (uint32_t i = 0; i < x.count; ++i) {
            const T a = second.isStatic() ? second.target() : second.values()[i];
            const T b = third.isStatic() ? third.target() : third.values()[i];
            gain[i] = harmonicGainAt(a, b);
        }
        Ops::multiply(x, gain.view(x.count));
        keepLast(keyA, second, gain.view(x.count));
        keepLast(keyB, third, gain.view(x.count));
    }

    // The cache keys, in the order series second, parallel second, series third, parallel third.
    T key(uint32_t i) const
    {
        assert(i < 4);
        return m_keys[i];
    }
    // The cached gains: 0 parallel, 1 series second order, 2 series third order.
    T cachedGain(uint32_t i) const
    {
        assert(i < 3);
        return m_gain[i][0];
    }

private:
    using Ops = VectorOps<T, N>;
    using Arithmetic = BuildArithmetic<T, N>;
    static constexpr uint32_t kSerialSecondKey = 0, kParallelSecondKey = 1, kSerialThirdKey = 2,
                              kParallelThirdKey = 3;
    static constexpr uint32_t kParallelGain = 0, kSerialSecondGain = 1, kSerialThirdGain = 2;

    // The cached gains for static amounts, computed when an amount differs from its key.
    T serialSecondGain(T amount)
    {
        T& key = m_keys[kSerialSecondKey];
        AlignedBuffer<T>& gain = m_gain[kSerialSecondGain];
        if (key != amount) {
            key = amount;
            // The x87 builds divide the unrounded 1 + a/2; the others round it to T first.
            if constexpr (Arithmetic::kExtended)
                gain[0] = Arithmetic::store(1.0L / ((long double)key * 0.5L + 1.0L));
            else
                gain[0] = T(1) / (key * T(0.5) + T(1));
        }
        return gain[0];
    }
    T serialThirdGain(T amount)
    {
        T& key = m_keys[kSerialThirdKey];
        AlignedBuffer<T>& gain = m_gain[kSerialThirdGain];
        if (key != amount) {
            key = amount;
            gain[0] = thirdGainAt(key);
        }
        return gain[0];
    }
    T parallelGain(T a, T b)
    {
        T& keyA = m_keys[kParallelSecondKey];
        T& keyB = m_keys[kParallelThirdKey];
        AlignedBuffer<T>& gain = m_gain[kParallelGain];
        if (keyA != a || keyB != b) {
            keyA = a;
            keyB = b;
            gain[0] = harmonicGainAt(a, b);
        }
        return gain[0];
    }

    // Every element of x through scalar (the elements before the first 16-byte boundary and after the
    // last whole group) or grouped (the whole groups): the same operations in the same order, which in
    // the vector builds give every element the same value either way.
    template <class Scalar, class Grouped>
    static void onePass(View x, Scalar scalar, Grouped grouped)
    {
        using Group = SimdGroup<T, N>;
        const uint32_t offset = uint32_t(reinterpret_cast<uintptr_t>(x.data) & 15) / sizeof(T);
        const uint32_t head = std::min(x.count, (Group::kWidth - offset) % Group::kWidth);
        uint32_t i = 0;
        for (; i < head; ++i)
            x.data[i] = scalar(x.data[i]);
        for (; i + Group::kWidth <= x.count; i += Group::kWidth)
            Group::store(x.data + i, grouped(Group::load(x.data + i)));
        for (; i < x.count; ++i)
            x.data[i] = scalar(x.data[i]);
    }

    // The series stages with static amounts a and b: clipUnit, addSecondHarmonic, applySerialSecondGain,
    // addThirdHarmonic (when b is not 0), applySerialThirdGain.
    template <bool kThird>
    static void serialPass(View x, T a, T quarterA, T secondGain, T b, T thirdGain)
    {
        using Group = SimdGroup<T, N>;
        using Vec = typename Group::Vec;
        auto scalar = [=](T v) {
            v = v < T(1) ? (v > T(-1) ? v : T(-1)) : T(1);
            T t = v * v;
            t = t * T(2);
            t = t - T(1);
            t = t * T(0.25);
            t = t * a;
            t = t + quarterA;
            v = v + t;
            v = v * secondGain;
            if constexpr (kThird) {
                t = v * v;
                t = t * T(-4);
                t = t + T(3);
                t = t * v;
                t = t * T(0.25);
                t = t * b;
                v = v + t;
            }
            return v * thirdGain;
        };
        const Vec av = Group::spread(a), quarterAv = Group::spread(quarterA), g2 = Group::spread(secondGain),
                  bv = Group::spread(b), g3 = Group::spread(thirdGain), two = Group::spread(T(2)),
                  one = Group::spread(T(1)), quarter = Group::spread(T(0.25)), minusFour = Group::spread(T(-4)),
                  three = Group::spread(T(3));
        auto grouped = [=](Vec v) {
            v = Group::clipUnit(v);
            Vec t = Group::multiply(v, v);
            t = Group::multiply(t, two);
            t = Group::subtract(t, one);
            t = Group::multiply(t, quarter);
            t = Group::multiply(t, av);
            t = Group::add(t, quarterAv);
            v = Group::add(v, t);
            v = Group::multiply(v, g2);
            if constexpr (kThird) {
                t = Group::multiply(v, v);
                t = Group::multiply(t, minusFour);
                t = Group::add(t, three);
                t = Group::multiply(t, v);
                t = Group::multiply(t, quarter);
                t = Group::multiply(t, bv);
                v = Group::add(v, t);
            }
            return Group::multiply(v, g3);
        };
        onePass(x, scalar, grouped);
    }

    // The parallel stages with static amounts: clipUnit, addParallelHarmonics, applyParallelGain.
    static void parallelPass(View x, T a, T quarterA, T quarterB, T gain)
    {
        using Group = SimdGroup<T, N>;
        using Vec = typename Group::Vec;
        auto scalar = [=](T x) {
            x = x < T(1) ? (x > T(-1) ? x : T(-1)) : T(1);
            T v = x * x;
            v = v * T(2);
            T p = v - T(1);
            p = p * T(0.25);
            p = p * a;
            p = p + quarterA;
            T q = v * T(-2);
            q = q + T(3);
            q = q * x;
            q = q * quarterB;
            x = x + p;
            x = x + q;
            return x * gain;
        };
        const Vec av = Group::spread(a), quarterAv = Group::spread(quarterA), quarterBv = Group::spread(quarterB),
                  gv = Group::spread(gain), two = Group::spread(T(2)), one = Group::spread(T(1)),
                  quarter = Group::spread(T(0.25)), minusTwo = Group::spread(T(-2)), three = Group::spread(T(3));
        auto grouped = [=](Vec x) {
            x = Group::clipUnit(x);
            Vec v = Group::multiply(x, x);
            v = Group::multiply(v, two);
            Vec p = Group::subtract(v, one);
            p = Group::multiply(p, quarter);
            p = Group::multiply(p, av);
            p = Group::add(p, quarterAv);
            Vec q = Group::multiply(v, minusTwo);
            q = Group::add(q, three);
            q = Group::multiply(q, x);
            q = Group::multiply(q, quarterBv);
            x = Group::add(x, p);
            x = Group::add(x, q);
            return Group::multiply(x, gv);
        };
        onePass(x, scalar, grouped);
    }

    View scratch(uint32_t i, View x)
    {
        assert(x.count <= m_capacity);
        return m_scratch[i].view(x.count);
    }
    static BufferView<const T> amounts(const Ramp& ramp, View x) { return ramp.values().sub(0, x.count); }

    // t = t * a + 0.25 a, with a the static target or the amount per sample.
    void scaleAndOffsetByAmount(View t, const Ramp& ramp, uint32_t freeScratch)
    {
        if (ramp.isStatic()) {
            Ops::scale(t, ramp.target());
            Ops::addScalar(t, Arithmetic::multiply(T(0.25), ramp.target()));
        } else {
            const BufferView<const T> a = amounts(ramp, t);
            const View quarter = m_scratch[freeScratch].view(t.count);
            Ops::multiply(t, a);
            Ops::scaleInto(quarter, a, T(0.25));
            Ops::add(t, quarter);
        }
    }

    // After a block that computed gains per sample: the key belongs to gain[0] (a moving ramp's last
    // amount, a static ramp's target).
    static void keepLast(T& key, const Ramp& ramp, View gain)
    {
        key = ramp.isStatic() ? ramp.target() : ramp.values()[gain.count - 1];
        gain[0] = gain[gain.count - 1];
    }

    // 146 * amount, rounded once to T, as unsigned truncated and rounded-up indices.
    static void tableIndices(T amount, uint32_t& low, uint32_t& high)
    {
        using Wide = typename Arithmetic::Wide;
        const T v = Arithmetic::store(Wide(146) * Wide(amount));
        low = uint32_t(v);
        T ceiling;
        libraryCeil(v, ceiling);
        high = uint32_t(ceiling);
        assert(high < kGainTableSteps);
    }
    T thirdGainAt(T b) const
    {
        uint32_t low, high;
        tableIndices(b, low, high);
        return std::min(m_thirdGain[low], m_thirdGain[high]);
    }
    T harmonicGainAt(T a, T b) const
    {
        uint32_t a0, a1, b0, b1;
        tableIndices(a, a0, a1);
        tableIndices(b, b0, b1);
        const T* low = m_harmonicGain + b0 * kGainTableSteps;
        const T* high = m_harmonicGain + b1 * kGainTableSteps;
        return std::min(std::min(low[a0], low[a1]), std::min(high[a0], high[a1]));
    }

    AlignedBuffer<T> m_scratch[4];
    uint32_t m_capacity;
    const T* m_thirdGain;
    const T* m_harmonicGain;
    T m_keys[4] = {T(-1), T(-1), T(-1), T(-1)};
    AlignedBuffer<T> m_gain[3];
};

}
}
