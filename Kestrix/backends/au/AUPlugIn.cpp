/*
 * Implements the Audio Unit effect over a product description. The constructor mirrors the
 * description's programs and parameters into the kit's presets and indexed parameters and looks
 * for the Cocoa view bundle. Initialize makes the runtime once and activates it, and Cleanup
 * deactivates it. Parameters live in the kit's store in host units, with percent ones scaled by
 * 100, and are read back in plug-in units through the backend. Private global properties give
 * editors the version record and the controller address. Switching factory presets saves and
 * restores each program's values by parameter name.
 */
#include "Kestrix/backends/au/AUPlugIn.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "Kestrix/HostSampleRate.h"
#include "Kestrix/util/Files.h"
#include "Kestrix/util/Platform.h"

namespace Brevane {

namespace {

// Kinds outside the three known values show as generic units, with no scaling.
UInt32 unitOfKind(int32_t kind)
{
    switch (kind) {
    case PlugIn::kDecibels:
        return kAudioUnitParameterUnit_Decibels;
    case PlugIn::kSwitch:
        return kAudioUnitParameterUnit_Boolean;
    case PlugIn::kPercent:
        return kAudioUnitParameterUnit_Percent;
    default:
        return kAudioUnitParameterUnit_Generic;
    }
}

// Example: "Big Verb" becomes "Big_Verb".
std::string withUnderscores(std::string text)
{
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

// Null when the text has no MacRoman form; callers skip or guard such names.
CFStringRef macRomanString(const std::string& text)
{
    return CFStringCreateWithCString(kCFAllocatorDefault, text.c_str(), kCFStringEncodingMacRoman);
}

}

// The backend only stores the pointer here; its calls reach the effect later.
AUPlugIn::AUPlugIn(AudioComponentInstance instance)
    : AUEffectBase(instance, true), m_plug_in(createPlugIn()), m_backend(this)
{
    if (!m_plug_in)
        throw std::runtime_error("No plug-in description");
    try {
        for (int i = 0; i < m_plug_in->programCount(); ++i) {
            CFStringRef name = macRomanString(m_plug_in->program(i)->name());
            // A program whose name cannot be converted gets no preset, so preset numbers can skip;
            // presetOfNumber finds them by number, not position.
            if (name)
                m_presets.push_back(AUPreset{i, name});
        }
        if (!m_presets.empty())
            SetAFactoryPresetAsCurrent(m_presets.front());

        // Example: vendor "Vendor" and product "Big Verb" give "com.Vendor.au.Big_Verb".
        m_bundle_id = withUnderscores("com." + m_plug_in->vendorName() + ".au." + m_plug_in->productName());
        findCocoaView();

        const int count = m_plug_in->parameterCount();
        // The kit's parameter ids are 0..count-1, the same ids the description's table uses.
        Globals()->UseIndexedParameters(static_cast<UInt32>(count));
        for (int i = 0; i < count; ++i) {
            const PlugIn::ParameterInfo info = m_plug_in->parameterInfo(static_cast<unsigned>(i));
            m_parameter_info.push_back(info);
            m_parameter_units.push_back(unitOfKind(info.m_kind));
            m_parameter_names.push_back(macRomanString(info.m_name ? info.m_name : ""));
            // Storing the default runs through the clamp and the percent scaling, so a default of
            // 0.5 on a percent parameter is stored as 50.
            setParameterValue(static_cast<unsigned>(i), info.m_default);
        }
    } catch (...) {
        for (const AUPreset& preset : m_presets)
            CFRelease(preset.presetName);
        for (CFStringRef name : m_parameter_names)
            if (name)
                CFRelease(name);
        if (m_cocoa_view_class)
            CFRelease(m_cocoa_view_class);
        if (m_cocoa_view_url)
            CFRelease(m_cocoa_view_url);
        throw;
    }
    m_constructed = true;
}

void AUPlugIn::findCocoaView()
{
    // The effect's own bundle is the one that holds this code; its resources hold the view bundle.
    const char* bundle = bundlePath();
    if (!bundle)
        return;
    const std::string path = std::string(bundle) + "/Contents/Resources/AUCocoaEditor.bundle";
    struct stat info;
    // A missing view bundle, or a plain file in its place, leaves the Cocoa view unoffered.
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    CFStringRef pathString = CFStringCreateWithCString(kCFAllocatorDefault, path.c_str(), kCFStringEncodingUTF8);
    if (!pathString)
        return;
    m_cocoa_view_url = CFURLCreateWithFileSystemPath(kCFAllocatorDefault, pathString, kCFURLPOSIXPathStyle, true);
    CFRelease(pathString);
    if (!m_cocoa_view_url)
        return;
    const PlugIn::VersionInfo version = m_plug_in->version();
    // Example: vendor "Vendor", product "Big Verb" and commit "abc" give
    // "com_Vendor_Big_Verb_AUCocoaEditorFactory_abc", the name the view bundle registers.
    m_cocoa_view_class = macRomanString(withUnderscores("com_" + m_plug_in->vendorName() + "_" + m_plug_in->productName()
                                                        + "_AUCocoaEditorFactory_"
                                                        + (version.commit_hash ? version.commit_hash : "")));
    if (m_cocoa_view_class) {
        m_cocoa_view_offered = true;
    } else {
        CFRelease(m_cocoa_view_url);
        m_cocoa_view_url = nullptr;
    }
    // Only in a 32-bit build is one of the two views chosen per host.
    if (sizeof(void*) == 4)
        chooseViewForHost();
}

void AUPlugIn::chooseViewForHost()
{
    // Only this host gets the Cocoa view instead of the Carbon one; a host without an identifier gets both.
    CFBundleRef host = CFBundleGetMainBundle();
    // With no main bundle the Cocoa view is withdrawn.
    if (!host) {
        m_cocoa_view_offered = false;
        return;
    }
    CFStringRef identifier = CFBundleGetIdentifier(host);
    if (!identifier)
        return;
    // CFStringCompare with no options is case-sensitive.
    if (CFStringCompare(identifier, CFSTR("com.cockos.reaper"), 0) == kCFCompareEqualTo)
        m_carbon_view_offered = false;
    else
        m_cocoa_view_offered = false;
}

AUPlugIn::~AUPlugIn()
{
    // Views are taken out under the lock and detached outside it, so a detach that calls back into
    // a method taking the same std::mutex cannot block on it.
    std::vector<AUWrapperBase*> views;
    {
        std::lock_guard<std::mutex> lock(m_view_mutex);
        views.swap(m_views);
        m_peaks.clear();
    }
    for (AUWrapperBase* view : views)
        view->detach();
    // Swapped out first, so m_presets holds no released names during the rest of the teardown.
    std::vector<AUPreset> presets;
    presets.swap(m_presets);
    for (const AUPreset& preset : presets)
        CFRelease(preset.presetName);
    // The kernels belong to the runtime's builds: they go before it.
    mKernelList.clear();
    // The runtime goes before the description it was created from and points to.
    m_instance.reset();
    m_plug_in.reset();
    for (CFStringRef name : m_parameter_names)
        if (name)
            CFRelease(name);
    if (m_cocoa_view_class)
        CFRelease(m_cocoa_view_class);
    if (m_cocoa_view_url)
        CFRelease(m_cocoa_view_url);
}

UInt32 AUPlugIn::Version()
{
    if (!m_plug_in)
        return 0;
    const PlugIn::VersionInfo version = m_plug_in->version();
    // Example: release 1, major 2, minor 3 gives 65536 + 512 + 3 = 66051; build and commit are not
    // included.
    return version.release * 65536 + version.major * 256 + version.minor;
}

float AUPlugIn::unitScale(unsigned id) const
{
    // Ids beyond the table scale by 1.
    return id < m_parameter_units.size() && m_parameter_units[id] == kAudioUnitParameterUnit_Percent ? 100.0f : 1.0f;
}

float AUPlugIn::parameterValue(unsigned id) const
{
    // Unknown ids read 0, so a kernel handle on a missing parameter counts as off; otherwise a
    // stored 50 on a percent parameter reads 0.5.
    if (!Globals()->HasParameterID(id))
        return 0.0f;
    return Globals()->GetParameter(id) / unitScale(id);
}

bool AUPlugIn::setParameterValue(unsigned id, float value)
{
    // Infinite values are refused rather than clamped to an end, and NaN is refused as well.
    if (id >= m_parameter_info.size() || !std::isfinite(value))
        return false;
    const PlugIn::ParameterInfo& info = m_parameter_info[id];
    // Clamped in plug-in units, then scaled: a percent value of 1.2 is stored as 100.
    Globals()->SetParameter(id, std::min(info.m_max, std::max(info.m_min, value)) * unitScale(id));
    return true;
}

OSStatus AUPlugIn::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                AudioUnitParameterValue value, UInt32 bufferOffset)
{
    // Other scopes and elements go to the kit unchanged.
    if (scope != kAudioUnitScope_Global || element != 0)
        return AUEffectBase::SetParameter(id, scope, element, value, bufferOffset);
    if (id >= m_parameter_info.size())
        return kAudioUnitErr_InvalidParameter;
    if (!std::isfinite(value))
        return kAudio_ParamError;
    // Clamped in the host's units, so that a host value in range is kept exactly.
    const PlugIn::ParameterInfo& info = m_parameter_info[id];
    const float scale = unitScale(id);
    // Example: a percent parameter of 0..1 accepts 0..100 from the host, and 150 is stored as 100.
    Globals()->SetParameter(id, std::min(info.m_max * scale, std::max(info.m_min * scale, value)));
    return noErr;
}

unsigned AUPlugIn::countInputChannels() const
{
    unsigned channels = 0;
    // Sums the channels of every input element; with no elements the count is 0.
    for (UInt32 e = 0; e < GetNumberOfElements(kAudioUnitScope_Input); ++e)
        channels += GetStreamFormat(kAudioUnitScope_Input, e).NumberChannels();
    return channels;
}

AUPlugIn::PeakTable AUPlugIn::emptyPeaks() const
{
    // One row per meter and one zero per input channel counted at Initialize; a negative meter
    // count gives no rows.
    return PeakTable(static_cast<size_t>(std::max(m_plug_in->meterCount(), 0)),
                     std::vector<float>(m_input_channels.load(std::memory_order_relaxed), 0.0f));
}

OSStatus AUPlugIn::Initialize()
{
    // The kit's own initialization runs first; if it fails, its result is returned with nothing of
    // this class made.
    const OSStatus result = AUEffectBase::Initialize();
    if (result != noErr)
        return result;
    bool created = false;
    bool activated = false;
    try {
        // The runtime survives Cleanup and is made only once, so only the first successful
        // Initialize reports it as created.
        if (!m_instance) {
            m_instance.reset(m_plug_in->createInstance(&m_backend));
            if (!m_instance) {
                // The kit's initialization is undone, so the failed call leaves the unit
                // uninitialized.
                AUEffectBase::Cleanup();
                return -1;
            }
            created = true;
        }
        // Stored before the peak tables are rebuilt, since emptyPeaks sizes each row from it.
        m_input_channels.store(countInputChannels(), std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(m_view_mutex);
            for (auto& peaks : m_peaks)
                peaks.second = emptyPeaks();
        }
        // The kit's reset reaches each channel's AUKernel::Reset, which makes its product kernel
        // from m_instance and may throw; that is why the runtime must exist first and this lies
        // inside the try.
        AUEffectBase::Reset(kAudioUnitScope_Global, 0);
        m_uninitialized.store(false, std::memory_order_relaxed);
        // activate sizes the runtime's meter table from the backend's input channel count.
        m_instance->activate();
        activated = true;
    } catch (...) {
        // A kernel that cannot be made leaves the unit uninitialized as it was, not half made.
        m_uninitialized.store(true, std::memory_order_relaxed);
        // Only an activated runtime is deactivated; the runtime itself is kept, as after Cleanup.
        if (activated)
            m_instance->deactivate();
        m_input_channels.store(0, std::memory_order_relaxed);
        AUEffectBase::Cleanup();
        throw;
    }
    // Views hear of the change only after every step has succeeded.
    notifyUninitialized(false);
    // The latency follows the sample rate, which may differ at every initialization.
    PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
    // Only a newly made runtime triggers the present-preset notification.
    if (created)
        PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
    return noErr;
}

void AUPlugIn::Cleanup()
{
    // The flag is raised before deactivation, the reverse of the order in Initialize.
    m_uninitialized.store(true, std::memory_order_relaxed);
    if (m_instance)
        m_instance->deactivate();
    m_input_channels.store(0, std::memory_order_relaxed);
    notifyUninitialized(true);
    AUEffectBase::Cleanup();
}

OSStatus AUPlugIn::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                   UInt32& size, bool& writable)
{
    if (scope == kAudioUnitScope_Global) {
        switch (id) {
        case kAUPlugInVersionProperty:
            // The published record: 16 bytes plus a pointer, so 24 bytes in a 64-bit build.
            size = sizeof(PlugIn::VersionInfo);
            writable = false;
            return noErr;
        case kAUPlugInControllerProperty:
            size = sizeof(AUControllerIntf*);
            writable = false;
            return noErr;
        case kAudioUnitProperty_CocoaUI:
            // A bundle that was not found, or not offered to this host, makes the property fail
            // for the host.
            if (!m_cocoa_view_offered)
                return kAudioUnitErr_InvalidPropertyValue;
            size = sizeof(AudioUnitCocoaViewInfo);
            writable = false;
            return noErr;
        default:
            break;
        }
    }
    return AUEffectBase::GetPropertyInfo(id, scope, element, size, writable);
}

