#pragma once
// Test signals for the kernel tests: reproducible noise and sines.

#include <cmath>
#include <cstdint>
#include <vector>

namespace Brevane {

// Uniform noise in -amplitude..amplitude from a fixed seed.
template <class T>
std::vector<T> noise(size_t count, double amplitude, uint32_t seed = 1)
{
    std::vector<T> out(count);
    uint64_t state = 0x9e3779b97f4a7c15ull ^ seed;
    for (T& v : out) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        v = static_cast<T>(amplitude * (static_cast<double>(state >> 11) * 0x1.0p-53 * 2.0 - 1.0));
    }
    return out;
}

template <class T>
std::vector<T> sine(size_t count, double frequency, double sampleRate, double amplitude)
{
    std::vector<T> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<T>(amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / sampleRate));
    return out;
}

}
