// The 32-bit effect's output equals the 64-bit effect's where their kernel builds promise it: a 64-bit
// host writes what its effect renders (with the build it chose), the 32-bit host renders the same from
// the same installed universal component and compares bit for bit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effect/kernel/CpuFeatures.h"
#include "effect/kernel/KernelFactory.h"
#include "tests/au/AUTestSupport.h"

namespace Brevane::AUCarbonTest {
namespace {

constexpr AudioUnitParameterID kSecond = 3, kThird = 4, kSerial = 5;

// The build the running deliverable's effect makes on this processor.
int effectBuild()
{
    return kernelBuildForLevel(cpuAccelerationLevel(), sizeof(void*) == 4);
}

// Float kernels of builds 1 and 2 agree bit for bit, and each build agrees with itself in both deliverables.
bool promisedIdentical(int a, int b)
{
    return a == b || (a >= 1 && a <= 2 && b >= 1 && b <= 2);
}

// Both harmonic stages at work, in series and then in parallel, on a test signal: every sample's bits.
std::vector<uint32_t> render()
{
    AUTest::Unit unit;
    unit.start(2);
    EXPECT_EQ(noErr, unit.setParameter(kSecond, 0.6f));
    EXPECT_EQ(noErr, unit.setParameter(kThird, 0.35f));
    AUTest::Channels output = unit.renderAll(AUTest::testSignal(2, 4096), 512);
    EXPECT_EQ(noErr, unit.setParameter(kSerial, 1.0f));
    const AUTest::Channels parallel = unit.renderAll(AUTest::testSignal(2, 4096, 4096), 512);
    std::vector<uint32_t> bits;
    for (size_t c = 0; c < output.size(); ++c) {
        output[c].insert(output[c].end(), parallel[c].begin(), parallel[c].end());
        for (float sample : output[c]) {
            uint32_t b;
            std::memcpy(&b, &sample, sizeof b);
            bits.push_back(b);
        }
    }
    return bits;
}

#if defined(__i386__)

TEST(OutputMatchTest, TheEffectRendersAsThe64BitEffectDoes)
{
    std::ifstream file(LUMIVO_AU_REFERENCE_OUTPUT);
    if (!file)
        GTEST_SKIP() << "no output of the 64-bit configuration at " << LUMIVO_AU_REFERENCE_OUTPUT;
    int build = -1;
    std::string word;
    file >> word >> build;
    ASSERT_EQ("build", word);
    if (!promisedIdentical(build, effectBuild()))
        GTEST_SKIP() << "the 64-bit effect ran build " << build << ", this one build " << effectBuild();
    std::vector<uint32_t> expected;
    uint32_t value;
    while (file >> std::hex >> value)
        expected.push_back(value);
    const std::vector<uint32_t> bits = render();
    ASSERT_EQ(expected.size(), bits.size());
    size_t differing = 0;
    for (size_t i = 0; i < bits.size(); ++i)
        differing += bits[i] != expected[i];
    EXPECT_EQ(0u, differing) << "of " << bits.size() << " samples, build " << effectBuild();
}

#else

TEST(OutputMatchTest, TheEffectsOutputIsWrittenForThe32BitConfiguration)
{
    const std::vector<uint32_t> bits = render();
    std::ostringstream text;
    text << "build " << effectBuild() << "\n" << std::hex;
    for (uint32_t b : bits)
        text << b << "\n";
    // The 32-bit configuration runs this host on the universal component and names its own file.
    const char* chosen = std::getenv("LUMIVO_AU_TEST_OUTPUT");
    std::ofstream file(chosen && *chosen ? chosen : LUMIVO_AU_REFERENCE_OUTPUT, std::ios::trunc);
    file << text.str();
    EXPECT_TRUE(file.good());
}

#endif

}
}
