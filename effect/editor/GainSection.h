#pragma once
// One gain column of the editor: a gain slider bound to a gain parameter, a stereo meter with clip
// lamps fed from one of the effect's meters 25 times a second, the gain read-out, and a peak read-out
// that holds the highest level since the last reset and, on a double click, sets the gain so that
// this peak would reach full scale. Main thread only.

#include <array>

#include "Kestrix/wrapper/PlugInWrapper.h"
#include "effect/editor/LevelBallistics.h"
#include "ui/LEDView.h"
#include "ui/Slider.h"
#include "ui/StereoLED.h"
#include "ui/SuperView.h"
#include "ui/TextView.h"

namespace Brevane {

class OrvekView;

class GainSection : public SuperView,
                    public ControlListener,
                    public PlugInWrapper::ParameterCallback,
                    public LEDView::ClipDblClickResponder {
public:
    // A double click on the knob resets the gain to 0 dB as one edit.
    class GainSlider : public Slider {
    public:
        explicit GainSlider(const Point& position) : Slider(position) {}
        void mouseDoubleClick(const Point& p) override;
    };

    // The peak read-out: a click clears the held peak, a double click applies the automatic gain.
    class LEDIndicator : public TextView {
    public:
        LEDIndicator(GainSection* section, const Rect& frame, const char* text)
            : TextView(frame, text), m_section(section)
        {
        }
        void mouseDown(const Point& p) override;
        void mouseUp(const Point& p) override;
        void mouseDoubleClick(const Point& p) override;

    private:
        GainSection* m_section;
    };

    // The frame is 72 by 241 at position; binds the slider to gain. Every pointer must outlive the
    // section. Throws only what the images throw.
    GainSection(OrvekView* owner, PlugInWrapper::LEDMeter* meter, PlugInWrapper::Parameter* gain,
                PlugInWrapper* wrapper, const Point& position);
    ~GainSection() override;

    // Adds the children, clears what the meter gathered before and starts the 0.04 s meter timer.
    void attachedToParent() override;
    void timerTick() override;
    void controlValueChanged(Control* control, float value) override;
    void parameterValueChanged(PlugInWrapper::Parameter* parameter, float value) override;
    void clipDoubleClicked() override;

    // Both clip lamps off and the peak read-out back to "-inf".
    void resetMeters();
    // Seconds on the run loop's clock (the system clock, or the time a test set on the run loop).
    static double now();

    GainSlider& slider() { return m_slider; }
    StereoLED& meterView() { return m_leds; }
    TextView& peakText() { return m_peak_text; }
    TextView& valueText() { return m_value_text; }

private:
    void init();
    void updatePeakText(float candidate);
    void clearPeak();
    void automaticGain();

    OrvekView* m_owner;
    GainSlider m_slider;
    StereoLED m_leds;
    LEDIndicator m_peak_text;
    PlugInWrapper::Parameter* m_gain;
    TextView m_value_text;
    PlugInWrapper* m_wrapper;
    PlugInWrapper::LEDMeter* m_meter;
    std::array<LevelBallistics, 2> m_ballistics;
    float m_peak;      // highest raw reading since the last reset, linear
    float m_last_peak; // m_peak at the last click on the peak read-out
};

}
