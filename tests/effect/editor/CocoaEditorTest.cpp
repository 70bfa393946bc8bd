// The editor in its Cocoa host view inside a stand-in window: synthetic mouse events, the host view's
// timer on the main run loop under the test clock, redraws requested from another thread, the update
// offer when the host view adopts the editor, and a PNG of the window.

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AppKit/AppKit.h"
#include "CoreFoundation/CFRunLoopTesting.h"
#include "platform/CoreGraphics/CGBitmapContext.h"
#include "platform/CoreGraphics/CGStandIn.h"
#include "tests/effect/editor/EditorFixture.h"
#include "tests/support/update_seams/UpdateSeams.h"
#include "ui/ImagePack.h"
#include "ui/cocoa/HostViewCocoa.h"

using namespace Brevane;

namespace EditorTest {

namespace {

using Log = std::vector<std::string>;
constexpr float kHeight = 383;

uint32_t packPixel(const char* name, unsigned x, unsigned y)
{
    ImagePackEntry e;
    findImagePackEntry(imagePackData(), imagePackSize(), name, e);
    const unsigned char* p = e.pixels + (static_cast<size_t>(e.height - 1 - y) * e.width + x) * 4;
    return static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

class CocoaEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CFRunLoopTestSetClock(1000000.0);
        offerUpdate("1.3.8");
        TestSupport::recordedUpdateDialogs().clear();
        window = new NSWindow(NSMakeRect(0, 0, 305, kHeight), NSTitledWindowMask, NSBackingStoreBuffered, false);
        host = new HostViewCocoa(window->contentView());
        window->makeKeyAndOrderFront(nullptr);
    }
    void TearDown() override
    {
        // As a platform view does: the editor goes before the host view, both before the proxy.
        if (editor) {
            host->removeChild(editor);
            delete editor;
        }
        delete host;
        window->close();
        CFRunLoopTestPump();
        CFRunLoopTestUseSystemClock();
        pool->drain();
    }
    void open()
    {
        editor = createOrvekView(&proxy);
        host->addChild(editor);
        proxy.log.clear();
    }
    // An event at a point of the editor's y-down space.
    void send(NSEventType type, float x, float y, NSInteger clicks = 1)
    {
        window->sendEvent(
            NSEvent::mouseEventWithType_location_modifierFlags_timestamp_windowNumber_context_eventNumber_clickCount_pressure(
                type, NSMakePoint(x, kHeight - y), 0, 0, window->windowNumber(), nullptr, 0, clicks, 1));
    }
    void click(float x, float y, NSInteger clicks = 1)
    {
        send(NSLeftMouseDown, x, y, clicks);
        send(NSLeftMouseUp, x, y, clicks);
    }
    void doubleClick(float x, float y)
    {
        click(x, y, 1);
        click(x, y, 2);
    }
    // The run loop's clock moves on and the main run loop turns: the meter timer fires when due.
    void runFor(double seconds)
    {
        CFRunLoopTestAdvanceClock(seconds);
        CFRunLoopTestPump();
    }
    uint32_t pixel(size_t x, size_t y)
    {
        CGContextRef c = window->graphicsContext()->CGContext();
        const auto* data = static_cast<const unsigned char*>(CGBitmapContextGetData(c));
        return reinterpret_cast<const uint32_t*>(data + CGBitmapContextGetBytesPerRow(c) * y)[x];
    }

