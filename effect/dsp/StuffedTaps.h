#pragma once
// The taps of a 2x up step rearranged for its zero-stuffed history, so that the interpolation can skip
// the products of the stuffed zeros: per group the taps that meet nonzero samples, for several outputs
// side by side, and the head and tail taps of those outputs. Made on the control thread with its step
// (throws std::runtime_error when storage cannot be obtained); read-only afterwards.

#include <cstdint>

#include "effect/dsp/AlignedBuffer.h"
#include "effect/dsp/FirTaps.h"

namespace Brevane {

template <class T>
class StuffedTaps {
public:
    static constexpr uint32_t kWidth = FirTaps<T>::kCopies;

    // Usable when the tap count is a multiple of the group width (every step of the product) and at least
    // two groups; otherwise the step interpolates the plain way.
    explicit StuffedTaps(const FirTaps<T>& taps)
        : m_usable(taps.count() % kWidth == 0 && taps.count() >= 2 * kWidth),
          m_groups(taps.count() / kWidth),
          m_table(m_usable ? (kWidth == 4 ? 2 * taps.count() + 12 : taps.count() + 2) : 0)
    {
        if (!m_usable)
            return;
        const T* h = taps.copy(0);
        const uint32_t L = taps.count();
        T* t = m_table.data();
        if constexpr (kWidth == 4) {
            // Outputs whose windows start m = 3, 2, 1, 0 elements before a group boundary: in each group
            // their lanes 0 and 2 meet samples (the history's even elements), lanes 1 and 3 stuffed zeros;
            // the last group belongs to the tail for m > 0.
            auto tap = [&](uint32_t m, uint32_t g, uint32_t lane) {
                return (m > 0 && g + 1 == m_groups) ? T(0) : h[m + 4 * g + lane];
            };
            for (uint32_t g = 0; g < m_groups; ++g) {
                const uint32_t order[4] = {3, 2, 1, 0};
                for (uint32_t pair = 0; pair < 2; ++pair) {
                    for (uint32_t half = 0; half < 2; ++half) {
                        const uint32_t m = order[2 * pair + half];
                        t[8 * g + 4 * pair + 2 * half] = tap(m, g, 0);
                        t[8 * g + 4 * pair + 2 * half + 1] = tap(m, g, 2);
                    }
                }
            }
            T* extra = t + 8 * m_groups;
            // Head: the one sample before the boundary meets h[1] (m = 3) or h[0] (m = 2).
            const T head[4] = {h[1], h[0], 0, 0};
            // Tail: the samples 4 and 2 elements before the last window element's group end.
            const T tailNear[4] = {h[L - 1], h[L - 2], h[L - 3], 0};
            const T tailFar[4] = {0, 0, h[L - 1], 0};
            for (uint32_t k = 0; k < 4; ++k) {
                extra[k] = head[k];
                extra[4 + k] = tailNear[k];
                extra[8 + k] = tailFar[k];
            }
        } else {
            // Pairs of outputs starting 1 and 0 elements before a group boundary: lane 0 meets samples.
            for (uint32_t g = 0; g < m_groups; ++g) {
                t[2 * g] = g + 1 == m_groups ? T(0) : h[1 + 2 * g];
                t[2 * g + 1] = h[2 * g];
            }
            t[2 * m_groups] = h[L - 1];
            t[2 * m_groups + 1] = 0;
        }
    }

    bool usable() const { return m_usable; }
    uint32_t groups() const { return m_groups; }
    // Per group: float, two groups of taps (outputs m = 3, 2 and m = 1, 0); double, one (m = 1, 0).
    const T* groupTaps() const { return m_table.data(); }
    // Float: head, near tail, far tail; double: the tail.
    const T* edgeTaps() const { return m_table.data() + (kWidth == 4 ? 8 : 2) * m_groups; }

private:
    bool m_usable;
    uint32_t m_groups;
    AlignedBuffer<T> m_table;
};

}
