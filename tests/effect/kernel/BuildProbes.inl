// The probe definitions; included once per build by a translation unit compiled with that build's flags.

#include <cmath>

#include "effect/dsp/AmountRamp.h"
#include "effect/dsp/HarmonicStages.h"
#include "effect/dsp/InFade.h"
#include "effect/dsp/PolarityFade.h"
#include "effect/dsp/VectorOps.h"
#include "tests/effect/kernel/BuildProbes.h"

namespace Brevane {

template <class T, MachineAcceleration N>
FadeFacts<T> fadeFacts(T sampleRate)
{
    const PolarityFade<T, N> polarity(sampleRate, false);
    const InFade<T, N> in(sampleRate, true);
    const uint32_t n = polarity.window().count;
    const uint32_t m = in.length();
    return {n, polarity.midpoint(), polarity.window()[n / 2], m, in.fadeOut()[m - 1], in.fadeIn()[m - 1]};
}

template <MachineAcceleration N>
SecondGainFacts secondGainFacts()
{
    constexpr uint32_t kFrames = 37;
    AmountRamp<float, N> second(48000.0f, kFrames, 0.5f);
    AmountRamp<float, N> third(48000.0f, kFrames, 0.0f);
    HarmonicStages<float, N> stages(kFrames);
    AlignedBuffer<float> x(4 * kFrames);
    auto block = [&](float target) {
        second.fill(kFrames, 4, target);
        third.fill(kFrames, 4, 0.0f);
        for (uint32_t i = 0; i < x.count(); ++i)
            x[i] = 1.0f;
        stages.applySerialSecondGain(x.view(), second);
    };

    SecondGainFacts facts{};
    block(0.5f);
    facts.staticGain = x[0];
    facts.glideExact = true;
    for (int guard = 0; guard < 100000; ++guard) {
        block(1.0f);
        if (second.isStatic())
            break;
        for (uint32_t i = 0; i < x.count(); ++i) {
            const float a = second.values()[i];
            const double exact = 1.0 / (1.0 + double(a) / 2.0);
            facts.glideWorstError = std::fmax(facts.glideWorstError, std::fabs(x[i] - exact) / exact);
            // Rounded through memory: on the x87 unit a conversion in a register need not round.
            const volatile float denominator = a * 0.5f + 1.0f;
            const volatile float quotient = float(1.0 / double(denominator));
            facts.glideExact = facts.glideExact && x[i] == quotient;
        }
        facts.glideEndedInsideBlock = second.values()[x.count() - 1] == 1.0f;
        facts.lastGlideGain = x[x.count() - 1];
    }
    facts.gainAfterGlide = x[0];
    return facts;
}

template <MachineAcceleration N>
float reciprocalOfTwoInGroup()
{
    AlignedBuffer<float> buf(8);
    for (uint32_t i = 0; i < 8; ++i)
        buf[i] = 2.0f;
    VectorOps<float, N>::reciprocal(buf.view());
    return buf[4];
}

#define BREVANE_INSTANTIATE_BUILD_PROBES(N)                      \
    template FadeFacts<float> fadeFacts<float, N>(float);        \
    template FadeFacts<double> fadeFacts<double, N>(double);     \
    template SecondGainFacts secondGainFacts<N>();               \
    template float reciprocalOfTwoInGroup<N>();

}