OSStatus AUPlugIn::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data)
{
    if (scope == kAudioUnitScope_Global) {
        switch (id) {
        case kAUPlugInVersionProperty: {
            const PlugIn::VersionInfo version = m_plug_in->version();
            // Copied whole; data must hold sizeof(VersionInfo) bytes, as GetPropertyInfo reports.
            std::memcpy(data, &version, sizeof version);
            return noErr;
        }
        case kAUPlugInControllerProperty: {
            // The address is taken through the AUControllerIntf base, the pointer an editor reads
            // back from this property.
            AUControllerIntf* controller = this;
            std::memcpy(data, &controller, sizeof controller);
            return noErr;
        }
        case kAudioUnitProperty_CocoaUI: {
            if (!m_cocoa_view_offered)
                return kAudioUnitErr_InvalidPropertyValue;
            AudioUnitCocoaViewInfo info;
            // Both objects are retained for the caller, who releases them under the Cocoa UI
            // property's rule.
            info.mCocoaAUViewBundleLocation = static_cast<CFURLRef>(CFRetain(m_cocoa_view_url));
            info.mCocoaAUViewClass[0] = static_cast<CFStringRef>(CFRetain(m_cocoa_view_class));
            std::memcpy(data, &info, sizeof info);
            return noErr;
        }
        default:
            break;
        }
    }
    return AUEffectBase::GetProperty(id, scope, element, data);
}

