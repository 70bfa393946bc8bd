// The effect unit over a description whose runtime or kernels cannot be made, registered in this process:
// a channel without a kernel passes its input through, and a failed Initialize leaves the unit
// uninitialized, not half made, and able to initialize later.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Kestrix/PlugIn.h"
#include "Kestrix/PlugInInstance.h"
#include "Kestrix/backends/au/AUPlugIn.h"
#include "Kestrix/backends/au/base/ComponentEntry.h"
#include "tests/au/AUTestSupport.h"

namespace {

// Global selector for the fake runtime: none makes createInstance return null, noKernel gives
// every channel a null kernel, throwingKernel throws from createKernel, and doubling makes a
// DoublingKernel. Each test sets it before it builds a Unit.
enum class Runtime { none, noKernel, throwingKernel, doubling };
Runtime g_runtime = Runtime::doubling;

// Output = 2 x input.
class DoublingKernel : public Brevane::KernelBase<float> {
public:
    void reset() override {}
    // The last argument is ignored; writes exactly frames samples, so an input of 0.5 becomes 1.0,
    // which the initialize test checks sample by sample.
    void process(const float* input, float* output, unsigned frames, unsigned) override
    {
        for (unsigned i = 0; i < frames; ++i)
            output[i] = 2.0f * input[i];
    }
};

class FakeInstance : public Brevane::PlugInInstance {
public:
    using PlugInInstance::PlugInInstance;
    float latency() const override { return 0.0f; }
    // Neither argument is read, so every kernel the backend asks for gets the behavior g_runtime
    // selects.
    void* createKernel(const std::type_info&, unsigned) override
    {
        if (g_runtime == Runtime::throwingKernel)
            throw std::runtime_error("Unable to make kernel");
        if (g_runtime == Runtime::noKernel)
            return nullptr;
        // The new kernel goes back through kernelResult<float> as the void* this interface
        // returns.
        return Brevane::kernelResult<float>(new DoublingKernel());
    }
};

// One parameter and two meters, with fixed codes and names; both class ids are null.
class FakePlugIn final : public Brevane::PlugIn {
public:
    int category() const override { return 8; }
    int productId() const override { return 1; }
    const uint8_t* processorClassId() const override { return nullptr; }
    const uint8_t* controllerClassId() const override { return nullptr; }
    std::string subtypeCode() const override { return "Fake"; }
    std::string manufacturerCode() const override { return "Test"; }
    std::string productName() const override { return "Fake"; }
    std::string vendorName() const override { return "Tester"; }
    std::string vendorUrl() const override { return ""; }
    std::string vendorEmail() const override { return ""; }
    VersionInfo version() const override { return VersionInfo{1, 0, 0, 0, "0000000"}; }
    int parameterCount() const override { return 1; }
    // Only id 0 exists and any higher id throws; a 0.25 default on the range 0 to 1 in kPercent is
    // what the percent test expects the host to see as 25.
    ParameterInfo parameterInfo(unsigned id) const override
    {
        if (id >= 1)
            throw std::runtime_error("Unknown parameter id");
        return ParameterInfo{"Amount", kPercent, 0.0f, 1.0f, 0.25f};
    }
    int meterCount() const override { return 2; }
    const char* meterName(int index) const override { return index == 0 ? "In" : "Out"; }
    Brevane::PlugInInstance* createInstance(Brevane::PlugInBackend* backend) const override
    {
        // A null instance is the Runtime::none case, for which the initialize test expects
        // Initialize to answer -1.
        return g_runtime == Runtime::none ? nullptr : new FakeInstance(this, backend);
    }
};

AudioComponentPlugInInterface* fakeFactory(const AudioComponentDescription* description)
{
    return AUBaseFactory<Brevane::AUPlugIn>::Factory(description);
}

// The function-local static registers the component on the first call only, so every test shares
// one registration and one description.
AudioComponentDescription fakeDescription()
{
    static const AudioComponentDescription description = [] {
        AudioComponentDescription d{kAudioUnitType_Effect, 0x46616B65 /* Fake */, 0x54657374 /* Test */, 0, 0};
        AudioComponentRegister(&d, CFSTR("Test: Fake"), 0x10000, fakeFactory);
        return d;
    }();
    return description;
}

using Brevane::AUTest::Channels;
using Brevane::AUTest::Unit;

TEST(AUKernels, AChannelWithoutAKernelPassesItsInputThrough)
{
    g_runtime = Runtime::noKernel;
    Unit unit(fakeDescription());
    unit.start(2, 44100.0, 128);
    const Channels input = Brevane::AUTest::testSignal(2, 300);
    // Separate buffers and in-place rendering must both return the input unchanged when no channel
    // has a kernel.
    EXPECT_EQ(input, unit.renderAll(input, 128, Unit::Mode::SeparateBuffers));
    EXPECT_EQ(input, unit.renderAll(input, 128, Unit::Mode::InPlace));
}

TEST(AUKernels, AFailedInitializeLeavesTheUnitUninitializedAndReady)
{
    const Channels input = Brevane::AUTest::testSignal(1, 64);
    Channels output;
    // Each failure on a fresh unit: Initialize answers -1, rendering is refused as uninitialized
    // and latency reads 0; then the same unit, switched to doubling, initializes and renders twice
    // its input.
    for (Runtime failing : {Runtime::none, Runtime::throwingKernel}) {
        g_runtime = failing;
        Unit unit(fakeDescription());
        ASSERT_EQ(noErr, unit.setFormat(1, 44100.0, 64));
        EXPECT_EQ(-1, unit.initialize());
        EXPECT_EQ(kAudioUnitErr_Uninitialized, unit.renderBlock(input, output, 64));
        Float64 latency = -1.0;
        EXPECT_EQ(noErr, unit.property(kAudioUnitProperty_Latency, latency));
        EXPECT_EQ(0.0, latency);

        g_runtime = Runtime::doubling;
        ASSERT_EQ(noErr, unit.initialize());
        const Channels doubled = unit.renderAll(input, 64, Unit::Mode::SeparateBuffers);
        for (size_t i = 0; i < input[0].size(); ++i)
            ASSERT_EQ(2.0f * input[0][i], doubled[0][i]);
    }
}

// The host sees 25 for the 0.25 default; setting 40 must reach the plug-in as 0.4, so host percent
// values are divided by 100 on the way in.
TEST(AUKernels, PercentParametersReachTheRuntimeInPlugInUnits)
{
    g_runtime = Runtime::doubling;
    Unit unit(fakeDescription());
    AudioUnitParameterInfo info{};
    ASSERT_EQ(noErr, unit.parameterInfo(0, info));
    EXPECT_EQ(kAudioUnitParameterUnit_Percent, info.unit);
    EXPECT_EQ(25.0f, info.defaultValue);
    EXPECT_EQ(25.0f, unit.parameter(0));
    ASSERT_EQ(noErr, unit.setParameter(0, 40.0f));
    Brevane::AUControllerIntf* effect = nullptr;
    ASSERT_EQ(noErr, unit.property(Brevane::AUTest::kControllerProperty, effect));
    // The controller interface read through the property is cast down to AUPlugIn to read the
    // value on the plug-in side.
    EXPECT_FLOAT_EQ(0.4f, dynamic_cast<Brevane::AUPlugIn*>(effect)->parameterValue(0));
}

}

// Outside the anonymous namespace, so it has external linkage and can be called by name from other
// translation units; each call returns a new FakePlugIn.
Brevane::PlugIn* createPlugIn()
{
    return new FakePlugIn();
}
