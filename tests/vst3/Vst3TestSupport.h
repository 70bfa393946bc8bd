#pragma once
// Shared pieces of the end-to-end tests: the loaded bundle, and a decoder of saved processor states.

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Kestrix/backends/vst3/VST3State.h"
#include "tests/support/vst3host/Vst3Host.h"

namespace Brevane::Vst3Test {

// The bundle, loaded once per test process and kept loaded.
TestHost::Module& module();

// The processor state that bytes saved by getState hold; fails the test when they cannot be read.
ProcessorState decodeProcessorState(const std::vector<char>& bytes);

// Parameter identifiers of the product.
constexpr Steinberg::Vst::ParamID kBypassId = 0;
constexpr Steinberg::Vst::ParamID kFirstMeterId = 8;
constexpr Steinberg::Vst::ParamID kProgramId = 12;

class InstanceTest : public ::testing::Test {
protected:
    void SetUp() override { instance = std::make_unique<TestHost::Instance>(module()); }
    void TearDown() override { instance.reset(); }

    std::unique_ptr<TestHost::Instance> instance;
};

}
