#pragma once
// What each kernel build computes where the builds round differently, read from that build's own blocks.
// Defined in one probe translation unit per build, compiled with the build's flags.

#include <cstdint>

#include "effect/dsp/MachineAcceleration.h"

namespace Brevane {

template <class T>
struct FadeFacts {
    uint32_t windowLength;
    uint32_t midpoint;
    T windowAtHalf;      // window[n / 2]
    uint32_t inFadeLength;
    T lastFadeOut;
    T lastFadeIn;
};

template <class T, MachineAcceleration N>
FadeFacts<T> fadeFacts(T sampleRate);

// The series second-harmonic gain of the single-precision stages: static at 0.5, then gliding to 1 at
// 48000 Hz in blocks of 37 frames until the amount stands still again.
struct SecondGainFacts {
    float staticGain;          // the gain at amount 0.5 from the first block
    double glideWorstError;    // largest relative error of a glide gain against 1 / (1 + a/2)
    bool glideExact;           // every glide gain is 1 divided by the rounded 1 + a/2, rounded once
    bool glideEndedInsideBlock;
    float lastGlideGain;
    float gainAfterGlide;      // the gain of the first static block after the glide
};

template <MachineAcceleration N>
SecondGainFacts secondGainFacts();

// reciprocal() of a group of four 2.0 on a 16-byte boundary, single precision.
template <MachineAcceleration N>
float reciprocalOfTwoInGroup();

}
