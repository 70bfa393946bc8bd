/*
 * Hosts an Audio Unit in the test process through AudioToolbox calls. installComponent copies a
 * bundle into the Components folder under HOME and rescans; HostedUnit then opens a matching
 * component, setFormat sets the formats and installs provideInput as the render callback, and
 * render cuts the audio into slices, pointing provideInput at the current input and offset for
 * each AudioUnitRender call. Property listeners fill m_changes, and EventRecorder collects
 * parameter and property events through an AUEventListener on the current run loop. stringOf turns
 * CFStrings into UTF-8.
 */
#include "tests/support/auhost/AuHost.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <AudioToolbox/AudioToolboxTesting.h>

namespace TestSupport {

namespace fs = std::filesystem;

std::string installComponent(const std::string& bundlePath)
{
    // In executables built on the shared test main, HOME is the temporary folder that main made,
    // so the install lands there.
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        throw std::runtime_error("HOME is not set");
    const fs::path folder = fs::path(home) / "Library/Audio/Plug-Ins/Components";
    const fs::path target = folder / fs::path(bundlePath).filename();
    // Each call resets error, so only the result of the copy decides whether this throws.
    std::error_code error;
    fs::create_directories(folder, error);
    fs::remove_all(target, error);
    // copy_symlinks keeps links inside the bundle as links instead of copying what they point to.
    fs::copy(bundlePath, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error)
        throw std::runtime_error("cannot install " + bundlePath + ": " + error.message());
    AudioComponentTestRescanInstalled();
    return target.string();
}

// Storage is the header up to mBuffers plus one AudioBuffer per buffer, at least one, so get()
// points at a complete struct even for zero buffers; e.g. 2 buffers take offsetof(mBuffers) + 2 *
// sizeof(AudioBuffer). Every buffer starts with null data and size 0.
BufferList::BufferList(UInt32 buffers)
    : m_storage(offsetof(AudioBufferList, mBuffers) + std::max<UInt32>(buffers, 1) * sizeof(AudioBuffer))
{
    get()->mNumberBuffers = buffers;
    for (UInt32 i = 0; i < buffers; ++i)
        set(i, nullptr, 0);
}

// Each buffer is mono with a byte size of frames floats: 512 frames gives 512 * sizeof(float)
// bytes.
void BufferList::set(UInt32 i, float* data, UInt32 frames)
{
    get()->mBuffers[i] = AudioBuffer{1, frames * static_cast<UInt32>(sizeof(float)), data};
}

HostedUnit::HostedUnit(const AudioComponentDescription& description, Opening opening) : m_opening(opening)
{
    OSStatus status;
    if (opening == Opening::Factory) {
        AudioComponent component = AudioComponentFindNext(nullptr, &description);
        if (!component)
            throw std::runtime_error("no component matches");
        status = AudioComponentInstanceNew(component, &m_unit);
    } else {
        ComponentDescription looking;
        // The Component Manager lookup takes the same five fields, copied byte for byte from the
        // AudioComponentDescription into the older struct.
        std::memcpy(&looking, &description, sizeof looking);
        Component component = FindNextComponent(nullptr, &looking);
        if (!component)
            throw std::runtime_error("no component matches");
        status = OpenAComponent(component, &m_unit);
    }
    // A null instance is a failure even when the status is noErr.
    if (status != noErr || !m_unit)
        throw std::runtime_error("opening the component failed with status " + std::to_string(status));
}

HostedUnit::~HostedUnit()
{
    // Listeners are removed with the same callback and this pointer they were added with, so the
    // unit keeps no pointer to this object once it is gone.
    for (AudioUnitPropertyID id : m_watched)
        AudioUnitRemovePropertyListenerWithUserData(m_unit, id, propertyChanged, this);
    // Disposal matches the API the unit was opened with.
    if (m_opening == Opening::Factory)
        AudioComponentInstanceDispose(m_unit);
    else
        CloseComponent(m_unit);
}

OSStatus HostedUnit::setStreamFormat(AudioUnitScope scope, const AudioStreamBasicDescription& format)
{
    return setProperty(kAudioUnitProperty_StreamFormat, format, scope, 0);
}

AudioStreamBasicDescription canonicalFormat(UInt32 channels, Float64 sampleRate)
{
    AudioStreamBasicDescription format{};
    format.mSampleRate = sampleRate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagsAudioUnitCanonical;
    format.mBytesPerPacket = format.mBytesPerFrame = sizeof(Float32);
    format.mFramesPerPacket = 1;
    format.mChannelsPerFrame = channels;
    format.mBitsPerChannel = 32;
    return format;
}

// Steps run in order and stop at the first failing one, whose status is returned; the callback
// goes on input element 0 with this object as refCon, which provideInput casts back.
OSStatus HostedUnit::setFormat(UInt32 channels, Float64 sampleRate, UInt32 maxFrames)
{
    const AudioStreamBasicDescription format = canonicalFormat(channels, sampleRate);
    OSStatus status = setStreamFormat(kAudioUnitScope_Input, format);
    if (status == noErr)
        status = setStreamFormat(kAudioUnitScope_Output, format);
    if (status == noErr)
        status = setProperty(kAudioUnitProperty_MaximumFramesPerSlice, maxFrames);
    if (status == noErr)
        status = setProperty(kAudioUnitProperty_SetRenderCallback, AURenderCallbackStruct{provideInput, this},
                             kAudioUnitScope_Input, 0);
    return status;
}

OSStatus HostedUnit::provideInput(void* refCon, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                                  AudioBufferList* ioData)
{
    // Called by the unit while AudioUnitRender runs; m_input is set only for that call, so a pull
    // at any other time, or one asking for more buffers than the host has channels, gets
    // kAudioUnitErr_NoConnection.
    auto* host = static_cast<HostedUnit*>(refCon);
    if (!host->m_input || !ioData || ioData->mNumberBuffers > host->m_input->size())
        return kAudioUnitErr_NoConnection;
    for (UInt32 c = 0; c < ioData->mNumberBuffers; ++c) {
        const std::vector<float>& channel = (*host->m_input)[c];
        // Each channel must hold offset plus frames samples: at offset 512 a pull of 256 frames
        // needs at least 768.
        if (channel.size() < host->m_input_offset + static_cast<size_t>(frames))
            return kAudio_ParamError;
        // In place, source is the very memory render put in the output list, so a unit passing
        // that buffer back skips the copy.
        float* source = const_cast<float*>(channel.data()) + host->m_input_offset;
        AudioBuffer& buffer = ioData->mBuffers[c];
        // A unit that hands over no memory takes the host's own; otherwise the host fills what it gets.
        if (!buffer.mData)
            buffer.mData = source;
        else if (buffer.mData != source)
            std::memcpy(buffer.mData, source, frames * sizeof(float));
        // The byte size is set to exactly frames samples whichever memory the buffer ends up
        // pointing at.
        buffer.mDataByteSize = frames * static_cast<UInt32>(sizeof(float));
    }
    return noErr;
}

OSStatus HostedUnit::renderInPlace(Channels& audio, UInt32 blockSize)
{
    return render(audio, audio, blockSize, RenderMode::InPlace);
}

OSStatus HostedUnit::render(const Channels& input, Channels& output, UInt32 blockSize, RenderMode mode)
{
    // A zero block size, no channels, or channels of unequal length return kAudio_ParamError
    // before the unit is called or output is touched.
    if (blockSize == 0 || input.empty())
        return kAudio_ParamError;
    const size_t length = input[0].size();
    for (const auto& channel : input)
        if (channel.size() != length)
            return kAudio_ParamError;
    // Separate output is reshaped to the input's channel count and length, zero filled; InPlace
    // with separate vectors then copies the input over it so the unit works on output's memory.
    if (&input != &output)
        output.assign(input.size(), std::vector<float>(length, 0.0f));
    if (mode == RenderMode::InPlace && &input != &output)
        output = input;
    // In place, the unit reads its input from the very buffers it writes.
    const Channels& source = mode == RenderMode::InPlace ? output : input;

    const auto channels = static_cast<UInt32>(input.size());
    OSStatus status = noErr;
    // Slices of blockSize frames: 1000 frames with block 512 become calls of 512 and then 488
    // frames at offsets 0 and 512.
    for (size_t offset = 0; offset < length && status == noErr; offset += blockSize) {
        const auto frames = static_cast<UInt32>(std::min<size_t>(blockSize, length - offset));
        // A fresh list for each slice, because in UnitBuffers mode the unit may replace each mData
        // with its own memory.
        BufferList list(channels);
        for (UInt32 c = 0; c < channels; ++c)
            list.set(c, mode == RenderMode::UnitBuffers ? nullptr : output[c].data() + offset, frames);
        m_input = &source;
        m_input_offset = static_cast<UInt32>(offset);
        AudioTimeStamp time{};
        // Sample time carries on across render calls and grows by each successful slice, so a
        // second render starts where the first ended; nothing here resets it, reset() included.
        time.mSampleTime = m_sample_time;
        time.mFlags = kAudioTimeStampSampleTimeValid;
        // Flags set through setRenderFlags go into this one call and are cleared before it; what
        // the unit leaves in flags is kept for lastRenderFlags.
        AudioUnitRenderActionFlags flags = m_render_flags;
        m_render_flags = 0;
        status = AudioUnitRender(m_unit, &flags, &time, 0, frames, list.get());
        m_last_flags = flags;
        // Cleared at once so that provideInput refuses any pull between render calls.
        m_input = nullptr;
        if (status != noErr)
            break;
        m_sample_time += frames;
        if (mode == RenderMode::UnitBuffers)
            for (UInt32 c = 0; c < channels; ++c) {
                const AudioBuffer& b = list.get()->mBuffers[c];
                // Each buffer the unit hands back must hold at least frames samples, else
                // kAudio_ParamError; slices already copied stay in output.
                if (!b.mData || b.mDataByteSize < frames * sizeof(float))
                    return kAudio_ParamError;
                std::memcpy(output[c].data() + offset, b.mData, frames * sizeof(float));
            }
    }
    return status;
}

OSStatus HostedUnit::parameter(AudioUnitParameterID id, AudioUnitParameterValue& value, AudioUnitScope scope,
                               AudioUnitElement element)
{
    return AudioUnitGetParameter(m_unit, id, scope, element, &value);
}

OSStatus HostedUnit::setParameter(AudioUnitParameterID id, AudioUnitParameterValue value, AudioUnitScope scope,
                                  AudioUnitElement element)
{
    return AudioUnitSetParameter(m_unit, id, scope, element, value, 0);
}

OSStatus HostedUnit::parameterInfo(AudioUnitParameterID id, AudioUnitParameterInfo& info, std::string* name)
{
    info = AudioUnitParameterInfo{};
    // info is cleared first so flags the unit leaves unset read as off; for ParameterInfo the
    // parameter ID goes in the element argument.
    const OSStatus status = property(kAudioUnitProperty_ParameterInfo, info, kAudioUnitScope_Global, id);
    if (status != noErr)
        return status;
    // The CF name is used only when both the flag and the pointer are set; otherwise the fixed
    // name array is read up to its first NUL, or its full length when it has none.
    const bool hasCFName = (info.flags & kAudioUnitParameterFlag_HasCFNameString) && info.cfNameString;
    if (name)
        *name = hasCFName ? stringOf(info.cfNameString) : std::string(info.name, strnlen(info.name, sizeof info.name));
    // Released only when the unit marks the name as the caller's to release.
    if (hasCFName && (info.flags & kAudioUnitParameterFlag_CFNameRelease))
        CFRelease(info.cfNameString);
    return noErr;
}

OSStatus HostedUnit::factoryPresets(std::vector<std::pair<SInt32, std::string>>& presets)
{
    presets.clear();
    CFArrayRef array = nullptr;
    const OSStatus status = property(kAudioUnitProperty_FactoryPresets, array);
    if (status != noErr)
        return status;
    // Each element is read as a pointer to an AUPreset; the array itself is released here after
    // numbers and names are copied out.
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
        const auto* preset = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(array, i));
        presets.emplace_back(preset->presetNumber, stringOf(preset->presetName));
    }
    CFRelease(array);
    return noErr;
}

