#pragma once
// Two bar meters side by side with their clip lamps; a double click on either lamp turns both off and
// tells the StereoLED's own responders. Main thread only.

#include "ui/LEDView.h"
#include "ui/SuperView.h"

namespace Brevane {

class StereoLED : public SuperView, public LEDView::ClipDblClickResponder {
public:
    explicit StereoLED(const Point& position);
    StereoLED();
    ~StereoLED() override;

    // Adds the left, then the right bar.
    void attachedToParent() override;
    void clipDoubleClicked() override;

    void setLevels(float leftLevel, float leftPeak, float rightLevel, float rightPeak);
    void setClip(bool on);
    void setLeftClip(bool on) { m_left.setClip(on); }
    void setRightClip(bool on) { m_right.setClip(on); }
    void addClipResponder(LEDView::ClipDblClickResponder* responder) { m_responders.add(responder); }
    void removeClipResponder(LEDView::ClipDblClickResponder* responder) { m_responders.remove(responder); }

    LEDView& leftBar() { return m_left; }
    LEDView& rightBar() { return m_right; }

private:
    LEDView m_left;
    LEDView m_right;
    ObserverList<LEDView::ClipDblClickResponder> m_responders;
};

}
