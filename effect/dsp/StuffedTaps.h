#pragma once
// The taps of a 2x up step rearranged so that the interpolation can skip the products of the stuffed
// zeros: per group the taps that meet nonzero samples, for several outputs side by side, and the head
// and tail taps of those outputs (float: read from the step's input samples themselves; double: from
// the zero-stuffed history). Made on the control thread with its step (throws std::runtime_error when
// storage cannot be obtained); read-only afterwards.

#include <cstdint>

#include "effect/dsp/AlignedBuffer.h"
#include "effect/dsp/BuildNamespace.h"
#include "effect/dsp/FirTaps.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

template <class T>
class StuffedTaps {
public:
    static constexpr uint32_t kWidth = FirTaps<T>::kCopies;

    // Usable when the tap count is a multiple of the group width (every step of the product) and at least
    // two groups; otherwise the step interpolates the plain way.
    explicit StuffedTaps(const FirTaps<T>& taps)
        : m_usable(taps.count() % kWidth == 0 && taps.count() >= 2 * kWidth),
          m_groups(taps.count() / kWidth),
          m_table(m_usable ? (kWidth == 4 ? 4 * taps.count() + 20 : taps.count() + 2) : 0)
    {
        if (!m_usable)
            return;
        const T* h = taps.copy(0);
        const uint32_t L = taps.count();
        T* t = m_table.data();
        if constexpr (kWidth == 4) {
            // The up step reads its input samples x (hist[2s] = x[s]) rather than the stuffed history.
            // Output p = 4q + r, its window starting m = (4 - r) % 4 elements before a boundary, has two
            // lane sums that meet samples: l0 = sum over g of x[b + 2g] h[m + 4g] and l2 the same with
            // x[b + 2g + 1] h[m + 4g + 2], b = (p + m) / 2; lanes 1 and 3 meet only zeros and stay +0.
            // Group k holds, for phases r = 0..3, the taps that meet x[c + 2k .. c + 2k + 3] (c = 4 *
            // the output pair), lanes (l0, l2) of the pair's first and of its second output; phases
            // 1 to 3 have one group fewer, so their taps start at k = 1.
            for (uint32_t k = 0; k < m_groups; ++k) {
                T* group = t + 16 * k;
                const uint32_t first[4] = {4 * k, 4 * k - 1, 4 * k - 2, 4 * k - 3};
                for (uint32_t r = 0; r < 4; ++r) {
                    for (uint32_t lane = 0; lane < 4; ++lane)
                        group[4 * r + lane] = (r > 0 && k == 0) ? T(0) : h[first[r] + 2 * (lane % 2)];
                }
            }
            T* extra = t + 16 * m_groups;
            // Head and tail taps in the layout of the pairwise lane sums: lanes for phases (0, 0, 1, 1)
            // and (2, 2, 3, 3). The head sample meets h[1] (m = 3) or h[0] (m = 2); the first tail
            // sample h[L - 1], h[L - 2] or h[L - 3] (m = 3, 2, 1), the second one h[L - 1] (m = 1).
            // Phases without such a product get 0.
            const T edges[20] = {
                0,        0,        h[1],     h[1],      // head, phases 0 0 1 1
                h[0],     h[0],     0,        0,         // head, phases 2 2 3 3
                0,        0,        h[L - 1], h[L - 1],  // first tail sample, phases 0 0 1 1
                h[L - 2], h[L - 2], h[L - 3], h[L - 3],  // first tail sample, phases 2 2 3 3
                0,        0,        h[L - 1], h[L - 1],  // second tail sample, phases 2 2 3 3
            };
            for (uint32_t k = 0; k < 20; ++k)
                extra[k] = edges[k];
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
    // Per group: float, four groups of taps (phases 0 to 3); double, one (m = 1, 0).
    const T* groupTaps() const { return m_table.data(); }
    // Float: head, near tail, far tail per phase; double: the tail.
    const T* edgeTaps() const { return m_table.data() + (kWidth == 4 ? 16 : 2) * m_groups; }

private:
    bool m_usable;
    uint32_t m_groups;
    AlignedBuffer<T> m_table;
};

}
}
