/*
 * Implements the shared Audio Unit base: the global, input and output elements, the initialize and
 * cleanup cycle that brackets buffer allocation, property and parameter dispatch, property
 * listeners, the current preset, and the checks done before rendering. The host's property calls
 * enter through the Dispatch methods, which ask GetPropertyInfo for size and writability before
 * GetProperty or SetProperty runs. Input and output elements exist only after PostConstructor.
 * mInitialized is shared by all of these: it blocks changes to stream format and maximum frames,
 * and rendering needs it set. mCurrentPreset holds one retained reference to its name.
 */
#include "Kestrix/backends/au/base/AUBase.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Beyond these a host's request is refused rather than allocated.
constexpr UInt32 kMaxFramesLimit = 65536;
// The frame limit applies only to MaximumFramesPerSlice writes, and the channel limit only to the
// channel count of a new stream format.
constexpr UInt32 kMaxChannels = 64;

}

// The constructor installs this name with number -1, so the starting preset counts as a user
// preset, not a factory one.
CFStringRef AUBase::DefaultPresetName()
{
    return CFSTR("Untitled");
}

// Only the global element exists after construction; mGlobal is never null, so a lookup of global
// element 0 always succeeds.
AUBase::AUBase(AudioComponentInstance instance, UInt32 inputs, UInt32 outputs)
    : ComponentBase(instance), mInputCount(inputs), mOutputCount(outputs), mGlobal(new AUElement(this))
{
    // SetCurrentPreset retains the name, and the destructor releases that reference.
    SetCurrentPreset(-1, DefaultPresetName());
}

// Releases the single reference that SetCurrentPreset holds for the current name.
AUBase::~AUBase()
{
    if (mCurrentPreset.presetName)
        CFRelease(mCurrentPreset.presetName);
}

// Until this runs, GetInput and GetOutput return null, and the input and output element counts are
// 0.
void AUBase::PostConstructor()
{
    for (UInt32 i = 0; i < mInputCount; ++i)
        mInputs.emplace_back(new AUInputElement(this));
    for (UInt32 i = 0; i < mOutputCount; ++i)
        mOutputs.emplace_back(new AUOutputElement(this));
}

// Does nothing on a unit that was never initialized, because DoCleanup returns early.
void AUBase::PreDestructor()
{
    DoCleanup();
}

// Calling this again once initialized does nothing. Buffers are sized from mMaxFramesPerSlice as
// it stands now, which is why that property cannot change after initialization.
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
        // If Initialize throws or fails, the buffers are freed again, so the unit stays fully
        // uninitialized and mInitialized stays false.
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

// Clearing the flag first makes a second call return at once. Cleanup runs before the buffers are
// freed, so it can still use them.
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

// Forwards scope and element unchanged; the base Reset below accepts every pair.
OSStatus AUBase::DoReset(AudioUnitScope scope, AudioUnitElement element)
{
    return Reset(scope, element);
}

OSStatus AUBase::Reset(AudioUnitScope, AudioUnitElement)
{
    return noErr;
}

// Global scope always has exactly one element. Any other scope, such as group, reports 0.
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

// Only global element 0 exists. Any other global index returns null, as does an out-of-range input
// or output index.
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
    // AudioUnitElement is unsigned, so this single comparison covers every invalid index.
    return element < mInputs.size() ? mInputs[element].get() : nullptr;
}

AUOutputElement* AUBase::GetOutput(AudioUnitElement element) const
{
    return element < mOutputs.size() ? mOutputs[element].get() : nullptr;
}

// A bad index on input or output scope throws InvalidElement, and any other scope throws
// InvalidScope. For example, input element 3 on a unit with two inputs gives InvalidElement.
const CAStreamBasicDescription& AUBase::GetStreamFormat(AudioUnitScope scope, AudioUnitElement element) const
{
    AUIOElement* io = GetIOElement(scope, element);
    if (!io)
        ThrowAUError(scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output ? kAudioUnitErr_InvalidElement
                                                                                         : kAudioUnitErr_InvalidScope);
    return io->GetStreamFormat();
}

// By default there are no channel configurations. GetPropertyInfo sees a count of 0 and reports
// the property as absent.
UInt32 AUBase::SupportedNumChannels(const AUChannelInfo** infos)
{
    if (infos)
        *infos = nullptr;
    return 0;
}

// Returns false once initialized, but DispatchSetProperty still passes stream format writes on, so
// SetProperty can accept an unchanged format.
bool AUBase::StreamFormatWritable(AudioUnitScope, AudioUnitElement)
{
    return !mInitialized;
}

