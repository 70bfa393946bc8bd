// The editor over the real VST3 proxy and edit controller of the effect: user edits reach the host as
// VST3 edits, a second open editor follows them, and host automation moves the editor.

#include <memory>

#include <gtest/gtest.h>

#include "Kestrix/backends/vst3/VST3Controller.h"
#include "Kestrix/backends/vst3/VST3Wrapper.h"
#include "effect/OrvekPlugIn.h"
#include "effect/editor/OrvekView.h"
#include "tests/support/vst3host/HostObjects.h"
#include "tests/ui/TestHost.h"

using namespace Brevane;
using namespace Steinberg;
using namespace Steinberg::Vst;
using Kind = TestHost::RecordingComponentHandler::Kind;

PlugIn* createPlugIn() { return new OrvekPlugIn(); }

namespace {

// The VST3 identifiers of the effect's parameters: table order from 1.
constexpr ParamID kInputGain = 2, kSecond = 4, kPhase = 7;

// One open editor: its proxy registered with the controller, adopted by a window-less host view.
struct OpenEditor {
    OpenEditor(VST3Controller& controller) : controller(controller), wrapper(&controller)
    {
        controller.registerWrapper(&wrapper);
        view.reset(createOrvekView(&wrapper));
        window.addChild(view.get());
    }
    ~OpenEditor()
    {
        view.reset();
        controller.unregisterWrapper(&wrapper);
    }
    void click(float x, float y)
    {
        view->mouseDown(Point(x, y));
        view->mouseUp(Point(x, y));
    }

    VST3Controller& controller;
    VST3Wrapper wrapper;
    TestSupport::TestHost window;
    std::unique_ptr<OrvekView> view;
};

class VST3EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
    VST3Controller& self() { return *static_cast<VST3Controller*>(controller.get()); }

    TestHost::HostApplication host;
    TestHost::RecordingComponentHandler handler;
    IPtr<IEditController> controller;
};

TEST_F(VST3EditorTest, EditsReachTheHostAndTheOtherEditor)
{
    OpenEditor first(self()), second(self());
    handler.clear();

    // Drag the input gain knob 20 pixels up: +12 * 20 / 146 dB.
    first.view->mouseDown(Point(33, 246));
    first.view->mouseDragged(Point(33, 226));
    first.view->mouseUp(Point(33, 226));
    const auto& events = handler.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::begin);
    EXPECT_EQ(events[1].kind, Kind::perform);
    EXPECT_EQ(events[2].kind, Kind::end);
    for (const auto& e : events)
        EXPECT_EQ(e.id, kInputGain);
    const double gain = 12.0 * 20 / 146;
    EXPECT_NEAR(events[1].value, (gain + 6) / 12, 1e-4);
    // The other editor of the same effect follows.
    EXPECT_NEAR(second.view->inputGain().slider().value(), gain, 1e-4);
    EXPECT_EQ(second.view->inputGain().valueText().text(), "1.6");

    // Phase on.
    handler.clear();
    first.click(75, 95);
    ASSERT_EQ(handler.performed().size(), 1u);
    EXPECT_EQ(handler.performed()[0].id, kPhase);
    EXPECT_EQ(handler.performed()[0].value, 1.0);
    EXPECT_EQ(second.view->phaseToggle().value(), 1.0f);

    // The 2nd slider to 50 %: the amount goes to the host, the section switches on in both editors.
    handler.clear();
    first.view->mouseDown(Point(132, 319.5f));
    first.view->mouseDragged(Point(132, 246.5f));
    first.view->mouseUp(Point(132, 246.5f));
    ASSERT_FALSE(handler.performed().empty());
    EXPECT_EQ(handler.performed().back().id, kSecond);
    EXPECT_NEAR(handler.performed().back().value, 0.5, 1e-4);
    EXPECT_EQ(second.view->second().toggle().value(), 1.0f);
    EXPECT_EQ(second.view->second().valueText().text(), "50");
}

TEST_F(VST3EditorTest, HostAutomationAndProgramsMoveTheEditor)
{
    OpenEditor editor(self());
    handler.clear();
    controller->setParamNormalized(kInputGain, 0.75);
    EXPECT_FLOAT_EQ(editor.view->inputGain().slider().value(), 3.0f);
    EXPECT_EQ(editor.view->inputGain().valueText().text(), "3.0");
    controller->setParamNormalized(kSecond, 0.3);
    EXPECT_EQ(editor.view->second().toggle().value(), 1.0f);
    EXPECT_EQ(editor.view->second().valueText().text(), "30");
    EXPECT_TRUE(handler.performed().empty());

    // A/B: program B starts as a copy of A.
    editor.click(273, 95);
    EXPECT_EQ(self().currentProgram(), 1u);
    EXPECT_EQ(editor.view->abToggle().value(), 1.0f);
    EXPECT_FLOAT_EQ(editor.view->inputGain().slider().value(), 3.0f);
    editor.click(273, 95);
    EXPECT_EQ(self().currentProgram(), 0u);
    EXPECT_EQ(editor.view->abToggle().value(), 0.0f);
}

}
