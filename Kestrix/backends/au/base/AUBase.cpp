#include "Kestrix/backends/au/base/AUBase.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Beyond these a host's request is refused rather than allocated.
constexpr UInt32 kMaxFramesLimit = 65536;
constexpr UInt32 kMaxChannels = 64;

CFStringRef defaultPresetName()
{
    return CFSTR("Untitled");
}

UInt32 readBigEndian(const UInt8* bytes)
{
    return (UInt32(bytes[0]) << 24) | (UInt32(bytes[1]) << 16) | (UInt32(bytes[2]) << 8) | UInt32(bytes[3]);
}

void setNumber(CFMutableDictionaryRef dictionary, CFStringRef key, SInt32 value)
{
    CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
    if (!number)
        throw std::bad_alloc();
    CFDictionarySetValue(dictionary, key, number);
    CFRelease(number);
}

// The SInt32 of a dictionary's number; false when the key is missing or holds no number.
bool getNumber(CFDictionaryRef dictionary, CFStringRef key, SInt32& value)
{
    CFTypeRef number = CFDictionaryGetValue(dictionary, key);
    return number && CFGetTypeID(number) == CFNumberGetTypeID()
        && CFNumberGetValue(static_cast<CFNumberRef>(number), kCFNumberSInt32Type, &value);
}

// One parameter value of a state's "data" record, read before anything is applied.
struct RestoredValue {
    AUElement* element;
    AudioUnitScope scope;
    AudioUnitElement elementNumber;
    AudioUnitParameterID id;
    AudioUnitParameterValue value;
};

template <class T>
T componentArgument(const ComponentParameters* params, int count, int index)
{
    T value{};
    std::memcpy(&value, &params->params[count - 1 - index], sizeof(T));
    return value;
}

}

AUBase::AUBase(AudioComponentInstance instance, UInt32 inputs, UInt32 outputs)
    : ComponentBase(instance), mInputCount(inputs), mOutputCount(outputs), mGlobal(new AUElement(this))
{
    SetCurrentPreset(-1, defaultPresetName());
}

AUBase::~AUBase()
{
    if (mCurrentPreset.presetName)
        CFRelease(mCurrentPreset.presetName);
}

void AUBase::PostConstructor()
{
    for (UInt32 i = 0; i < mInputCount; ++i)
        mInputs.emplace_back(new AUInputElement(this));
    for (UInt32 i = 0; i < mOutputCount; ++i)
        mOutputs.emplace_back(new AUOutputElement(this));
}

void AUBase::PreDestructor()
{
    DoCleanup();
}

OSStatus AUBase::DoInitialize()
{
    if (mInitialized)
        return noErr;
    // Buffers first: Initialize may reset kernels that size themselves by the maximum.
    for (auto& input : mInputs)
        input->AllocateBuffer(mMaxFramesPerSlice);
    for (auto& output : mOutputs)
        output->AllocateBuffer(mMaxFramesPerSlice);
    OSStatus result = noErr;
    try {
        result = Initialize();
    } catch (...) {
        for (auto& input : mInputs)
            input->DeallocateBuffer();
        for (auto& output : mOutputs)
            output->DeallocateBuffer();
        throw;
    }
    if (result != noErr) {
        for (auto& input : mInputs)
            input->DeallocateBuffer();
        for (auto& output : mOutputs)
            output->DeallocateBuffer();
        return result;
    }
    mInitialized = true;
    return noErr;
}

void AUBase::DoCleanup()
{
    if (!mInitialized)
        return;
    mInitialized = false;
    Cleanup();
    for (auto& input : mInputs)
        input->DeallocateBuffer();
    for (auto& output : mOutputs)
        output->DeallocateBuffer();
}

OSStatus AUBase::DoReset(AudioUnitScope scope, AudioUnitElement element)
{
    return Reset(scope, element);
}

OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement)
{
    return noErr;
}

