#pragma once
// The float series path written plainly, one FIR output at a time in the order of summation of build N
// (referenceFirDot), and the same four FIR steps through the kernel's own chains. The benchmark's
// yardstick: the kernel must beat the plain path, and its FIR steps must give the plain steps' values.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "effect/dsp/AlignedBuffer.h"
#include "effect/dsp/BuildNamespace.h"
#include "effect/dsp/Downsampler.h"
#include "effect/dsp/FirTaps.h"
#include "effect/dsp/ReferenceFir.h"
#include "effect/dsp/Upsampler.h"
#include "effect/tables/FilterTables.h"
#include "effect/tables/GainTables.h"
#include "effect/tables/PathLatency.h"
#include "effect/tables/RateClass.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

// The series path's taps for one rate class: up k, up next(k), down next(k), down k.
template <class T>
struct SeriesTaps {
    explicit SeriesTaps(RateClass k)
        : up0(upsampleTaps<T>(k).coefficients, upsampleTaps<T>(k).count),
          up1(upsampleTaps<T>(nextRateClass(k)).coefficients, upsampleTaps<T>(nextRateClass(k)).count),
          down1(downsampleTaps<T>(nextRateClass(k)).coefficients, downsampleTaps<T>(nextRateClass(k)).count),
          down0(downsampleTaps<T>(k).coefficients, downsampleTaps<T>(k).count)
    {
    }
    FirTaps<T> up0, up1, down1, down0;
};

// The series path's two up and two down steps through the kernel's own chains.
template <class T, MachineAcceleration N>
class KernelSeriesSteps {
public:
    KernelSeriesSteps(RateClass k, uint32_t maxFrames)
        : m_taps(k), m_up(maxFrames, &m_taps.up0, &m_taps.up1), m_down(maxFrames, &m_taps.down1, &m_taps.down0)
    {
    }
    // n input samples into 4n oversampled samples.
    void up(const T* in, T* oversampled, uint32_t n)
    {
        m_up.process(BufferView<const T>(in, n), BufferView<T>(oversampled, 4 * n));
    }
    // 4n oversampled samples into n output samples.
    void down(const T* oversampled, T* out, uint32_t n)
    {
        m_down.process(BufferView<const T>(oversampled, 4 * n), BufferView<T>(out, n), true);
    }

private:
    SeriesTaps<T> m_taps;
    Upsampler<T, N> m_up;
    Downsampler<T, N> m_down;
};

// The same steps written plainly: zero-stuffing, then every output one at a time with all its products
// (referenceFirDot), histories moved after each step.
template <class T, MachineAcceleration N>
class PlainSeriesSteps {
public:
    PlainSeriesSteps(RateClass k, uint32_t maxFrames)
        : m_taps(k),
          m_h_up0(2 * maxFrames + m_taps.up0.count()),
          m_h_up1(4 * maxFrames + m_taps.up1.count()),
          m_h_down1(4 * maxFrames + m_taps.down1.count()),
          m_h_down0(2 * maxFrames + m_taps.down0.count()),
          m_middle(2 * maxFrames)
    {
    }

    void up(const T* in, T* oversampled, uint32_t n)
    {
        upStep(m_h_up0, m_taps.up0, in, m_middle.data(), n);
        upStep(m_h_up1, m_taps.up1, m_middle.data(), oversampled, 2 * n);
    }
    void down(const T* oversampled, T* out, uint32_t n)
    {
        downStep(m_h_down1, m_taps.down1, oversampled, m_middle.data(), 4 * n);
        downStep(m_h_down0, m_taps.down0, m_middle.data(), out, 2 * n);
    }

private:
    static void upStep(AlignedBuffer<T>& hist, const FirTaps<T>& taps, const T* in, T* out, uint32_t n)
    {
        const uint32_t L = taps.count();
        for (uint32_t i = 0; i < n; ++i) {
            hist[L + 2 * i] = in[i];
            hist[L + 2 * i + 1] = T(0);
        }
        referenceFir<T, N>(BufferView<T>(out, 2 * n), BufferView<const T>(hist.data(), L + 2 * n), taps, 1);
        std::memmove(hist.data(), hist.data() + 2 * n, L * sizeof(T));
    }
    static void downStep(AlignedBuffer<T>& hist, const FirTaps<T>& taps, const T* in, T* out, uint32_t m)
    {
        const uint32_t L = taps.count();
        std::memcpy(hist.data() + L, in, m * sizeof(T));
        referenceFir<T, N>(BufferView<T>(out, m / 2), BufferView<const T>(hist.data(), L + m), taps, 2);
        std::memmove(hist.data(), hist.data() + m, L * sizeof(T));
    }

