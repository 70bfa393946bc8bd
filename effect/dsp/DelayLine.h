#pragma once
// An integer delay of D samples whose history joins blocks of any length. Made on the control thread
// (throws std::runtime_error when storage cannot be obtained); process() and reset() run on the audio
// thread and never throw.

#include <cassert>
#include <cstdint>

#include "effect/dsp/AlignedBuffer.h"
#include "effect/dsp/BuildNamespace.h"
#include "effect/dsp/VectorOps.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

template <class T, MachineAcceleration N>
class DelayLine {
public:
    explicit DelayLine(uint32_t delay) : m_history(delay) {}

    uint32_t delay() const { return m_history.count(); }

    // dst[i] = x[i - D] over the whole stream, dst.count == src.count; src and dst must not overlap.
    // With write false dst is not touched but the history advances exactly as when writing.
    void process(BufferView<const T> src, BufferView<T> dst, bool write)
    {
        using Ops = VectorOps<T, N>;
        const uint32_t n = src.count;
        const uint32_t D = m_history.count();
        assert(!write || dst.count == n);
        assert(!write || dst.data + n <= src.data || src.data + n <= dst.data);
        const uint32_t k = n < D ? n : D;
        if (write)
            Ops::copyFrom(dst.sub(0, k), m_history.view(k));
        if (n <= D) {
            Ops::moveWithin(m_history.view(), n, 0, D - n);
            Ops::copyFrom(m_history.view(D - n, n), src);
        } else {
            if (write)
                Ops::copyFrom(dst.sub(D, n - D), src);
            Ops::copyFrom(m_history.view(), src.sub(n - D, D));
        }
    }

    void reset() { m_history.clear(); }

private:
    AlignedBuffer<T> m_history;
};

}
}
