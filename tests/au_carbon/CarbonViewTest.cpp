// The Carbon view component as a 32-bit Carbon host opens it: the effect's view list, the view component
// found and opened through its entry, its view created in a stand-in Carbon window, the main event loop
// pumped under the test clock. Clicks and drags reach the effect, its meters reach the editor, and the
// update window the editor opens answers each of its buttons.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <boost/optional.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "AudioUnit/AudioUnitCarbonView.h"
#include "CoreFoundation/CFRunLoopTesting.h"
#include "CoreGraphics/CGBitmapContext.h"
#include "CoreGraphics/CGStandIn.h"
#include "Kestrix/util/Files.h"
#include "LaunchServices/LaunchServices.h"
#include "platform/Carbon/Carbon.h"
#include "platform/Carbon/CarbonTesting.h"
#include "tests/au/AUTestSupport.h"
#include "update/UpdateFiles.h"

namespace Brevane::AUCarbonTest {
namespace {

using AUTest::Unit;

// Product number under which offerUpdate writes the answer file and removeUpdateFiles finds the
// support folder; the answer also carries it as productId.
constexpr int kProductId = 164;
// The In toggle edits parameter 0: the click test expects it to read 0 straight after the click,
// and the drag test copies it back from before so it is left out of the count of changed
// parameters.
constexpr AudioUnitParameterID kIn = 0;
// parameters() reads ids 0 through 6, so the drag test can find the one parameter the knob moved
// among all of them.
constexpr AudioUnitParameterID kParameterCount = 7;

// Editor areas (x, y, width, height), y down from its top-left.
struct Area {
    // Sizes are in editor pixels; pixels() returns w*h values row by row, so kInToggle (32 by 21)
    // gives 672 values.
    int x, y, w, h;
};
// Clicked at its centre with integer halves: x 17+16 = 33, y 85+10 = 95.
constexpr Area kInToggle{17, 85, 32, 21};
// Its 12 by 217 = 2604 pixels are compared before and after loud audio.
constexpr Area kInputMeter{59, 138, 12, 217};
// The drag presses here, moves to y 236 and is released at y 226, so the knob travels 20 pixels
// up.
constexpr int kInputKnobX = 33, kInputKnobY = 246;

// A Carbon window of the host with the effect's view in it.
class HostWindow {
public:
    // Follows a host's order: make the window, read one ComponentDescription from the effect's
    // view list, find and open that component, then create the view under the window's root. Steps
    // use EXPECT, so a failure is recorded and the constructor goes on; the create call's result
    // is kept in m_status for the test to assert.
    HostWindow(AudioUnit unit, bool compositing, Float32Point location = {0, 0})
        : m_location(location), m_compositing(compositing)
    {
        // ::Rect is top, left, bottom, right: the content is 500 by 500 with its top-left at
        // global (100, 100), the offset global() adds.
        const ::Rect content{100, 100, 600, 600};
        EXPECT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, compositing ? WindowAttributes(kWindowCompositingAttribute) : 0u,
                                         &content, &m_window));
        ComponentDescription offered{};
        // There is room for exactly one description, so only the first view offered is opened.
        UInt32 size = sizeof offered;
        EXPECT_EQ(noErr, AudioUnitGetProperty(unit, kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0,
                                              &offered, &size));
        EXPECT_EQ(kAudioUnitCarbonViewComponentType, offered.componentType);
        // A null start component makes the search begin at the first registered component.
        Component component = FindNextComponent(nullptr, &offered);
        EXPECT_NE(nullptr, component);
        EXPECT_EQ(noErr, OpenAComponent(component, &m_view));
        // In a compositing window the root covers the title bar: the content starts below it.
        if (compositing)
            m_location.y += kWindowTitleBarHeight;
        // Only the host's request: the sizing test expects the pane at the editor's own 305 by 383
        // regardless.
        const Float32Point wished{400, 400};
        // m_location goes in after the title-bar shift, so the pane's frame origin is the host's
        // location plus kWindowTitleBarHeight when compositing.
        m_status = AudioUnitCarbonViewCreate(m_view, unit, m_window, HIViewGetRoot(m_window), &m_location, &wished, &m_pane);
    }
    // Closes the view component before disposing the window, and each only if still held, so a
    // window already disposed through disposeWindow() is not disposed again.
    ~HostWindow()
    {
        if (m_view)
            CloseComponent(m_view);
        if (m_window)
            DisposeWindow(m_window);
    }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    OSStatus status() const { return m_status; }
    // The host closes its window before the view.
    void disposeWindow()
    {
        DisposeWindow(m_window);
        // With the handle cleared, run() no longer draws and the destructor no longer disposes it.
        m_window = nullptr;
    }
    AudioUnitCarbonView view() const { return m_view; }
    WindowRef window() const { return m_window; }
    ControlRef pane() const { return m_pane; }