OSStatus HostedUnit::presentPreset(SInt32& number, std::string* name)
{
    AUPreset preset{};
    const OSStatus status = property(kAudioUnitProperty_PresentPreset, preset);
    if (status != noErr)
        return status;
    number = preset.presetNumber;
    if (name)
        *name = stringOf(preset.presetName);
    // The name the property returned is released after its text has been copied into name.
    if (preset.presetName)
        CFRelease(preset.presetName);
    return noErr;
}

OSStatus HostedUnit::setPresentPreset(SInt32 number, CFStringRef name)
{
    return setProperty(kAudioUnitProperty_PresentPreset, AUPreset{number, name});
}

OSStatus HostedUnit::classInfo(CFPropertyListRef& state)
{
    state = nullptr;
    return property(kAudioUnitProperty_ClassInfo, state);
}

OSStatus HostedUnit::setClassInfo(CFPropertyListRef state) { return setProperty(kAudioUnitProperty_ClassInfo, state); }

OSStatus HostedUnit::bypass(bool& on)
{
    UInt32 value = 0;
    // on is set even when the get fails; with value starting at 0, a failure reads as off.
    const OSStatus status = property(kAudioUnitProperty_BypassEffect, value);
    on = value != 0;
    return status;
}

OSStatus HostedUnit::setBypass(bool on) { return setProperty(kAudioUnitProperty_BypassEffect, UInt32(on ? 1 : 0)); }

