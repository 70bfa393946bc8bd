/*
 * Serves the host as the effect's edit controller. It publishes bypass, the description's
 * parameters, two meter channels per meter and a program parameter, and keeps per-program plain
 * values and UI value maps. Host edits arrive through setParamNormalized, are stored in the
 * current program and are fanned out to the registered editor proxies. Program switches and both
 * state loads end in syncHostAndEditors, which pushes the current program back to the host and
 * every proxy. The constructor needs m_plug built before m_ids and m_param_ranges, which the
 * member order gives.
 */
#include "Kestrix/backends/vst3/VST3Controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "Kestrix/backends/vst3/VST3Description.h"
#include "Kestrix/backends/vst3/VST3Meter.h"
#include "Kestrix/backends/vst3/VST3View.h"
#include "pluginterfaces/base/ustring.h"

namespace Brevane {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::u16string toUtf16(const std::string& text)
{
    // Each byte becomes one UTF-16 code unit.
    return std::u16string(text.begin(), text.end());
}

}

VST3Controller::VST3Controller()
    : m_plug(newVST3Description()), m_ids(*m_plug), m_param_ranges(parameterRanges(*m_plug))
{
    // Starts from the default program memories; m_ui_values gets one empty map per program.
    ProcessorState initial = defaultProcessorState(m_param_ranges, m_ids.programCount);
    m_programs = std::move(initial.programs);
    m_ui_values.resize(m_programs.size());
}

VST3Controller::~VST3Controller() = default;

FUnknown* VST3Controller::createInstance(void*)
{
    try {
        // The cast picks the IEditController path to FUnknown.
        return static_cast<IEditController*>(new VST3Controller());
    } catch (...) {
        return nullptr;
    }
}

tresult PLUGIN_API VST3Controller::initialize(FUnknown* context)
{
    try {
        // A host without context passes the base's check twice: never publish twice.
        if (EditController::initialize(context) != kResultOk || parameters.getParameterCount() > 0)
            return kResultOk;
        publishParameters();
    } catch (...) {
    }
    return kResultOk;
}

void VST3Controller::publishParameters()
{
    // IDs: bypass has its own ID, parameter i has ID i + 1, meters follow from firstMeter, and the
    // program has its own ID.
    parameters.addParameter(new RangeParameter(STR16("Bypass"), VST3ParameterIds::bypass, nullptr, 0.0, 1.0, 0.0, 1,
                                               ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass));
    for (uint32_t i = 0; i < m_ids.parameterCount; ++i) {
        const PlugIn::ParameterInfo info = m_plug->parameterInfo(i);
        const std::u16string title = toUtf16(info.m_name ? info.m_name : "");
        const bool percent = info.m_kind == PlugIn::kPercent;
        const char16_t* units = info.m_kind == PlugIn::kDecibels ? u"dB" : percent ? u"%" : u"";
        // A switch has one step, a percent parameter 100 steps, and any other kind is continuous
        // (0).
        const int32 steps = info.m_kind == PlugIn::kSwitch ? 1 : percent ? 100 : 0;
        // A percent parameter's plain values are whole percents, its default included.
        const double defaultPlain = percent ? info.m_default * 100.0 : info.m_default;
        parameters.addParameter(new RangeParameter(title.c_str(), i + 1, units, info.m_min, info.m_max, defaultPlain,
                                                   steps, ParameterInfo::kCanAutomate));
    }
    m_meter_titles.clear();
    for (uint32_t m = 0; m < m_ids.meterCount; ++m) {
        // Two titles per meter, left then right, so meter m's channels get IDs firstMeter + 2m and
        // firstMeter + 2m + 1.
        m_meter_titles.push_back(toUtf16("Meter #" + std::to_string(m) + " Left"));
        m_meter_titles.push_back(toUtf16("Meter #" + std::to_string(m) + " Right"));
    }
    for (uint32_t t = 0; t < m_meter_titles.size(); ++t)
        parameters.addParameter(new VUMeter(m_meter_titles[t].c_str(), m_ids.firstMeter() + t));
    const double programs = static_cast<double>(m_ids.programCount);
    // Plain program values run from 0 to the program count in programCount steps.
    parameters.addParameter(new RangeParameter(STR16("Program"), m_ids.program(), nullptr, 0.0, programs, 0.0,
                                               static_cast<int32>(m_ids.programCount),
                                               ParameterInfo::kIsProgramChange));
}

