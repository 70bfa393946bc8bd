// The gain columns driven as a user drives them: the slider, its double-click reset, the meters under
// the run loop's test clock, the peak read-out and the clip lamps.

#include <cmath>
#include <string>
#include <vector>

#include "tests/effect/editor/EditorFixture.h"

using namespace Brevane;

namespace EditorTest {

namespace {

using Log = std::vector<std::string>;

// Input section at (17, 114): slider (17, 138) 32x217, bars (59, 138) and (77, 138), peak read-out
// (59, 114)-(91, 128), gain read-out (17, 114)-(49, 128). The output section sits 198 to the right.
constexpr float kOut = 198;
// The knob's centre at 0 dB in -6..6: top 138 + 78, 61 high.
constexpr float kKnobX = 33, kKnobY = 246;

class GainSectionTest : public EditorTestBase {
protected:
    void SetUp() override
    {
        EditorTestBase::SetUp();
        open();
        tickAfter(0); // the first tick only starts the ballistics' clock
        clearLog();
    }
    StereoLED& inMeter() { return editor->inputGain().meterView(); }
    StereoLED& outMeter() { return editor->outputGain().meterView(); }
    void showPeak(float level)
    {
        proxy.meters[0][0] = level;
        tickAfter(0.04);
    }
};

TEST_F(GainSectionTest, DraggingTheSliderEditsTheGainAndTheReadOut)
{
    EXPECT_EQ(editor->inputGain().valueText().text(), "0.0");
    // 20 pixels up: 20 of the 146 pixels the knob travels over 12 dB.
    drag(kKnobX, kKnobY, kKnobX, kKnobY - 20);
    const float expected = 12.0f * 20 / 146;
    const float gain = proxy.effectParameter("InputGain").value();
    EXPECT_NEAR(gain, expected, 1e-4);
    EXPECT_EQ(proxy.log, (Log{"begin InputGain", "set InputGain " + FakeParameter::format(gain), "end InputGain"}));
    EXPECT_EQ(editor->inputGain().valueText().text(), "1.6");
    EXPECT_EQ(proxy.effectParameter("OutputGain").value(), 0.0f);

    // Dragging far below the track clamps to the minimum.
    clearLog();
    drag(kOut + kKnobX, kKnobY, kOut + kKnobX, 500);
    EXPECT_EQ(proxy.effectParameter("OutputGain").value(), -6.0f);
    EXPECT_EQ(editor->outputGain().valueText().text(), "-6.0");
    EXPECT_EQ(proxy.log.front(), "begin OutputGain");
    EXPECT_EQ(proxy.log.back(), "end OutputGain");
}

TEST_F(GainSectionTest, DoubleClickOnTheKnobResetsToZeroInsideOneEdit)
{
    proxy.effectParameter("InputGain").playIn(4.5f);
    EXPECT_EQ(editor->inputGain().valueText().text(), "4.5");
    const Rect knob = editor->inputGain().slider().knob();
    const float x = (left(knob) + right(knob)) / 2, y = (top(knob) + bottom(knob)) / 2;
    doubleClick(x, y);
    // The first click is a gesture of its own that changes nothing; the reset is wrapped in begin and end.
    EXPECT_EQ(proxy.log, (Log{"begin InputGain", "end InputGain", "begin InputGain", "set InputGain 0", "end InputGain"}));
    EXPECT_EQ(proxy.effectParameter("InputGain").value(), 0.0f);
    EXPECT_EQ(editor->inputGain().valueText().text(), "0.0");

    // Off the knob a double click is two clicks on the track and no reset.
    clearLog();
    proxy.effectParameter("InputGain").playIn(4.5f);
    doubleClick(x, bottom(editor->inputGain().slider().frame()) - 2);
    EXPECT_EQ(proxy.effectParameter("InputGain").value(), -6.0f);
    EXPECT_EQ(proxy.log.back(), "end InputGain");
}

TEST_F(GainSectionTest, MetersFallWithTheirBallisticsUnderTheTestClock)
{
    proxy.meters[0][0] = 0.8f;
    proxy.meters[0][1] = 0.4f;
    tickAfter(0.04);
    EXPECT_FLOAT_EQ(inMeter().leftBar().level(), 0.8f);
    EXPECT_FLOAT_EQ(inMeter().rightBar().level(), 0.4f);
    EXPECT_EQ(outMeter().leftBar().level(), 0.0f);

    // Silence for 0.25 s: the levels fall by 0.3, the peaks hold.
    tickAfter(0.25);
    EXPECT_NEAR(inMeter().leftBar().level(), 0.5f, 1e-5);
    EXPECT_NEAR(inMeter().rightBar().level(), 0.1f, 1e-5);
    EXPECT_FLOAT_EQ(inMeter().leftBar().peak(), 0.8f);
    // Past the hold the peaks fall at 0.5 per second.
    tickAfter(0.8);
    EXPECT_EQ(inMeter().leftBar().level(), 0.0f);
    EXPECT_NEAR(inMeter().leftBar().peak(), 0.8f - 0.4f, 1e-5);
    // A wall clock set back an hour makes no jump.
    tickAfter(-3600);
    EXPECT_NEAR(inMeter().leftBar().peak(), 0.4f, 1e-5);
    tickAfter(0.2);
    EXPECT_NEAR(inMeter().leftBar().peak(), 0.3f, 1e-5);
}

TEST_F(GainSectionTest, ClipLampsAndRedReadOutAboveFullScale)
{
    proxy.meters[0][0] = 1.0f;
    proxy.meters[1][1] = 1.0001f;
    tickAfter(0.04);
    EXPECT_FALSE(inMeter().leftBar().clipped());
    EXPECT_EQ(editor->inputGain().peakText().text(), "0.00");
    EXPECT_FALSE(outMeter().leftBar().clipped());
    EXPECT_TRUE(outMeter().rightBar().clipped());
    EXPECT_EQ(editor->outputGain().peakText().text(), "0.00");

    // A mono effect shows one channel on both bars and lights both lamps together.
    proxy.channels = 1;
    proxy.meters[0][0] = 1.2f;
    tickAfter(0.04);
    EXPECT_TRUE(inMeter().leftBar().clipped());
    EXPECT_TRUE(inMeter().rightBar().clipped());
    EXPECT_EQ(inMeter().leftBar().level(), inMeter().rightBar().level());
    EXPECT_EQ(editor->inputGain().peakText().text(), "1.60");

    // No channels: nothing is read, the bars stay.
    proxy.channels = 0;
    proxy.meters[0][0] = 0.5f;
    tickAfter(0.04);
    EXPECT_EQ(proxy.meters[0][0], 0.5f);
    EXPECT_EQ(inMeter().leftBar().level(), 1.0f);
}

TEST_F(GainSectionTest, PeakReadOutTexts)
{
    const struct {
        float peak;
        const char* text;
    } cases[] = {
        {0.004f, "-inf"}, {0.01f, "-40.0"}, {0.3162f, "-9.90"}, {0.5f, "-6.00"}, {1.0f, "0.00"}, {1.5f, "3.50"},
        {3.2f, "10.1"},
    };
    const float peakX = 75, peakY = 121;
    for (const auto& c : cases) {
        click(peakX, peakY); // a click clears the held peak
        EXPECT_EQ(editor->inputGain().peakText().text(), "-inf");
        showPeak(c.peak);
        EXPECT_EQ(editor->inputGain().peakText().text(), c.text) << c.peak;
        // A lower reading leaves the held peak.
        showPeak(c.peak / 2);
        EXPECT_EQ(editor->inputGain().peakText().text(), c.text) << c.peak;
    }
}

TEST_F(GainSectionTest, DoubleClickOnThePeakReadOutSetsTheGainToReachFullScale)
{
    const float peakX = 75, peakY = 121;
    proxy.effectParameter("InputGain").playIn(-6.0f);
    showPeak(0.5f);
    clearLog();
    doubleClick(peakX, peakY);
    const float gain = proxy.effectParameter("InputGain").value();
    EXPECT_NEAR(gain, -6.0f + 6.0206f, 1e-3);
    EXPECT_EQ(proxy.log, (Log{"begin InputGain", "set InputGain " + FakeParameter::format(gain), "end InputGain"}));
    EXPECT_EQ(editor->inputGain().valueText().text(), "0.0");
    EXPECT_EQ(editor->inputGain().peakText().text(), "-inf");

    // After silence the gain goes to the top of its range.
    clearLog();
    doubleClick(peakX, peakY);
    EXPECT_EQ(proxy.effectParameter("InputGain").value(), 6.0f);
    EXPECT_EQ(editor->inputGain().valueText().text(), "6.0");
    EXPECT_NEAR(editor->inputGain().slider().value(), 6.0f, 0);
}

TEST_F(GainSectionTest, DoubleClickOnAClipLampResetsBothSections)
{
    proxy.meters[0][0] = 1.5f;
    proxy.meters[1][0] = 1.2f;
    proxy.meters[1][1] = 1.3f;
    tickAfter(0.04);
    ASSERT_TRUE(inMeter().leftBar().clipped());
    ASSERT_TRUE(outMeter().rightBar().clipped());
    // The input section's right lamp, dark: a double click there still resets everything.
    doubleClick(82, 141);
    for (StereoLED* m : {&inMeter(), &outMeter()}) {
        EXPECT_FALSE(m->leftBar().clipped());
        EXPECT_FALSE(m->rightBar().clipped());
    }
    EXPECT_EQ(editor->inputGain().peakText().text(), "-inf");
    EXPECT_EQ(editor->outputGain().peakText().text(), "-inf");
    EXPECT_TRUE(proxy.log.empty());
}

TEST_F(GainSectionTest, OutsideGainChangesMoveSliderAndReadOut)
{
    proxy.effectParameter("OutputGain").playIn(-2.25f);
    EXPECT_EQ(editor->outputGain().slider().value(), -2.25f);
    EXPECT_EQ(editor->outputGain().valueText().text(), "-2.2");
    EXPECT_TRUE(proxy.log.empty());
}

}

}
