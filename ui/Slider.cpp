#include "ui/Slider.h"

#include <cmath>

#include "ui/GContext.h"

namespace Brevane {

namespace {

bool finite(float v) { return std::isfinite(v); }

}

Slider::Slider(const Point& position)
    : Control(offsetRect(imageBounds("SliderBackground"), position.x(), position.y())), m_track("SliderBackground"),
      m_knob_image("SliderIndicator"), m_knob(0, 0, 0, 0), m_value(0), m_minimum(0), m_maximum(1),
      m_grab_offset(0), m_wheel_step(0.1f), m_dragging(false), m_press_y(0), m_moved(false)
{
    placeKnob();
}

Slider::Slider() : Slider(Point(0, 0)) {}

void Slider::placeKnob()
{
    const Rect& track = m_track.bounds();
    const Rect& knob = m_knob_image.bounds();
    const float range = m_maximum - m_minimum;
    // An empty range has no position of its own: the knob rests at the bottom.
    float t = range != 0 ? (m_value - m_minimum) / range : 0.0f;
    if (!finite(t))
        t = 0;
    const float dx = left(frame()) + std::round(width(track) / 2 - width(knob) / 2);
    const float dy = top(frame()) + std::round((1 - t) * (height(track) - height(knob) - 10) + 5);
    m_knob = offsetRect(knob, dx, dy);
}

float Slider::valueAt(float y) const
{
    const float knobHeight = height(m_knob_image.bounds());
    const float b = (y - top(frame()) - knobHeight / 2 - 5) / (height(m_track.bounds()) - knobHeight - 10);
    if (!finite(b))
        return m_value;
    float c = 1 - b;
    c = c < 0 ? 0 : c > 1 ? 1 : c;
    return m_minimum + (m_maximum - m_minimum) * c;
}

void Slider::setQuietly(float value)
{
    if (value == m_value)
        return;
    Region dirty(m_knob);
    m_value = value;
    placeKnob();
    dirty |= m_knob;
    invalidateRegion(dirty);
}

void Slider::setValue(float value)
{
    if (!finite(value))
        return;
    if (value < m_minimum)
        value = m_minimum;
    if (value > m_maximum)
        value = m_maximum;
    setQuietly(value);
}

void Slider::setValueAndNotify(float value)
{
    if (!finite(value) || value == m_value)
        return;
    setValue(value);
    notifyValueChanged();
}

void Slider::setMinimum(float value)
{
    if (!finite(value))
        return;
    m_minimum = value;
    placeKnob();
    invalidate();
}

void Slider::setMaximum(float value)
{
    if (!finite(value))
        return;
    m_maximum = value;
    placeKnob();
    invalidate();
}

void Slider::mouseDown(const Point& p)
{
    m_dragging = true;
    m_press_y = p.y();
    m_moved = false;
    const bool onKnob = knobContains(p);
    notifyBeginEdit();
    if (onKnob) {
        m_grab_offset = p.y() - (top(m_knob) + height(m_knob_image.bounds()) / 2);
    } else {
        m_grab_offset = 0;
        setValueAndNotify(valueAt(p.y()));
    }
    captureMouse();
}

void Slider::mouseDragged(const Point& p)
{
    // Until the pointer leaves the height of the press, the value is what the press left: the knob's
    // whole-pixel placement would otherwise move a value that the user has not moved.
    if (!m_dragging || (!m_moved && p.y() == m_press_y))
        return;
    m_moved = true;
    setValueAndNotify(valueAt(p.y() - m_grab_offset));
}

void Slider::mouseUp(const Point& p)
{
    if (m_dragging) {
        mouseDragged(p);
        m_dragging = false;
        // Only a begun edit ends: the second click of a double click arrives here without a press.
        notifyEndEdit();
    }
    releaseMouse();
}

void Slider::scrollWheel(const Point& p, float deltaY)
{
    if (!containsPoint(frame(), p))
        return;
    notifyBeginEdit();
    setValueAndNotify(m_value + deltaY * m_wheel_step);
    notifyEndEdit();
}

void Slider::draw(GContext& gc, const Region&)
{
    gc.drawImage(m_knob_image, topLeft(m_knob));
    Region track(offsetRect(m_track.bounds(), left(frame()), top(frame())));
    track -= m_knob;
    // Left in force: the container restores the state around each child.
    gc.clipToRegion(track);
    gc.drawImage(m_track, topLeft(frame()));
}

}
