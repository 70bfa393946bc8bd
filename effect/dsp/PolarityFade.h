#pragma once
// The "Phase" switch: the signal fades out over a quarter second, turns its polarity over at the silent
// point and fades in again. Made on the control thread (throws std::runtime_error when storage cannot be
// obtained); apply() runs on the audio thread and never throws.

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
class PolarityFade {
public:
    PolarityFade(T sampleRate, bool phaseOn)
        : m_window(fadeLength(0.5f, float(sampleRate))), m_inverted(phaseOn), m_midpoint(m_window.count())
    {
        // A V from 1 down to 0 and back up, built by repeated subtraction as the builds round it.
        using Running = FadeRunningValue<T, N>;
        const uint32_t n = m_window.count();
        const Running decrement = Running(2) / Running(n);
        Running g = 1;
        for (uint32_t i = 0; i < n; ++i) {
            m_window[i] = BuildArithmetic<T, N>::store(g < 0 ? -g : g);
            g = g - decrement;
            if (g < 0 && m_midpoint == n)
                m_midpoint = i;
        }
    }

    // Applies the polarity and any fade in progress to one block at the host rate, in place.
    void apply(bool phaseOn, BufferView<T> buf)
    {
        using Ops = VectorOps<T, N>;
        const uint32_t n = m_window.count();
        const uint32_t frames = buf.count;
        if (m_inverted)
            Ops::scale(buf, kFlip);
        if (phaseOn == m_inverted && m_position == 0)
            return;
        const uint32_t covered = std::min(frames, n - m_position);
        if (m_position + covered >= m_midpoint) {
            const uint32_t from = m_position >= m_midpoint ? 0 : m_midpoint - m_position;
            Ops::scale(buf.sub(from, frames - from), kFlip);
        }
        Ops::multiply(buf.sub(0, covered), m_window.view(m_position, covered));
        m_position += covered;
        if (m_position == n) {
            m_position = 0;
            // The polarity in force is the one applied since the midpoint. If "Phase" was turned back
            // during the fade, the next block starts a fade back rather than jumping.
            m_inverted = !m_inverted;
        }
    }

    bool inverted() const { return m_inverted; }
    // The next window element to apply; 0 when no fade runs.
    uint32_t position() const { return m_position; }
    // The window index from which the polarity is turned over.
    uint32_t midpoint() const { return m_midpoint; }
    BufferView<const T> window() const { return m_window.view(); }

private:
    static constexpr T kFlip = T(-1);

    AlignedBuffer<T> m_window;
    bool m_inverted;
    uint32_t m_position = 0;
    uint32_t m_midpoint;
};

}
}
