#pragma once
// A chain of one or two 2x up steps (zero-stuffing, then interpolation) with the filter histories that
// join blocks of any length up to the maximum seamlessly. Made on the control thread (throws
// std::runtime_error when storage cannot be obtained); process() and reset() run on the audio thread and
// never throw.

#include <cassert>
#include <cstdint>
#include <memory>

#include "effect/dsp/AlignedBuffer.h"
#include "effect/dsp/BuildNamespace.h"
#include "effect/dsp/Fir.h"
#include "effect/dsp/FirTaps.h"
#include "effect/dsp/VectorOps.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

template <class T, MachineAcceleration N>
class Upsampler {
public:
    // second is null for a one-step chain. The taps must outlive the chain.
    Upsampler(uint32_t maxFrames, const FirTaps<T>* first, const FirTaps<T>* second)
        : m_first(2 * maxFrames + first->count(), maxFrames, first)
    {
        assert(maxFrames > 0 && maxFrames <= UINT32_MAX / 8);
        if (second) {
            m_intermediate = std::make_unique<AlignedBuffer<T>>(2 * maxFrames);
            m_second = std::make_unique<Step>(4 * maxFrames + second->count(), 2 * maxFrames, second);
        }
    }

    uint32_t stepCount() const { return m_second ? 2 : 1; }

    // dst gets src.count << stepCount() samples; src and dst must not overlap.
    void process(BufferView<const T> src, BufferView<T> dst)
    {
        assert(dst.count == src.count << stepCount());
        if (!m_second) {
            m_first.process(src, dst);
            return;
        }
        const BufferView<T> middle = m_intermediate->view(2 * src.count);
        m_first.process(src, middle);
        m_second->process(middle, dst);
    }

    // Zeroes the histories and the intermediate buffer.
    void reset()
    {
        m_first.history.clear();
        if (m_second) {
            m_second->history.clear();
            m_intermediate->clear();
        }
    }

private:
    struct Step {
        // With float groups the step keeps its input samples (after the last L / 2) instead of the
        // zero-stuffed history, and interpolates from them; otherwise the stuffed history of L + 2n.
        Step(uint32_t historyCount, uint32_t maxInput, const FirTaps<T>* t)
            : taps(t),
              stuffed(*t),
              readsSamples(Fir<T, N>::kReadsSamples && stuffed.usable()),
              history(readsSamples ? t->count() / 2 + maxInput : historyCount)
        {
        }

        void process(BufferView<const T> src, BufferView<T> out)
        {
            const uint32_t L = taps->count();
            const uint32_t n2 = 2 * src.count;
            assert(out.count == n2);
            if constexpr (Fir<T, N>::kReadsSamples) {
                if (readsSamples) {
                    assert(L / 2 + src.count <= history.count());
                    VectorOps<T, N>::copyFrom(history.view(L / 2, src.count), src);
                    Fir<T, N>::interpolateSamples(out, history.view(L / 2 + src.count), *taps, stuffed);
                    VectorOps<T, N>::moveWithin(history.view(), src.count, 0, L / 2);
                    return;
                }
            }
            assert(L + n2 <= history.count());
            Fir<T, N>::zeroStuff(history.view(L, n2), src);
            Fir<T, N>::interpolateStuffed(out, history.view(L + n2), *taps, stuffed);
            VectorOps<T, N>::moveWithin(history.view(), n2, 0, L);
        }

        const FirTaps<T>* taps;
        StuffedTaps<T> stuffed;
        bool readsSamples;
        AlignedBuffer<T> history;
    };

    Step m_first;
    std::unique_ptr<AlignedBuffer<T>> m_intermediate;
    std::unique_ptr<Step> m_second;
};

}
}
