// The edit controller driven directly over a small description: parameters, conversions, programs.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kestrix/backends/vst3/VST3Controller.h"
#include "tests/support/vst3host/HostObjects.h"

namespace Brevane {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Each test gets a controller made straight from the class's createInstance, initialized against a
// test host application and wired to a recording handler, so every edit it sends to the host can
// be read back and cleared by the test.
class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // owned adopts the reference createInstance returns without adding one, so the IPtr's
        // release on teardown is the only one.
        controller = owned(static_cast<IEditController*>(VST3Controller::createInstance(nullptr)));
        ASSERT_TRUE(controller);
        ASSERT_EQ(kResultOk, controller->initialize(&host));
        controller->setComponentHandler(&handler);
    }
    void TearDown() override
    {
        controller->setComponentHandler(nullptr);
        controller->terminate();
    }
    // The downcast holds because the controller always comes from VST3Controller::createInstance;
    // it reaches members outside the interface, such as currentValues and selectProgram.
    VST3Controller& self() { return *static_cast<VST3Controller*>(controller.get()); }

    TestHost::HostApplication host;
    TestHost::RecordingComponentHandler handler;
    IPtr<IEditController> controller;
};

TEST_F(ControllerTest, PercentDefaultIsThePlainDefaultInPercent)
{
    ParameterInfo info = {};
    ASSERT_EQ(kResultTrue, controller->getParameterInfo(3, info));
    EXPECT_EQ(3u, info.id);
    // With 100 steps the plain range spans 100 units, so the default of 0.25 traces to 0.25 × 100
    // = 25 plain.
    EXPECT_EQ(100, info.stepCount);
    EXPECT_DOUBLE_EQ(0.25, info.defaultNormalizedValue);
    EXPECT_DOUBLE_EQ(25.0, controller->normalizedParamToPlain(3, info.defaultNormalizedValue));
}

TEST_F(ControllerTest, SecondInitializePublishesNothingTwice)
{
    const int32 count = controller->getParameterCount();
    // The program parameter comes last, at id 1 + 3 + 4 = 8, which is why the program tests below
    // use that id.
    EXPECT_EQ(1 + 3 + 4 + 1, count);
    // Re-initializing, with or without a host context, must succeed and leave the parameter list
    // as it was, with no duplicates.
    EXPECT_EQ(kResultOk, controller->initialize(&host));
    EXPECT_EQ(kResultOk, controller->initialize(nullptr));
    EXPECT_EQ(count, controller->getParameterCount());

    // A host without context passes the base's own check twice.
    auto bare = owned(static_cast<IEditController*>(VST3Controller::createInstance(nullptr)));
    EXPECT_EQ(kResultOk, bare->initialize(nullptr));
    EXPECT_EQ(kResultOk, bare->initialize(nullptr));
    EXPECT_EQ(count, bare->getParameterCount());
    bare->terminate();
}

TEST_F(ControllerTest, HostValuesAreClampedAndNaNIgnored)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Host values are clamped before conversion: 1.7 on id 2 becomes 1.0 and so plain 6. It is
    // stored at index 1, because currentValues is indexed by id minus one.
    EXPECT_EQ(kResultOk, controller->setParamNormalized(2, 1.7));
    EXPECT_FLOAT_EQ(6.0f, (*self().currentValues())[1]);
    EXPECT_EQ(kResultOk, controller->setParamNormalized(2, nan));
    EXPECT_FLOAT_EQ(6.0f, (*self().currentValues())[1]);
    EXPECT_EQ(kResultOk, controller->setParamNormalized(3, -4.0));
    EXPECT_FLOAT_EQ(0.0f, (*self().currentValues())[2]);
    // A NaN program value leaves program 0 selected, and an unknown id such as 99 is still
    // answered with kResultOk.
    EXPECT_EQ(kResultOk, controller->setParamNormalized(8, nan));
    EXPECT_EQ(0u, self().currentProgram());
    EXPECT_EQ(kResultOk, controller->setParamNormalized(0, nan));
    EXPECT_TRUE(self().isBypassed());
    EXPECT_EQ(1.0, controller->getParamNormalized(0));
    EXPECT_EQ(kResultOk, controller->setParamNormalized(99, 0.5));
}

TEST_F(ControllerTest, ProgramSwitchEchoesTheNewProgramToTheHost)
{
    const ParamID program = 3 + 4 + 1;
    ASSERT_EQ(kResultOk, controller->setParamNormalized(2, 0.75));
    handler.clear();
    // 0.5 selects program 8. The switch carries the edited 3.0 into program 8 and marks that
    // program as no longer pristine.
    ASSERT_EQ(kResultOk, controller->setParamNormalized(program, 0.5));
    EXPECT_EQ(8u, self().currentProgram());
    EXPECT_FALSE(self().isProgramPristine(8));
    EXPECT_FLOAT_EQ(3.0f, (*self().currentValues())[1]);
    std::vector<ParamID> ids;
    for (const auto& edit : handler.performed())
        ids.push_back(edit.id);
    // The echo performs ids 0 to 3 in order and the program id last; ids 4 to 7 do not appear in
    // it.
    EXPECT_EQ((std::vector<ParamID>{0, 1, 2, 3, program}), ids);
    EXPECT_DOUBLE_EQ(0.5, handler.performed().back().value);

    // The top of the program range names no program: nothing switches and the host hears nothing.
    for (double top : {1.0, 0.999}) {
        handler.clear();
        EXPECT_EQ(kResultOk, controller->setParamNormalized(program, top));
        EXPECT_EQ(8u, self().currentProgram()) << top;
        EXPECT_TRUE(handler.events().empty()) << top;
    }

    handler.clear();
    // Selecting the program that is already current sends nothing. Selecting another one sends
    // events, and the first of them is for the program parameter.
    self().selectProgram(8);
    EXPECT_TRUE(handler.events().empty());
    self().selectProgram(1);
    EXPECT_EQ(1u, self().currentProgram());
    ASSERT_FALSE(handler.events().empty());
    EXPECT_EQ(program, handler.events().front().id);
}

TEST_F(ControllerTest, UIValuesAndPristinePrograms)
{
    // The stored 0.5 wins over either fallback, so the description already holds a UI value under
    // this key.
    EXPECT_EQ(0.5f, self().getUIValue("OrvekView:2nd", 0.5f));
    EXPECT_EQ(0.5f, self().getUIValue("OrvekView:2nd", 0.2f));
    EXPECT_TRUE(self().isProgramPristine(3));
    EXPECT_FALSE(self().isProgramPristine(0));
    // An index as high as 20 also reports pristine rather than failing.
    EXPECT_TRUE(self().isProgramPristine(20));
}

}
}
