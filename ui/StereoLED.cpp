/*
 * Builds a stereo meter as a container holding a left and a right bar meter separated by a fixed
 * gap, and relays clip-lamp double clicks to its own responders. It registers with both bars as a
 * clip responder on construction and unregisters on destruction. The bars join the child list only
 * once the container itself gets a parent.
 */
#include "ui/StereoLED.h"

namespace Brevane {

namespace {

constexpr float kGap = 6;

Rect stereoFrame(const Point& p)
{
    const Rect bar = imageBounds("LEDBackground");
    // Example: with a 10 by 100 bar at (5, 0), the frame runs from x 5 to 31 (5 + 2 * 10 + 6) and
    // from y 0 to 100.
    return makeRect(p.x(), p.y(), p.x() + 2 * width(bar) + kGap, p.y() + height(bar));
}

}

StereoLED::StereoLED(const Point& position)
    : SuperView(stereoFrame(position)), m_left(position),
      m_right(Point(position.x() + width(m_left.frame()) + kGap, position.y()))
{
    m_left.addClipResponder(this);
    m_right.addClipResponder(this);
}

StereoLED::StereoLED() : StereoLED(Point(0, 0)) {}

StereoLED::~StereoLED()
{
    m_left.removeClipResponder(this);
    m_right.removeClipResponder(this);
}

void StereoLED::attachedToParent()
{
    addChild(&m_left);
    addChild(&m_right);
}

void StereoLED::clipDoubleClicked()
{
    // Both lamps are cleared before the responders run, so any responder that reads them sees them
    // off.
    setClip(false);
    m_responders.notify([](LEDView::ClipDblClickResponder* r) { r->clipDoubleClicked(); });
}

void StereoLED::setLevels(float leftLevel, float leftPeak, float rightLevel, float rightPeak)
{
    m_left.setLevels(leftLevel, leftPeak);
    m_right.setLevels(rightLevel, rightPeak);
}

void StereoLED::setClip(bool on)
{
    m_left.setClip(on);
    m_right.setClip(on);
}

}
