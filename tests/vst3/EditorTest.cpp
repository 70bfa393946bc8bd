// The built bundle's editor as a Mac host opens it: a view from the controller, an NSView of the size it
// reports, attached, the main run loop pumped; clicks on the editor reach the host, host values and the
// processor's meters reach the editor, and views come and go in every order a host may choose.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pluginterfaces/gui/iplugview.h"
#include "tests/support/vst3host/EditorWindow.h"
#include "tests/vst3/Vst3TestSupport.h"

namespace Brevane::Vst3Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using TestHost::EditorWindow;
using TestHost::ParameterChanges;
using Kind = TestHost::RecordingComponentHandler::Kind;
using TestSupport::kInToggle;
using TestSupport::kInputMeter;
using TestSupport::kPhaseToggle;
using TestSupport::kSecondToggle;

// These are the ids of the parameters edited by the kInToggle, kSecondToggle and kPhaseToggle
// regions; the tests find each click's edits in the handler log by these ids.
constexpr ParamID kInId = 1;
constexpr ParamID kSecondId = 4;
constexpr ParamID kPhaseId = 7;

// A ViewPtr gives back the reference that createView returned by calling release, never delete,
// because the view is reference counted.
struct ViewRelease {
    void operator()(IPlugView* view) const { view->release(); }
};
using ViewPtr = std::unique_ptr<IPlugView, ViewRelease>;

class EditorTest : public InstanceTest {
protected:
    ViewPtr makeView()
    {
        IPlugView* view = instance->controller()->createView("editor");
        // EXPECT is used rather than ASSERT because gtest's ASSERT macros only work in functions
        // returning void; a null view is still wrapped and returned.
        EXPECT_NE(nullptr, view);
        return ViewPtr(view);
    }

    // One block of loud audio through the processor; its meter values go to the controller as a host
    // passes output parameter changes on.
    void playLoudBlock()
    {
        // Two channels of 512 samples hold a sine wave at 0.9 amplitude, loud enough to move the
        // meters away from their quiet picture.
        std::vector<std::vector<float>> in(2, std::vector<float>(512)), out(2, std::vector<float>(512));
        for (size_t i = 0; i < 512; ++i)
            in[0][i] = in[1][i] = 0.9f * static_cast<float>(std::sin(0.05 * i));
        ParameterChanges changes;
        ASSERT_EQ(kResultOk, instance->process(in, out, nullptr, &changes));
        int meters = 0;
        for (int32 q = 0; q < changes.getParameterCount(); ++q) {
            IParamValueQueue* queue = changes.getParameterData(q);
            int32 offset = 0;
            ParamValue value = 0;
            // Only the last point of each queue is forwarded, as the block's final value; the
            // kResultTrue check skips any queue whose last point cannot be read.
            if (queue && queue->getPoint(queue->getPointCount() - 1, offset, value) == kResultTrue) {
                instance->controller()->setParamNormalized(queue->getParameterId(), value);
                // Meter ids lie in the range from kFirstMeterId up to, but not including,
                // kProgramId. The comparison adds 1 or 0 for each forwarded queue.
                meters += queue->getParameterId() >= kFirstMeterId && queue->getParameterId() < kProgramId;
            }
        }
        // Without at least one meter queue, the later pixel comparisons of the meter area would
        // prove nothing.
        EXPECT_GT(meters, 0);
    }

    // Returns the handler's logged events for one id, keeping their order, so a click's begin,
    // perform and end can be checked in sequence.
    std::vector<TestHost::RecordingComponentHandler::Event> editsOf(ParamID id)
    {
        std::vector<TestHost::RecordingComponentHandler::Event> found;
        for (const auto& e : instance->handler().events())
            if (e.id == id)
                found.push_back(e);
        return found;
    }

    TestHost::TestClock clock;
};

TEST_F(EditorTest, AttachesRunsRedrawsAndDetaches)
{
    ViewPtr view = makeView();
    EditorWindow window(view.get());
    // The window takes its size from the view's getSize, which reports a fixed 305 by 383 editor.
    EXPECT_EQ(305, window.width());
    EXPECT_EQ(383, window.height());
    ASSERT_EQ(kResultOk, window.attach());
    EXPECT_EQ(1u, window.childViewCount());
    // The main run loop is pumped for 0.2 s so the editor draws before its pixels are read.
    window.run(0.2);

    // The background bitmap fills the editor: no pixel keeps the window's own grey.
    const std::vector<uint32_t> all = window.pixels(0, 0, 305, 383);
    // Only the low 24 RGB bits are compared with the window's grey, ignoring the top byte. The 1 %
    // limit on 305 × 383 = 116815 pixels allows at most 1168 grey ones.
    const size_t grey = std::count_if(all.begin(), all.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0xEDEDED; });
    EXPECT_LT(grey, all.size() / 100);
    // The snapshot is written to the directory the build passes in as LUMIVO_TEST_OUTPUT_DIR.
    EXPECT_TRUE(window.writePNG(std::string(LUMIVO_TEST_OUTPUT_DIR) + "/vst3_editor.png"));

    EXPECT_EQ(kResultOk, view->removed());
    EXPECT_EQ(0u, window.childViewCount());
}

