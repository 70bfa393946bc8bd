/*
 * Implements a two-image switch. While the pointer is pressed inside, the on image shows. A
 * release inside flips the state and notifies listeners with begin, value change and end. The
 * press captures the mouse so that drag and release events reach the button even outside its
 * frame.
 */
#include "ui/ToggleButton.h"

#include "ui/GContext.h"

namespace Brevane {

ToggleButton::ToggleButton(const char* onImage, const char* offImage, const Point& position)
    : Control(offsetRect(imageBounds(onImage ? onImage : ""), position.x(), position.y())), m_on_image(onImage),
      m_off_image(offImage), m_on(false), m_pressed(false)
{
}

ToggleButton::ToggleButton(const char* onImage, const char* offImage)
    : ToggleButton(onImage, offImage, Point(0, 0))
{
}

void ToggleButton::draw(GContext& gc, const Region&)
{
    // The on image also serves as press feedback, so a pressed off switch already looks on.
    gc.drawImage(m_on || m_pressed ? m_on_image : m_off_image, topLeft(frame()));
}

void ToggleButton::setPressed(bool pressed)
{
    if (pressed == m_pressed)
        return;
    m_pressed = pressed;
    invalidate();
}

void ToggleButton::mouseDown(const Point& p)
{
    setPressed(containsPoint(frame(), p));
    captureMouse();
}

void ToggleButton::mouseDragged(const Point& p)
{
    // When the switch is on, the face is already the on image, so tracking the press would change
    // nothing.
    if (!m_on)
        setPressed(containsPoint(frame(), p));
}

void ToggleButton::mouseUp(const Point& p)
{
    if (containsPoint(frame(), p)) {
        // The flag is cleared directly because invalidate below repaints the face anyway.
        m_pressed = false;
        m_on = !m_on;
        // The flip is reported as one complete edit, so listeners see a begin and an end around
        // the new value.
        notifyBeginEdit();
        notifyValueChanged();
        notifyEndEdit();
        invalidate();
    } else {
        // A release always ends the press, so the face shows the state again.
        setPressed(false);
    }
    // The mouse is released on every path, so later events go back to normal routing.
    releaseMouse();
}

void ToggleButton::setValue(float value)
{
    // Example: 0.5 and -1 turn the switch on, and 0 turns it off. No listener is told.
    const bool on = value != 0.0f;
    if (on == m_on)
        return;
    m_on = on;
    invalidate();
}

}
