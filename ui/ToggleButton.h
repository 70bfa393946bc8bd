#pragma once
// A two-image on/off switch: a click released inside flips it and tells its listeners begin, value
// (1 or 0) and end. Main thread only.

#include "ui/Control.h"
#include "ui/Image.h"

namespace Brevane {

class ToggleButton : public Control {
public:
    // The frame has the on image's size at the position. Throws "Unable to load image".
    ToggleButton(const char* onImage, const char* offImage, const Point& position);
    ToggleButton(const char* onImage, const char* offImage);

    void draw(GContext& gc, const Region& dirty) override;
    void mouseDown(const Point& p) override;
    void mouseUp(const Point& p) override;
    void mouseDragged(const Point& p) override;

    float value() const override { return m_on ? 1.0f : 0.0f; }
    float minimum() const override { return 0.0f; }
    float maximum() const override { return 1.0f; }
    // Any value but 0 (NaN included) is on.
    void setValue(float value) override;

private:
    void setPressed(bool pressed);

    Image m_on_image;
    Image m_off_image;
    bool m_on;
    bool m_pressed;
};

}