OSStatus HostedUnit::watchProperty(AudioUnitPropertyID id)
{
    // Watching an id twice succeeds without adding a second listener, so the destructor removes
    // each id once.
    if (std::find(m_watched.begin(), m_watched.end(), id) != m_watched.end())
        return noErr;
    const OSStatus status = AudioUnitAddPropertyListener(m_unit, id, propertyChanged, this);
    if (status == noErr)
        m_watched.push_back(id);
    return status;
}

void HostedUnit::propertyChanged(void* refCon, AudioUnit, AudioUnitPropertyID id, AudioUnitScope scope,
                                 AudioUnitElement element)
{
    // Each announcement appends one Change, in the order the unit sends them.
    static_cast<HostedUnit*>(refCon)->m_changes.push_back({id, scope, element});
}

EventRecorder::EventRecorder(AudioUnit unit, Float32 interval) : m_unit(unit)
{
    // The listener delivers on the current thread's run loop in default mode; interval serves as
    // both the notification interval and the value-change granularity.
    if (AUEventListenerCreate(heard, this, CFRunLoopGetCurrent(), kCFRunLoopDefaultMode, interval, interval, &m_listener) !=
        noErr)
        throw std::runtime_error("cannot create an event listener");
    // Registers value changes and begin and end gestures for any parameter on global scope,
    // element 0.
    for (AudioUnitEventType type : {kAudioUnitEvent_ParameterValueChange, kAudioUnitEvent_BeginParameterChangeGesture,
                                    kAudioUnitEvent_EndParameterChangeGesture}) {
        AudioUnitEvent event{};
        event.mEventType = type;
        event.mArgument.mParameter = {unit, kAUParameterListener_AnyParameter, kAudioUnitScope_Global, 0};
        AUEventListenerAddEventType(m_listener, this, &event);
    }
}