// SetProperty reaches this only after GetStreamFormat has found the element; that call throws
// otherwise.
OSStatus AUBase::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                    const CAStreamBasicDescription& format)
{
    GetIOElement(scope, element)->SetStreamFormat(format);
    return noErr;
}

// By default there are no factory presets. GetPropertyInfo also calls this with null just to find
// out whether the property exists.
OSStatus AUBase::GetPresets(CFArrayRef*) const
{
    return kAudioUnitErr_InvalidProperty;
}

// Both Dispatch paths call this first, so an id that is missing here, or a scope it rejects, never
// reaches GetProperty or SetProperty.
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
        // The element is looked up before the scope is checked; a scope with no element 0 reports
        // size 0. For example, a global element with 5 parameters gives 5 × 4 = 20 bytes.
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
        // Passing null asks only for the count; a count of 0 makes the property absent.
        size = SupportedNumChannels(nullptr) * static_cast<UInt32>(sizeof(AUChannelInfo));
        return size ? OSStatus(noErr) : OSStatus(kAudioUnitErr_InvalidProperty);
    case kAudioUnitProperty_MaximumFramesPerSlice:
        if (!global)
            return kAudioUnitErr_InvalidScope;
        size = sizeof(UInt32);
        // Writable only before initialization; once initialized, DispatchSetProperty still passes
        // the write through as described below.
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
    case kAudioUnitProperty_CurrentPreset:
        if (!global)
            return kAudioUnitErr_InvalidScope;
        size = sizeof(AUPreset);
        writable = true;
        return noErr;
    case kAudioUnitProperty_GetUIComponentList: {
        if (!global)
            return kAudioUnitErr_InvalidScope;
        // A count of zero or less means there is no custom editor to list.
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

// Expects data to be at least the size GetPropertyInfo reported; DispatchGetProperty supplies a
// zeroed buffer of exactly that size.
OSStatus AUBase::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data)
{
    switch (id) {
    case kAudioUnitProperty_ClassInfo:
        return SaveState(static_cast<CFPropertyListRef*>(data));
    case kAudioUnitProperty_ParameterList: {
        AUElement* e = GetElement(scope, 0);
        const UInt32 count = e ? e->GetNumberOfParameters() : 0;
        auto* ids = static_cast<AudioUnitParameterID*>(data);
        // Parameter ids are simply the positions 0 to count-1.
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
        // Copies the same number of records GetPropertyInfo used for the size.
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
    case kAudioUnitProperty_PresentPreset:
    case kAudioUnitProperty_CurrentPreset: {
        // The older property hands out the name without a reference of the caller's own.
        AUPreset preset = mCurrentPreset;
        if (preset.presetName && id == kAudioUnitProperty_PresentPreset)
            CFRetain(preset.presetName);
        std::memcpy(data, &preset, sizeof preset);
        return noErr;
    }
    case kAudioUnitProperty_GetUIComponentList:
        // Fills as many descriptions as GetNumCustomUIComponents counted for the size.
        GetUIComponentDescs(static_cast<ComponentDescription*>(data));
        return noErr;
    default:
        // Known to the info dispatch but not readable (the render callback).
        return kAudioUnitErr_InvalidProperty;
    }
}

// DispatchSetProperty does not compare sizes, so each case checks the caller's size itself.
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
        // An unchanged format succeeds even on an initialized unit, so a host can write back the
        // format it just read without error.
        if (GetStreamFormat(scope, element) == format)
            return noErr;
        if (mInitialized)
            return kAudioUnitErr_Initialized;
        // Accepts only canonical non-interleaved float with at most 64 channels. For example,
        // two-channel deinterleaved Float32 passes, while interleaved 16-bit integer is refused.
        if (!format.IsCanonicalNonInterleavedFloat() || format.NumberChannels() > kMaxChannels)
            return kAudioUnitErr_FormatNotSupported;
        return ChangeStreamFormat(scope, element, format);
    }
    case kAudioUnitProperty_MaximumFramesPerSlice: {
        if (size < sizeof(UInt32))
            return kAudioUnitErr_InvalidPropertyValue;
        UInt32 frames = 0;
        std::memcpy(&frames, data, sizeof frames);
        // Writing the current value succeeds even after initialization. Otherwise 0 or anything
        // above 65536 is refused; a value such as 4096 is stored and listeners are told.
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
        // Through DispatchSetProperty this runs only after GetPropertyInfo has found the input
        // element.
        GetInput(element)->SetRenderCallback(callback);
        PropertyChanged(kAudioUnitProperty_SetRenderCallback, scope, element);
        return noErr;
    }
    case kAudioUnitProperty_PresentPreset:
    case kAudioUnitProperty_CurrentPreset: {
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

// A number of 0 or more selects a factory preset and notifies listeners only if the load succeeds.
// A negative number is a user preset and needs a CFString name. Only PresentPreset listeners are
// told, not CurrentPreset listeners.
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

// Clears the out-parameters so a case that returns early never leaves stale values behind.
OSStatus AUBase::DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                         UInt32& size, bool& writable)
{
    size = 0;
    writable = false;
    return GetPropertyInfo(id, scope, element, size, writable);
}

