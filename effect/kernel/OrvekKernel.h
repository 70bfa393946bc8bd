#pragma once
// The effect's per-channel processing kernel: input gain, polarity, the oversampled harmonic stages in
// the series or parallel arrangement, output gain, the "In" crossfade against the delayed dry signal,
// and the level meters. One source for every instruction-set build N: only the build's translation unit
// includes this header, so each build compiles its own copy with its own flags.

#include <cassert>
#include <cstdint>
#include <stdexcept>

#include "Kestrix/Kernel.h"
#include "effect/OrvekPlugInInstance.h"
#include "effect/dsp/AlignedBuffer.h"
#include "effect/dsp/AmountRamp.h"
#include "effect/dsp/BlockGain.h"
#include "effect/dsp/DelayLine.h"
#include "effect/dsp/Downsampler.h"
#include "effect/dsp/FirTaps.h"
#include "effect/dsp/HarmonicStages.h"
#include "effect/dsp/InFade.h"
#include "effect/dsp/PolarityFade.h"
#include "effect/dsp/Upsampler.h"
#include "effect/dsp/VectorOps.h"
#include "effect/tables/FilterTables.h"
#include "effect/tables/PathLatency.h"
#include "effect/tables/RateClass.h"

namespace Brevane {

template <class T, MachineAcceleration N>
class OrvekKernel final : public KernelBase<T> {
public:
    // Control thread. Builds every filter, buffer and table for one sample rate and blocks of at most
    // maxFrames frames; instance must outlive the kernel. Throws std::runtime_error when storage cannot
    // be obtained, having released whatever it had made.
    OrvekKernel(OrvekPlugInInstance* instance, const T& sampleRate, uint32_t maxFrames, uint32_t channel);
    ~OrvekKernel() override = default;

    // Audio thread, between blocks; never throws. Silences the filters, delays and stages, jumps glides
    // to their targets and puts the In crossfade at its end; a polarity fade in progress goes on.
    void reset() override;

    // Audio thread. frames is at most the maxFrames given at construction (the caller splits longer
    // blocks; checked in debug builds only); 0 frames returns at once. in and out may be the same
    // buffer. A stride other than 1 throws std::runtime_error before anything changes; otherwise no
    // allocation, lock or exception.
    void process(const T* in, T* out, unsigned frames, unsigned stride) override;

    OrvekKernel(const OrvekKernel&) = delete;
    OrvekKernel& operator=(const OrvekKernel&) = delete;

private:
    OrvekKernel(OrvekPlugInInstance* instance, const T& sampleRate, uint32_t maxFrames, uint32_t capacity,
                uint32_t channel);
    // Frames to size the buffers for: four times as many oversampled samples, plus histories, must fit
    // 32-bit counts (a larger request fails like an allocation); a kernel for blocks of at most 0 frames
    // still gets valid storage.
    static uint32_t storageFrames(uint32_t maxFrames)
    {
        if (maxFrames > UINT32_MAX / 8)
            throw std::runtime_error("Cannot allocate the processing kernel");
        return maxFrames > 0 ? maxFrames : 1;
    }

    using Ops = VectorOps<T, N>;
    using View = BufferView<T>;
    using Source = BufferView<const T>;

    // The parameter values of one block, read once and brought into their ranges.
    struct BlockParameters {
        bool in;
        float inputGain;
        float outputGain;
        T second;
        T third;
        bool serial;
        bool phase;
        bool bypassed;
    };
    BlockParameters readParameters() const;
    // Decibels into -6..+6; NaN counts as the default, 0 dB.
    static float clampGain(float decibels)
    {
        return decibels > -6.0f ? (decibels < 6.0f ? decibels : 6.0f) : (decibels <= -6.0f ? -6.0f : 0.0f);
    }
    bool isOn(unsigned parameterId) const;
    float value(unsigned parameterId) const;

