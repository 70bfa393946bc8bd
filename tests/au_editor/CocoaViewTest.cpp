// The Cocoa view as a host opens it from the installed component: property 31, the view bundle loaded
// through NSBundle, the factory made by the offered class name, a view asked for and put in a window, the
// main run loop pumped. Clicks reach the host as gestured edits; host values, presets, other editors'
// UI values and the effect's meters reach the editor; the effect may go first; another build never joins.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppKit/AppKit.h"
#include "Kestrix/backends/au/AUControllerIntf.h"
#include "tests/au/AUTestSupport.h"
#include "tests/au_editor/AUEditorHost.h"
#include "tests/au_editor/OtherBuildUnit.h"

namespace Brevane::AUEditorTest {
namespace {

using AUTest::Unit;
using TestSupport::kInToggle;
using TestSupport::kInputMeter;
using TestSupport::kPhaseToggle;
using TestSupport::kSecondToggle;

constexpr AudioUnitParameterID kIn = 0;
constexpr AudioUnitParameterID kPhase = 6;

class CocoaViewTest : public testing::Test {
protected:
    CocoaViewTest()
    {
        EXPECT_TRUE(readCocoaViewOffer(unit->get(), offer));
        factory = std::make_unique<Factory>(offer);
    }
    ~CocoaViewTest() override
    {
        factory.reset();
        unit.reset();
        pool->drain();
    }

    AUControllerIntf* effect()
    {
        AUControllerIntf* controller = nullptr;
        EXPECT_EQ(noErr, unit->property(AUTest::kControllerProperty, controller));
        return controller;
    }
    std::unique_ptr<HostWindow> open()
    {
        NSView* view = factory->makeView(unit->get());
        EXPECT_NE(nullptr, view);
        return view ? std::make_unique<HostWindow>(view) : nullptr;
    }
    // Loud audio through the initialized effect, so its meters have peaks to show.
    void playLoud()
    {
        AUTest::Channels input(2, std::vector<float>(512));
        for (size_t i = 0; i < 512; ++i)
            input[0][i] = input[1][i] = 0.9f * static_cast<float>(std::sin(0.05 * i));
        unit->renderAll(input, 512);
    }

    TestClock clock;
    NSAutoreleasePool* pool = new NSAutoreleasePool;
    std::unique_ptr<Unit> unit = std::make_unique<Unit>();
    CocoaViewOffer offer;
    std::unique_ptr<Factory> factory;
};

TEST_F(CocoaViewTest, OpensFromTheComponentRunsRedrawsAndCloses)
{
    EXPECT_EQ("com_Brevane_Lumivo_AUCocoaEditorFactory_5be02f9", offer.className);
    EXPECT_NE(std::string::npos, offer.bundlePath.find("Lumivo.component/Contents/Resources/AUCocoaEditor.bundle"));
    ASSERT_NE(nullptr, factory->get());
    EXPECT_EQ(0u, factory->get()->interfaceVersion());
    EXPECT_EQ("Brevane: Lumivo", TestSupport::stringOf(factory->get()->description()));

    unit->start(2);
    std::unique_ptr<HostWindow> window = open();
    ASSERT_TRUE(window);
    EXPECT_EQ(305, NSWidth(window->view()->frame())) << "the size asked is ignored";
    EXPECT_EQ(383, NSHeight(window->view()->frame()));
    EXPECT_EQ(1u, effect()->registeredViews().size());
    window->run(0.2);
    const std::vector<uint32_t> all = window->pixels(0, 0, 305, 383);
    const size_t grey = std::count_if(all.begin(), all.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0xEDEDED; });
    EXPECT_LT(grey, all.size() / 100) << "the editor's background fills the view";
    playLoud();
    window->run(0.1);
    EXPECT_TRUE(window->writePNG(std::string(LUMIVO_TEST_OUTPUT_DIR) + "/au_cocoa_editor.png"));