UInt32 AUBase::GetNumberOfElements(AudioUnitScope scope) const
{
    switch (scope) {
    case kAudioUnitScope_Global:
        return 1;
    case kAudioUnitScope_Input:
        return static_cast<UInt32>(mInputs.size());
    case kAudioUnitScope_Output:
        return static_cast<UInt32>(mOutputs.size());
    default:
        return 0;
    }
}

AUElement* AUBase::GetElement(AudioUnitScope scope, AudioUnitElement element) const
{
    if (scope == kAudioUnitScope_Global)
        return element == 0 ? mGlobal.get() : nullptr;
    return GetIOElement(scope, element);
}

AUIOElement* AUBase::GetIOElement(AudioUnitScope scope, AudioUnitElement element) const
{
    if (scope == kAudioUnitScope_Input)
        return GetInput(element);
    if (scope == kAudioUnitScope_Output)
        return GetOutput(element);
    return nullptr;
}

AUInputElement* AUBase::GetInput(AudioUnitElement element) const
{
    return element < mInputs.size() ? mInputs[element].get() : nullptr;
}

AUOutputElement* AUBase::GetOutput(AudioUnitElement element) const
{
    return element < mOutputs.size() ? mOutputs[element].get() : nullptr;
}

const CAStreamBasicDescription& AUBase::GetStreamFormat(AudioUnitScope scope, AudioUnitElement element) const
{
    AUIOElement* io = GetIOElement(scope, element);
    if (!io)
        ThrowAUError(scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output ? kAudioUnitErr_InvalidElement
                                                                                         : kAudioUnitErr_InvalidScope);
    return io->GetStreamFormat();
}

UInt32 AUBase::SupportedNumChannels(const AUChannelInfo** infos)
{
    if (infos)
        *infos = nullptr;
    return 0;
}

bool AUBase::StreamFormatWritable(AudioUnitScope, AudioUnitElement)
{
    return !mInitialized;
}

OSStatus AUBase::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                    const CAStreamBasicDescription& format)
{
    GetIOElement(scope, element)->SetStreamFormat(format);
    return noErr;
}

