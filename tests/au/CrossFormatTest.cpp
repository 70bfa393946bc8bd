// One kernel serves both formats: the same input with the same settings through the Audio Unit component
// and the VST3 bundle gives bit-identical output.
#include <gtest/gtest.h>

#include "tests/au/AUTestSupport.h"
#include "tests/support/vst3host/Vst3Host.h"

namespace Brevane::AUTest {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

TEST(AUCrossFormat, AudioUnitAndVst3RenderBitIdentically)
{
    constexpr unsigned kBlock = 256;
    constexpr unsigned kBlocks = 12;
    const Channels input = testSignal(2, kBlock * kBlocks);

    // Settings exact in both formats' units: 3 dB in, 25 % second, 50 % third, serial.
    Unit unit;
    unit.start(2, 48000.0, 512);
    ASSERT_EQ(noErr, unit.setParameter(1, 3.0f));
    ASSERT_EQ(noErr, unit.setParameter(3, 25.0f));
    ASSERT_EQ(noErr, unit.setParameter(4, 50.0f));
    ASSERT_EQ(noErr, unit.setParameter(5, 1.0f));
    const Channels au = unit.renderAll(input, kBlock);

    static TestHost::Module* module = new TestHost::Module(LUMIVO_VST3_BUNDLE);
    TestHost::Instance instance(*module);
    instance.start(48000.0, 512, kSample32, true);
    // VST3 ids are the parameter index + 1, normalized over the parameter's range.
    TestHost::ParameterChanges changes;
    changes.add(2, 0.75);
    changes.add(4, 0.25);
    changes.add(5, 0.5);
    changes.add(6, 1.0);
    Channels vst3(2);
    for (unsigned b = 0; b < kBlocks; ++b) {
        std::vector<std::vector<float>> in(2), out(2, std::vector<float>(kBlock, 7.0f));
        for (unsigned c = 0; c < 2; ++c)
            in[c].assign(input[c].begin() + b * kBlock, input[c].begin() + (b + 1) * kBlock);
        ASSERT_EQ(kResultOk, instance.process(in, out, b == 0 ? &changes : nullptr, nullptr));
        for (unsigned c = 0; c < 2; ++c)
            vst3[c].insert(vst3[c].end(), out[c].begin(), out[c].end());
    }
    ASSERT_NE(input, au);
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned i = 0; i < au[c].size(); ++i)
            ASSERT_EQ(au[c][i], vst3[c][i]) << "channel " << c << " sample " << i;
}

}
}
