// The controller's fan-out to the open editors' proxies, in order of registration. A proxy that goes
// away while one of these runs is skipped from then on.
#include "Kestrix/backends/vst3/VST3Controller.h"
#include "Kestrix/backends/vst3/VST3Wrapper.h"

namespace Brevane {

void VST3Controller::notifyEditorsProgramChanged()
{
    const int program = static_cast<int>(m_current_program);
    m_wrappers.notify([program](VST3Wrapper* w) { w->notifyProgramChanged(program); });
}

void VST3Controller::notifyEditorsBypassChanged()
{
    const bool bypass = m_bypass;
    m_wrappers.notify([bypass](VST3Wrapper* w) { w->notifyBypassChanged(bypass); });
}

void VST3Controller::notifyEditorsMeter(uint32_t meter, uint32_t channel, float linear)
{
    m_wrappers.notify([=](VST3Wrapper* w) { w->updateMeter(meter, channel, linear); });
}

void VST3Controller::notifyEditorsParameter(Steinberg::Vst::ParamID id, double plain)
{
    m_wrappers.notify([=](VST3Wrapper* w) { w->parameterChanged(id, plain); });
}

void VST3Controller::notifyEditorsUIValues()
{
    // A copy: an editor reacting to one value may add keys to the current map.
    const std::map<std::string, float> values = *currentUIValues();
    m_wrappers.notify([&values](VST3Wrapper* w) {
        for (const auto& entry : values)
            w->uiValueChanged(entry.first, entry.second);
    });
}

}
