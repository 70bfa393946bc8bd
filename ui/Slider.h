#pragma once
// A vertical slider drawn from a track and a knob image. The knob's centre follows the pointer; a
// wheel step moves the value by the wheel step. Non-finite values are ignored. Main thread only.

#include "ui/Control.h"
#include "ui/Image.h"

namespace Brevane {

class Slider : public Control {
public:
    // The frame has the track's size at the position. Throws "Unable to load image".
    explicit Slider(const Point& position);
    Slider();

    void draw(GContext& gc, const Region& dirty) override;
    void scrollWheel(const Point& p, float deltaY) override;
    void mouseDown(const Point& p) override;
    void mouseUp(const Point& p) override;
    void mouseDragged(const Point& p) override;

    float value() const override { return m_value; }
    float minimum() const override { return m_minimum; }
    float maximum() const override { return m_maximum; }
    // Clamped into the range; listeners are not told.
    void setValue(float value) override;
    // The value is not clamped to the new range.
    void setMinimum(float value) override;
    void setMaximum(float value) override;

    void setWheelStep(float step) { m_wheel_step = step; }
    bool knobContains(const Point& p) const { return containsPoint(m_knob, p); }
    const Rect& knob() const { return m_knob; }
    // The edit path of gestures and editor code: clamps, sets and notifies when the request differs
    // from the current value (compared before clamping).
    void setValueAndNotify(float value);

private:
    void placeKnob();
    void setQuietly(float value);
    float valueAt(float y) const;

    Image m_track;
    Image m_knob_image;
    Rect m_knob;
    float m_value;
    float m_minimum;
    float m_maximum;
    float m_grab_offset;
    float m_wheel_step;
    bool m_dragging;
    float m_press_y; // where the current gesture began
    bool m_moved;    // the pointer has left the height of the press
};

}
