#pragma once
// A chain of one or two 2x down steps (decimation) with the filter histories that join blocks of any
// even length up to the maximum seamlessly. Made on the control thread (throws std::runtime_error when
// storage cannot be obtained); process() and reset() run on the audio thread and never throw.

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
class Downsampler {
public:
    // second is null for a one-step chain; src then has up to 2 * maxFrames samples, else 4 * maxFrames.
    // The taps must outlive the chain.
    Downsampler(uint32_t maxFrames, const FirTaps<T>* first, const FirTaps<T>* second)
        : m_first((second ? 4 : 2) * maxFrames + first->count(), first)
    {
        assert(maxFrames > 0 && maxFrames <= UINT32_MAX / 8);
        if (second) {
            m_intermediate = std::make_unique<AlignedBuffer<T>>(2 * maxFrames);
            m_second = std::make_unique<Step>(2 * maxFrames + second->count(), second);
        }
    }

    uint32_t stepCount() const { return m_second ? 2 : 1; }

    // dst gets src.count >> stepCount() samples (src.count a multiple of 1 << stepCount()). When
    // computeLast is false the last step's history still advances but dst is left as it was.
    void process(BufferView<const T> src, BufferView<T> dst, bool computeLast)
    {
        assert(src.count % (1u << stepCount()) == 0 && dst.count == src.count >> stepCount());
        if (!m_second) {
            m_first.process(src, dst, computeLast);
            return;
        }
        const BufferView<T> middle = m_intermediate->view(src.count / 2);
        m_first.process(src, middle, true);
        m_second->process(middle, dst, computeLast);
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
        Step(uint32_t historyCount, const FirTaps<T>* t) : history(historyCount), taps(t) {}

        void process(BufferView<const T> src, BufferView<T> out, bool compute)
        {
            const uint32_t L = taps->count();
            const uint32_t m = src.count;
            assert(m % 2 == 0 && L + m <= history.count() && out.count == m / 2);
            VectorOps<T, N>::copyFrom(history.view(L, m), src);
            if (compute)
                Fir<T, N>::decimate(out, history.view(L + m), *taps);
            VectorOps<T, N>::moveWithin(history.view(), m, 0, L);
        }

        AlignedBuffer<T> history;
        const FirTaps<T>* taps;
    };

    Step m_first;
    std::unique_ptr<AlignedBuffer<T>> m_intermediate;
    std::unique_ptr<Step> m_second;
};

}
}