bool VST3Controller::isPercent(uint32_t parameterIndex) const
{
    return parameterIndex < m_ids.parameterCount && m_plug->parameterInfo(parameterIndex).m_kind == PlugIn::kPercent;
}

tresult PLUGIN_API VST3Controller::setParamNormalized(ParamID id, ParamValue value)
{
    try {
        // A NaN bypass value is taken as bypassed.
        if (id == VST3ParameterIds::bypass && std::isnan(value))
            value = 1.0;
        // Values sanitizeNormalized rejects, and IDs the base refuses, are dropped while still
        // reporting kResultOk.
        if (!sanitizeNormalized(value))
            return kResultOk;
        if (EditController::setParamNormalized(id, value) != kResultTrue)
            return kResultOk;
        const double plain = normalizedParamToPlain(id, value);
        if (id == m_ids.program()) {
            switchProgram(programFromNormalized(value, m_ids.programCount));
            notifyEditorsProgramChanged();
        } else if (id == VST3ParameterIds::bypass) {
            m_bypass = value != 0.0;
            notifyEditorsBypassChanged();
        } else if (m_ids.isMeter(id)) {
            const uint32_t offset = id - m_ids.firstMeter();
            // Example: ID firstMeter + 5 gives offset 5, so meter 2, channel 1 (the right).
            notifyEditorsMeter(offset / 2, offset % 2, meterLinear(static_cast<float>(value)));
        } else if (m_ids.isParameter(id)) {
            std::vector<float>& values = *currentValues();
            // Percent parameters are stored as fractions: plain 50 is kept as 0.5, and
            // syncHostAndEditors multiplies back by 100.
            if (id - 1 < values.size())
                values[id - 1] = static_cast<float>(plain) / (isPercent(id - 1) ? 100.0f : 1.0f);
            notifyEditorsParameter(id, plain);
        }
    } catch (...) {
    }
    return kResultOk;
}

IPlugView* PLUGIN_API VST3Controller::createView(FIDString name)
{
    // Only the view named "editor" is made.
    if (!name || std::strcmp(name, "editor") != 0)
        return nullptr;
    try {
        return new VST3View(this);
    } catch (...) {
        return nullptr;
    }
}

void VST3Controller::registerWrapper(VST3Wrapper* wrapper)
{
    m_wrappers.add(wrapper);
}

void VST3Controller::unregisterWrapper(VST3Wrapper* wrapper)
{
    m_wrappers.remove(wrapper);
}

void VST3Controller::switchProgram(uint32_t program)
{
    if (program == m_current_program || program >= m_programs.size())
        return;
    // A program used for the first time starts as a copy of the current program's values and UI
    // values.
    if (!m_programs[program].used) {
        m_programs[program].values = m_programs[m_current_program].values;
        m_programs[program].used = true;
        m_ui_values[program] = m_ui_values[m_current_program];
    }
    m_current_program = program;
    // Everything for the new current program is then pushed to the host and the editors.
    syncHostAndEditors();
}

void VST3Controller::selectProgram(uint32_t program)
{
    if (program == m_current_program || program >= m_programs.size())
        return;
    const ParamValue normalized = plainParamToNormalized(m_ids.program(), program);
    // The base setter is called directly, so this class's program branch does not run a second
    // switch; the host still gets one edit.
    EditController::setParamNormalized(m_ids.program(), normalized);
    editHost(m_ids.program(), normalized);
    switchProgram(program);
}