EventRecorder::~EventRecorder() { AUListenerDispose(m_listener); }

OSStatus EventRecorder::listenToProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
{
    AudioUnitEvent event{};
    event.mEventType = kAudioUnitEvent_PropertyChange;
    event.mArgument.mProperty = {m_unit, id, scope, element};
    return AUEventListenerAddEventType(m_listener, this, &event);
}

void EventRecorder::heard(void* refCon, void*, const AudioUnitEvent* event, UInt64, AudioUnitParameterValue value)
{
    // Property events report the property ID and parameter events the parameter ID; value is
    // stored as delivered, whatever the event type.
    const UInt32 id = event->mEventType == kAudioUnitEvent_PropertyChange ? event->mArgument.mProperty.mPropertyID
                                                                           : event->mArgument.mParameter.mParameterID;
    static_cast<EventRecorder*>(refCon)->m_events.push_back({event->mEventType, id, value});
}

std::string stringOf(CFStringRef string)
{
    if (!string)
        return std::string();
    // The buffer holds the UTF-8 worst case for the string's length plus one byte for the NUL; a
    // failed conversion gives an empty string.
    std::vector<char> buffer(static_cast<size_t>(CFStringGetMaximumSizeForEncoding(CFStringGetLength(string),
                                                                                    kCFStringEncodingUTF8)) + 1);
    if (!CFStringGetCString(string, buffer.data(), static_cast<CFIndex>(buffer.size()), kCFStringEncodingUTF8))
        return std::string();
    // Copies up to the first NUL.
    return buffer.data();
}

}
