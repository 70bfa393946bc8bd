/*
 * Draws the meter from three pack images. The lit bar is clipped to the lit rows and the peak
 * line, the lamp is drawn when clipped, and the dark bar fills what those two leave. setLevels and
 * setClip turn changes into small dirty rectangles. The mouse handlers clear the lamp on a click
 * released inside it, or on a double click, which also tells the responders.
 */
#include "ui/LEDView.h"

#include <algorithm>
#include <cmath>

#include "ui/GContext.h"

namespace Brevane {

LEDView::LEDView(const Point& position)
    : View(offsetRect(imageBounds("LEDBackground"), position.x(), position.y())), m_background("LEDBackground"),
      m_foreground("LEDForeground"), m_lamp("LEDClip"), m_level(0), m_peak(0), m_clipped(false),
      m_lamp_area(0, 0, 0, 0)
{
    const float l = left(frame()), t = top(frame());
    // The click area spans the lamp's width inside a one-pixel border. It reaches 3 pixels below
    // the drawn lamp, whose bottom is t + 1 + its height.
    m_lamp_area = makeRect(l + 1, t + 1, l + width(m_background.bounds()) - 1, t + 4 + height(m_lamp.bounds()));
}

LEDView::LEDView() : LEDView(Point(0, 0)) {}

int LEDView::litRows(float value) const
{
    // Each segment is two pixel rows. Example: a lit image 100 rows tall has 50 segments; value
    // 0.5 rounds to 25 and gives 49 rows, and value 1 gives 99. Values that round below one, and
    // NaN, light nothing.
    const double segments = height(m_foreground.bounds()) / 2.0;
    const double n = std::round(static_cast<double>(value) * segments);
    if (!(n >= 1))
        return 0;
    return static_cast<int>(std::min(n, segments + 1)) * 2 - 1;
}

// The lit image is drawn at top + 5, so base is its bottom edge and rows are counted upward from
// it.
Rect LEDView::litArea(int rows) const
{
    const float l = left(frame()) + 1;
    const float base = top(frame()) + 5 + height(m_foreground.bounds());
    return makeRect(l, base - rows, l + width(m_foreground.bounds()), base);
}

// The single pixel row at the top of the lit rows; with 0 rows it lies just below the image.
Rect LEDView::peakLine(int rows) const
{
    const float l = left(frame()) + 1;
    const float base = top(frame()) + 5 + height(m_foreground.bounds());
    return makeRect(l, base - rows, l + width(m_foreground.bounds()), base + 1 - rows);
}

Rect LEDView::lampDrawingArea() const
{
    const float l = left(frame()), t = top(frame());
    return makeRect(l + 1, t + 1, l + width(m_background.bounds()) - 1, t + 1 + height(m_lamp.bounds()));
}

void LEDView::setLevels(float level, float peak)
{
    if (!std::isfinite(level))
        level = m_level;
    if (!std::isfinite(peak))
        peak = m_peak;
    level = std::min(level, 1.0f);
    peak = std::min(peak, 1.0f);
    if (peak == m_peak && level == m_level)
        return;
    Region dirty;
    // A peak change repaints the old and new peak lines only when its row count moves.
    if (peak != m_peak) {
        const int oldRows = litRows(m_peak), newRows = litRows(peak);
        if (oldRows != newRows) {
            dirty |= peakLine(oldRows);
            dirty |= peakLine(newRows);
        }
        m_peak = peak;
    }
    // Only the band between the old and new row counts changes: going from 49 to 99 rows dirties
    // base − 99 to base − 49. Equal counts give a zero-height rectangle, which Region drops.
    if (level != m_level) {
        const int a = litRows(level), b = litRows(m_level);
        const float base = top(frame()) + 5 + height(m_foreground.bounds());
        const float l = left(frame()) + 1;
        dirty |= makeRect(l, base - std::max(a, b), l + width(m_foreground.bounds()), base - std::min(a, b));
        m_level = level;
    }
    if (!dirty.empty())
        invalidateRegion(dirty);
}

void LEDView::setClip(bool on)
{
    if (on == m_clipped)
        return;
    m_clipped = on;
    invalidate(lampDrawingArea());
}

void LEDView::draw(GContext& gc, const Region&)
{
    const int levelRows = litRows(m_level);
    const int peakRows = litRows(m_peak);
    // A peak at or below the level falls within the lit rows already.
    const bool showPeak = peakRows > levelRows;
    const float l = left(frame()), t = top(frame());

    Region lit(litArea(levelRows));
    if (showPeak)
        lit |= peakLine(peakRows);
    gc.saveState();
    gc.clipToRegion(lit);
    gc.drawImage(m_foreground, Point(l + 1, t + 5));
    gc.restoreState();

    if (m_clipped)
        gc.drawImage(m_lamp, Point(l + 1, t + 1));

    // The dark bar covers the frame minus the lit rows, the lamp when it shows and the peak line,
    // so it never paints over them.
    Region rest(frame());
    rest -= litArea(levelRows);
    if (m_clipped)
        rest -= lampDrawingArea();
    if (showPeak)
        rest -= peakLine(peakRows);
    gc.saveState();
    gc.clipToRegion(rest);
    gc.drawImage(m_background, Point(l, t));
    gc.restoreState();
}

bool LEDView::hitTest(const Point& p) { return containsPoint(m_lamp_area, p); }

// Capture is taken only for a press on a lit lamp.
void LEDView::mouseDown(const Point& p)
{
    if (m_clipped && containsPoint(m_lamp_area, p))
        captureMouse();
}

void LEDView::mouseUp(const Point& p)
{
    // The lamp clears only when the release is still inside its area; the mouse is released either
    // way.
    if (m_clipped && containsPoint(m_lamp_area, p))
        setClip(false);
    releaseMouse();
}

void LEDView::mouseDoubleClick(const Point& p)
{
    // A double click inside the area clears the lamp and notifies the responders, even when the
    // lamp was not lit.
    if (!containsPoint(m_lamp_area, p))
        return;
    setClip(false);
    m_responders.notify([](ClipDblClickResponder* r) { r->clipDoubleClicked(); });
}

}
