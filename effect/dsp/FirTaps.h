#pragma once
// The coefficients of one FIR step with shifted aligned copies: copy s holds h[s..L-1] followed by s
// zeros, so a dot product whose input window starts s elements before a 16-byte boundary can take its
// first s products one by one and all further ones with aligned loads. Made on the control thread
// (throws std::runtime_error "Util::aligned_alloc failed!"); read-only afterwards.

#include <cassert>
#include <cstdint>
#include <stdexcept>

#include "effect/dsp/AlignedBuffer.h"
#include "effect/dsp/BuildNamespace.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

template <class T>
class FirTaps {
public:
    static constexpr uint32_t kCopies = 16 / sizeof(T);

    FirTaps(const T* coefficients, uint32_t count) : m_count(count)
    {
        assert(count > 0);
        for (uint32_t s = 0; s < kCopies; ++s) {
            m_copies[s] = Util::aligned_alloc<T>(count);
            if (!m_copies[s]) {
                release();
                throw std::runtime_error("Util::aligned_alloc failed!");
            }
            const uint32_t shift = s % count;
            for (uint32_t j = 0; j + shift < count; ++j)
                m_copies[s][j] = coefficients[j + shift];
        }
    }
    ~FirTaps() { release(); }
    FirTaps(const FirTaps&) = delete;
    FirTaps& operator=(const FirTaps&) = delete;

    uint32_t count() const { return m_count; }
    // Copy 0 is the coefficients themselves.
    const T* copy(uint32_t s) const
    {
        assert(s < kCopies);
        return m_copies[s];
    }

private:
    void release()
    {
        for (T*& copy : m_copies) {
            Util::aligned_free(copy);
            copy = nullptr;
        }
    }

    T* m_copies[kCopies] = {};
    uint32_t m_count;
};

}
}
