/*
 * Draws one line of text centred in the view's frame, using a font, size and RGB colour that
 * default to Courier, 12 and black. Each setter compares the new value with the stored one and
 * invalidates the frame only on a change.
 */
#include "ui/TextView.h"

#include <cmath>

#include "ui/GContext.h"

namespace Brevane {

TextView::TextView(const Rect& frame, const char* text)
    : View(frame), m_text(text ? text : ""), m_font_name("Courier"), m_font_size(12), m_red(0), m_green(0), m_blue(0)
{
}

void TextView::draw(GContext& gc, const Region&)
{
    gc.selectFont(m_font_name.c_str(), m_font_size);
    const float w = gc.textWidth(m_text.c_str());
    gc.setFillColor(m_red, m_green, m_blue);
    const Rect& f = frame();
    // Horizontal centring uses the measured width. Example: a frame at left 0, 100 wide, with text
    // 40 wide gives x = 30.
    const float x = std::round(left(f) + width(f) / 2 - w / 2);
    // Vertical placement treats half the font size as half the text height. Example: top 0, height
    // 20 and size 12 give y = 4.
    const float y = std::round(top(f) + height(f) / 2 - m_font_size / 2);
    gc.drawText(m_text.c_str(), Point(x, y));
}

void TextView::setText(const char* text)
{
    const char* value = text ? text : "";
    if (m_text == value)
        return;
    m_text = value;
    invalidate();
}

void TextView::setFont(const char* name, float size)
{
    const char* value = name ? name : "";
    if (m_font_name == value && m_font_size == size)
        return;
    m_font_name = value;
    m_font_size = size;
    invalidate();
}

void TextView::setColor(unsigned char red, unsigned char green, unsigned char blue)
{
    if (red == m_red && green == m_green && blue == m_blue)
        return;
    m_red = red;
    m_green = green;
    m_blue = blue;
    invalidate();
}

}