    FirTaps<T> m_up_taps[kRateClassCount];
    FirTaps<T> m_down_taps[kRateClassCount];
    AlignedBuffer<T> m_wet;
    AlignedBuffer<T> m_parallel_in;
    AlignedBuffer<T> m_dry;
    uint32_t m_max_frames;
    T m_sample_rate;
    uint32_t m_channel;
    OrvekPlugInInstance* m_instance;
    PolarityFade<T, N> m_polarity;
    InFade<T, N> m_in_fade;
    AmountRamp<T, N> m_second_ramp;
    AmountRamp<T, N> m_third_ramp;
    HarmonicStages<T, N> m_stages;
    AlignedBuffer<T> m_oversampled;
    Upsampler<T, N> m_parallel_up;
    Upsampler<T, N> m_serial_up;
    Downsampler<T, N> m_parallel_down;
    Downsampler<T, N> m_serial_down;
    DelayLine<T, N> m_dry_delay;
    DelayLine<T, N> m_parallel_delay;
};

template <class T, MachineAcceleration N>
OrvekKernel<T, N>::OrvekKernel(OrvekPlugInInstance* instance, const T& sampleRate, uint32_t maxFrames, uint32_t channel)
    : OrvekKernel(instance, sampleRate, maxFrames, storageFrames(maxFrames), channel)
{
}

template <class T, MachineAcceleration N>
OrvekKernel<T, N>::OrvekKernel(OrvekPlugInInstance* instance, const T& sampleRate, uint32_t maxFrames,
                               uint32_t capacity, uint32_t channel)
    : m_up_taps{
          {upsampleTaps<T>(0).coefficients, upsampleTaps<T>(0).count},
          {upsampleTaps<T>(1).coefficients, upsampleTaps<T>(1).count},
          {upsampleTaps<T>(2).coefficients, upsampleTaps<T>(2).count},
          {upsampleTaps<T>(3).coefficients, upsampleTaps<T>(3).count},
          {upsampleTaps<T>(4).coefficients, upsampleTaps<T>(4).count},
          {upsampleTaps<T>(5).coefficients, upsampleTaps<T>(5).count},
      },
      m_down_taps{
          {downsampleTaps<T>(0).coefficients, downsampleTaps<T>(0).count},
          {downsampleTaps<T>(1).coefficients, downsampleTaps<T>(1).count},
          {downsampleTaps<T>(2).coefficients, downsampleTaps<T>(2).count},
          {downsampleTaps<T>(3).coefficients, downsampleTaps<T>(3).count},
          {downsampleTaps<T>(4).coefficients, downsampleTaps<T>(4).count},
          {downsampleTaps<T>(5).coefficients, downsampleTaps<T>(5).count},
      },
      m_wet(capacity),
      m_parallel_in(capacity),
      m_dry(capacity),
      m_max_frames(maxFrames),
      m_sample_rate(sampleRate),
      m_channel(channel),
      m_instance(instance),
      m_polarity(sampleRate, isOn(kParamPhase)),
      m_in_fade(sampleRate, isOn(kParamIn)),
      m_second_ramp(sampleRate, capacity, clampAmount(T(value(kParamSecond)))),
      m_third_ramp(sampleRate, capacity, clampAmount(T(value(kParamThird)))),
      m_stages(capacity),
      m_oversampled(4 * capacity),
      m_parallel_up(capacity, &m_up_taps[rateClassOf(sampleRate)], nullptr),
      m_serial_up(capacity, &m_up_taps[rateClassOf(sampleRate)],
                  &m_up_taps[nextRateClass(rateClassOf(sampleRate))]),
      m_parallel_down(capacity, &m_down_taps[rateClassOf(sampleRate)], nullptr),
      m_serial_down(capacity, &m_down_taps[nextRateClass(rateClassOf(sampleRate))],
                    &m_down_taps[rateClassOf(sampleRate)]),
      m_dry_delay(dryDelay(static_cast<float>(sampleRate))),
      m_parallel_delay(parallelPathDelay(static_cast<float>(sampleRate)))
{
    assert(instance);
}

template <class T, MachineAcceleration N>
void OrvekKernel<T, N>::reset()
{
    m_wet.clear();
    m_parallel_in.clear();
    m_dry.clear();
    m_oversampled.clear();
    m_in_fade.reset(isOn(kParamIn));
    m_second_ramp.reset();
    m_third_ramp.reset();
    m_stages.reset();
    m_parallel_up.reset();
    m_serial_up.reset();
    m_parallel_down.reset();
    m_serial_down.reset();
    m_dry_delay.reset();
    m_parallel_delay.reset();
}

template <class T, MachineAcceleration N>
void OrvekKernel<T, N>::process(const T* in, T* out, unsigned frames, unsigned stride)
{
    if (stride != 1)
        throw std::runtime_error("stride != 1 is not allowed");
    if (frames == 0)
        return;
    assert(frames <= m_max_frames);

    const BlockParameters p = readParameters();
    const bool fading = m_in_fade.isFading(p.in);
    const bool active = !p.bypassed && (p.in || fading);
    const uint32_t factor = p.serial ? 4 : 2;
    m_second_ramp.fill(frames, factor, p.second);
    m_third_ramp.fill(frames, factor, p.third);

    const Source input(in, frames);
    const View output(out, frames);
    const View wet = m_wet.view(frames);
    const View dry = m_dry.view(frames);
    if (active) {
        const T inputGain = gainFromDecibels<T, N>(p.inputGain);
        Ops::scaleInto(wet, input, inputGain);
        m_polarity.apply(p.phase, wet);
        m_dry_delay.process(input, dry, true);
        m_instance->updateMeter(0, m_channel, dry.data, 1, frames, inputGain);
    } else {
        // Every read of in comes before the first write of out: they may share a buffer.
        Ops::copyFrom(wet, input);
        m_dry_delay.process(wet, output, true);
        m_instance->updateMeter(0, m_channel, out, 1, frames, T(1));
    }

    m_parallel_delay.process(wet, m_parallel_in.view(frames), !p.serial);
    if (p.serial) {
        const View oversampled = m_oversampled.view(4 * frames);
        m_serial_up.process(wet, oversampled);
        if (active)
            m_stages.processSerial(oversampled, m_second_ramp, m_third_ramp);
        m_serial_down.process(oversampled, wet, active);
    } else {
        const View oversampled = m_oversampled.view(2 * frames);
        m_parallel_up.process(m_parallel_in.view(frames), oversampled);
        if (active)
            m_stages.processParallel(oversampled, m_second_ramp, m_third_ramp);
        m_parallel_down.process(oversampled, wet, active);
    }

    if (active) {
        Ops::scale(wet, gainFromDecibels<T, N>(p.outputGain));
        if (fading)
            m_in_fade.apply(p.in, output, wet, dry);
        else
            Ops::copyFrom(output, wet);
    }
    m_instance->updateMeter(1, m_channel, out, 1, frames, T(1));
}

template <class T, MachineAcceleration N>
typename OrvekKernel<T, N>::BlockParameters OrvekKernel<T, N>::readParameters() const
{
    BlockParameters p;
    p.in = isOn(kParamIn);
    p.inputGain = clampGain(value(kParamInputGain));
    p.outputGain = clampGain(value(kParamOutputGain));
    p.second = clampAmount(T(value(kParamSecond)));
    p.third = clampAmount(T(value(kParamThird)));
    p.serial = isOn(kParamSerial);
    p.phase = isOn(kParamPhase);
    p.bypassed = m_instance->backend()->isBypassed();
    return p;
}

template <class T, MachineAcceleration N>
bool OrvekKernel<T, N>::isOn(unsigned parameterId) const
{
    return m_instance->m_parameters[parameterId].isOn();
}

template <class T, MachineAcceleration N>
float OrvekKernel<T, N>::value(unsigned parameterId) const
{
    return m_instance->m_parameters[parameterId].value();
}

template <class T, MachineAcceleration N>
PlugInInstanceBase::Kernel<T>* newOrvekKernel(OrvekPlugInInstance* instance, const T& sampleRate, uint32_t maxFrames,
                                              uint32_t channel)
{
    try {
        return new OrvekKernel<T, N>(instance, sampleRate, maxFrames, channel);
    } catch (const std::bad_alloc&) {
        throw std::runtime_error("Cannot allocate the processing kernel");
    }
}

template <class T, MachineAcceleration N>
bool isOrvekKernel(const PlugInInstanceBase::Kernel<T>* kernel)
{
    return dynamic_cast<const OrvekKernel<T, N>*>(kernel) != nullptr;
}

}