    // The editor's point in the port's space (y down from the content's top-left).
    ::Point port(int x, int y) const
    {
        // With compositing, the location's y is ignored and rows count from the content's top;
        // every compositing host here sits at y 0. Without it, e.g. at location (20, 30), editor
        // point (33, 95) becomes v 30+95 = 125, h 20+33 = 53.
        const int top = m_compositing ? 0 : int(m_location.y);
        return ::Point{SInt16(top + y), SInt16(int(m_location.x) + x)};
    }
    ::Point global(int x, int y) const
    {
        const ::Point p = port(x, y);
        // Adds the content's top-left from the constructor: port point v 95, h 33 becomes global v
        // 195, h 133. Tracking events are queued in global points, clicks in port points.
        return ::Point{SInt16(100 + p.v), SInt16(100 + p.h)};
    }
    void click(int x, int y) { CarbonTestClick(m_window, port(x, y), 1, 0); }
    // A press at the start, dragged through each point, released at the last.
    void drag(int x, int y, const std::vector<std::pair<int, int>>& through)
    {
        // Moves are queued before the click that starts the press, to be taken in order; only the
        // last is a mouse-up, so two points give one drag and then the release.
        for (size_t i = 0; i < through.size(); ++i)
            CarbonTestQueueTracking(global(through[i].first, through[i].second),
                                    i + 1 == through.size() ? kMouseTrackingMouseUp : kMouseTrackingMouseDragged, 0);
        CarbonTestClick(m_window, port(x, y), 1, 0);
    }
    // Moves the test clock on in steps of 0.01 s, pumping the main run loop at each, then draws.
    void run(double seconds)
    {
        // Each step advances the test clock before pumping, so work due within that 0.01 s can run
        // in the pump; run(0.1) makes about ten steps.
        for (double t = 0; t < seconds; t += 0.01) {
            CFRunLoopTestAdvanceClock(0.01);
            CFRunLoopTestPump();
        }
        // Once disposeWindow() has cleared the window, only the pumping is done.
        if (m_window)
            CarbonTestDrawWindow(m_window);
    }
    // The pixels of an editor area as last drawn (0xAARRGGBB).
    std::vector<uint32_t> pixels(const Area& a) const
    {
        // Reads the bitmap as last drawn, so run() must follow a change before pixels are
        // compared. Each pixel is 4 bytes at row p.v, column p.h; memcpy copies them without an
        // aligned uint32_t read from the byte buffer.
        CGContextRef bitmap = CarbonTestWindowBitmap(m_window);
        const auto* data = static_cast<const uint8_t*>(CGBitmapContextGetData(bitmap));
        const size_t stride = CGBitmapContextGetBytesPerRow(bitmap);
        std::vector<uint32_t> out;
        for (int y = 0; y < a.h; ++y)
            for (int x = 0; x < a.w; ++x) {
                const ::Point p = port(a.x + x, a.y + y);
                uint32_t pixel;
                std::memcpy(&pixel, data + size_t(p.v) * stride + size_t(p.h) * 4, 4);
                out.push_back(pixel);
            }
        return out;
    }
    bool writePNG(const std::string& path) { return CGBitmapContextWritePNG(CarbonTestWindowBitmap(m_window), path.c_str()); }

private:
    // The host's location after the title-bar shift; port() uses its x always and its y only
    // without compositing.
    Float32Point m_location;
    bool m_compositing;
    WindowRef m_window = nullptr;
    AudioUnitCarbonView m_view = nullptr;
    ControlRef m_pane = nullptr;
    // Stays -1 until AudioUnitCarbonViewCreate answers in the constructor.
    OSStatus m_status = -1;
};

// Open-URL handler of the fixture: appends each address to the vector given as context, so
// m_opened lists the URLs asked for, in order.
void recordAddress(const char* address, void* context)
{
    static_cast<std::vector<std::string>*>(context)->push_back(address);
}

