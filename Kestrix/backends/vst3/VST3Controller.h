#pragma once
// The VST3 edit controller of an effect: publishes the parameters, keeps its own copy of the program
// memories and the editors' UI values per program, and joins every open editor's proxy to the host.
// Every method runs on the host's user-interface thread.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Kestrix/PlugIn.h"
#include "Kestrix/backends/vst3/VST3Ids.h"
#include "Kestrix/backends/vst3/VST3State.h"
#include "public.sdk/source/vst/vsteditcontroller.h"
#include "ui/ObserverList.h"

namespace Brevane {

class VST3Wrapper;

class VST3Controller : public Steinberg::Vst::EditController {
public:
    // Throws std::runtime_error when no description can be made.
    VST3Controller();
    ~VST3Controller() override;

    // The class factory's create function: a new controller with one reference, or null.
    static Steinberg::FUnknown* createInstance(void* context);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID id,
                                                     Steinberg::Vst::ParamValue value) SMTG_OVERRIDE;
    Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) SMTG_OVERRIDE;

    // For the editors' proxies.
    void registerWrapper(VST3Wrapper* wrapper);
    void unregisterWrapper(VST3Wrapper* wrapper);
    void switchProgram(uint32_t program);
    void selectProgram(uint32_t program);
    void syncHostAndEditors();
    float getUIValue(const std::string& key, float defaultValue);
    bool isProgramPristine(uint32_t program) const;

    // The registered proxies, in order of registration.
    ObserverList<VST3Wrapper>& wrappers() { return m_wrappers; }
    const PlugIn& plugIn() const { return *m_plug; }
    uint32_t currentProgram() const { return m_current_program; }
    bool isBypassed() const { return m_bypass; }
    // The current program's values in plug-in units, and its UI values.
    std::vector<float>* currentValues() { return &m_programs[m_current_program].values; }
    std::map<std::string, float>* currentUIValues() { return &m_ui_values[m_current_program]; }

private:
    void publishParameters();
    bool isPercent(uint32_t parameterIndex) const;
    void editHost(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalized);

    // Fan-out to the registered proxies, in order of registration.
    void notifyEditorsProgramChanged();
    void notifyEditorsBypassChanged();
    void notifyEditorsMeter(uint32_t meter, uint32_t channel, float linear);
    void notifyEditorsParameter(Steinberg::Vst::ParamID id, double plain);
    void notifyEditorsUIValues();

    std::unique_ptr<PlugIn> m_plug;
    ObserverList<VST3Wrapper> m_wrappers;
    uint32_t m_current_program = 0;
    VST3ParameterIds m_ids;
    std::vector<ParameterRange> m_param_ranges;
    std::vector<ProgramMemory> m_programs;
    UIValueMaps m_ui_values;
    std::vector<std::u16string> m_meter_titles;
    bool m_bypass = false;
};

}