OSStatus AUPlugIn::GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info)
{
    if (scope != kAudioUnitScope_Global)
        return kAudioUnitErr_InvalidScope;
    if (id >= m_parameter_info.size())
        return kAudioUnitErr_InvalidParameter;
    const PlugIn::ParameterInfo& parameter = m_parameter_info[id];
    // Zeroing keeps name terminated after strncpy, which copies at most one byte less than its
    // size, and clears the flags before they are OR-ed.
    std::memset(&info, 0, sizeof info);
    if (parameter.m_name)
        std::strncpy(info.name, parameter.m_name, sizeof info.name - 1);
    // A name that had no MacRoman form is given only as the C string.
    if (m_parameter_names[id]) {
        info.cfNameString = m_parameter_names[id];
        info.flags |= kAudioUnitParameterFlag_HasCFNameString;
    }
    info.flags |= kAudioUnitParameterFlag_IsReadable | kAudioUnitParameterFlag_IsWritable;
    const float scale = unitScale(id);
    // Range and default are given in host units, matching what SetParameter clamps to.
    info.minValue = parameter.m_min * scale;
    info.maxValue = parameter.m_max * scale;
    info.defaultValue = parameter.m_default * scale;
    info.unit = m_parameter_units[id];
    return noErr;
}

OSStatus AUPlugIn::GetPresets(CFArrayRef* presets) const
{
    // With no place to write, success is reported and nothing is made.
    if (!presets)
        return noErr;
    // With no callbacks the array holds raw pointers into m_presets, not retained copies, so they
    // stay valid only while that list is unchanged.
    CFMutableArrayRef array = CFArrayCreateMutable(kCFAllocatorDefault, static_cast<CFIndex>(m_presets.size()), nullptr);
    if (!array)
        throw std::bad_alloc();
    for (const AUPreset& preset : m_presets)
        CFArrayAppendValue(array, &preset);
    *presets = array;
    return noErr;
}