class CarbonViewTest : public testing::Test {
protected:
    // The test clock is set to a fixed time so that only run() and the other explicit advances
    // move it; URL opens go to recordAddress; the live Carbon object count is noted for TearDown
    // to compare.
    void SetUp() override
    {
        CFRunLoopTestSetClock(1000000.0);
        LSSetOpenURLHandlerForTesting(recordAddress, &m_opened);
        m_objects = CarbonTestLiveObjectCount();
    }
    // The unit is released first so the effect and its editor are gone before the counts are
    // checked; the handler is removed and the update files are deleted so the next test starts
    // with no offer. No window, extra Carbon object or event-loop timer may outlive a test.
    void TearDown() override
    {
        unit.reset();
        LSSetOpenURLHandlerForTesting(nullptr, nullptr);
        removeUpdateFiles();
        EXPECT_EQ(nullptr, FrontWindow()) << "every window and dialog is gone";
        EXPECT_EQ(m_objects, CarbonTestLiveObjectCount());
        EXPECT_EQ(0, CarbonTestEventLoopTimerCount());
        CFRunLoopTestUseSystemClock();
    }

    // Values of ids 0 to 6 in id order, so two calls compare index by index.
    std::vector<float> parameters()
    {
        std::vector<float> values;
        for (AudioUnitParameterID id = 0; id < kParameterCount; ++id)
            values.push_back(unit->parameter(id));
        return values;
    }
    // Loud audio through the initialized effect, so its meters have peaks to show.
    void playLoud()
    {
        // A 0.9-amplitude sine stepping 0.05 radians per sample, the same on both channels, 512
        // frames.
        AUTest::Channels input(2, std::vector<float>(512));
        for (size_t i = 0; i < 512; ++i)
            input[0][i] = input[1][i] = 0.9f * static_cast<float>(std::sin(0.05 * i));
        unit->renderAll(input, 512);
    }
    // The answer file of a check that found version 9.9.9.
    static void offerUpdate()
    {
        boost::property_tree::ptree answer;
        answer.put("productId", kProductId);
        answer.put("version", "9.9.9");
        answer.put("title", "Lumivo 9.9.9");
        answer.put("message", "Lumivo 9.9.9 is available.");
        answer.put("changes", "{\\rtf1 Faster.}");
        answer.put("url", "https://example.invalid/dl");
        // ASSERT_TRUE in a void helper returns only from the helper; the calling test goes on.
        ASSERT_TRUE(saveAnswerFile(kProductId, answer));
    }
    static void removeUpdateFiles()
    {
        // The folder string is freed with std::free once both paths are built. std::remove's
        // result is ignored, so a file that is not there is no error.
        char* folder = supportDirectoryPath(kProductId);
        ASSERT_TRUE(folder);
        std::remove((std::string(folder) + "/swupdate").c_str());
        std::remove((std::string(folder) + "/" + kSkipFileName).c_str());
        std::free(folder);
    }

    // A unique_ptr so that TearDown can close the unit before its leak and window checks.
    std::unique_ptr<Unit> unit = std::make_unique<Unit>();
    std::vector<std::string> m_opened;
    int m_objects = 0;
};

// For each case a fresh host must size the pane to the editor's 305 by 383, place it at the host's
// location (plus the title bar when compositing) and draw it: fewer than a tenth of the 116,815
// pixels, that is under 11,681, may be white.
TEST_F(CarbonViewTest, TheViewSizesItsPaneToTheEditorAtTheHostsLocation)
{
    const struct {
        bool compositing;
        Float32Point location;
    } cases[] = {{true, {0, 0}}, {false, {0, 0}}, {false, {20, 30}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.compositing << " " << c.location.x << "," << c.location.y);
        HostWindow host(unit->get(), c.compositing, c.location);
        ASSERT_EQ(noErr, host.status());
        ASSERT_NE(nullptr, host.pane());
        HIRect frame{};
        HIViewGetFrame(host.pane(), &frame);
        EXPECT_EQ(305, frame.size.width);
        EXPECT_EQ(383, frame.size.height);
        EXPECT_EQ(c.location.x, frame.origin.x);
        EXPECT_EQ(c.location.y + (c.compositing ? kWindowTitleBarHeight : 0), frame.origin.y);
        host.run(0.1);
        const std::vector<uint32_t> all = host.pixels(Area{0, 0, 305, 383});
        // Only the RGB bits are tested, so a white pixel counts whatever its alpha.
        const size_t blank = std::count_if(all.begin(), all.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0xFFFFFF; });
        EXPECT_LT(blank, all.size() / 10) << "the editor fills its pane";
    }
}