    window.reset();
    EXPECT_TRUE(effect()->registeredViews().empty()) << "closing the window leaves the effect";
}

TEST_F(CocoaViewTest, ClicksSetTheEffectsParametersWithGesturesTheHostHears)
{
    std::unique_ptr<HostWindow> window = open();
    ASSERT_TRUE(window);
    window->run(0.05);
    HostListener host(unit->get(), 7);

    window->click(kInToggle.centerX(), kInToggle.centerY());
    EXPECT_EQ((std::vector<std::string>{"begin 0", "0=0.000000", "end 0"}), host.events);
    EXPECT_EQ(0.0f, unit->parameter(kIn));
    host.events.clear();
    window->click(kPhaseToggle.centerX(), kPhaseToggle.centerY());
    EXPECT_EQ((std::vector<std::string>{"begin 6", "6=1.000000", "end 6"}), host.events);
    EXPECT_EQ(1.0f, unit->parameter(kPhase));
}

TEST_F(CocoaViewTest, HostValuesAndPresetsReachTheEditor)
{
    std::unique_ptr<HostWindow> window = open();
    ASSERT_TRUE(window);
    window->run(0.2);
    const auto phaseOff = window->pixels(kPhaseToggle);

    // Automation as a host publishes it.
    const AudioUnitParameter phase{unit->get(), kPhase, kAudioUnitScope_Global, 0};
    ASSERT_EQ(noErr, AUParameterSet(nullptr, nullptr, &phase, 1.0f, 0));
    window->run(0.2);
    const auto phaseOn = window->pixels(kPhaseToggle);
    EXPECT_NE(phaseOff, phaseOn);

    // Program "A" keeps Phase on; "B" starts as a copy, is turned off there, and "A" brings it back.
    ASSERT_EQ(noErr, unit->selectPreset(1));
    ASSERT_EQ(noErr, AUParameterSet(nullptr, nullptr, &phase, 0.0f, 0));
    window->run(0.2);
    EXPECT_EQ(phaseOff, window->pixels(kPhaseToggle));
    ASSERT_EQ(noErr, unit->selectPreset(0));
    window->run(0.2);
    EXPECT_EQ(phaseOn, window->pixels(kPhaseToggle));
}

TEST_F(CocoaViewTest, TwoEditorsShareUIValuesAndEachHoldsItsOwnPeaks)
{
    unit->start(2);
    std::unique_ptr<HostWindow> one = open();
    std::unique_ptr<HostWindow> two = open();
    ASSERT_TRUE(one && two);
    EXPECT_EQ(2u, effect()->registeredViews().size());
    one->run(0.2);
    two->run(0.01);
    const auto secondOff = two->pixels(kSecondToggle);
    const auto quietOne = one->pixels(kInputMeter);
    const auto quietTwo = two->pixels(kInputMeter);

    one->click(kSecondToggle.centerX(), kSecondToggle.centerY());
    two->run(0.05);
    EXPECT_NE(secondOff, two->pixels(kSecondToggle)) << "a UI value edited in one editor shows in the other";
    EXPECT_EQ(1.0f, effect()->getUIValue("OrvekView:2ndEnable", -1.0f));

    // Whichever editor reads the effect's meter first, both show the peak.
    playLoud();
    one->run(0.05);
    two->run(0.01);
    EXPECT_NE(quietOne, one->pixels(kInputMeter));
    EXPECT_NE(quietTwo, two->pixels(kInputMeter));
}

TEST_F(CocoaViewTest, AnEffectDestroyedFirstLeavesItsEditorsDetachedAndWorking)
{
    unit->start(2);
    std::unique_ptr<HostWindow> one = open();
    std::unique_ptr<HostWindow> two = open();
    ASSERT_TRUE(one && two);
    one->run(0.1);
    unit.reset();
    // Timers, meters, clicks and a UI-value edit on a detached editor, then closing both.
    one->run(0.2);
    one->click(kInToggle.centerX(), kInToggle.centerY());
    one->click(kSecondToggle.centerX(), kSecondToggle.centerY());
    two->run(0.1);
    one.reset();
    two.reset();
}

TEST_F(CocoaViewTest, AnEditorOfAnotherBuildDoesNotJoinAndAHalfMadeOneLeavesNothingBehind)
{
    ASSERT_NE(nullptr, factory->get());
    // The last fails after the proxy has registered: the editor finds no "2nd" parameter.
    for (OtherBuildUnit::Mode mode : {OtherBuildUnit::Mode::otherVersion, OtherBuildUnit::Mode::otherProduct,
                                      OtherBuildUnit::Mode::fewParameters}) {
        SCOPED_TRACE(static_cast<int>(mode));
        OtherBuildUnit other(mode);
        EXPECT_EQ(nullptr, factory->makeView(other.unit()));
        EXPECT_TRUE(other.effect()->registeredViews().empty());
    }
}

}
}