void VST3Controller::editHost(ParamID id, ParamValue normalized)
{
    // One begin, perform and end gesture per value, so the host records a single complete edit.
    beginEdit(id);
    performEdit(id, normalized);
    endEdit(id);
}

void VST3Controller::syncHostAndEditors()
{
    // UI values go first, then bypass, every parameter and the program last. Each value is set in
    // the base, sent to the host and passed to the proxies.
    notifyEditorsUIValues();

    const ParamValue bypass = m_bypass ? 1.0 : 0.0;
    EditController::setParamNormalized(VST3ParameterIds::bypass, bypass);
    editHost(VST3ParameterIds::bypass, bypass);
    notifyEditorsBypassChanged();

    const std::vector<float>& values = *currentValues();
    for (uint32_t i = 0; i < values.size(); ++i) {
        const double plain = values[i] * (isPercent(i) ? 100.0 : 1.0);
        const ParamID id = i + 1;
        const ParamValue normalized = static_cast<float>(plainParamToNormalized(id, plain));
        EditController::setParamNormalized(id, normalized);
        editHost(id, normalized);
        notifyEditorsParameter(id, plain);
    }

    const ParamValue program = plainParamToNormalized(m_ids.program(), m_current_program);
    EditController::setParamNormalized(m_ids.program(), program);
    editHost(m_ids.program(), program);
    notifyEditorsProgramChanged();
}

float VST3Controller::getUIValue(const std::string& key, float defaultValue)
{
    std::map<std::string, float>& values = *currentUIValues();
    // An absent key is inserted with defaultValue into the current program's map, so the first
    // read fixes the stored value.
    return values.emplace(key, defaultValue).first->second;
}

bool VST3Controller::isProgramPristine(uint32_t program) const
{
    // Out-of-range programs count as pristine.
    return program >= m_programs.size() || !m_programs[program].used;
}

tresult PLUGIN_API VST3Controller::setComponentState(IBStream* state)
{
    try {
        std::cout << "VST3Controller::setComponentState" << std::endl;
        // Reset to defaults before reading, so a stream that fails to read leaves the defaults,
        // still synced, and returns kResultFalse; UI values are kept.
        ProcessorState reset = defaultProcessorState(m_param_ranges, m_ids.programCount);
        m_bypass = reset.bypass;
        m_current_program = reset.currentProgram;
        m_programs = reset.programs;
        std::string text;
        ProcessorState loaded;
        if (!readStateFrame(state, text) || !readProcessorArchive(text, loaded)) {
            syncHostAndEditors();
            return kResultFalse;
        }
        // The loaded state is conformed to the parameter ranges and the program count before it
        // replaces the memories.
        conformProcessorState(loaded, m_param_ranges, static_cast<uint32_t>(m_programs.size()));
        m_bypass = loaded.bypass;
        m_current_program = loaded.currentProgram;
        m_programs = std::move(loaded.programs);
        syncHostAndEditors();
        return kResultOk;
    } catch (...) {
        return kResultFalse;
    }
}

tresult PLUGIN_API VST3Controller::setState(IBStream* state)
{
    try {
        std::cout << "VST3Controller::setState" << std::endl;
        std::string text;
        UIValueMaps loaded;
        // The loaded maps are merged into the existing ones; a failed read or merge returns
        // kResultFalse without syncing.
        if (!readStateFrame(state, text) || !readUIValuesArchive(text, loaded)
            || !mergeUIValues(m_ui_values, loaded))
            return kResultFalse;
        syncHostAndEditors();
        return kResultOk;
    } catch (...) {
        return kResultFalse;
    }
}

tresult PLUGIN_API VST3Controller::getState(IBStream* state)
{
    try {
        std::cout << "VST3Controller::getState" << std::endl;
        std::string text;
        // Only the UI value maps go into this stream; program memories are not part of it.
        if (!writeUIValuesArchive(m_ui_values, text))
            return kResultFalse;
        return writeStateFrame(state, text) ? kResultOk : kResultFalse;
    } catch (...) {
        return kResultFalse;
    }
}

}
