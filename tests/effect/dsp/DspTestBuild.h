#pragma once
// The build these tests are compiled for (LUMIVO_TEST_BUILD, set with the build's flags) and a suite
// name per build, so that every build's executable registers distinct test names.

#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "effect/dsp/MachineAcceleration.h"

namespace Brevane {

constexpr MachineAcceleration kBuild = MachineAcceleration(LUMIVO_TEST_BUILD);

using SampleTypes = ::testing::Types<float, double>;

// Bitwise equality, so that -0 and NaN payloads count.
template <class T>
bool sameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

template <class T>
std::vector<T> randomSamples(size_t count, uint32_t seed, T scale = T(1))
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<T> samples(count);
    for (T& sample : samples)
        sample = T(uniform(random) * scale);
    return samples;
}

}

#define LUMIVO_DSP_CAT2(a, b) a##b
#define LUMIVO_DSP_CAT(a, b) LUMIVO_DSP_CAT2(a, b)
#define BUILD_SUITE(name) LUMIVO_DSP_CAT(name, LUMIVO_DSP_CAT(_Build, LUMIVO_TEST_BUILD))
#define LUMIVO_DSP_TEST(suite, name) TEST(suite, name)
#define LUMIVO_DSP_TYPED_TEST(suite, name) TYPED_TEST(suite, name)
#define LUMIVO_DSP_TYPED_TEST_SUITE(suite, types) TYPED_TEST_SUITE(suite, types)
// A test of the suite for this build: suite name + "_Build" + the build.
#define BUILD_TEST(suite, name) LUMIVO_DSP_TEST(BUILD_SUITE(suite), name)
// A typed test over float and double of the suite for this build.
#define BUILD_TYPED_TEST(suite, name) LUMIVO_DSP_TYPED_TEST(BUILD_SUITE(suite), name)
#define BUILD_TYPED_TEST_SUITE(suite)                      \
    template <class T>                                      \
    class BUILD_SUITE(suite) : public ::testing::Test {};   \
    LUMIVO_DSP_TYPED_TEST_SUITE(BUILD_SUITE(suite), SampleTypes)