TEST_F(EditorTest, ClicksReachTheHostAsEditsOfTheParameter)
{
    ViewPtr view = makeView();
    EditorWindow window(view.get());
    ASSERT_EQ(kResultOk, window.attach());
    window.run(0.05);
    // The log is cleared after attaching and drawing, so only the click's events are counted.
    instance->handler().clear();

    window.click(kInToggle.centerX(), kInToggle.centerY());
    const auto in = editsOf(kInId);
    ASSERT_EQ(3u, in.size());
    EXPECT_EQ(Kind::begin, in[0].kind);
    EXPECT_EQ(Kind::perform, in[1].kind);
    // In defaults to normalized 1.0, so a single click performs 0.0 and the controller's own value
    // follows.
    EXPECT_EQ(0.0, in[1].value); // "In" starts on
    EXPECT_EQ(Kind::end, in[2].kind);
    EXPECT_EQ(0.0, instance->controller()->getParamNormalized(kInId));

    window.click(kPhaseToggle.centerX(), kPhaseToggle.centerY());
    const auto phase = editsOf(kPhaseId);
    ASSERT_EQ(3u, phase.size());
    EXPECT_EQ(1.0, phase[1].value);
    EXPECT_EQ(1.0, instance->controller()->getParamNormalized(kPhaseId));
    EXPECT_EQ(kResultOk, view->removed()); // a host detaches before it closes the window
}

TEST_F(EditorTest, HostValuesAndProcessorMetersReachTheEditor)
{
    // Processing is started at 44100 Hz with blocks of at most 512 samples, so playLoudBlock can
    // run later.
    instance->start(44100, 512);
    ViewPtr view = makeView();
    EditorWindow window(view.get());
    ASSERT_EQ(kResultOk, window.attach());
    window.run(0.1);
    // These are the pictures of the toggle and the meter before any change; the later assertions
    // only need them to differ.
    const auto phaseOff = window.pixels(kPhaseToggle);
    const auto meterQuiet = window.pixels(kInputMeter);

    instance->handler().clear();
    ASSERT_EQ(kResultOk, instance->controller()->setParamNormalized(kPhaseId, 1.0));
    // The run loop is pumped so the editor redraws from the host value before the pixels are
    // compared.
    window.run(0.05);
    EXPECT_NE(phaseOff, window.pixels(kPhaseToggle));
    EXPECT_TRUE(instance->handler().events().empty()); // nothing echoed back to the host

    playLoudBlock();
    window.run(0.1);
    EXPECT_NE(meterQuiet, window.pixels(kInputMeter));
    EXPECT_TRUE(window.writePNG(std::string(LUMIVO_TEST_OUTPUT_DIR) + "/vst3_editor_metering.png"));
    EXPECT_EQ(kResultOk, view->removed());
}

TEST_F(EditorTest, ReattachingKeepsTheProxysUIValues)
{
    instance->start(44100, 512);
    ViewPtr view = makeView();
    EditorWindow window(view.get());
    ASSERT_EQ(kResultOk, window.attach());
    window.run(0.1);
    const auto meterQuiet = window.pixels(kInputMeter);
    // "2nd" at 50 %, then switched off in the editor: the section remembers 50 % as a UI value.
    ASSERT_EQ(kResultOk, instance->controller()->setParamNormalized(kSecondId, 0.5));
    window.run(0.05);
    window.click(kSecondToggle.centerX(), kSecondToggle.centerY());
    ASSERT_FALSE(editsOf(kSecondId).empty());
    EXPECT_EQ(0.0, instance->controller()->getParamNormalized(kSecondId));

    ASSERT_EQ(kResultOk, view->removed());
    EXPECT_EQ(0u, window.childViewCount());
    // The same IPlugView is attached a second time to the same parent.
    ASSERT_EQ(kResultOk, window.attach());
    window.run(0.05);
    instance->handler().clear();
    window.click(kSecondToggle.centerX(), kSecondToggle.centerY());
    ASSERT_FALSE(editsOf(kSecondId).empty());
    // The tolerance allows for the remembered value passing through a float UI value.
    EXPECT_NEAR(0.5, instance->handler().performed().back().value, 1e-6);

    // The new editor reads the same proxy's meter cells.
    playLoudBlock();
    window.run(0.1);
    EXPECT_NE(meterQuiet, window.pixels(kInputMeter));
    EXPECT_EQ(kResultOk, view->removed());
}

