// Renders a small editor-like tree through the CoreGraphics stand-in and writes it as a PNG to the
// build folder, so the artwork and the toolkit's drawing can be looked at.

#include <string>

#include <gtest/gtest.h>

#include "platform/CoreGraphics/CGStandIn.h"
#include "tests/ui/QuartzBitmap.h"
#include "tests/ui/TestHost.h"
#include "ui/ImagePack.h"
#include "ui/Slider.h"
#include "ui/StereoLED.h"
#include "ui/SuperView.h"
#include "ui/TextView.h"
#include "ui/ToggleButton.h"

using namespace Brevane;

namespace {

uint32_t picturePixel(const char* name, unsigned x, unsigned y)
{
    ImagePackEntry e;
    findImagePackEntry(imagePackData(), imagePackSize(), name, e);
    const unsigned char* p = e.pixels + (static_cast<size_t>(e.height - 1 - y) * e.width + x) * 4;
    return static_cast<uint32_t>(p[3]) << 24 | p[2] << 16 | p[1] << 8 | p[0];
}

struct Panel : SuperView {
    Slider gain{Point(17, 138)};
    StereoLED meter{Point(59, 138)};
    TextView gainText{makeRect(17, 114, 49, 128), "0.0"};
    TextView peakText{makeRect(59, 114, 91, 128), "-6.00"};
    ToggleButton in{"ToggleInOn", "ToggleInOff", Point(17, 85)};
    ToggleButton phase{"TogglePhaseOn", "TogglePhaseOff", Point(59, 85)};
    ToggleButton second{"Toggle2ndOn", "Toggle2ndOff", Point(116, 85)};
    ToggleButton third{"Toggle3rdOn", "Toggle3rdOff", Point(157, 85)};
    ToggleButton serial{"ToggleSerialOn", "ToggleSerialOff", Point(215, 85)};
    ToggleButton ab{"ToggleABOn", "ToggleABOff", Point(257, 85)};
    Slider amount{Point(116, 138)};

    Panel() : SuperView("Background")
    {
        for (TextView* t : {&gainText, &peakText}) {
            t->setFont("Tahoma", 10);
            t->setColor(255, 255, 255);
        }
    }
    void attachedToParent() override
    {
        for (View* v : std::initializer_list<View*>{&gain, &meter, &peakText, &gainText, &in, &phase, &second,
                                                    &third, &serial, &ab, &amount})
            addChild(v);
    }
};

TEST(EditorPicture, RendersASmallTreeToPNG)
{
    TestSupport::TestHost host;
    Panel panel;
    host.addChild(&panel);
    panel.gain.setMaximum(6);
    panel.gain.setMinimum(-6);
    panel.gain.setValue(0);
    panel.amount.setValue(0.4f);
    panel.meter.setLevels(0.5f, 0.9f, 0.7f, 0.7f);
    panel.meter.setLeftClip(true);
    panel.in.setValue(1);
    panel.second.setValue(1);
    panel.serial.setValue(1);

    TestSupport::QuartzBitmap bitmap(305, 383);
    panel.draw(bitmap.gc(), Region(panel.frame()));
    const std::string path = std::string(LUMIVO_BINARY_DIR) + "/ui_editor_tree.png";
    ASSERT_TRUE(CGBitmapContextWritePNG(bitmap.context(), path.c_str())) << path;

    // Toggles show their state's face.
    EXPECT_EQ(bitmap.pixel(17 + 3, 85 + 17), picturePixel("ToggleInOn", 3, 17));
    EXPECT_EQ(bitmap.pixel(59 + 3, 85 + 17), picturePixel("TogglePhaseOff", 3, 17));
    EXPECT_EQ(bitmap.pixel(215 + 3, 85 + 17), picturePixel("ToggleSerialOn", 3, 17));
    EXPECT_EQ(bitmap.pixel(257 + 3, 85 + 17), picturePixel("ToggleABOff", 3, 17));
    // Left bar at 0.5 (105 lit rows up from y 138 + 216) with its peak line at 0.9 (189 rows) and lamp.
    const unsigned base = 138 + 216;
    EXPECT_EQ(bitmap.pixel(59 + 5, base - 1), picturePixel("LEDForeground", 4, 210));
    EXPECT_EQ(bitmap.pixel(59 + 5, base - 107), picturePixel("LEDBackground", 5, 216 - 107));
    EXPECT_EQ(bitmap.pixel(59 + 5, base - 189), picturePixel("LEDForeground", 4, 211 - 189));
    EXPECT_EQ(bitmap.pixel(59 + 5, 138 + 2), picturePixel("LEDClip", 4, 1));
    EXPECT_EQ(bitmap.pixel(77 + 5, 138 + 2), picturePixel("LEDBackground", 5, 2)); // right lamp dark
    // The gain knob sits in the middle of its track: knob top 78 below the slider's top.
    EXPECT_EQ(bitmap.pixel(17 + 15, 138 + 78 + 30), picturePixel("SliderIndicator", 14, 30));
    // The read-outs' white glyphs lie inside their frames, over the background.
    unsigned white = 0;
    for (unsigned y = 114; y < 128; ++y)
        for (unsigned x = 59; x < 91; ++x)
            white += (bitmap.pixel(x, y) & 0xFF) > 200;
    EXPECT_GT(white, 10u);
    EXPECT_EQ(bitmap.pixel(5, 5), picturePixel("Background", 5, 5));
}

}