OSStatus AUBase::GetPresets(CFArrayRef*) const
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUBase::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32& size,
                                 bool& writable)
{
    const bool global = scope == kAudioUnitScope_Global;
    writable = false;
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        if (!global)
            return kAudioUnitErr_InvalidScope;
        size = sizeof(CFPropertyListRef);
        writable = true;
        return noErr;
    case kAudioUnitProperty_ParameterList: {
        AUElement* e = GetElement(scope, 0);
        if (scope > kAudioUnitScope_Output)
            return kAudioUnitErr_InvalidScope;
        size = e ? e->GetNumberOfParameters() * static_cast<UInt32>(sizeof(AudioUnitParameterID)) : 0;
        return noErr;
    }
    case kAudioUnitProperty_ParameterInfo:
        if (scope > kAudioUnitScope_Output)
            return kAudioUnitErr_InvalidScope;
        size = sizeof(AudioUnitParameterInfo);
        return noErr;
    case kAudioUnitProperty_StreamFormat:
        if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
            return kAudioUnitErr_InvalidScope;
        if (!GetIOElement(scope, element))
            return kAudioUnitErr_InvalidElement;
        size = sizeof(AudioStreamBasicDescription);
        writable = StreamFormatWritable(scope, element);
        return noErr;
    case kAudioUnitProperty_ElementCount:
        if (scope > kAudioUnitScope_Output)
            return kAudioUnitErr_InvalidScope;
        size = sizeof(UInt32);
        return noErr;
    case kAudioUnitProperty_Latency:
        if (!global)
            return kAudioUnitErr_InvalidScope;
        size = sizeof(Float64);
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels:
        if (!global)
            return kAudioUnitErr_InvalidScope;
        size = SupportedNumChannels(nullptr) * static_cast<UInt32>(sizeof(AUChannelInfo));
        return size ? OSStatus(noErr) : OSStatus(kAudioUnitErr_InvalidProperty);
    case kAudioUnitProperty_MaximumFramesPerSlice:
        if (!global)
            return kAudioUnitErr_InvalidScope;
        size = sizeof(UInt32);
        writable = !mInitialized;
        return noErr;
    case kAudioUnitProperty_TailTime:
        if (!global)
            return kAudioUnitErr_InvalidScope;
        if (!SupportsTail())
            return kAudioUnitErr_InvalidProperty;
        size = sizeof(Float64);
        return noErr;
    case kAudioUnitProperty_SetRenderCallback:
        if (scope != kAudioUnitScope_Input)
            return kAudioUnitErr_InvalidScope;
        if (!GetInput(element))
            return kAudioUnitErr_InvalidElement;
        size = sizeof(AURenderCallbackStruct);
        writable = true;
        return noErr;
    case kAudioUnitProperty_FactoryPresets:
        if (!global)
            return kAudioUnitErr_InvalidScope;
        if (GetPresets(nullptr) != noErr)
            return kAudioUnitErr_InvalidProperty;
        size = sizeof(CFArrayRef);
        return noErr;
    case kAudioUnitProperty_PresentPreset:
        if (!global)
            return kAudioUnitErr_InvalidScope;
        size = sizeof(AUPreset);
        writable = true;
        return noErr;
    case kAudioUnitProperty_GetUIComponentList: {
        if (!global)
            return kAudioUnitErr_InvalidScope;
        const int count = GetNumCustomUIComponents();
        if (count <= 0)
            return kAudioUnitErr_InvalidProperty;
        size = static_cast<UInt32>(count) * static_cast<UInt32>(sizeof(ComponentDescription));
        return noErr;
    }
    default:
        return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus AUBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data)
{
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        return SaveState(static_cast<CFPropertyListRef*>(data));
    case kAudioUnitProperty_ParameterList: {
        AUElement* e = GetElement(scope, 0);
        const UInt32 count = e ? e->GetNumberOfParameters() : 0;
        auto* ids = static_cast<AudioUnitParameterID*>(data);
        for (UInt32 i = 0; i < count; ++i)
            ids[i] = i;
        return noErr;
    }
    case kAudioUnitProperty_ParameterInfo:
        return GetParameterInfo(scope, element, *static_cast<AudioUnitParameterInfo*>(data));
    case kAudioUnitProperty_StreamFormat: {
        const AudioStreamBasicDescription& format = GetStreamFormat(scope, element);
        std::memcpy(data, &format, sizeof format);
        return noErr;
    }
    case kAudioUnitProperty_ElementCount:
        *static_cast<UInt32*>(data) = GetNumberOfElements(scope);
        return noErr;
    case kAudioUnitProperty_Latency:
        *static_cast<Float64*>(data) = GetLatency();
        return noErr;
    case kAudioUnitProperty_SupportedNumChannels: {
        const AUChannelInfo* infos = nullptr;
        const UInt32 count = SupportedNumChannels(&infos);
        std::memcpy(data, infos, count * sizeof(AUChannelInfo));
        return noErr;
    }
    case kAudioUnitProperty_MaximumFramesPerSlice:
        *static_cast<UInt32*>(data) = mMaxFramesPerSlice;
        return noErr;
    case kAudioUnitProperty_TailTime:
        *static_cast<Float64*>(data) = GetTailTime();
        return noErr;
    case kAudioUnitProperty_FactoryPresets:
        return GetPresets(static_cast<CFArrayRef*>(data));
    case kAudioUnitProperty_PresentPreset: {
        AUPreset preset = mCurrentPreset;
        if (preset.presetName)
            CFRetain(preset.presetName);
        std::memcpy(data, &preset, sizeof preset);
        return noErr;
    }
    case kAudioUnitProperty_GetUIComponentList:
        GetUIComponentDescs(static_cast<ComponentDescription*>(data));
        return noErr;
    default:
        // Known to the info dispatch but not readable (the render callback).
        return kAudioUnitErr_InvalidProperty;
    }
}

