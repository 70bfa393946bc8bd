/*
 * Serves one open editor per proxy. The constructor makes one parameter object per effect
 * parameter, identifiers 1..N, and one peak pair per meter; UI parameters are made on first
 * request and cached by key. Edits from this editor reach the controller as host edits and are
 * relayed to the other registered proxies through forOthers. Changes from the controller arrive
 * through parameterChanged and uiValueChanged and only notify this proxy's own listeners. Meter
 * cells hold the highest value since the last read, which resets them.
 */
#include "Kestrix/backends/vst3/VST3Wrapper.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "Kestrix/backends/vst3/VST3Controller.h"

namespace Brevane {

namespace {

bool isPercent(const PlugIn::ParameterInfo& info)
{
    return info.m_kind == PlugIn::kPercent;
}

}

VST3Wrapper::VST3Wrapper(VST3Controller* controller) : m_controller(controller)
{
    const PlugIn& plug = m_controller->plugIn();
    // A negative meter count gives no cells.
    m_meter_peaks.resize(static_cast<size_t>(std::max(plug.meterCount(), 0)));
    try {
        const uint32_t count = static_cast<uint32_t>(std::max(plug.parameterCount(), 0));
        m_parameters.reserve(count);
        // Identifier i lives at index i-1. If a throw comes part-way, the objects built so far are
        // deleted before rethrowing, because the destructor never runs for a throwing constructor.
        for (uint32_t id = 1; id <= count; ++id)
            m_parameters.push_back(new VST3Parameter(this, id));
    } catch (...) {
        for (VST3Parameter* p : m_parameters)
            delete p;
        throw;
    }
}

VST3Wrapper::~VST3Wrapper()
{
    // Taken out first, so that nothing reaches a half-deleted parameter through this proxy.
    std::vector<VST3Parameter*> parameters;
    parameters.swap(m_parameters);
    std::map<std::string, VST3UIParameter*> uiParameters;
    uiParameters.swap(m_ui_parameters);
    for (VST3Parameter* p : parameters)
        delete p;
    for (auto& entry : uiParameters)
        delete entry.second;
}

template <typename F>
void VST3Wrapper::forOthers(F&& f)
{
    // The callback sees every registered proxy, this one included, and skips this one.
    m_controller->wrappers().notify([this, &f](VST3Wrapper* other) {
        if (other != this)
            f(*other);
    });
}

PlugInWrapper::Parameter* VST3Wrapper::parameter(const char* name)
{
    const PlugIn& plug = m_controller->plugIn();
    if (name) {
        for (size_t i = 0; i < m_parameters.size(); ++i) {
            // Index i holds identifier i+1. A null name or no match throws rather than returning
            // null.
            const char* candidate = plug.parameterInfo(static_cast<unsigned>(i)).m_name;
            if (candidate && std::strcmp(candidate, name) == 0)
                return m_parameters[i];
        }
    }
    throw std::runtime_error("Unknown parameter!");
}

PlugInWrapper::Parameter* VST3Wrapper::uiParameter(const char* group, const char* name, float defaultValue,
                                                   float minimum, float maximum)
{
    // A null group or name counts as empty: group "eq" and name "gain" give the key "eq:gain". A
    // cached key returns the existing object and ignores the new default and bounds.
    const std::string key = std::string(group ? group : "") + ":" + (name ? name : "");
    if (VST3UIParameter* existing = uiParameterForKey(key))
        return existing;
    // The controller's value for the key, with defaultValue as the fallback, is clamped by the
    // constructor.
    const float stored = m_controller->getUIValue(key, defaultValue);
    auto created = std::make_unique<VST3UIParameter>(this, key, minimum, maximum, stored);
    // The map takes the pointer before ownership is released, so the destructor deletes it; if
    // emplace throws, the unique_ptr frees it.
    m_ui_parameters.emplace(key, created.get());
    return created.release();
}

PlugIn::VersionInfo VST3Wrapper::version()
{
    return m_controller->plugIn().version();
}

void VST3Wrapper::setProgram(int program)
{
    // Negative programs are ignored.
    if (program >= 0)
        m_controller->selectProgram(static_cast<uint32_t>(program));
}

bool VST3Wrapper::isProgramPristine(int program)
{
    // Negative programs count as pristine.
    return program < 0 || m_controller->isProgramPristine(static_cast<uint32_t>(program));
}

// A program chosen for the first time takes the current values and UI values when it becomes current.
void VST3Wrapper::copyCurrentProgramTo(int) {}

int VST3Wrapper::currentProgram()
{
    return static_cast<int>(m_controller->currentProgram());
}

bool VST3Wrapper::isBypassed()
{
    return m_controller->isBypassed();
}

int VST3Wrapper::meterIndex(const char* name)
{
    const PlugIn& plug = m_controller->plugIn();
    if (!name)
        return -1;
    for (int i = 0; i < plug.meterCount(); ++i) {
        const char* candidate = plug.meterName(i);
        if (candidate && std::strcmp(candidate, name) == 0)
            return i;
    }
    return -1;
}

float VST3Wrapper::readMeter(unsigned meter, unsigned channel)
{
    if (meter >= m_meter_peaks.size())
        return 0.0f;
    float& cell = channel == 0 ? m_meter_peaks[meter].left : m_meter_peaks[meter].right;
    const float peak = cell;
    // Reading resets the cell: updates of 0.3 and 0.7 read 0.7, and the next read gives 0.0 unless
    // a new update arrives.
    cell = 0.0f;
    return peak;
}

void VST3Wrapper::updateMeter(unsigned meter, unsigned channel, float value)
{
    if (meter >= m_meter_peaks.size())
        return;
    float& cell = channel == 0 ? m_meter_peaks[meter].left : m_meter_peaks[meter].right;
    if (value > cell)
        cell = value;
}

void VST3Wrapper::parameterChanged(uint32_t id, double plain)
{
    VST3Parameter* p = parameterForId(id);
    if (!p)
        return;
    // Percent parameters come in plain units and the editor works in fractions, so a plain 50
    // becomes 0.5.
    const double value = isPercent(p->info()) ? plain / 100.0 : plain;
    // Framed as one whole edit for this editor's listeners; nothing is sent back to the controller
    // or to the other proxies.
    p->notifyBeginEdit();
    p->notifyValueChanged(static_cast<float>(value));
    p->notifyEndEdit();
}

void VST3Wrapper::uiValueChanged(const std::string& key, float value)
{
    VST3UIParameter* p = uiParameterForKey(key);
    if (!p)
        return;
    p->notifyBeginEdit();
    // Clamped first, because values in the controller's maps come from saved states.
    p->receive(p->bounded(value));
    p->notifyEndEdit();
}

VST3Wrapper::VST3Parameter* VST3Wrapper::parameterForId(uint32_t id) const
{
    // Identifier 0 is rejected before id - 1 is taken, so the unsigned subtraction cannot wrap;
    // identifiers past N also give null.
    return id >= 1 && id - 1 < m_parameters.size() ? m_parameters[id - 1] : nullptr;
}

VST3Wrapper::VST3UIParameter* VST3Wrapper::uiParameterForKey(const std::string& key) const
{
    auto found = m_ui_parameters.find(key);
    return found == m_ui_parameters.end() ? nullptr : found->second;
}

VST3Wrapper::VST3Parameter::VST3Parameter(VST3Wrapper* wrapper, uint32_t id)
    : m_wrapper(wrapper), m_id(id), m_info(wrapper->controller()->plugIn().parameterInfo(id - 1))
{
}

float VST3Wrapper::VST3Parameter::value()
{
    const std::vector<float>* values = m_wrapper->controller()->currentValues();
    // Zero when the controller has no current values or too few of them for this identifier.
    return values && m_id - 1 < values->size() ? (*values)[m_id - 1] : 0.0f;
}

void VST3Wrapper::VST3Parameter::beginEdit()
{
    m_wrapper->controller()->beginEdit(m_id);
    m_wrapper->forOthers([this](VST3Wrapper& other) {
        if (VST3Parameter* p = other.parameterForId(m_id))
            p->notifyBeginEdit();
    });
}

void VST3Wrapper::VST3Parameter::setValue(float value)
{
    VST3Controller* controller = m_wrapper->controller();
    // The inverse of parameterChanged: an editor value of 0.25 on a percent parameter becomes
    // plain 25 before normalization.
    const double plain = isPercent(m_info) ? value * 100.0 : value;
    const Steinberg::Vst::ParamValue normalized = controller->plainParamToNormalized(m_id, plain);
    std::vector<float>* values = controller->currentValues();
    // The current values keep the editor's unit, not the plain one.
    if (values && m_id - 1 < values->size())
        (*values)[m_id - 1] = value;
    // The parameter object's value only: the controller's own reactions are for values from the host.
    controller->Steinberg::Vst::EditController::setParamNormalized(m_id, normalized);
    controller->performEdit(m_id, normalized);
    // This editor's controls already show the value.
    m_wrapper->forOthers([this, value](VST3Wrapper& other) {
        if (VST3Parameter* p = other.parameterForId(m_id))
            p->notifyValueChanged(value);
    });
}

void VST3Wrapper::VST3Parameter::endEdit()
{
    m_wrapper->controller()->endEdit(m_id);
    m_wrapper->forOthers([this](VST3Wrapper& other) {
        if (VST3Parameter* p = other.parameterForId(m_id))
            p->notifyEndEdit();
    });
}

VST3Wrapper::VST3UIParameter::VST3UIParameter(VST3Wrapper* wrapper, std::string key, float minimum, float maximum,
                                              float value)
    : m_wrapper(wrapper), m_key(std::move(key)), m_min(minimum), m_max(maximum), m_value(bounded(value))
{
}

float VST3Wrapper::VST3UIParameter::bounded(float value) const
{
    // A NaN comes out as the minimum, because std::max returns its first argument when the
    // comparison fails. With bounds 0..1, a value of 1.5 becomes 1.
    return std::min(m_max, std::max(m_min, value));
}

void VST3Wrapper::VST3UIParameter::receive(float value)
{
    m_value = value;
    // Only this editor's listeners are told; setValue is not called, so nothing goes back to the
    // controller or further.
    notifyValueChanged(value);
}

void VST3Wrapper::VST3UIParameter::beginEdit()
{
    // UI values make no host edit, so begin and end only reach the other editors.
    m_wrapper->forOthers([this](VST3Wrapper& other) {
        if (VST3UIParameter* p = other.uiParameterForKey(m_key))
            p->notifyBeginEdit();
    });
}

void VST3Wrapper::VST3UIParameter::setValue(float value)
{
    m_value = value;
    // Stored also when the current program's map lacks the key (a state restore replaces the maps), so
    // that the edit is saved with the controller's state.
    if (std::map<std::string, float>* values = m_wrapper->controller()->currentUIValues())
        (*values)[m_key] = value;
    // The others take the value through receive, which neither writes the map again nor relays it
    // further.
    m_wrapper->forOthers([this, value](VST3Wrapper& other) {
        if (VST3UIParameter* p = other.uiParameterForKey(m_key))
            p->receive(value);
    });
}

void VST3Wrapper::VST3UIParameter::endEdit()
{
    m_wrapper->forOthers([this](VST3Wrapper& other) {
        if (VST3UIParameter* p = other.uiParameterForKey(m_key))
            p->notifyEndEdit();
    });
}

}
