#pragma once
// The linear glide of one harmonic amount at 1.0 per second, per oversampled sample of a block. Made on
// the control thread (throws std::runtime_error when storage cannot be obtained); fill() and reset() run
// on the audio thread and never throw.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "effect/dsp/AlignedBuffer.h"
#include "effect/dsp/BuildArithmetic.h"
#include "effect/dsp/BuildNamespace.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

// Amounts the stages use lie in 0..1; anything else (a host or state slipping past the parameter range,
// or NaN, counted as 0) is clamped so that gain-table indices stay in range.
template <class T>
inline T clampAmount(T amount)
{
    return amount > T(0) ? (amount < T(1) ? amount : T(1)) : T(0);
}

template <class T, MachineAcceleration N>
class AmountRamp {
public:
    // values holds 4 * maxFrames amounts; the ramp starts static at the (clamped) value.
    AmountRamp(T sampleRate, uint32_t maxFrames, T value)
        : m_values(4 * maxFrames),
          m_step(storeControl<T, N>(ControlWide<N>(1) / ControlWide<N>(sampleRate))),
          m_current(clampAmount(value)),
          m_target(m_current)
    {
    }

    // Prepares the amounts of a block of frames input samples at factor oversampled samples each. After
    // it, isStatic() says whether users take target() or values()[0 .. frames * factor).
    void fill(uint32_t frames, uint32_t factor, T newTarget)
    {
        assert(factor == 2 || factor == 4);
        assert(uint64_t(frames) * factor <= m_values.count());
        newTarget = clampAmount(newTarget);
        if (m_target == m_current && newTarget == m_target) {
            m_static = true;
            return;
        }
        m_static = false;
        m_target = newTarget;
        const bool rising = newTarget > m_current;
        const T increment = (rising ? m_step : -m_step) / T(factor);
        const uint64_t total = uint64_t(frames) * factor;
        const uint64_t count = std::min<uint64_t>(total, uint64_t(factor) * glideLength(newTarget));
        T* values = m_values.data();
        for (uint64_t i = 0; i < count; ++i) {
            values[i] = m_current;
            const Wide next = Wide(m_current) + Wide(increment);
            if (rising ? next > Wide(m_target) : next < Wide(m_target))
                m_current = m_target;
            else
                m_current = Arithmetic::store(next);
        }
        for (uint64_t i = count; i < total; ++i)
            values[i] = m_target;
    }

    // A glide in progress jumps to its target.
    void reset()
    {
        m_current = m_target;
        m_static = true;
    }

    bool isStatic() const { return m_static; }
    T target() const { return m_target; }
    T current() const { return m_current; }
    T step() const { return m_step; }
    // The amount per oversampled sample of the last block that moved.
    BufferView<const T> values() const { return m_values.view(); }

private:
    using Arithmetic = BuildArithmetic<T, N>;
    using Wide = typename Arithmetic::Wide;

    // ceil(|current - target| / step) input samples; the x87 builds form the difference unrounded and
    // round the quotient before the ceiling.
    uint64_t glideLength(T target) const
    {
        const Wide difference = Wide(m_current) - Wide(target);
        const T quotient = Arithmetic::store((difference < 0 ? -difference : difference) / Wide(m_step));
        T ceiling;
        libraryCeil(quotient, ceiling);
        return uint64_t(ceiling);
    }

    AlignedBuffer<T> m_values;
    T m_step;
    T m_current;
    T m_target;
    bool m_static = true;
};

}
}