// Null data is a size query. The temporary zeroed buffer means any fields GetProperty leaves
// unwritten come back as zero, and the caller's memory is untouched when GetProperty fails.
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
    // A property of size zero, such as the parameter list of a scope with no parameters, is
    // reported as empty without calling GetProperty.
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

// Only writable properties are passed on, with one exception: on an initialized unit, stream
// format and maximum frames still reach SetProperty. There an unchanged value succeeds and a
// changed one returns kAudioUnitErr_Initialized instead of PropertyNotWritable.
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

// Entries are kept in order and duplicates are allowed; each duplicate is called once per change.
OSStatus AUBase::AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData)
{
    if (!proc)
        return kAudio_ParamError;
    mPropertyListeners.push_back(PropertyListener{id, proc, userData});
    return noErr;
}

// Removes every matching entry. With matchUserData false, userData is ignored. It returns noErr
// even when nothing matched.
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

// Calls, synchronously on the caller's thread, each listener registered for this id, in the order
// they were added.
void AUBase::PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
{
    // A listener may add or remove listeners while it is told.
    const std::vector<PropertyListener> listeners = mPropertyListeners;
    for (const PropertyListener& l : listeners)
        if (l.id == id)
            l.proc(l.userData, GetComponentInstance(), id, scope, element);
}

// Retaining the new name before releasing the old one keeps a name alive when it is passed in
// again as the current name.
void AUBase::SetCurrentPreset(SInt32 number, CFStringRef name)
{
    if (name)
        CFRetain(name);
    if (mCurrentPreset.presetName)
        CFRelease(mCurrentPreset.presetName);
    mCurrentPreset = AUPreset{number, name};
}

// Accepts only a preset with a non-negative number and a name. Unlike SetPresentPreset, it
// notifies no listeners.
bool AUBase::SetAFactoryPresetAsCurrent(const AUPreset& preset)
{
    if (preset.presetNumber < 0 || !preset.presetName)
        return false;
    SetCurrentPreset(preset.presetNumber, preset.presetName);
    return true;
}

// The id is handed to the element unchecked. A scope above output gives InvalidScope; a missing
// element in a known scope gives InvalidElement, for example input element 5 on a unit with two
// inputs.
OSStatus AUBase::GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue& value)
{
    AUElement* e = GetElement(scope, element);
    if (!e)
        return scope > kAudioUnitScope_Output ? kAudioUnitErr_InvalidScope : kAudioUnitErr_InvalidElement;
    value = e->GetParameter(id);
    return noErr;
}

// The trailing buffer-offset argument is ignored; the value takes effect on the element at once.
OSStatus AUBase::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                              AudioUnitParameterValue value, UInt32)
{
    AUElement* e = GetElement(scope, element);
    if (!e)
        return scope > kAudioUnitScope_Output ? kAudioUnitErr_InvalidScope : kAudioUnitErr_InvalidElement;
    e->SetParameter(id, value);
    return noErr;
}

// By default no parameter has info, so ParameterInfo requests fail.
OSStatus AUBase::GetParameterInfo(AudioUnitScope, AudioUnitParameterID, AudioUnitParameterInfo&)
{
    return kAudioUnitErr_InvalidParameter;
}

// The checks run in order: initialized, bus, frame count, buffer count. Null buffers are pointed
// at the output element's own buffers, and the caller's buffers must hold at least the computed
// byte count.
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
    // For example, 512 frames of non-interleaved Float32 have 4 bytes per frame, so each buffer
    // gets 2048 bytes and mNumberChannels 1.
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
    // Zero frames still fixes up the buffer list but skips Render.
    if (frames == 0)
        return noErr;
    return Render(flags, timeStamp, frames, ioData);
}

// By default rendering does nothing and leaves the buffers exactly as DoRender prepared them.
OSStatus AUBase::Render(AudioUnitRenderActionFlags&, const AudioTimeStamp&, UInt32, AudioBufferList&)
{
    return noErr;
}
