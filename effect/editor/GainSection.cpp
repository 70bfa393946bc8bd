/*
 * One gain column of the editor, laid out at a given position. It keeps the slider, the gain
 * parameter and the value read-out in step with each other, and polls the meter on a timer. The
 * polled readings feed the per-channel ballistics, the clip lamps and the held peak. A click on
 * the peak read-out clears the held peak and remembers it. A double click then sets the gain from
 * that remembered peak.
 */
#include "effect/editor/GainSection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "CoreFoundation/CFBase.h"
#include "effect/editor/OrvekView.h"

namespace Brevane {

namespace {

// Seconds between meter polls, so 25 polls a second.
constexpr double kMeterInterval = 0.04;

}

GainSection::GainSection(OrvekView* owner, PlugInWrapper::LEDMeter* meter, PlugInWrapper::Parameter* gain,
                         PlugInWrapper* wrapper, const Point& position)
    : SuperView(makeRect(position.x(), position.y(), position.x() + 72, position.y() + 241)), m_owner(owner),
      m_slider(Point(position.x(), position.y() + 24)), m_leds(Point(position.x() + 42, position.y() + 24)),
      m_peak_text(this, makeRect(position.x() + 42, position.y(), position.x() + 74, position.y() + 14), "-inf"),
      m_gain(gain), m_value_text(makeRect(position.x(), position.y(), position.x() + 32, position.y() + 14), "0"),
      m_wrapper(wrapper), m_meter(meter), m_peak(0), m_last_peak(0)
{
    // These are the same rates and hold time as the struct's defaults: level falls 1.2 and peak
    // falls 0.5 per second, and the peak holds for 1 s.
    for (LevelBallistics& b : m_ballistics)
        b.init(1.2, 0.5, 1.0);
    init();
}

void GainSection::init()
{
    m_slider.setWheelStep(0.1f);
    m_gain->attachControl(&m_slider);
    // The parameter hears a slider edit before the section does.
    m_gain->addCallback(this);
    m_slider.addListener(this);
    for (TextView* t : {static_cast<TextView*>(&m_peak_text), &m_value_text}) {
        t->setFont("Tahoma", 10);
        t->setColor(255, 255, 255);
    }
    // Shows the slider's starting value, which is already bound to the parameter.
    controlValueChanged(&m_slider, m_slider.value());
    m_leds.addClipResponder(this);
}

GainSection::~GainSection()
{
    m_leds.removeClipResponder(this);
    m_gain->removeCallback(this);
    m_gain->detachControl(&m_slider);
    m_slider.removeListener(this);
    // Stops the meter timer so no tick reaches a destroyed section.
    setTimer(false, 0.1);
}

void GainSection::attachedToParent()
{
    addChild(&m_slider);
    addChild(&m_leds);
    addChild(&m_peak_text);
    addChild(&m_value_text);
    // Reading both channels and dropping the values clears what the meter gathered before the
    // timer starts.
    m_meter->read(0);
    m_meter->read(1);
    setTimer(true, kMeterInterval);
}

double GainSection::now() { return CFAbsoluteTimeGetCurrent(); }

void GainSection::timerTick()
{
    const double t = now();
    const unsigned channels = m_wrapper->inputChannelCount();
    float candidate = 0;
    // A mono input drives both bars and both clip lamps from channel 0. With zero channels the
    // candidate stays 0, which never raises the held peak.
    if (channels == 1) {
        const float raw = m_meter->read(0);
        float level, peak;
        m_ballistics[0].update(t, raw, level, peak);
        m_leds.setLevels(level, peak, level, peak);
        // A reading above 1.0 is above full scale. The lamp stays lit until resetMeters turns it
        // off.
        if (raw > 1.0f) {
            m_leds.setLeftClip(true);
            m_leds.setRightClip(true);
        }
        candidate = raw;
    } else if (channels >= 2) {
        const float raw0 = m_meter->read(0);
        const float raw1 = m_meter->read(1);
        float level0, peak0, level1, peak1;
        m_ballistics[0].update(t, raw0, level0, peak0);
        m_ballistics[1].update(t, raw1, level1, peak1);
        m_leds.setLevels(level0, peak0, level1, peak1);
        if (raw0 > 1.0f)
            m_leds.setLeftClip(true);
        if (raw1 > 1.0f)
            m_leds.setRightClip(true);
        candidate = std::max(raw0, raw1);
    }
    updatePeakText(candidate);
}

void GainSection::updatePeakText(float candidate)
{
    // The held peak only rises. A NaN candidate fails the comparison and is ignored.
    if (!(candidate > m_peak))
        return;
    // The text turns red only when the held peak first crosses full scale.
    if (m_peak <= 1.0f && candidate > 1.0f)
        m_peak_text.setColor(255, 0, 0);
    m_peak = candidate;
    const float r = std::round(candidate * 100.0f) / 100.0f;
    // m_peak is already raised here. When the value rounds to 0 (for example 0.004) or is
    // infinite, the old text stays.
    if (!(r > 0) || !std::isfinite(r))
        return;
    // This gives dB to one decimal. Candidate 0.5 gives 20·log10(0.5) = -6.02, rounded to -6.0,
    // shown as "-6.00". Candidate 0.05 gives -26.0, shown as "-26.0" because |d| ≥ 10.
    const double d = std::round(20.0 * std::log10(static_cast<double>(r)) * 10.0) / 10.0;
    char text[32];
    std::snprintf(text, sizeof text, std::fabs(d) < 10 ? "%.2f" : "%.1f", d);
    m_peak_text.setText(text);
}

void GainSection::controlValueChanged(Control*, float value)
{
    std::ostringstream text;
    // One decimal, so -6 is shown as "-6.0".
    text << std::fixed << std::setprecision(1) << static_cast<double>(value);
    m_value_text.setText(text.str().c_str());
}

void GainSection::parameterValueChanged(PlugInWrapper::Parameter* parameter, float value)
{
    // Only the bound gain parameter updates the read-out.
    if (parameter == m_gain)
        controlValueChanged(&m_slider, value);
}

void GainSection::clipDoubleClicked() { m_owner->resetMeters(); }

void GainSection::clearPeak()
{
    m_peak = 0;
    m_peak_text.setColor(255, 255, 255);
    m_peak_text.setText("-inf");
}

void GainSection::resetMeters()
{
    m_leds.setClip(false);
    m_last_peak = 0;
    clearPeak();
}

void GainSection::automaticGain()
{
    // This is the peak saved by the last click on the read-out. A double click delivers that click
    // first, so the saved value is the peak from before the clear.
    const float p = m_last_peak;
    // After silence the slider's clamp takes the gain to its maximum.
    const double correction = p > 0 ? 20.0 * std::log10(1.0 / static_cast<double>(p)) : 10000000.0;
    m_slider.setValue(static_cast<float>(m_slider.value() + correction));
    // Reads the value back so the parameter receives the slider's clamped value, not the raw sum.
    const float v = m_slider.value();
    m_gain->beginEdit();
    m_gain->setValue(v);
    m_gain->endEdit();
    controlValueChanged(&m_slider, v);
}

void GainSection::GainSlider::mouseDoubleClick(const Point& p)
{
    // Ignores clicks outside the knob, and does nothing when the gain is already 0.
    if (!knobContains(p) || value() == 0.0f)
        return;
    notifyBeginEdit();
    setValueAndNotify(0.0f);
    notifyEndEdit();
}

void GainSection::LEDIndicator::mouseDown(const Point&) { captureMouse(); }

void GainSection::LEDIndicator::mouseUp(const Point&)
{
    // Saves the peak before clearing it, for a following double click.
    m_section->m_last_peak = m_section->m_peak;
    m_section->clearPeak();
    releaseMouse();
}

void GainSection::LEDIndicator::mouseDoubleClick(const Point&) { m_section->automaticGain(); }

}