TEST_F(CarbonViewTest, ClicksAndDragsEditTheEffectAndItsMetersShowItsPeaks)
{
    unit->start(2);
    HostWindow host(unit->get(), true);
    ASSERT_EQ(noErr, host.status());
    host.run(0.2);
    const std::vector<float> before = parameters();
    const auto quiet = host.pixels(kInputMeter);
    const auto inOn = host.pixels(kInToggle);

    // The parameter is checked at once with no run; run(0.05) then lets the toggle redraw before
    // its pixels are compared.
    host.click(kInToggle.x + kInToggle.w / 2, kInToggle.y + kInToggle.h / 2);
    EXPECT_EQ(0.0f, unit->parameter(kIn));
    host.run(0.05);
    EXPECT_NE(inOn, host.pixels(kInToggle));

    // The input gain knob dragged 20 pixels up.
    host.drag(kInputKnobX, kInputKnobY, {{kInputKnobX, kInputKnobY - 10}, {kInputKnobX, kInputKnobY - 20}});
    std::vector<float> after = parameters();
    // Without this, the toggle's change from the click would count as a second changed parameter.
    after[kIn] = before[kIn];
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] != before[i]) {
            ++changed;
            // 20 pixels of a 146-pixel travel over 12 units: 12 * 20 / 146 ≈ 1.6438.
            EXPECT_NEAR(12.0f * 20 / 146, after[i], 1e-4);
        }
    EXPECT_EQ(1, changed);

    // The meters follow the effect's peaks at their timer's ticks.
    playLoud();
    host.run(0.1);
    EXPECT_NE(quiet, host.pixels(kInputMeter));
    // Only that the write succeeded is checked; the image goes to the configured test output
    // directory.
    EXPECT_TRUE(host.writePNG(std::string(LUMIVO_TEST_OUTPUT_DIR) + "/au_carbon_editor.png"));
}

// Presses a button of the update window and lets it go inside.
void press(WindowRef dialog, const char* signature)
{
    // The button's control ID is the first four characters of signature with id 0. The mouse-up is
    // queued at the content's top-left plus the button's frame centre, while the click uses the
    // centre alone, so press and release both land on the button.
    HIViewRef button = nullptr;
    ASSERT_EQ(noErr, HIViewFindByID(HIViewGetRoot(dialog),
                                    HIViewID{CarbonFourCC({signature[0], signature[1], signature[2], signature[3], 0}), 0},
                                    &button));
    HIRect f{};
    HIViewGetFrame(button, &f);
    ::Rect content{};
    GetWindowBounds(dialog, kWindowContentRgn, &content);
    // Centres are truncated to integers, e.g. a frame at x 200 and 81 wide gives h 240.
    const SInt16 h = SInt16(f.origin.x + f.size.width / 2), v = SInt16(f.origin.y + f.size.height / 2);
    CarbonTestQueueTracking(::Point{SInt16(content.top + v), SInt16(content.left + h)}, kMouseTrackingMouseUp, 0);
    CarbonTestClick(dialog, ::Point{v, h}, 1, 0);
}