// Both views belong to one controller. A click in either one shows in the other after both run
// loops are pumped, while the host still sees the edit only once.
TEST_F(EditorTest, TwoViewsOnOneControllerEachGetTheOthersEdits)
{
    ViewPtr first = makeView();
    ViewPtr second = makeView();
    EditorWindow one(first.get()), two(second.get());
    ASSERT_EQ(kResultOk, one.attach());
    ASSERT_EQ(kResultOk, two.attach());
    one.run(0.05);
    two.run(0.05);
    const auto inOn = two.pixels(kInToggle);
    const auto phaseOff = one.pixels(kPhaseToggle);

    instance->handler().clear();
    one.click(kInToggle.centerX(), kInToggle.centerY());
    one.run(0.02);
    two.run(0.02);
    EXPECT_NE(inOn, two.pixels(kInToggle));
    EXPECT_EQ(one.pixels(kInToggle), two.pixels(kInToggle));
    EXPECT_EQ(3u, editsOf(kInId).size()); // once, from the editing view

    two.click(kPhaseToggle.centerX(), kPhaseToggle.centerY());
    one.run(0.02);
    two.run(0.02);
    EXPECT_NE(phaseOff, one.pixels(kPhaseToggle));
    EXPECT_EQ(two.pixels(kPhaseToggle), one.pixels(kPhaseToggle));
    EXPECT_EQ(3u, editsOf(kPhaseId).size());

    EXPECT_EQ(kResultOk, first->removed());
    EXPECT_EQ(kResultOk, second->removed());
}

TEST_F(EditorTest, SizesAndPlatformTypesAsSteinbergHostsAskThem)
{
    ViewPtr view = makeView();
    EditorWindow window(view.get());
    ViewRect size;
    // A null rectangle is refused rather than dereferenced.
    EXPECT_EQ(kResultFalse, view->getSize(nullptr));
    ASSERT_EQ(kResultOk, view->getSize(&size));
    EXPECT_EQ(0, size.left);
    EXPECT_EQ(0, size.top);
    EXPECT_EQ(305, size.right);
    EXPECT_EQ(383, size.bottom);
    EXPECT_EQ(kResultFalse, view->canResize());

    struct TypeCase {
        const char* type;
        tresult supported;
    };
    // Only NSView is accepted; the other platform names, an empty string and a null pointer are
    // all refused.
    const TypeCase types[] = {{kPlatformTypeNSView, kResultTrue},    {kPlatformTypeHIView, kResultFalse},
                              {kPlatformTypeX11EmbedWindowID, kResultFalse}, {kPlatformTypeHWND, kResultFalse},
                              {kPlatformTypeUIView, kResultFalse},   {"", kResultFalse},
                              {nullptr, kResultFalse}};
    for (const TypeCase& c : types) {
        const std::string name = c.type ? c.type : "(null)";
        EXPECT_EQ(c.supported, view->isPlatformTypeSupported(c.type)) << name;
        if (c.supported != kResultTrue) {
            // Attaching with a refused type fails and adds no child view to the window.
            EXPECT_EQ(kResultFalse, view->attached(window.parent(), c.type)) << name;
            EXPECT_EQ(0u, window.childViewCount()) << name;
        }
    }
    // A null parent is refused even with the supported type.
    EXPECT_EQ(kResultFalse, view->attached(nullptr, kPlatformTypeNSView));

    ViewRect exact(0, 0, 305, 383);
    EXPECT_EQ(kResultFalse, view->onSize(&exact)); // not attached yet
    ASSERT_EQ(kResultOk, window.attach());
    // A second attached call without removed in between still leaves exactly one child view.
    ASSERT_EQ(kResultOk, view->attached(window.parent(), kPlatformTypeNSView)); // again, without removed
    EXPECT_EQ(1u, window.childViewCount());

    struct SizeCase {
        ViewRect rect;
        tresult answer;
    };
    // With left at -big - 1, the lowest int32, right minus left would be 2^32 - 1, which overflows
    // int32; that rectangle must be refused.
    const int32 big = 0x7FFFFFFF;
    // Only a width of exactly 305 and a height of exactly 383 is accepted, at any offset: (10, 20,
    // 315, 403) and (-5, -5, 300, 378) both give 305 by 383. Wider, taller, empty and inverted
    // rectangles are refused.
    const SizeCase sizes[] = {
        {ViewRect(0, 0, 305, 383), kResultOk},          {ViewRect(10, 20, 315, 403), kResultOk},
        {ViewRect(-5, -5, 300, 378), kResultOk},        {ViewRect(0, 0, 400, 383), kResultFalse},
        {ViewRect(0, 0, 305, 384), kResultFalse},       {ViewRect(0, 0, 0, 0), kResultFalse},
        {ViewRect(305, 383, 0, 0), kResultFalse},       {ViewRect(-big - 1, -big - 1, big, big), kResultFalse},
    };
    for (const SizeCase& c : sizes) {
        ViewRect rect = c.rect;
        EXPECT_EQ(c.answer, view->onSize(&rect)) << c.rect.left << "," << c.rect.top << "," << c.rect.right;
        EXPECT_EQ(c.answer, view->checkSizeConstraint(&rect)) << c.rect.left;
        // checkSizeConstraint leaves the rectangle as it was and does not clamp it to the allowed
        // size.
        EXPECT_EQ(c.rect.right, rect.right); // never changed
    }
    EXPECT_EQ(kResultFalse, view->onSize(nullptr));
    EXPECT_EQ(kResultFalse, view->checkSizeConstraint(nullptr));
    // Wheel and key events are not handled, focus changes are accepted, and setFrame accepts a
    // null frame.
    EXPECT_EQ(kResultFalse, view->onWheel(1.0f));
    EXPECT_EQ(kResultFalse, view->onKeyDown('a', 0, 0));
    EXPECT_EQ(kResultFalse, view->onKeyUp('a', 0, 0));
    EXPECT_EQ(kResultOk, view->onFocus(true));
    EXPECT_EQ(kResultOk, view->setFrame(nullptr));
    // Calling removed twice succeeds both times and leaves no child view.
    EXPECT_EQ(kResultOk, view->removed());
    EXPECT_EQ(kResultOk, view->removed());
    EXPECT_EQ(0u, window.childViewCount());
}