    SeriesTaps<T> m_taps;
    AlignedBuffer<T> m_h_up0, m_h_up1, m_h_down1, m_h_down0, m_middle;
};

// The whole float series kernel with static amounts, "In" on and no fade, written plainly: input gain,
// the dry and parallel-path delays, the input meter, up, clip, the two stages with their gains, down,
// output gain, the output meter.
template <class T, MachineAcceleration N>
class PlainSeriesPath {
public:
    PlainSeriesPath(float sampleRate, uint32_t maxFrames, T second, T third)
        : m_steps(rateClassOf(sampleRate), maxFrames),
          m_oversampled(4 * maxFrames),
          m_wet(maxFrames),
          m_dry(maxFrames),
          m_dry_history(dryDelay(sampleRate)),
          m_parallel_history(parallelPathDelay(sampleRate)),
          m_second(second),
          m_third(third)
    {
        m_second_gain = T(1) / (second * T(0.5) + T(1));
        const T* t1 = thirdHarmonicGain<T>();
        const T v = T(146) * third;
        m_third_gain = std::min(t1[uint32_t(v)], t1[uint32_t(std::ceil(v))]);
    }

    void process(const T* in, T* out, uint32_t n, T inputGain, T outputGain)
    {
        T* wet = m_wet.data();
        T* x = m_oversampled.data();
        for (uint32_t i = 0; i < n; ++i)
            wet[i] = in[i] * inputGain;
        delay(m_dry_history, in, m_dry.data(), n);
        delay(m_parallel_history, wet, nullptr, n);
        for (uint32_t i = 0; i < n; ++i)
            m_input_peak = std::max(m_input_peak, std::fabs(m_dry[i] * inputGain));
        m_steps.up(wet, x, n);
        const T quarterA = T(0.25) * m_second;
        for (uint32_t i = 0; i < 4 * n; ++i) {
            T v = x[i] < T(1) ? (x[i] > T(-1) ? x[i] : T(-1)) : T(1);
            T t = ((v * v * T(2) - T(1)) * T(0.25)) * m_second + quarterA;
            v = (v + t) * m_second_gain;
            if (m_third != T(0)) {
                t = ((v * v * T(-4) + T(3)) * v * T(0.25)) * m_third;
                v = v + t;
            }
            x[i] = v * m_third_gain;
        }
        m_steps.down(x, out, n);
        for (uint32_t i = 0; i < n; ++i) {
            out[i] = out[i] * outputGain;
            m_output_peak = std::max(m_output_peak, std::fabs(out[i]));
        }
    }

private:
    // dst (when given) = src delayed by the history's length; the history keeps the last samples.
    static void delay(std::vector<T>& history, const T* src, T* dst, uint32_t n)
    {
        const uint32_t d = uint32_t(history.size());
        for (uint32_t i = 0; dst && i < n; ++i)
            dst[i] = i < d ? history[i] : src[i - d];
        if (n <= d) {
            std::memmove(history.data(), history.data() + n, (d - n) * sizeof(T));
            std::memcpy(history.data() + d - n, src, n * sizeof(T));
        } else {
            std::memcpy(history.data(), src + n - d, d * sizeof(T));
        }
    }

    PlainSeriesSteps<T, N> m_steps;
    AlignedBuffer<T> m_oversampled, m_wet, m_dry;
    std::vector<T> m_dry_history, m_parallel_history;
    T m_second, m_third, m_second_gain, m_third_gain;
    T m_input_peak = 0, m_output_peak = 0;
};

}
}
