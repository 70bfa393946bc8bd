// The harmonic-amount columns: the section drives the amount parameter, the remembered amount and
// the enable value itself, from the user's slider and toggle and from outside changes.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/effect/editor/EditorFixture.h"

using namespace Brevane;

namespace EditorTest {

namespace {

using Log = std::vector<std::string>;

// "2nd" column at (116, 85): toggle (116, 85) 32x21, read-out (116, 114)-(148, 128), slider (116, 138).
constexpr float kToggleX = 132, kToggleY = 95;
constexpr float kSliderX = 132;

class ParamSectionTest : public EditorTestBase {
protected:
    ParamSection& second() { return editor->second(); }
    FakeParameter& amount() { return proxy.effectParameter("2nd"); }
    FakeParameter& memory() { return *proxy.uiValue("OrvekView:2nd"); }
    FakeParameter& enable() { return *proxy.uiValue("OrvekView:2ndEnable"); }
    // The slider's y for a value in 0..1 (the knob's centre).
    static float sliderY(float value) { return 138 + 5 + 30.5f + (1 - value) * 146; }
};

TEST_F(ParamSectionTest, OpensAlignedWithTheAmount)
{
    const struct {
        const char* name;
        float amount;
        bool storeEnable;
        float storedEnable;
        float storedMemory;
        bool toggleOn;
        float shown;
        float enableAfter;
        float memoryAfter;
    } cases[] = {
        // Nothing stored: the defaults follow the amount.
        {"fresh, 0", 0, false, 0, 0, false, 0, 0, 0},
        {"fresh, 0.25", 0.25f, false, 0, 0, true, 0.25f, 1, 0.25f},
        // Switched off at 30 %: the section shows what it will restore.
        {"off at 30", 0, true, 0, 0.3f, false, 0.3f, 0, 0.3f},
        // Enabled but the amount is 0: shows 0 and forgets the remembered amount.
        {"on at 0", 0, true, 1, 0.3f, false, 0, 1, 0},
        // A non-zero amount switches a stored-off section on.
        {"stored off, amount 0.6", 0.6f, true, 0, 0.2f, true, 0.6f, 1, 0.6f},
    };
    for (const auto& c : cases) {
        // Each case needs an effect of its own: UI values live as long as their proxy.
        FakeProxy effect;
        if (c.storeEnable) {
            effect.storedUiValues["OrvekView:2ndEnable"] = c.storedEnable;
            effect.storedUiValues["OrvekView:2nd"] = c.storedMemory;
        }
        effect.effectParameter("2nd").store(c.amount);
        TestSupport::TestHost window;
        std::unique_ptr<OrvekView> view(createOrvekView(&effect));
        window.addChild(view.get());
        ParamSection& section = view->second();
        EXPECT_EQ(section.toggle().value(), c.toggleOn ? 1.0f : 0.0f) << c.name;
        EXPECT_FLOAT_EQ(section.slider().value(), c.shown) << c.name;
        EXPECT_EQ(section.valueText().text(), std::to_string(static_cast<int>(std::round(c.shown * 100)))) << c.name;
        EXPECT_EQ(effect.uiValue("OrvekView:2ndEnable")->value(), c.enableAfter) << c.name;
        EXPECT_FLOAT_EQ(effect.uiValue("OrvekView:2nd")->value(), c.memoryAfter) << c.name;
        EXPECT_EQ(effect.effectParameter("2nd").value(), c.amount) << c.name;
        // The third column is untouched by the second's values.
        EXPECT_EQ(view->third().toggle().value(), 0.0f) << c.name;
    }
}

TEST_F(ParamSectionTest, DraggingTheSliderDrivesAmountMemoryAndToggle)
{
    open();
    clearLog();
    drag(kSliderX, sliderY(0), kSliderX, sliderY(0.4f));
    const std::string v = FakeParameter::format(amount().value());
    EXPECT_NEAR(amount().value(), 0.4f, 1e-5);
    EXPECT_EQ(proxy.log, (Log{"begin 2nd", "begin OrvekView:2nd", "set OrvekView:2nd " + v, "begin OrvekView:2ndEnable",
                              "set OrvekView:2ndEnable 1", "end OrvekView:2ndEnable", "set 2nd " + v, "end 2nd",
                              "end OrvekView:2nd"}));
    EXPECT_EQ(second().toggle().value(), 1.0f);
    EXPECT_EQ(second().valueText().text(), "40");

    // Down to 0 switches the section off and forgets the amount: switching on again restores 0.
    drag(kSliderX, sliderY(0.4f), kSliderX, 400);
    EXPECT_EQ(amount().value(), 0.0f);
    EXPECT_EQ(enable().value(), 0.0f);
    EXPECT_EQ(memory().value(), 0.0f);
    EXPECT_EQ(second().toggle().value(), 0.0f);
    click(kToggleX, kToggleY);
    EXPECT_EQ(amount().value(), 0.0f);
    EXPECT_EQ(enable().value(), 1.0f);
}

TEST_F(ParamSectionTest, TogglingKeepsTheRememberedAmount)
{
    amount().store(0.4f);
    open();
    clearLog();
    click(kToggleX, kToggleY);
    EXPECT_EQ(proxy.log, (Log{"begin OrvekView:2ndEnable", "set OrvekView:2ndEnable 0", "end OrvekView:2ndEnable",
                              "begin 2nd", "set 2nd 0", "end 2nd"}));
    EXPECT_EQ(second().slider().value(), 0.4f);
    EXPECT_EQ(second().valueText().text(), "40");

    // The adapter echoes the amount to its observers: an off section keeps showing 40.
    amount().playIn(0);
    EXPECT_EQ(second().slider().value(), 0.4f);
    EXPECT_EQ(second().toggle().value(), 0.0f);

    clearLog();
    click(kToggleX, kToggleY);
    EXPECT_EQ(proxy.log, (Log{"begin OrvekView:2ndEnable", "set OrvekView:2ndEnable 1", "end OrvekView:2ndEnable",
                              "begin 2nd", "set 2nd 0.4", "end 2nd"}));
    EXPECT_EQ(second().toggle().value(), 1.0f);
}

TEST_F(ParamSectionTest, HostAutomation)
{
    open();
    clearLog();
    // Non-zero switches an off section on and moves the remembered amount along.
    amount().playIn(0.7f);
    EXPECT_EQ(second().toggle().value(), 1.0f);
    EXPECT_FLOAT_EQ(memory().value(), 0.7f);
    EXPECT_EQ(enable().value(), 1.0f);
    EXPECT_EQ(second().valueText().text(), "70");
    // The outside gesture is mirrored on the remembered amount.
    EXPECT_EQ(proxy.log.front(), "begin OrvekView:2nd");
    EXPECT_EQ(proxy.log.back(), "end OrvekView:2nd");

    // 0 while on: shows 0, the toggle stays on.
    amount().playIn(0);
    EXPECT_EQ(second().toggle().value(), 1.0f);
    EXPECT_EQ(second().slider().value(), 0.0f);
    EXPECT_EQ(memory().value(), 0.0f);
    EXPECT_EQ(second().valueText().text(), "0");

    // The enable value changed elsewhere moves the toggle only.
    enable().playIn(0);
    EXPECT_EQ(second().toggle().value(), 0.0f);

    const struct {
        float amount;
        const char* text;
    } texts[] = {{0.004f, "0"}, {0.006f, "1"}, {0.37f, "37"}, {0.999f, "100"}, {1.0f, "100"}};
    for (const auto& t : texts) {
        amount().playIn(t.amount);
        EXPECT_EQ(second().valueText().text(), t.text) << t.amount;
    }
}

TEST_F(ParamSectionTest, NaNAmountSwitchesOnButIsNeverRemembered)
{
    amount().store(0.3f);
    open();
    enable().playIn(0);
    clearLog();
    amount().playIn(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(second().toggle().value(), 1.0f);
    EXPECT_EQ(enable().value(), 1.0f);
    EXPECT_FLOAT_EQ(memory().value(), 0.3f);
    EXPECT_EQ(second().valueText().text(), "30");
    EXPECT_FLOAT_EQ(second().slider().value(), 0.3f);
    for (const std::string& entry : proxy.log)
        EXPECT_EQ(entry.find("set OrvekView:2nd "), std::string::npos) << entry;

    // Infinities convert nothing either.
    amount().playIn(std::numeric_limits<float>::infinity());
    EXPECT_EQ(second().valueText().text(), "30");
    EXPECT_FLOAT_EQ(memory().value(), 0.3f);
}

TEST_F(ParamSectionTest, WheelStepsOnePercent)
{
    open();
    clearLog();
    editor->scrollWheel(Point(kSliderX, 300), 3);
    EXPECT_NEAR(amount().value(), 0.03f, 1e-6);
    EXPECT_EQ(second().valueText().text(), "3");
    EXPECT_EQ(proxy.log.front(), "begin 2nd");
    EXPECT_EQ(proxy.log.back(), "end OrvekView:2nd");
}

}

}