// Each case starts from fresh update files and an empty URL list; creating the view must bring the
// update window in front, where it stays through 1.5 s. The pressed button must close it: inst
// opens only the download address, skip records version 9.9.9, late records a postpone time.
TEST_F(CarbonViewTest, AnOfferOpensTheUpdateWindowWhoseButtonsEachAct)
{
    const struct {
        const char* button;
        std::vector<std::string> opened;
        boost::optional<std::string> skipped;
        bool postponed;
    } cases[] = {
        {"inst", {"https://example.invalid/dl"}, boost::none, false},
        {"skip", {}, std::string("9.9.9"), false},
        {"late", {}, boost::none, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        removeUpdateFiles();
        offerUpdate();
        m_opened.clear();
        HostWindow host(unit->get(), true);
        ASSERT_EQ(noErr, host.status());
        WindowRef dialog = FrontWindow();
        ASSERT_NE(host.window(), dialog) << "the editor opened the update window";
        host.run(1.5);
        EXPECT_EQ(dialog, FrontWindow());
        press(dialog, c.button);
        EXPECT_EQ(host.window(), FrontWindow()) << "the button closed the update window";
        EXPECT_EQ(c.opened, m_opened);
        boost::optional<std::string> skipped;
        boost::optional<boost::posix_time::ptime> postponed;
        const bool written = readUpdateSkipFile(kProductId, skipped, postponed);
        // With no skip file read, the case must expect nothing skipped and nothing postponed.
        EXPECT_EQ(c.skipped, written ? skipped : boost::none);
        EXPECT_EQ(c.postponed, written && postponed.has_value());
    }
}

// The update window outlives the host's scope: once the view and window are gone it is still in
// front, and its skip button closes it, leaving no window at all.
TEST_F(CarbonViewTest, ClosingTheViewLeavesItsUpdateWindowWorking)
{
    offerUpdate();
    WindowRef dialog = nullptr;
    {
        HostWindow host(unit->get(), false);
        ASSERT_EQ(noErr, host.status());
        dialog = FrontWindow();
        ASSERT_NE(host.window(), dialog);
    }
    EXPECT_EQ(dialog, FrontWindow());
    press(dialog, "skip");
    EXPECT_EQ(nullptr, FrontWindow());
}

// After disposal the loop is pumped with the view still open and no window to draw; the destructor
// then closes the view alone, and TearDown checks that nothing is left.
TEST_F(CarbonViewTest, AWindowTheHostDisposedFirstLeavesTheViewToCloseAlone)
{
    for (bool compositing : {true, false}) {
        SCOPED_TRACE(compositing);
        HostWindow host(unit->get(), compositing);
        ASSERT_EQ(noErr, host.status());
        host.run(0.1);
        host.disposeWindow();
        host.run(0.1);
    }
}

// A second create on a view already open answers -1, a new view given a null parent answers
// paramErr, and one given itself as the effect answers -1; the pane stays null. The refused view
// must still take a listener and close.
TEST_F(CarbonViewTest, RefusedCreateCallsMakeNoEditor)
{
    HostWindow host(unit->get(), true);
    ASSERT_EQ(noErr, host.status());
    const Float32Point at{0, 0};
    ControlRef pane = nullptr;
    // A second view on the same instance would leave the first editor unowned.
    EXPECT_EQ(-1, AudioUnitCarbonViewCreate(host.view(), unit->get(), host.window(), HIViewGetRoot(host.window()), &at,
                                            &at, &pane));
    EXPECT_EQ(nullptr, pane);

    ComponentDescription offered{};
    UInt32 size = sizeof offered;
    ASSERT_EQ(noErr, AudioUnitGetProperty(unit->get(), kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0,
                                          &offered, &size));
    AudioUnitCarbonView view = nullptr;
    ASSERT_EQ(noErr, OpenAComponent(FindNextComponent(nullptr, &offered), &view));
    EXPECT_EQ(paramErr, AudioUnitCarbonViewCreate(view, unit->get(), host.window(), nullptr, &at, &at, &pane));
    // The view component is no effect: a proxy on it cannot join, and the host hears -1.
    EXPECT_EQ(-1, AudioUnitCarbonViewCreate(view, reinterpret_cast<AudioUnit>(view), host.window(),
                                            HIViewGetRoot(host.window()), &at, &at, &pane));
    EXPECT_EQ(nullptr, pane);
    EXPECT_EQ(noErr, AudioUnitCarbonViewSetEventListener(view, nullptr, nullptr));
    EXPECT_EQ(noErr, CloseComponent(view));
}

// Opened through the AudioComponent API, the view component claims only its two view selectors;
// effect selectors are refused, and calling one returns badComponentSelector. It still creates a
// pane in a compositing window.
TEST_F(CarbonViewTest, TheFactoryAnswersOnlyTheViewsSelectors)
{
    ComponentDescription offered{};
    UInt32 size = sizeof offered;
    ASSERT_EQ(noErr, AudioUnitGetProperty(unit->get(), kAudioUnitProperty_GetUIComponentList, kAudioUnitScope_Global, 0,
                                          &offered, &size));
    AudioComponentDescription description{};
    // Both description structs hold the same five 32-bit fields in the same order, so the bytes
    // carry over unchanged.
    std::memcpy(&description, &offered, sizeof description);
    AudioComponentInstance view = nullptr;
    ASSERT_EQ(noErr, AudioComponentInstanceNew(AudioComponentFindNext(nullptr, &description), &view));
    EXPECT_TRUE(AudioComponentInstanceCanDo(view, kAudioUnitCarbonViewCreateSelect));
    EXPECT_TRUE(AudioComponentInstanceCanDo(view, kAudioUnitCarbonViewSetEventListenerSelect));
    for (SInt16 selector : {kAudioUnitInitializeSelect, kAudioUnitGetPropertySelect, kAudioUnitRenderSelect})
        EXPECT_FALSE(AudioComponentInstanceCanDo(view, selector)) << selector;
    EXPECT_EQ(badComponentSelector, AudioUnitInitialize(view));

    const ::Rect content{100, 100, 600, 600};
    WindowRef window = nullptr;
    ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, kWindowCompositingAttribute, &content, &window));
    const Float32Point at{0, 22};
    ControlRef pane = nullptr;
    EXPECT_EQ(noErr, AudioUnitCarbonViewCreate(view, unit->get(), window, HIViewGetRoot(window), &at, &at, &pane));
    EXPECT_NE(nullptr, pane);
    EXPECT_EQ(noErr, AudioComponentInstanceDispose(view));
    DisposeWindow(window);
}

}
}
