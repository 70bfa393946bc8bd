#pragma once
// One 16-byte group of samples in the registers of a build: 4 floats (SSE, builds 1 to 3) or 2 doubles
// (SSE2, builds 2 and 3; build 3 spreads scalars with MOVDDUP and adds lanes with HADDPS/HADDPD).
// Only the builds whose flags the translation unit has are defined. Any thread; never throws.

#include "effect/dsp/BuildArithmetic.h"
#include "effect/dsp/BuildNamespace.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE3__)
#include <pmmintrin.h>
#endif

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

template <class T, MachineAcceleration N, class Enable = void>
struct SimdGroup {
    static constexpr bool kAvailable = false;
};

#if defined(__SSE__)
template <MachineAcceleration N>
struct SimdGroup<float, N, std::enable_if_t<(N >= kMachineAccelerationSSE)>> {
    static constexpr bool kAvailable = true;
    static constexpr uint32_t kWidth = 4;
    using Vec = __m128;

    static Vec load(const float* p) { return _mm_load_ps(p); }
    static Vec loadUnaligned(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, Vec v) { _mm_store_ps(p, v); }
    static void storeUnaligned(float* p, Vec v) { _mm_storeu_ps(p, v); }
    static Vec spread(float k) { return _mm_set1_ps(k); }
    static Vec spreadFrom(const float* p) { return _mm_load1_ps(p); }
    // (a0, b0, a1, b1) and (a2, b2, a3, b3)
    static Vec interleaveLow(Vec a, Vec b) { return _mm_unpacklo_ps(a, b); }
    static Vec interleaveHigh(Vec a, Vec b) { return _mm_unpackhi_ps(a, b); }
    // (a0, a1, b0, b1) and (a2, a3, b2, b3)
    static Vec lowHalves(Vec a, Vec b) { return _mm_movelh_ps(a, b); }
    static Vec highHalves(Vec a, Vec b) { return _mm_movehl_ps(b, a); }
    // (a0, a2, b0, b2) and (a1, a3, b1, b3)
    static Vec evenLanes(Vec a, Vec b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)); }
    static Vec oddLanes(Vec a, Vec b) { return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)); }
    // (a0 + a1, a2 + a3, b0 + b1, b2 + b3)
    static Vec addPairs(Vec a, Vec b)
    {
#if defined(__SSE3__)
        if constexpr (N >= kMachineAccelerationSSE3)
            return _mm_hadd_ps(a, b);
#endif
        return _mm_add_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    static Vec zero() { return _mm_setzero_ps(); }
    static Vec add(Vec a, Vec b) { return _mm_add_ps(a, b); }
    static Vec subtract(Vec a, Vec b) { return _mm_sub_ps(a, b); }
    static Vec multiply(Vec a, Vec b) { return _mm_mul_ps(a, b); }
    static Vec approximateReciprocal(Vec a) { return _mm_rcp_ps(a); }
    // 1 where x is not below 1 (NaN included), else at least -1. MINPS and MAXPS answer their second
    // operand when the first is NaN (or the two are equal), so a NaN becomes 1 and -0 stays.
    static Vec clipUnit(Vec x) { return _mm_max_ps(_mm_min_ps(x, _mm_set1_ps(1.0f)), _mm_set1_ps(-1.0f)); }
    // The lane sums of a dot product added into one value in the build's order.
    static float addLanes(Vec l)
    {
#if defined(__SSE3__)
        if constexpr (N >= kMachineAccelerationSSE3) {
            const Vec h = _mm_hadd_ps(l, l);
            return _mm_cvtss_f32(_mm_hadd_ps(h, h));
        }
#endif
        const Vec pairs = _mm_add_ps(l, _mm_movehl_ps(l, l));
        return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, _MM_SHUFFLE(1, 1, 1, 1))));
    }
    // addLanes of four groups at once, lane o of the result for group o.
    static Vec addLanes4(Vec a, Vec b, Vec c, Vec d)
    {
#if defined(__SSE3__)
        if constexpr (N >= kMachineAccelerationSSE3)
            return _mm_hadd_ps(_mm_hadd_ps(a, b), _mm_hadd_ps(c, d));
#endif
        _MM_TRANSPOSE4_PS(a, b, c, d);
        return _mm_add_ps(_mm_add_ps(a, c), _mm_add_ps(b, d));
    }
};
#endif

#if defined(__SSE2__)
template <MachineAcceleration N>
struct SimdGroup<double, N, std::enable_if_t<(N >= kMachineAccelerationSSE2)>> {
    static constexpr bool kAvailable = true;
    static constexpr uint32_t kWidth = 2;
    using Vec = __m128d;

    static Vec load(const double* p) { return _mm_load_pd(p); }
    static void store(double* p, Vec v) { _mm_store_pd(p, v); }
    static void storeUnaligned(double* p, Vec v) { _mm_storeu_pd(p, v); }
    static Vec spreadFrom(const double* p)
    {
#if defined(__SSE3__)
        if constexpr (N >= kMachineAccelerationSSE3)
            return _mm_loaddup_pd(p);
#endif
        return _mm_load1_pd(p);
    }
    static Vec spread(double k)
    {
#if defined(__SSE3__)
        if constexpr (N >= kMachineAccelerationSSE3)
            return _mm_movedup_pd(_mm_set_sd(k));
#endif
        return _mm_set1_pd(k);
    }
    static Vec zero() { return _mm_setzero_pd(); }
    static Vec add(Vec a, Vec b) { return _mm_add_pd(a, b); }
    static Vec subtract(Vec a, Vec b) { return _mm_sub_pd(a, b); }
    static Vec multiply(Vec a, Vec b) { return _mm_mul_pd(a, b); }
    static Vec clipUnit(Vec x) { return _mm_max_pd(_mm_min_pd(x, _mm_set1_pd(1.0)), _mm_set1_pd(-1.0)); }
    static double addLanes(Vec l)
    {
#if defined(__SSE3__)
        if constexpr (N >= kMachineAccelerationSSE3)
            return _mm_cvtsd_f64(_mm_hadd_pd(l, l));
#endif
        return _mm_cvtsd_f64(_mm_add_sd(l, _mm_unpackhi_pd(l, l)));
    }
    // addLanes of two groups at once, lane o of the result for group o.
    static Vec addLanes2(Vec a, Vec b)
    {
#if defined(__SSE3__)
        if constexpr (N >= kMachineAccelerationSSE3)
            return _mm_hadd_pd(a, b);
#endif
        return _mm_add_pd(_mm_unpacklo_pd(a, b), _mm_unpackhi_pd(a, b));
    }
};
#endif

}
}