OSStatus AUBase::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                             UInt32 size)
{
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        if (size < sizeof(CFPropertyListRef))
            return kAudioUnitErr_InvalidPropertyValue;
        return RestoreState(*static_cast<const CFPropertyListRef*>(data));
    case kAudioUnitProperty_StreamFormat: {
        if (size < sizeof(AudioStreamBasicDescription))
            return kAudioUnitErr_InvalidPropertyValue;
        AudioStreamBasicDescription raw;
        std::memcpy(&raw, data, sizeof raw);
        const CAStreamBasicDescription format(raw);
        if (GetStreamFormat(scope, element) == format)
            return noErr;
        if (mInitialized)
            return kAudioUnitErr_Initialized;
        if (!format.IsCanonicalNonInterleavedFloat() || format.NumberChannels() > kMaxChannels)
            return kAudioUnitErr_FormatNotSupported;
        return ChangeStreamFormat(scope, element, format);
    }
    case kAudioUnitProperty_MaximumFramesPerSlice: {
        if (size < sizeof(UInt32))
            return kAudioUnitErr_InvalidPropertyValue;
        UInt32 frames = 0;
        std::memcpy(&frames, data, sizeof frames);
        if (frames == mMaxFramesPerSlice)
            return noErr;
        if (mInitialized)
            return kAudioUnitErr_Initialized;
        if (frames == 0 || frames > kMaxFramesLimit)
            return kAudioUnitErr_InvalidPropertyValue;
        mMaxFramesPerSlice = frames;
        PropertyChanged(kAudioUnitProperty_MaximumFramesPerSlice, kAudioUnitScope_Global, 0);
        return noErr;
    }
    case kAudioUnitProperty_SetRenderCallback: {
        if (size < sizeof(AURenderCallbackStruct))
            return kAudioUnitErr_InvalidPropertyValue;
        AURenderCallbackStruct callback;
        std::memcpy(&callback, data, sizeof callback);
        GetInput(element)->SetRenderCallback(callback);
        PropertyChanged(kAudioUnitProperty_SetRenderCallback, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_PresentPreset: {
        if (size < sizeof(AUPreset))
            return kAudioUnitErr_InvalidPropertyValue;
        AUPreset preset;
        std::memcpy(&preset, data, sizeof preset);
        return SetPresentPreset(preset);
    }
    default:
        return kAudioUnitErr_PropertyNotWritable;
    }
}

OSStatus AUBase::SetPresentPreset(const AUPreset& preset)
{
    if (preset.presetNumber >= 0) {
        const OSStatus result = NewFactoryPresetSet(preset);
        if (result == noErr)
            PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
        return result;
    }
    if (!preset.presetName || CFGetTypeID(preset.presetName) != CFStringGetTypeID())
        return kAudioUnitErr_InvalidPropertyValue;
    SetCurrentPreset(preset.presetNumber, preset.presetName);
    PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
    return noErr;
}

OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                         UInt32& size, bool& writable)
{
    size = 0;
    writable = false;
    return GetPropertyInfo(id, scope, element, size, writable);
}

OSStatus AUBase::DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     void* data, UInt32& size)
{
    UInt32 needed = 0;
    bool writable = false;
    const OSStatus info = GetPropertyInfo(id, scope, element, needed, writable);
    if (info != noErr)
        return info;
    if (!data) {
        size = needed;
        return noErr;
    }
    // A short buffer would get part of a record whose references the caller then cannot release.
    if (size < needed)
        return kAudioUnitErr_InvalidPropertyValue;
    if (needed == 0) {
        size = 0;
        return noErr;
    }
    std::vector<UInt8> buffer(needed, 0);
    const OSStatus result = GetProperty(id, scope, element, buffer.data());
    if (result == noErr) {
        std::memcpy(data, buffer.data(), needed);
        size = needed;
    }
    return result;
}

OSStatus AUBase::DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     const void* data, UInt32 size)
{
    if (!data)
        return kAudio_ParamError;
    UInt32 needed = 0;
    bool writable = false;
    const OSStatus info = GetPropertyInfo(id, scope, element, needed, writable);
    if (info != noErr)
        return info;
    if (!writable)
        return mInitialized && (id == kAudioUnitProperty_StreamFormat || id == kAudioUnitProperty_MaximumFramesPerSlice)
            ? SetProperty(id, scope, element, data, size)
            : kAudioUnitErr_PropertyNotWritable;
    return SetProperty(id, scope, element, data, size);
}

OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData)
{
    if (!proc)
        return kAudio_ParamError;
    mPropertyListeners.push_back(PropertyListener{id, proc, userData});
    return noErr;
}

OSStatus AUBase::RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                        bool matchUserData)
{
    mPropertyListeners.erase(std::remove_if(mPropertyListeners.begin(), mPropertyListeners.end(),
                                            [&](const PropertyListener& l) {
                                                return l.id == id && l.proc == proc
                                                    && (!matchUserData || l.userData == userData);
                                            }),
                             mPropertyListeners.end());
    return noErr;
}

void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
{
    // A listener may add or remove listeners while it is told.
    const std::vector<PropertyListener> listeners = mPropertyListeners;
    for (const PropertyListener& l : listeners)
        if (l.id == id)
            l.proc(l.userData, GetComponentInstance(), id, scope, element);
}

void AUBase::SetCurrentPreset(SInt32 number, CFStringRef name)
{
    if (name)
        CFRetain(name);
    if (mCurrentPreset.presetName)
        CFRelease(mCurrentPreset.presetName);
    mCurrentPreset = AUPreset{number, name};
}

bool AUBase::SetAFactoryPresetAsCurrent(const AUPreset& preset)
{
    if (preset.presetNumber < 0 || !preset.presetName)
        return false;
    SetCurrentPreset(preset.presetNumber, preset.presetName);
    return true;
}

OSStatus AUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue& value)
{
    AUElement* e = GetElement(scope, element);
    if (!e)
        return scope > kAudioUnitScope_Output ? kAudioUnitErr_InvalidScope : kAudioUnitErr_InvalidElement;
    value = e->GetParameter(id);
    return noErr;
}

OSStatus AUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue value, UInt32)
{
    AUElement* e = GetElement(scope, element);
    if (!e)
        return scope > kAudioUnitScope_Output ? kAudioUnitErr_InvalidScope : kAudioUnitErr_InvalidElement;
    e->SetParameter(id, value);
    return noErr;
}

OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&)
{
    return kAudioUnitErr_InvalidParameter;
}

OSStatus AUBase::SaveState(CFPropertyListRef* state)
{
    const AudioComponentDescription description = GetComponentDescription();
    CFMutableDictionaryRef dictionary = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                  &kCFTypeDictionaryValueCallBacks);
    if (!dictionary)
        throw std::bad_alloc();
    try {
        setNumber(dictionary, CFSTR("version"), 0);
        setNumber(dictionary, CFSTR("type"), static_cast<SInt32>(description.componentType));
        setNumber(dictionary, CFSTR("subtype"), static_cast<SInt32>(description.componentSubType));
        setNumber(dictionary, CFSTR("manufacturer"), static_cast<SInt32>(description.componentManufacturer));

        std::vector<UInt8> record;
        for (AudioUnitScope scope = kAudioUnitScope_Global; scope <= kAudioUnitScope_Output; ++scope) {
            for (UInt32 e = 0; e < GetNumberOfElements(scope); ++e) {
                AUElement* element = GetElement(scope, e);
                if (!element || element->GetNumberOfParameters() == 0)
                    continue;
                for (UInt32 word : {scope, e})
                    for (int shift = 24; shift >= 0; shift -= 8)
                        record.push_back(static_cast<UInt8>(word >> shift));
                element->SaveState(record);
            }
        }
        CFDataRef data = CFDataCreate(kCFAllocatorDefault, record.data(), static_cast<CFIndex>(record.size()));
        if (!data)
            throw std::bad_alloc();
        CFDictionarySetValue(dictionary, CFSTR("data"), data);
        CFRelease(data);

        CFDictionarySetValue(dictionary, CFSTR("name"),
                             mCurrentPreset.presetName ? mCurrentPreset.presetName : defaultPresetName());

        CFMutableDictionaryRef subclass = CFDictionaryCreateMutable(
            kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        if (!subclass)
            throw std::bad_alloc();
        try {
            SaveSpecificSubclassData(subclass);
        } catch (...) {
            CFRelease(subclass);
            throw;
        }
        CFDictionarySetValue(dictionary, CFSTR("SpecificSubclassData"), subclass);
        CFRelease(subclass);
    } catch (...) {
        CFRelease(dictionary);
        throw;
    }
    *state = dictionary;
    return noErr;
}