std::string AUPlugIn::programName(int program) const
{
    return m_plug_in->program(program)->name();
}

const AUPreset* AUPlugIn::presetOfNumber(SInt32 number) const
{
    for (const AUPreset& preset : m_presets)
        if (preset.presetNumber == number)
            return &preset;
    return nullptr;
}

void AUPlugIn::storeCurrentProgram()
{
    // Memories are keyed by program name; operator[] makes an empty one on the first store.
    ProgramMemory& entry = m_programs[programName(m_current_program)];
    entry.second = m_ui_values;
    // Stored by parameter name in plug-in units, so a restore passes them back through
    // setParameterValue's clamp.
    for (unsigned id = 0; id < m_parameter_info.size(); ++id)
        entry.first[m_parameter_info[id].m_name] = parameterValue(id);
}

OSStatus AUPlugIn::NewFactoryPresetSet(const AUPreset& preset)
{
    // The number must lie in the description's range and also have a preset, since presets with
    // unconvertible names were skipped.
    if (preset.presetNumber < 0 || preset.presetNumber >= m_plug_in->programCount())
        return kAudioUnitErr_InvalidPropertyValue;
    const AUPreset* target = presetOfNumber(preset.presetNumber);
    if (!target)
        return kAudioUnitErr_InvalidPropertyValue;
    // Choosing the current program again returns -1 and leaves everything as it is, with nothing
    // saved to its memory.
    if (preset.presetNumber == m_current_program)
        return -1;
    // The outgoing program's values are saved under its own name before the number changes.
    storeCurrentProgram();
    m_current_program = preset.presetNumber;
    // A program never stored has an empty memory, so switching to it keeps the current parameter
    // values and clears the UI values.
    const ProgramMemory entry = m_programs[programName(m_current_program)];
    for (const auto& value : entry.first) {
        for (unsigned id = 0; id < m_parameter_info.size(); ++id) {
            // Names must match exactly; a stored name no longer in the table is skipped.
            if (value.first == m_parameter_info[id].m_name) {
                setParameterValue(id, value.second);
                break;
            }
        }
    }
    m_ui_values = entry.second;
    pushUIValuesToViews();
    SetAFactoryPresetAsCurrent(*target);
    return noErr;
}

