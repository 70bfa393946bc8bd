// The largest block a host sets up through the built bundle: whatever it claims, blocks render as the
// effect's delay of the reported latency, split into pieces the kernels were made for, and the claim
// costs no memory in proportion to itself.
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ChildRun.h"
#include "tests/vst3/Vst3TestSupport.h"

namespace Brevane::Vst3Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// A fresh instance at 44.1 kHz with that largest block: bypassed, one block of `frames` must come out as
// the input delayed by the reported latency.
bool bypassDelays(int32 maxBlock, unsigned frames)
{
    TestHost::Instance instance(module());
    instance.start(44100.0, maxBlock, kSample64, false);
    const uint32 latency = instance.processor()->getLatencySamples();
    TestHost::ParameterChanges bypass;
    bypass.add(kBypassId, 1.0);
    std::vector<std::vector<double>> in(1, std::vector<double>(frames)), out(1, std::vector<double>(frames, 7.0));
    for (unsigned i = 0; i < frames; ++i)
        in[0][i] = 0.001 * (i % 997);
    if (instance.process(in, out, &bypass) != kResultOk || latency != 77)
        return false;
    for (unsigned i = 0; i < frames; ++i)
        if (out[0][i] != (i < latency ? 0.0 : in[0][i - latency]))
            return false;
    return true;
}

TEST(LargestBlock, AnyClaimedMaximumRendersWithoutMemoryOfItsOwn)
{
    module(); // loaded before the children are made: they share it
    const unsigned frames = 20000;
    const TestSupport::ChildRun real = TestSupport::runInChild([] { return bypassDelays(4096, frames); });
    ASSERT_TRUE(real.result);
    for (int32 maxBlock : {8192, 8193, 1 << 20, 1 << 26, std::numeric_limits<int32>::max()}) {
        SCOPED_TRACE(maxBlock);
        const TestSupport::ChildRun claimed = TestSupport::runInChild([maxBlock] { return bypassDelays(maxBlock, frames); });
        EXPECT_TRUE(claimed.result);
        // Kernels for 8192 frames instead of 4096: a few MB more at most.
        EXPECT_LT(claimed.peakKilobytes - real.peakKilobytes, 8 * 1024);
    }
}

}
}