OSStatus AUBase::RestoreState(CFPropertyListRef state)
{
    if (!state || CFGetTypeID(state) != CFDictionaryGetTypeID())
        return kAudioUnitErr_InvalidPropertyValue;
    auto dictionary = static_cast<CFDictionaryRef>(state);
    if (CFDictionaryGetValue(dictionary, CFSTR("part")))
        return kAudioUnitErr_InvalidPropertyValue;
    const AudioComponentDescription description = GetComponentDescription();
    SInt32 version = -1, subtype = 0, manufacturer = 0;
    if (!getNumber(dictionary, CFSTR("version"), version) || version != 0
        || !getNumber(dictionary, CFSTR("subtype"), subtype)
        || static_cast<OSType>(subtype) != description.componentSubType
        || !getNumber(dictionary, CFSTR("manufacturer"), manufacturer)
        || static_cast<OSType>(manufacturer) != description.componentManufacturer)
        return kAudioUnitErr_InvalidPropertyValue;

    // Everything is read and checked before anything changes.
    std::vector<RestoredValue> values;
    if (CFTypeRef data = CFDictionaryGetValue(dictionary, CFSTR("data"))) {
        if (CFGetTypeID(data) != CFDataGetTypeID())
            return kAudioUnitErr_InvalidPropertyValue;
        const UInt8* bytes = CFDataGetBytePtr(static_cast<CFDataRef>(data));
        const size_t length = static_cast<size_t>(CFDataGetLength(static_cast<CFDataRef>(data)));
        size_t pos = 0;
        while (pos < length) {
            if (length - pos < 8)
                return kAudioUnitErr_InvalidPropertyValue;
            const AudioUnitScope scope = readBigEndian(bytes + pos);
            const AudioUnitElement elementNumber = readBigEndian(bytes + pos + 4);
            AUElement* element = GetElement(scope, elementNumber);
            // A block for an element this unit does not have ends the record.
            if (!element)
                break;
            if (length - pos < 12)
                return kAudioUnitErr_InvalidPropertyValue;
            const UInt32 count = readBigEndian(bytes + pos + 8);
            pos += 12;
            if (count > (length - pos) / 8)
                return kAudioUnitErr_InvalidPropertyValue;
            for (UInt32 i = 0; i < count; ++i, pos += 8) {
                const UInt32 bits = readBigEndian(bytes + pos + 4);
                AudioUnitParameterValue value;
                std::memcpy(&value, &bits, sizeof value);
                values.push_back(RestoredValue{element, scope, elementNumber, readBigEndian(bytes + pos), value});
            }
        }
    }
    CFTypeRef name = CFDictionaryGetValue(dictionary, CFSTR("name"));
    if (name && CFGetTypeID(name) != CFStringGetTypeID())
        return kAudioUnitErr_InvalidPropertyValue;
    CFTypeRef subclass = CFDictionaryGetValue(dictionary, CFSTR("SpecificSubclassData"));

    const AUPreset previous = mCurrentPreset;
    if (previous.presetName)
        CFRetain(previous.presetName);
    SetCurrentPreset(-1, name ? static_cast<CFStringRef>(name) : defaultPresetName());
    try {
        if (subclass && CFGetTypeID(subclass) == CFDictionaryGetTypeID())
            RestoreSpecificSubclassData(static_cast<CFDictionaryRef>(subclass), static_cast<CFStringRef>(name));
    } catch (...) {
        SetCurrentPreset(previous.presetNumber, previous.presetName);
        if (previous.presetName)
            CFRelease(previous.presetName);
        throw;
    }
    if (previous.presetName)
        CFRelease(previous.presetName);

    for (const RestoredValue& v : values)
        if (v.element->HasParameterID(v.id))
            SetParameter(v.id, v.scope, v.elementNumber, v.value, 0);
    PropertyChanged(kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0);
    return noErr;
}

