// The plug-in view over a small description whose parameters the effect's editor does not know, so
// that making the editor fails: the view must answer the host and leave nothing behind.
#include <gtest/gtest.h>

#include "Kestrix/backends/vst3/VST3Controller.h"
#include "Kestrix/backends/vst3/VST3View.h"
#include "Kestrix/backends/vst3/VST3Wrapper.h"
#include "tests/support/vst3host/EditorWindow.h"
#include "tests/support/vst3host/HostObjects.h"

namespace Brevane {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Creates the controller as the host would, casting through IEditController, and initializes it
// with the test host; TearDown skips it when a test has already released it and set it to null.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controller = static_cast<VST3Controller*>(
            static_cast<IEditController*>(VST3Controller::createInstance(nullptr)));
        ASSERT_TRUE(controller);
        ASSERT_EQ(kResultOk, controller->initialize(&host));
    }
    void TearDown() override
    {
        if (controller) {
            controller->terminate();
            controller->release();
        }
    }

    TestHost::TestClock clock;
    TestHost::HostApplication host;
    VST3Controller* controller = nullptr;
};

TEST_F(ViewTest, OnlyTheEditorTypeMakesAView)
{
    // Only the exact type "editor" makes a view; null and "Editor" give null. Each view registers
    // one wrapper with the controller, and the view's last release, returning 0, removes it again.
    EXPECT_EQ(nullptr, controller->createView(nullptr));
    EXPECT_EQ(nullptr, controller->createView("Editor"));
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(1u, controller->wrappers().size());
    IPlugView* asked = nullptr;
    // queryInterface returns the same pointer with a reference added, which is released at once so
    // the count stays at one.
    EXPECT_EQ(kResultOk, view->queryInterface(IPlugView::iid, reinterpret_cast<void**>(&asked)));
    EXPECT_EQ(view, asked);
    asked->release();
    auto* object = static_cast<VST3View*>(view);
    EXPECT_TRUE(object->isTypeOf("VST3View", false));
    EXPECT_TRUE(object->isTypeOf("FObject", true));
    EXPECT_FALSE(object->isTypeOf("FObject", false));
    EXPECT_EQ(0u, view->release());
    EXPECT_EQ(0u, controller->wrappers().size());
}

TEST_F(ViewTest, AnEditorThatCannotBeMadeLeavesNothingBehind)
{
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(nullptr, view);
    {
        TestHost::EditorWindow window(view);
        EXPECT_EQ(VST3View::kWidth, window.width());
        EXPECT_EQ(VST3View::kHeight, window.height());
        // The small description's parameters are unknown to the editor, so attaching fails with
        // kResultFalse, adds no child view and keeps no editor; resizing is refused too, yet
        // removal still succeeds.
        EXPECT_EQ(kResultFalse, window.attach());
        EXPECT_EQ(0u, window.childViewCount());
        EXPECT_EQ(nullptr, static_cast<VST3View*>(view)->editor());
        ViewRect size(0, 0, VST3View::kWidth, VST3View::kHeight);
        EXPECT_EQ(kResultFalse, view->onSize(&size));
        EXPECT_EQ(kResultOk, view->removed());
    }
    view->release();
}

TEST_F(ViewTest, TheProxyOutlivesEachAttachment)
{
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(nullptr, view);
    // The wrapper and its UI parameter are taken before any attachment, so the checks after two
    // attach and remove cycles show they outlived both.
    VST3Wrapper* wrapper = static_cast<VST3View*>(view)->wrapper();
    PlugInWrapper::Parameter* enable = wrapper->uiParameter("OrvekView", "2ndEnable", 0.0f, 0.0f, 1.0f);
    enable->setValue(1.0f);
    ASSERT_EQ(kResultOk, controller->setParamNormalized(5, 0.95)); // meter 0, right
    {
        TestHost::EditorWindow window(view);
        window.attach();
        EXPECT_EQ(kResultOk, view->removed());
        window.attach();
        EXPECT_EQ(kResultOk, view->removed());
    }
    EXPECT_EQ(wrapper, static_cast<VST3View*>(view)->wrapper());
    EXPECT_EQ(enable, wrapper->uiParameter("OrvekView", "2ndEnable", 0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(1.0f, enable->value());
    EXPECT_GE(wrapper->readMeter(0, 1), 1.0f);
    view->release();
}

TEST_F(ViewTest, TheViewKeepsItsControllerAlive)
{
    IPlugView* view = controller->createView("editor");
    ASSERT_NE(nullptr, view);
    VST3Wrapper* wrapper = static_cast<VST3View*>(view)->wrapper();
    // After the host's terminate and last release the wrapper still reads Amount's default 0.25
    // and takes an edit, so the view must hold its own reference to the controller.
    controller->terminate();
    controller->release(); // the host's last reference
    controller = nullptr;

    // The proxy still reaches a live controller.
    EXPECT_FLOAT_EQ(0.25f, wrapper->parameter("Amount")->value());
    wrapper->parameter("Amount")->setValue(0.5f);
    EXPECT_FLOAT_EQ(0.5f, wrapper->parameter("Amount")->value());
    ViewRect size;
    EXPECT_EQ(kResultOk, view->getSize(&size));
    EXPECT_EQ(0u, view->release());
}

}
}
