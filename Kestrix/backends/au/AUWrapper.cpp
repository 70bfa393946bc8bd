/*
 * An editor's proxy for the effect unit, which talks to it only through Audio Unit properties,
 * parameters and events. The constructor checks the unit's subtype and manufacturer codes and
 * compares version numbers through a private property. It then takes the effect's AUControllerIntf
 * pointer through another private property, reads the parameters, subscribes to events and finally
 * registers with that controller. Parameter edits go to the unit as AUParameterSet calls and
 * gesture events. UI parameter edits go to the controller and to the other registered views.
 * Events from the listener arrive through eventCallback and handleEvent, which refresh the cached
 * values and notify the editor.
 */
#include "Kestrix/backends/au/AUWrapper.h"

#include <cstring>
#include <stdexcept>

#include "Kestrix/util/Platform.h"

namespace Brevane {

namespace {

// A unit that answers every parameter id must not keep the loop going for ever.
constexpr AudioUnitParameterID kMaxParameters = 1024;
// Longest parameter name taken from a CFString, in bytes of UTF-8.
constexpr CFIndex kMaxNameBytes = 256;

// Percent parameters are divided by 100 between Audio Unit units and plug-in units: a unit value
// of 50 is 0.5 here.
bool isPercent(uint32_t unit)
{
    return unit == kAudioUnitParameterUnit_Percent;
}

// The parameter's name: its CFString when it has one, else its fixed-size name, never read past its end.
std::string nameOf(const AudioUnitParameterInfo& info)
{
    if ((info.flags & kAudioUnitParameterFlag_HasCFNameString) && info.cfNameString) {
        char buffer[kMaxNameBytes + 1];
        // Fails when the UTF-8 name, with its terminator, does not fit in 257 bytes; the
        // fixed-size name is used then.
        if (CFStringGetCString(info.cfNameString, buffer, sizeof buffer, kCFStringEncodingUTF8))
            return std::string(buffer);
    }
    return std::string(info.name, strnlen(info.name, sizeof info.name));
}

// Reads a property of exactly `size` bytes: the unit must report that size and fill all of it.
bool readExact(AudioUnit unit, AudioUnitPropertyID id, void* data, UInt32 size)
{
    UInt32 reported = 0;
    // Both the size the unit reports and the size it fills must match, so a unit with a different
    // layout for a private property is refused.
    if (AudioUnitGetPropertyInfo(unit, id, kAudioUnitScope_Global, 0, &reported, nullptr) != noErr || reported != size)
        return false;
    UInt32 got = size;
    return AudioUnitGetProperty(unit, id, kAudioUnitScope_Global, 0, data, &got) == noErr && got == size;
}

AudioUnitEvent propertyEvent(AudioUnit unit, AudioUnitPropertyID id)
{
    AudioUnitEvent event{};
    event.mEventType = kAudioUnitEvent_PropertyChange;
    event.mArgument.mProperty = AudioUnitProperty{unit, id, kAudioUnitScope_Global, 0};
    return event;
}

}

AUWrapper::AUWrapperParameter::AUWrapperParameter(AUWrapper* wrapper, uint32_t id, uint32_t unit, std::string name,
                                                  float minimum, float maximum)
    : m_wrapper(wrapper), m_maximum(maximum), m_minimum(minimum), m_id(id), m_unit(unit), m_name(std::move(name))
{
}

float AUWrapper::AUWrapperParameter::scale() const
{
    return isPercent(m_unit) ? 100.0f : 1.0f;
}

AudioUnitParameter AUWrapper::AUWrapperParameter::address() const
{
    // Every parameter address uses the global scope and element 0.
    return AudioUnitParameter{m_wrapper->m_audio_unit, m_id, kAudioUnitScope_Global, 0};
}

void AUWrapper::AUWrapperParameter::beginEdit()
{
    if (m_wrapper->isDetached())
        return;
    AudioUnitEvent event{};
    event.mEventType = kAudioUnitEvent_BeginParameterChangeGesture;
    event.mArgument.mParameter = address();
    AUEventListenerNotify(m_wrapper->m_listener, this, &event);
}

void AUWrapper::AUWrapperParameter::setValue(float value)
{
    // The cached value is kept even when detached. It is sent in Audio Unit units: 0.25 on a
    // percent parameter goes out as 25.
    m_value = value;
    if (m_wrapper->isDetached())
        return;
    const AudioUnitParameter parameter = address();
    // Passes this as the sending object, so the listener and object that sent the change are not
    // notified of it.
    AUParameterSet(m_wrapper->m_listener, this, &parameter, value * scale(), 0);
}

void AUWrapper::AUWrapperParameter::endEdit()
{
    if (m_wrapper->isDetached())
        return;
    AudioUnitEvent event{};
    event.mEventType = kAudioUnitEvent_EndParameterChangeGesture;
    event.mArgument.mParameter = address();
    AUEventListenerNotify(m_wrapper->m_listener, this, &event);
}

AUWrapper::AUWrapperUIParameter::AUWrapperUIParameter(AUWrapper* wrapper, std::string key, float minimum,
                                                      float maximum, float value)
    : m_wrapper(wrapper), m_key(std::move(key)), m_maximum(maximum), m_minimum(minimum), m_value(value)
{
}

void AUWrapper::AUWrapperUIParameter::beginEdit()
{
    // UI parameters never touch the unit; their begin, value and end go to the other views.
    m_wrapper->broadcastUIBegin(m_key);
}

void AUWrapper::AUWrapperUIParameter::setValue(float value)
{
    m_value = value;
    m_wrapper->broadcastUIValue(m_key, value);
}

void AUWrapper::AUWrapperUIParameter::endEdit()
{
    m_wrapper->broadcastUIEnd(m_key);
}

AUWrapper::AUWrapper(AudioUnit unit) : m_audio_unit(unit), m_version(m_plug_in->version())
{
    try {
        // The inputs are counted before anything else.
        m_input_channels = countInputChannels();

        // Another product's unit may give its own meaning to the private property numbers.
        AudioComponentDescription description{};
        if (!unit || AudioComponentGetDescription(AudioComponentInstanceGetComponent(unit), &description) != noErr
            || description.componentSubType != readUInt32BigEndian(m_plug_in->subtypeCode().c_str())
            || description.componentManufacturer != readUInt32BigEndian(m_plug_in->manufacturerCode().c_str()))
            throw std::runtime_error("Cannot get AUPlugIn version");

        PlugIn::VersionInfo theirs{};
        if (!readExact(unit, kAUPlugInVersionProperty, &theirs, sizeof theirs))
            throw std::runtime_error("Cannot get AUPlugIn version");
        // The build tag pointer belongs to the effect's image: only the numbers are compared.
        if (theirs.release != m_version.release || theirs.major != m_version.major || theirs.minor != m_version.minor
            || theirs.build != m_version.build)
            throw std::runtime_error("Version mismatch");

        // Null is refused as well as a failed read, because every later call goes through this
        // pointer.
        AUControllerIntf* parent = nullptr;
        if (!readExact(unit, kAUPlugInControllerProperty, &parent, sizeof parent) || !parent)
            throw std::runtime_error("Unable to get m_parent");

        readParameters();
        subscribe();
        // Last: once registered, the effect may call this proxy, so it must be complete.
        m_parent = parent;
        m_parent->registerView(this);
        // Copied after registering, so a later change reaches this proxy through
        // uninitializedChanged.
        m_uninitialized = m_parent->isUninitialized();
    } catch (...) {
        // Undoes whatever part of the setup was done; release copes with each member still being
        // empty.
        release();
        throw;
    }
}

AUWrapper::~AUWrapper()
{
    release();
}

// The listener is disposed first so no callback runs on parameters about to be deleted. The lists
// are swapped out before deletion and m_parent is nulled, so a second call does nothing.
void AUWrapper::release()
{
    if (m_listener) {
        AUListenerDispose(m_listener);
        m_listener = nullptr;
    }
    std::vector<AUWrapperParameter*> parameters;
    parameters.swap(m_parameters);
    for (AUWrapperParameter* parameter : parameters)
        delete parameter;
    std::map<std::string, AUWrapperUIParameter*> uiParameters;
    uiParameters.swap(m_ui_parameters);
    for (auto& entry : uiParameters)
        delete entry.second;
    if (m_parent) {
        m_parent->unregisterView(this);
        m_parent = nullptr;
    }
}

// Sums the channels over all input elements. For example, elements of 2 and 1 channels give 3. An
// element whose format cannot be read adds nothing, and a failed element count gives 0.
unsigned AUWrapper::countInputChannels()
{
    UInt32 elements = 0;
    UInt32 size = sizeof elements;
    if (AudioUnitGetProperty(m_audio_unit, kAudioUnitProperty_ElementCount, kAudioUnitScope_Input, 0, &elements, &size)
            != noErr
        || size != sizeof elements)
        return 0;
    unsigned channels = 0;
    for (UInt32 e = 0; e < elements; ++e) {
        AudioStreamBasicDescription format{};
        size = sizeof format;
        if (AudioUnitGetProperty(m_audio_unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, e, &format, &size)
                == noErr
            && size == sizeof format)
            channels += format.mChannelsPerFrame;
    }
    return channels;
}

void AUWrapper::readParameters()
{
    // Stops at the first id the unit refuses, so only parameters numbered contiguously from 0 are
    // seen, and at most 1024 of them.
    for (AudioUnitParameterID id = 0; id < kMaxParameters; ++id) {
        UInt32 size = 0;
        if (AudioUnitGetPropertyInfo(m_audio_unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &size,
                                     nullptr)
            != noErr)
            break;
        AudioUnitParameterInfo info{};
        size = sizeof info;
        if (AudioUnitGetProperty(m_audio_unit, kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info,
                                 &size)
            != noErr)
            break;
        std::string name;
        try {
            name = nameOf(info);
        } catch (...) {
            // When the flag says this caller owns the CFString, it is released on both paths, and
            // only after the name has been copied out.
            if ((info.flags & kAudioUnitParameterFlag_CFNameRelease) && info.cfNameString)
                CFRelease(info.cfNameString);
            throw;
        }
        if ((info.flags & kAudioUnitParameterFlag_CFNameRelease) && info.cfNameString)
            CFRelease(info.cfNameString);
        // The range is converted to plug-in units: a percent range of 0 to 100 becomes 0 to 1.
        const float scale = isPercent(info.unit) ? 100.0f : 1.0f;
        auto* parameter = new AUWrapperParameter(this, id, info.unit, std::move(name), info.minValue / scale,
                                                 info.maxValue / scale);
        try {
            // If the push fails, the parameter is deleted here because nothing else owns it yet.
            m_parameters.push_back(parameter);
        } catch (...) {
            delete parameter;
            throw;
        }
        AudioUnitParameterValue value = 0;
        // A failed read leaves the parameter's initial value.
        if (AudioUnitGetParameter(m_audio_unit, id, kAudioUnitScope_Global, 0, &value) == noErr)
            parameter->m_value = value / scale;
    }
}

void AUWrapper::subscribe()
{
    // Without a listener the proxy still sends edits; it just hears nothing from outside.
    if (AUEventListenerCreate(eventCallback, this, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode, 0.1f, 0.1f,
                              &m_listener)
        != noErr)
        m_listener = nullptr;
    if (m_listener) {
        // Each parameter is registered as its own event object, so handleEvent can cast the object
        // back to it. The preset and bypass events use the members as objects, but they are told
        // apart by property id.
        for (AUWrapperParameter* parameter : m_parameters) {
            AudioUnitEvent event{};
            event.mArgument.mParameter = parameter->address();
            for (AudioUnitEventType type : {kAudioUnitEvent_ParameterValueChange,
                                            kAudioUnitEvent_BeginParameterChangeGesture,
                                            kAudioUnitEvent_EndParameterChangeGesture}) {
                event.mEventType = type;
                AUEventListenerAddEventType(m_listener, parameter, &event);
            }
        }
        const AudioUnitEvent preset = propertyEvent(m_audio_unit, kAudioUnitProperty_PresentPreset);
        AUEventListenerAddEventType(m_listener, &m_program, &preset);
        const AudioUnitEvent bypass = propertyEvent(m_audio_unit, kAudioUnitProperty_BypassEffect);
        AUEventListenerAddEventType(m_listener, &m_bypassed, &bypass);
    }
    AUPreset present{};
    UInt32 size = sizeof present;
    // The initial program and bypass state are read whether or not the listener exists. The
    // returned preset name is released because the caller owns it.
    if (AudioUnitGetProperty(m_audio_unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &present, &size)
            == noErr
        && size == sizeof present) {
        m_program = static_cast<uint32_t>(present.presetNumber);
        if (present.presetName)
            CFRelease(present.presetName);
    }
    UInt32 bypassed = 0;
    size = sizeof bypassed;
    if (AudioUnitGetProperty(m_audio_unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &bypassed, &size)
            == noErr
        && size == sizeof bypassed)
        m_bypassed = bypassed != 0;
}

PlugInWrapper::Parameter* AUWrapper::parameter(const char* name)
{
    // A linear search by name; a null or unknown name throws.
    if (name)
        for (AUWrapperParameter* parameter : m_parameters)
            if (parameter->m_name == name)
                return parameter;
    throw std::runtime_error("Parameter not found");
}

PlugInWrapper::Parameter* AUWrapper::uiParameter(const char* group, const char* name, float defaultValue,
                                                 float minimum, float maximum)
{
    // A null group or name becomes empty: group "eq" and name "gain" give the key "eq:gain". The
    // same key always returns the same object.
    const std::string key = std::string(group ? group : "") + ":" + (name ? name : "");
    if (AUWrapperUIParameter* existing = uiParameterOf(key))
        return existing;
    // Asking the controller also records the default there when no value is stored yet.
    const float value = m_parent ? m_parent->getUIValue(key, defaultValue) : defaultValue;
    auto* parameter = new AUWrapperUIParameter(this, key, minimum, maximum, value);
    try {
        m_ui_parameters[key] = parameter;
    } catch (...) {
        delete parameter;
        throw;
    }
    return parameter;
}

AUWrapper::AUWrapperUIParameter* AUWrapper::uiParameterOf(const std::string& key) const
{
    const auto found = m_ui_parameters.find(key);
    return found == m_ui_parameters.end() ? nullptr : found->second;
}

void AUWrapper::setProgram(int program)
{
    if (isDetached())
        return;
    // The preset is sent with only its number and a null name.
    const AUPreset preset{program, nullptr};
    AudioUnitSetProperty(m_audio_unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &preset,
                         sizeof preset);
}

bool AUWrapper::isProgramPristine(int program)
{
    return m_parent && m_parent->isProgramPristine(program);
}

void AUWrapper::copyCurrentProgramTo(int program)
{
    if (m_parent)
        m_parent->copyCurrentProgramTo(program);
}

int AUWrapper::meterIndex(const char* name)
{
    // -1 for a null or unknown meter name.
    if (name)
        for (int i = 0; i < m_plug_in->meterCount(); ++i)
            if (const char* meter = m_plug_in->meterName(i); meter && std::strcmp(meter, name) == 0)
                return i;
    return -1;
}

float AUWrapper::readMeter(unsigned meter, unsigned channel)
{
    // Channels at or past the counted inputs read 0 without asking the controller. After
    // uninitializedChanged(true) the count is 0, so every read gives 0.
    return m_parent && channel < m_input_channels ? m_parent->readMeter(this, meter, channel) : 0.0f;
}

template <typename F>
void AUWrapper::forOtherViews(F&& f)
{
    if (!m_parent)
        return;
    // Goes over the controller's copy of the registered views and skips this one.
    for (AUWrapperBase* view : m_parent->registeredViews())
        if (view != this)
            f(view);
}

void AUWrapper::broadcastUIBegin(const std::string& key)
{
    forOtherViews([&](AUWrapperBase* view) { view->uiParameterBegin(key); });
}

void AUWrapper::broadcastUIValue(const std::string& key, float value)
{
    // The controller stores the value first, so later views and saves see it.
    if (m_parent)
        m_parent->setUIValue(key, value);
    forOtherViews([&](AUWrapperBase* view) { view->uiParameterValue(key, value); });
}

void AUWrapper::broadcastUIEnd(const std::string& key)
{
    forOtherViews([&](AUWrapperBase* view) { view->uiParameterEnd(key); });
}

void AUWrapper::uiParameterBegin(const std::string& key)
{
    // Changes coming from other views are only applied and notified, never broadcast again, so an
    // edit does not bounce between editors.
    if (AUWrapperUIParameter* parameter = uiParameterOf(key))
        parameter->notifyBeginEdit();
}

void AUWrapper::uiParameterValue(const std::string& key, float value)
{
    if (AUWrapperUIParameter* parameter = uiParameterOf(key)) {
        parameter->m_value = value;
        parameter->notifyValueChanged(value);
    }
}

void AUWrapper::uiParameterEnd(const std::string& key)
{
    if (AUWrapperUIParameter* parameter = uiParameterOf(key))
        parameter->notifyEndEdit();
}

void AUWrapper::uninitializedChanged(bool uninitialized)
{
    // Nothing happens when the state has not changed. Each initialization recounts the inputs,
    // since the formats may have changed.
    if (uninitialized == m_uninitialized)
        return;
    m_uninitialized = uninitialized;
    m_input_channels = uninitialized ? 0 : countInputChannels();
}

void AUWrapper::eventCallback(void* refCon, void* object, const AudioUnitEvent* event, UInt64,
                              AudioUnitParameterValue value)
{
    // A null refCon, object or event is ignored.
    if (!refCon || !object || !event)
        return;
    // The listener service is C: nothing may escape into it.
    try {
        static_cast<AUWrapper*>(refCon)->handleEvent(object, *event, value);
    } catch (...) {
    }
}

void AUWrapper::handleEvent(void* object, const AudioUnitEvent& event, AudioUnitParameterValue value)
{
    // Events queued before the unit closed would read it.
    if (isDetached())
        return;
    switch (event.mEventType) {
    // The value arrives in Audio Unit units and is cached in plug-in units.
    case kAudioUnitEvent_ParameterValueChange: {
        auto* parameter = static_cast<AUWrapperParameter*>(object);
        parameter->m_value = value / parameter->scale();
        parameter->notifyValueChanged(parameter->m_value);
        break;
    }
    case kAudioUnitEvent_BeginParameterChangeGesture:
        static_cast<AUWrapperParameter*>(object)->notifyBeginEdit();
        break;
    case kAudioUnitEvent_EndParameterChangeGesture:
        static_cast<AUWrapperParameter*>(object)->notifyEndEdit();
        break;
    case kAudioUnitEvent_PropertyChange:
        if (event.mArgument.mProperty.mPropertyID == kAudioUnitProperty_BypassEffect)
            refreshBypass();
        else if (event.mArgument.mProperty.mPropertyID == kAudioUnitProperty_PresentPreset)
            refreshProgram();
        break;
    default:
        break;
    }
}

// Notifies the editor only when the bypass state really changes; a failed read changes nothing.
void AUWrapper::refreshBypass()
{
    UInt32 bypassed = 0;
    UInt32 size = sizeof bypassed;
    if (AudioUnitGetProperty(m_audio_unit, kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0, &bypassed, &size)
            != noErr
        || size != sizeof bypassed || (bypassed != 0) == m_bypassed)
        return;
    m_bypassed = bypassed != 0;
    notifyBypassChanged(m_bypassed);
}

void AUWrapper::refreshProgram()
{
    AUPreset present{};
    UInt32 size = sizeof present;
    if (AudioUnitGetProperty(m_audio_unit, kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0, &present, &size)
            != noErr
        || size != sizeof present)
        return;
    // The returned name is owned by the caller and released.
    if (present.presetName)
        CFRelease(present.presetName);
    // A restore announces the preset even when its number stays the same, and the values may have changed
    // with it: refresh the parameters every time, announce the program only when it changed.
    const bool changed = static_cast<uint32_t>(present.presetNumber) != m_program;
    m_program = static_cast<uint32_t>(present.presetNumber);
    for (AUWrapperParameter* parameter : m_parameters) {
        AudioUnitParameterValue value = 0;
        if (AudioUnitGetParameter(m_audio_unit, parameter->m_id, kAudioUnitScope_Global, 0, &value) != noErr)
            continue;
        parameter->m_value = value / parameter->scale();
        parameter->notifyBeginEdit();
        parameter->notifyValueChanged(parameter->m_value);
        parameter->notifyEndEdit();
    }
    if (changed)
        notifyProgramChanged(static_cast<int>(m_program));
}

}