OSStatus AUBase::DoRender(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 bus,
                          UInt32 frames, AudioBufferList& ioData)
{
    if (!mInitialized)
        return kAudioUnitErr_Uninitialized;
    AUOutputElement* output = GetOutput(bus);
    if (!output)
        return kAudioUnitErr_InvalidElement;
    if (frames > mMaxFramesPerSlice)
        return kAudioUnitErr_TooManyFramesToProcess;
    const CAStreamBasicDescription& format = output->GetStreamFormat();
    if (ioData.mNumberBuffers != format.NumberChannelStreams())
        return kAudio_ParamError;
    const UInt32 bytes = frames * format.mBytesPerFrame;
    AudioBufferList& own = output->PrepareBuffer(frames);
    for (UInt32 b = 0; b < ioData.mNumberBuffers; ++b) {
        AudioBuffer& buffer = ioData.mBuffers[b];
        if (!buffer.mData)
            buffer.mData = own.mBuffers[b].mData;
        else if (buffer.mDataByteSize < bytes)
            return kAudio_ParamError;
        buffer.mDataByteSize = bytes;
        buffer.mNumberChannels = format.NumberInterleavedChannels();
    }
    if (frames == 0)
        return noErr;
    return Render(flags, timeStamp, frames, ioData);
}

OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32, AudioBufferList&)
{
    return noErr;
}

