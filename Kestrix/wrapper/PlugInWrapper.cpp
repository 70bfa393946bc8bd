/*
 * Owns the plug-in made by createPlugIn and hands out meters, each created on its first request
 * and kept by name.
 */
#include "Kestrix/wrapper/PlugInWrapper.h"

#include <stdexcept>

namespace Brevane {

PlugInWrapper::PlugInWrapper() : m_plug_in(createPlugIn()) {}

PlugInWrapper::~PlugInWrapper()
{
    // Meters are destroyed first, while the wrapper's plug-in still exists.
    m_meters.clear();
    delete m_plug_in;
}

PlugInWrapper::LEDMeter* PlugInWrapper::getMeter(const char* name)
{
    const std::string key = name ? name : "";
    auto found = m_meters.find(key);
    if (found != m_meters.end())
        return found->second.get();
    const int index = meterIndex(key.c_str());
    // An unknown name throws and caches nothing, so every later request for it throws again.
    if (index < 0)
        throw std::runtime_error("Meter \"" + key + "\" not found");
    auto meter = std::make_unique<LEDMeter>(this, index);
    LEDMeter* handle = meter.get();
    // The map owns the meter; the returned pointer stays valid until the wrapper is destroyed.
    m_meters.emplace(key, std::move(meter));
    return handle;
}

PlugInWrapper::Parameter* PlugInWrapper::findParameterForControl(Control* control)
{
    if (!m_plug_in)
        return nullptr;
    const int count = m_plug_in->parameterCount();
    for (int id = 0; id < count; ++id) {
        // Parameters are looked up by name for each id in order; the first one attached to the
        // control wins.
        Parameter* p = parameter(m_plug_in->parameterInfo(static_cast<unsigned>(id)).m_name);
        if (p && p->isAttached(control))
            return p;
    }
    return nullptr;
}

void PlugInWrapper::notifyProgramChanged(int program)
{
    m_program_callbacks.notify([program](ProgramChangedCallback* c) { c->programChanged(program); });
}

void PlugInWrapper::notifyBypassChanged(bool bypassed)
{
    m_bypass_callbacks.notify([bypassed](BypassChangedCallback* c) { c->bypassChanged(bypassed); });
}

}
