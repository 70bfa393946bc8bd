// Renders the whole editor, in a state a user would leave it in, through the Quartz drawing context
// into a bitmap and writes it as a PNG to the build folder.

#include <string>

#include "platform/CoreGraphics/CGStandIn.h"
#include "tests/effect/editor/EditorFixture.h"
#include "tests/ui/QuartzBitmap.h"
#include "ui/ImagePack.h"

using namespace Brevane;

namespace EditorTest {

namespace {

uint32_t packPixel(const char* name, unsigned x, unsigned y)
{
    ImagePackEntry e;
    findImagePackEntry(imagePackData(), imagePackSize(), name, e);
    const unsigned char* p = e.pixels + (static_cast<size_t>(e.height - 1 - y) * e.width + x) * 4;
    return static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

class EditorPictureTest : public EditorTestBase {};

TEST_F(EditorPictureTest, WholeEditorToPNG)
{
    proxy.storedUiValues["OrvekView:3rdEnable"] = 0;
    proxy.storedUiValues["OrvekView:3rd"] = 0.25f;
    open();
    tickAfter(0);
    // The user's settings: gains off their defaults, 2nd at 40 %, 3rd off at 25 %, Phase on, Serial off.
    proxy.effectParameter("InputGain").playIn(2.5f);
    proxy.effectParameter("OutputGain").playIn(-1.5f);
    proxy.effectParameter("2nd").playIn(0.4f);
    click(75, 95);
    // Loud input; the output's right channel clipped once, then everything settles a little.
    proxy.meters[0][0] = 0.9f;
    proxy.meters[0][1] = 0.75f;
    proxy.meters[1][0] = 0.8f;
    proxy.meters[1][1] = 1.2f;
    tickAfter(0.04);
    proxy.meters[0][0] = 0.7f;
    proxy.meters[0][1] = 0.55f;
    proxy.meters[1][0] = 0.45f;
    proxy.meters[1][1] = 0.6f;
    tickAfter(0.04);

    TestSupport::QuartzBitmap bitmap(305, 383);
    editor->draw(bitmap.gc(), Region(editor->frame()));
    const std::string path = std::string(LUMIVO_BINARY_DIR) + "/effect_editor.png";
    ASSERT_TRUE(CGBitmapContextWritePNG(bitmap.context(), path.c_str())) << path;

    // Toggles in both states.
    EXPECT_EQ(bitmap.pixel(17 + 3, 85 + 17), packPixel("ToggleInOn", 3, 17));
    EXPECT_EQ(bitmap.pixel(59 + 3, 85 + 17), packPixel("TogglePhaseOn", 3, 17));
    EXPECT_EQ(bitmap.pixel(116 + 3, 85 + 17), packPixel("Toggle2ndOn", 3, 17));
    EXPECT_EQ(bitmap.pixel(157 + 3, 85 + 17), packPixel("Toggle3rdOff", 3, 17));
    EXPECT_EQ(bitmap.pixel(215 + 3, 85 + 17), packPixel("ToggleSerialOff", 3, 17));
    EXPECT_EQ(bitmap.pixel(257 + 3, 85 + 17), packPixel("ToggleABOff", 3, 17));
    // The output's right lamp is lit, the others dark.
    EXPECT_EQ(bitmap.pixel(275 + 5, 138 + 2), packPixel("LEDClip", 4, 1));
    EXPECT_EQ(bitmap.pixel(257 + 5, 138 + 2), packPixel("LEDBackground", 5, 2));
    EXPECT_EQ(bitmap.pixel(59 + 5, 138 + 2), packPixel("LEDBackground", 5, 2));
    // The input's left bar is lit at its level, dark above its peak line.
    const unsigned base = 138 + 216;
    EXPECT_EQ(bitmap.pixel(59 + 5, base - 1), packPixel("LEDForeground", 4, 210));
    EXPECT_EQ(bitmap.pixel(59 + 5, base - 200), packPixel("LEDBackground", 5, 216 - 200));
    // The 2nd slider's knob sits at 40 %: its top 5 + 0.6 * 146 below the track's top.
    EXPECT_EQ(bitmap.pixel(116 + 15, 138 + 93 + 30), packPixel("SliderIndicator", 14, 30));
    // The read-outs show their values.
    EXPECT_EQ(editor->inputGain().valueText().text(), "2.5");
    EXPECT_EQ(editor->outputGain().valueText().text(), "-1.5");
    EXPECT_EQ(editor->inputGain().peakText().text(), "-0.90");
    EXPECT_EQ(editor->outputGain().peakText().text(), "1.60");
    EXPECT_EQ(editor->second().valueText().text(), "40");
    EXPECT_EQ(editor->third().valueText().text(), "25");
}

}

}