OSStatus AUBase::ComponentEntryDispatch(ComponentParameters* params, AUBase* unit)
{
    if (!params || !unit)
        return badComponentInstance;
    const auto count = [&](int n) { return params->paramSize == n * static_cast<int>(sizeof(long)); };
    try {
        switch (params->what) {
        case kAudioUnitInitializeSelect:
            return unit->DoInitialize();
        case kAudioUnitUninitializeSelect:
            unit->DoCleanup();
            return noErr;
        case kAudioUnitGetPropertyInfoSelect: {
            if (!count(5))
                return kAudio_ParamError;
            UInt32 size = 0;
            bool writable = false;
            const OSStatus result = unit->DispatchGetPropertyInfo(
                componentArgument<AudioUnitPropertyID>(params, 5, 0), componentArgument<AudioUnitScope>(params, 5, 1),
                componentArgument<AudioUnitElement>(params, 5, 2), size, writable);
            if (result == noErr) {
                if (auto* out = componentArgument<UInt32*>(params, 5, 3))
                    *out = size;
                if (auto* out = componentArgument<Boolean*>(params, 5, 4))
                    *out = writable;
            }
            return result;
        }
        case kAudioUnitGetPropertySelect: {
            if (!count(5))
                return kAudio_ParamError;
            auto* ioSize = componentArgument<UInt32*>(params, 5, 4);
            if (!ioSize)
                return kAudio_ParamError;
            return unit->DispatchGetProperty(componentArgument<AudioUnitPropertyID>(params, 5, 0),
                                             componentArgument<AudioUnitScope>(params, 5, 1),
                                             componentArgument<AudioUnitElement>(params, 5, 2),
                                             componentArgument<void*>(params, 5, 3), *ioSize);
        }
        case kAudioUnitSetPropertySelect:
            if (!count(5))
                return kAudio_ParamError;
            return unit->DispatchSetProperty(componentArgument<AudioUnitPropertyID>(params, 5, 0),
                                             componentArgument<AudioUnitScope>(params, 5, 1),
                                             componentArgument<AudioUnitElement>(params, 5, 2),
                                             componentArgument<const void*>(params, 5, 3),
                                             componentArgument<UInt32>(params, 5, 4));
        case kAudioUnitGetParameterSelect: {
            if (!count(4))
                return kAudio_ParamError;
            auto* out = componentArgument<AudioUnitParameterValue*>(params, 4, 3);
            if (!out)
                return kAudio_ParamError;
            return unit->GetParameter(componentArgument<AudioUnitParameterID>(params, 4, 0),
                                      componentArgument<AudioUnitScope>(params, 4, 1),
                                      componentArgument<AudioUnitElement>(params, 4, 2), *out);
        }
        case kAudioUnitSetParameterSelect:
            if (!count(5))
                return kAudio_ParamError;
            return unit->SetParameter(componentArgument<AudioUnitParameterID>(params, 5, 0),
                                      componentArgument<AudioUnitScope>(params, 5, 1),
                                      componentArgument<AudioUnitElement>(params, 5, 2),
                                      componentArgument<AudioUnitParameterValue>(params, 5, 3),
                                      componentArgument<UInt32>(params, 5, 4));
        case kAudioUnitResetSelect:
            if (!count(2))
                return kAudio_ParamError;
            return unit->DoReset(componentArgument<AudioUnitScope>(params, 2, 0),
                                 componentArgument<AudioUnitElement>(params, 2, 1));
        case kAudioUnitAddPropertyListenerSelect:
            if (!count(3))
                return kAudio_ParamError;
            return unit->AddPropertyListener(componentArgument<AudioUnitPropertyID>(params, 3, 0),
                                             componentArgument<AudioUnitPropertyListenerProc>(params, 3, 1),
                                             componentArgument<void*>(params, 3, 2));
        case kAudioUnitRemovePropertyListenerSelect:
            if (!count(2))
                return kAudio_ParamError;
            return unit->RemovePropertyListener(componentArgument<AudioUnitPropertyID>(params, 2, 0),
                                                componentArgument<AudioUnitPropertyListenerProc>(params, 2, 1),
                                                nullptr, false);
        case kAudioUnitRemovePropertyListenerWithUserDataSelect:
            if (!count(3))
                return kAudio_ParamError;
            return unit->RemovePropertyListener(componentArgument<AudioUnitPropertyID>(params, 3, 0),
                                                componentArgument<AudioUnitPropertyListenerProc>(params, 3, 1),
                                                componentArgument<void*>(params, 3, 2), true);
        case kAudioUnitRenderSelect: {
            if (!count(5))
                return kAudio_ParamError;
            auto* flags = componentArgument<AudioUnitRenderActionFlags*>(params, 5, 0);
            auto* timeStamp = componentArgument<const AudioTimeStamp*>(params, 5, 1);
            auto* ioData = componentArgument<AudioBufferList*>(params, 5, 4);
            if (!flags || !timeStamp || !ioData)
                return kAudio_ParamError;
            return unit->DoRender(*flags, *timeStamp, componentArgument<UInt32>(params, 5, 2),
                                  componentArgument<UInt32>(params, 5, 3), *ioData);
        }
        case kComponentVersionSelect:
            return static_cast<OSStatus>(unit->Version());
        case kComponentCanDoSelect: {
            if (!count(1))
                return kAudio_ParamError;
            switch (componentArgument<SInt16>(params, 1, 0)) {
            case kComponentOpenSelect:
            case kComponentCloseSelect:
            case kComponentCanDoSelect:
            case kComponentVersionSelect:
            case kAudioUnitInitializeSelect:
            case kAudioUnitUninitializeSelect:
            case kAudioUnitGetPropertyInfoSelect:
            case kAudioUnitGetPropertySelect:
            case kAudioUnitSetPropertySelect:
            case kAudioUnitGetParameterSelect:
            case kAudioUnitSetParameterSelect:
            case kAudioUnitResetSelect:
            case kAudioUnitAddPropertyListenerSelect:
            case kAudioUnitRemovePropertyListenerSelect:
            case kAudioUnitRemovePropertyListenerWithUserDataSelect:
            case kAudioUnitRenderSelect:
                return 1;
            default:
                return 0;
            }
        }
        default:
            return badComponentSelector;
        }
    } catch (...) {
        return ConvertException();
    }
}