    NSAutoreleasePool* pool = new NSAutoreleasePool;
    FakeProxy proxy;
    NSWindow* window = nullptr;
    HostViewCocoa* host = nullptr;
    OrvekView* editor = nullptr;
};

TEST_F(CocoaEditorTest, SlidersAndTogglesByMouse)
{
    open();
    // The input gain knob dragged 20 pixels up.
    send(NSLeftMouseDown, 33, 246);
    send(NSLeftMouseDragged, 33, 236);
    send(NSLeftMouseDragged, 33, 226);
    send(NSLeftMouseUp, 33, 226);
    const float gain = proxy.effectParameter("InputGain").value();
    EXPECT_NEAR(gain, 12.0f * 20 / 146, 1e-4);
    EXPECT_EQ(proxy.log.front(), "begin InputGain");
    EXPECT_EQ(proxy.log.back(), "end InputGain");
    EXPECT_EQ(editor->inputGain().valueText().text(), "1.6");

    // A double click on the knob: the second press resets to 0 dB inside one edit.
    proxy.log.clear();
    const Rect knob = editor->inputGain().slider().knob();
    doubleClick((left(knob) + right(knob)) / 2, (top(knob) + bottom(knob)) / 2);
    EXPECT_EQ(proxy.log, (Log{"begin InputGain", "end InputGain", "begin InputGain", "set InputGain 0", "end InputGain"}));

    // Every toggle, each with one click.
    proxy.log.clear();
    for (float x : {33.0f, 75.0f, 132.0f, 173.0f, 231.0f, 273.0f})
        click(x, 95);
    EXPECT_EQ(editor->inToggle().value(), 0.0f);
    EXPECT_EQ(editor->phaseToggle().value(), 1.0f);
    EXPECT_EQ(editor->second().toggle().value(), 1.0f);
    EXPECT_EQ(editor->third().toggle().value(), 1.0f);
    EXPECT_EQ(editor->serialToggle().value(), 1.0f);
    EXPECT_EQ(editor->abToggle().value(), 1.0f);
    EXPECT_EQ(proxy.effectParameter("In").value(), 0.0f);
    EXPECT_EQ(proxy.effectParameter("Phase").value(), 1.0f);
    EXPECT_EQ(proxy.effectParameter("Serial").value(), 1.0f);
    EXPECT_EQ(proxy.currentProgram(), 1);
}

TEST_F(CocoaEditorTest, MetersTickOnTheMainRunLoopAndFall)
{
    open();
    runFor(0.04); // the first tick starts the ballistics' clock
    proxy.meters[0][0] = 0.8f;
    proxy.meters[1][1] = 1.1f;
    runFor(0.04);
    EXPECT_FLOAT_EQ(editor->inputGain().meterView().leftBar().level(), 0.8f);
    EXPECT_TRUE(editor->outputGain().meterView().rightBar().clipped());
    EXPECT_EQ(editor->outputGain().peakText().text(), "0.80");
    // Ten more ticks of silence: 0.4 s at 1.2 per second.
    for (int i = 0; i < 10; ++i)
        runFor(0.04);
    EXPECT_NEAR(editor->inputGain().meterView().leftBar().level(), 0.8f - 0.48f, 1e-4);
    EXPECT_FLOAT_EQ(editor->inputGain().meterView().leftBar().peak(), 0.8f);

    // A double click on a clip lamp clears both sections.
    doubleClick(280, 141);
    EXPECT_FALSE(editor->outputGain().meterView().rightBar().clipped());
    EXPECT_EQ(editor->outputGain().peakText().text(), "-inf");
    EXPECT_EQ(editor->inputGain().peakText().text(), "-inf");
}

TEST_F(CocoaEditorTest, RedrawRequestedFromAnotherThreadRepaintsOnTheMainRunLoop)
{
    open();
    window->display();
    const uint32_t background = pixel(5, 5);
    EXPECT_EQ(background, packPixel("Background", 5, 5));
    CGContextRef c = window->graphicsContext()->CGContext();
    CGContextSaveGState(c);
    CGContextSetRGBFillColor(c, 1, 0, 1, 1);
    CGContextFillRect(c, CGRectMake(0, 0, 305, kHeight));
    CGContextRestoreGState(c);
    ASSERT_NE(pixel(5, 5), background);

    std::thread([this] { host->invalidateRegion(Region(editor->frame())); }).join();
    window->displayIfNeeded();
    EXPECT_NE(pixel(5, 5), background); // nothing until the main run loop turns
    CFRunLoopTestPump();
    window->displayIfNeeded();
    EXPECT_EQ(pixel(5, 5), background);
}

TEST_F(CocoaEditorTest, AdoptingTheEditorOffersANewerVersion)
{
    offerUpdate("1.4");
    open();
    ASSERT_EQ(TestSupport::recordedUpdateDialogs().size(), 1u);
    EXPECT_EQ(TestSupport::recordedUpdateDialogs()[0].version, "1.4");
    EXPECT_EQ(TestSupport::recordedUpdateDialogs()[0].url, "https://example.invalid/lumivo");
}

TEST_F(CocoaEditorTest, WindowToPNG)
{
    proxy.storedUiValues["OrvekView:3rdEnable"] = 0;
    proxy.storedUiValues["OrvekView:3rd"] = 0.25f;
    open();
    runFor(0.04);
    proxy.effectParameter("InputGain").playIn(2.5f);
    proxy.effectParameter("OutputGain").playIn(-1.5f);
    proxy.effectParameter("2nd").playIn(0.4f);
    click(75, 95);
    proxy.meters[0][0] = 0.9f;
    proxy.meters[0][1] = 0.75f;
    proxy.meters[1][0] = 0.8f;
    proxy.meters[1][1] = 1.2f;
    runFor(0.04);
    proxy.meters[0][0] = 0.7f;
    proxy.meters[0][1] = 0.55f;
    proxy.meters[1][0] = 0.45f;
    proxy.meters[1][1] = 0.6f;
    runFor(0.04);

    window->display();
    const std::string path = std::string(LUMIVO_BINARY_DIR) + "/effect_editor_cocoa.png";
    ASSERT_TRUE(CGBitmapContextWritePNG(window->graphicsContext()->CGContext(), path.c_str())) << path;
    EXPECT_EQ(pixel(5, 5), packPixel("Background", 5, 5));
    EXPECT_EQ(pixel(59 + 3, 85 + 17), packPixel("TogglePhaseOn", 3, 17));
    EXPECT_EQ(pixel(157 + 3, 85 + 17), packPixel("Toggle3rdOff", 3, 17));
    EXPECT_EQ(pixel(275 + 5, 138 + 2), packPixel("LEDClip", 4, 1));
    EXPECT_EQ(pixel(116 + 15, 138 + 93 + 30), packPixel("SliderIndicator", 14, 30));
}

}

}
