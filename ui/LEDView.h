#pragma once
// One vertical bar meter drawn from a dark bar, the same bar lit and a clip lamp: a level and a
// peak-hold line, both linear 0..1, and a lamp the user clears with a click. Changes repaint only the
// pixel rows whose state changes. Main thread only (fed from the editor's timer).

#include "ui/Image.h"
#include "ui/ObserverList.h"
#include "ui/View.h"

namespace Brevane {

class LEDView : public View {
public:
    class ClipDblClickResponder {
    public:
        virtual void clipDoubleClicked() = 0;

    protected:
        ~ClipDblClickResponder() = default;
    };

    // The frame has the dark bar's size at the position. Throws "Unable to load image".
    explicit LEDView(const Point& position);
    LEDView();

    void draw(GContext& gc, const Region& dirty) override;
    // Only the lamp area takes clicks; clicks on the bar pass to the views behind it.
    bool hitTest(const Point& p) override;
    void mouseDown(const Point& p) override;
    void mouseUp(const Point& p) override;
    void mouseDragged(const Point&) override {}
    void mouseDoubleClick(const Point& p) override;

    // Values above 1 count as 1; a non-finite value leaves its stored value as it was.
    void setLevels(float level, float peak);
    void setClip(bool on);
    bool clipped() const { return m_clipped; }
    float level() const { return m_level; }
    float peak() const { return m_peak; }
    void addClipResponder(ClipDblClickResponder* responder) { m_responders.add(responder); }
    void removeClipResponder(ClipDblClickResponder* responder) { m_responders.remove(responder); }

    // Lit pixel rows of a value, counted from the bottom of the lit image.
    int litRows(float value) const;

private:
    Rect litArea(int rows) const;
    Rect peakLine(int rows) const;
    Rect lampDrawingArea() const;

    Image m_background;
    Image m_foreground;
    Image m_lamp;
    float m_level;
    float m_peak;
    bool m_clipped;
    Rect m_lamp_area;
    ObserverList<ClipDblClickResponder> m_responders;
};

}
