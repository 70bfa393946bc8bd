#pragma once
// The "In" switch: a linear crossfade over a quarter second between the delayed dry input and the
// processed signal, reversible from wherever it stands. Made on the control thread (throws
// std::runtime_error when storage cannot be obtained); apply() and reset() run on the audio thread and
// never throw.

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "effect/dsp/AlignedBuffer.h"
#include "effect/dsp/BuildNamespace.h"
#include "effect/dsp/FadeTables.h"
#include "effect/dsp/VectorOps.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

template <class T, MachineAcceleration N>
class InFade {
public:
    InFade(T sampleRate, bool inOn)
        : m_fadeOut(fadeLength(0.25f, float(sampleRate))),
          m_fadeIn(m_fadeOut.count()),
          m_scratch(m_fadeOut.count()),
          m_position(inOn ? m_fadeOut.count() : 0)
    {
        using Running = FadeRunningValue<T, N>;
        const uint32_t n = m_fadeOut.count();
        const Running decrement = Running(1) / Running(n);
        Running k = 1;
        for (uint32_t j = 0; j < n; ++j) {
            m_fadeOut[j] = k < 0 ? T(0) : BuildArithmetic<T, N>::store(k);
            m_fadeIn[j] = k < 0 ? T(1) : BuildArithmetic<T, N>::store(Running(1) - k);
            k = k - decrement;
        }
    }

    uint32_t length() const { return m_fadeOut.count(); }
    // 0..length(); position / length() is the weight of the processed signal.
    uint32_t position() const { return m_position; }
    // Whether a block with this "In" value needs apply(): on and not fully in, or off and not fully out.
    bool isFading(bool inOn) const { return inOn ? m_position < length() : m_position > 0; }

    // out = the crossfade of wet (processed) and dry (delayed input) for one block of out.count samples.
    // out may be wet or dry itself.
    void apply(bool inOn, BufferView<T> out, BufferView<const T> wet, BufferView<const T> dry)
    {
        using Ops = VectorOps<T, N>;
        const uint32_t n = length();
        const uint32_t frames = out.count;
        assert(wet.count >= frames && dry.count >= frames);
        const uint32_t a = inOn ? m_position : n - m_position;
        const uint32_t remaining = n - a;
        const uint32_t m = std::min(frames, remaining);
        const BufferView<const T> first = inOn ? dry : wet;
        const BufferView<const T> second = inOn ? wet : dry;
        const BufferView<T> products = m_scratch.view(m);
        Ops::multiplyInto(products, second, m_fadeIn.view(a, m));
        Ops::multiplyInto(out.sub(0, m), first, m_fadeOut.view(a, m));
        Ops::add(out.sub(0, m), products);
        m_position = inOn ? m_position + m : m_position - m;
        if (frames > remaining) {
            const BufferView<const T> rest = inOn ? wet : dry;
            if (rest.data != out.data)
                Ops::copyFrom(out.sub(remaining, frames - remaining), rest.sub(remaining, frames - remaining));
        }
    }

    // No fade afterwards: fully in when "In" is on, fully out when off.
    void reset(bool inOn)
    {
        m_position = inOn ? length() : 0;
        m_scratch.clear();
    }

    BufferView<const T> fadeOut() const { return m_fadeOut.view(); }
    BufferView<const T> fadeIn() const { return m_fadeIn.view(); }

private:
    AlignedBuffer<T> m_fadeOut;
    AlignedBuffer<T> m_fadeIn;
    AlignedBuffer<T> m_scratch;
    uint32_t m_position;
};

}
}
