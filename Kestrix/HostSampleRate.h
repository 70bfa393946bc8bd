#pragma once
// The host sample rates an effect accepts. Kernels size their fades and ramps from the rate, so a rate
// is checked here before anything is made for it; every adapter refuses the rest in its format's way.

namespace Brevane {

// 8 kHz is the lowest rate audio interfaces and hosts offer (speech and telephone material); 768 kHz
// the highest, the eightfold multiple of 96 kHz that high-resolution interfaces and mastering hosts run
// at (705.6 kHz, its 44.1 kHz family, lies below it). No device plays outside that range, and at its top
// the kernels' fades and ramps still take a few MB per channel.
constexpr double kMinHostSampleRate = 8000.0;
constexpr double kMaxHostSampleRate = 768000.0;

// Any thread. False for rates outside the range, NaN included.
constexpr bool isSupportedSampleRate(double rate)
{
    return rate >= kMinHostSampleRate && rate <= kMaxHostSampleRate;
}

}