// Destroy orders a host may choose, each with an attached editor that is clicked at the end of its life.
TEST_F(EditorTest, ViewsAndControllerGoInAnyOrder)
{
    // The four orders cover the view being released before or after detaching, and the controller
    // going first with or without a later removed.
    enum class Order { removedThenView, viewWhileAttached, controllerFirst, controllerFirstThenRemoved };
    for (Order order : {Order::removedThenView, Order::viewWhileAttached, Order::controllerFirst,
                        Order::controllerFirstThenRemoved}) {
        SCOPED_TRACE(static_cast<int>(order));
        // Each order gets its own instance so that the controller can be destroyed in the middle
        // of the case; the loaded module is shared.
        auto own = std::make_unique<TestHost::Instance>(module());
        IPlugView* view = own->controller()->createView("editor");
        ASSERT_NE(nullptr, view);
        auto window = std::make_unique<EditorWindow>(view);
        ASSERT_EQ(kResultOk, window->attach());
        window->run(0.05);
        switch (order) {
        case Order::removedThenView:
            EXPECT_EQ(kResultOk, view->removed());
            // A count of 0 shows the test held the view's last reference, so neither the window
            // nor the controller keeps one.
            EXPECT_EQ(0u, view->release());
            own.reset();
            break;
        case Order::viewWhileAttached:
            // Releasing an attached view takes it out of the window without any call to removed.
            EXPECT_EQ(0u, view->release());
            EXPECT_EQ(0u, window->childViewCount());
            own.reset();
            break;
        case Order::controllerFirst:
        case Order::controllerFirstThenRemoved:
            own.reset(); // terminated and released by the host while its view is still attached
            // A click on an editor whose controller is gone must be survived; its edit has no
            // handler left to reach.
            window->click(kInToggle.centerX(), kInToggle.centerY());
            window->run(0.05);
            if (order == Order::controllerFirstThenRemoved)
                EXPECT_EQ(kResultOk, view->removed());
            EXPECT_EQ(0u, view->release());
            EXPECT_EQ(0u, window->childViewCount());
            break;
        }
        // The window is destroyed only after the view has been released.
        window.reset();
    }
}

}
}