int AUPlugIn::GetNumCustomUIComponents()
{
    // 1 only when the Carbon view is offered, matching the single description GetUIComponentDescs
    // writes.
    return m_carbon_view_offered ? 1 : 0;
}

void AUPlugIn::GetUIComponentDescs(ComponentDescription* descriptions)
{
    if (!m_carbon_view_offered || !descriptions)
        return;
    const std::string subtype = m_plug_in->subtypeCode();
    const std::string manufacturer = m_plug_in->manufacturerCode();
    // The Carbon view is described with the effect's own subtype and manufacturer codes.
    descriptions[0] = ComponentDescription{kAudioUnitCarbonViewComponentType, readUInt32BigEndian(subtype.c_str()),
                                           readUInt32BigEndian(manufacturer.c_str()), 0, 0};
}

Float64 AUPlugIn::GetLatency()
{
    if (!m_instance)
        return 0.0;
    const double rate = static_cast<double>(m_backend.sampleRate());
    // Converts samples to seconds: 441 samples at 44100 Hz give 0.01 s, and a rate of 0 gives 0.
    return rate > 0.0 ? static_cast<double>(m_instance->latency()) / rate : 0.0;
}

OSStatus AUPlugIn::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                     const CAStreamBasicDescription& format)
{
    // Refused before anything is sized from it.
    if (!isSupportedSampleRate(format.mSampleRate))
        return kAudioUnitErr_FormatNotSupported;
    // The latency is compared before and after the change, so hosts are told only when it moved.
    const Float64 latency = GetLatency();
    const OSStatus result = AUEffectBase::ChangeStreamFormat(scope, element, format);
    // The reported latency follows the output's rate from now on, not only from the next Initialize.
    if (result == noErr && GetLatency() != latency)
        PropertyChanged(kAudioUnitProperty_Latency, kAudioUnitScope_Global, 0);
    return result;
}

AUKernelBase* AUPlugIn::NewKernel()
{
    // Each kernel keeps the effect pointer, which gives it the largest slice and the runtime.
    return new AUKernel(this);
}

}
