#pragma once
// A small Audio Unit host for tests: installs a built component bundle in the test's HOME and drives
// a unit only through the AudioToolbox calls, as a host written for the platform does.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <AudioToolbox/AudioToolbox.h>
#include <CoreFoundation/CoreFoundation.h>

namespace TestSupport {

// Copies the bundle into ~/Library/Audio/Plug-Ins/Components (replacing an earlier copy of the same
// name) and has the registry read the installed bundles again at its next search. Returns the copy's
// path; throws std::runtime_error when the bundle cannot be copied.
std::string installComponent(const std::string& bundlePath);

// Canonical non-interleaved 32-bit float of that many channels at that rate.
AudioStreamBasicDescription canonicalFormat(UInt32 channels, Float64 sampleRate = 44100.0);

// An AudioBufferList of mono buffers, sized for its buffer count.
class BufferList {
public:
    explicit BufferList(UInt32 buffers);
    AudioBufferList* get() { return reinterpret_cast<AudioBufferList*>(m_storage.data()); }
    // Points buffer i at data (null: the unit provides the memory) holding frames samples.
    void set(UInt32 i, float* data, UInt32 frames);

private:
    std::vector<unsigned char> m_storage;
};

using Channels = std::vector<std::vector<float>>;

// Which buffers a render call hands the unit.
enum class RenderMode {
    InPlace,      // the output buffers are the input's own memory
    OutOfPlace,   // separate output buffers; input comes from the host's buffers
    UnitBuffers,  // output buffers without memory: the unit provides it, the host copies it out
};

// One opened unit, disposed with the object. Every call answers the platform's status.
class HostedUnit {
public:
    enum class Opening { Factory, ComponentManager };

    // The first component matching the description (0 fields match anything); throws
    // std::runtime_error when there is none or it does not open (the status is in the message).
    explicit HostedUnit(const AudioComponentDescription& description, Opening opening = Opening::Factory);
    ~HostedUnit();
    HostedUnit(const HostedUnit&) = delete;
    HostedUnit& operator=(const HostedUnit&) = delete;

    AudioUnit unit() const { return m_unit; }

    // Canonical non-interleaved 32-bit float on input and output element 0, the maximum frames per
    // slice, and the host's input callback.
    OSStatus setFormat(UInt32 channels, Float64 sampleRate = 44100.0, UInt32 maxFrames = 512);
    OSStatus setStreamFormat(AudioUnitScope scope, const AudioStreamBasicDescription& format);
    OSStatus initialize() { return AudioUnitInitialize(m_unit); }
    OSStatus uninitialize() { return AudioUnitUninitialize(m_unit); }
    OSStatus reset() { return AudioUnitReset(m_unit, kAudioUnitScope_Global, 0); }

    // The whole input in render calls of blockSize frames (the last may be shorter), stopping at the
    // first error; output gets the input's shape. All channels must be equally long.
    OSStatus render(const Channels& input, Channels& output, UInt32 blockSize, RenderMode mode = RenderMode::OutOfPlace);
    // In place on the caller's own audio.
    OSStatus renderInPlace(Channels& audio, UInt32 blockSize);
    // Flags the next render call starts with (kAudioUnitRenderAction_OutputIsSilence...), then 0.
    void setRenderFlags(AudioUnitRenderActionFlags flags) { m_render_flags = flags; }
    AudioUnitRenderActionFlags lastRenderFlags() const { return m_last_flags; }

    OSStatus parameter(AudioUnitParameterID id, AudioUnitParameterValue& value,
                       AudioUnitScope scope = kAudioUnitScope_Global, AudioUnitElement element = 0);
    OSStatus setParameter(AudioUnitParameterID id, AudioUnitParameterValue value,
                          AudioUnitScope scope = kAudioUnitScope_Global, AudioUnitElement element = 0);
    // Property 4 of a parameter; the CF name (when the unit gives one) is released here.
    OSStatus parameterInfo(AudioUnitParameterID id, AudioUnitParameterInfo& info, std::string* name = nullptr);

    // Property 24: {number, name} of every factory preset.
    OSStatus factoryPresets(std::vector<std::pair<SInt32, std::string>>& presets);
    // Property 36.
    OSStatus presentPreset(SInt32& number, std::string* name = nullptr);
    OSStatus setPresentPreset(SInt32 number, CFStringRef name = nullptr);
    // Property 0: the state, owned by the caller; and its restore.
    OSStatus classInfo(CFPropertyListRef& state);
    OSStatus setClassInfo(CFPropertyListRef state);
    // Property 21.
    OSStatus bypass(bool& on);
    OSStatus setBypass(bool on);

    template <class T>
    OSStatus property(AudioUnitPropertyID id, T& value, AudioUnitScope scope = kAudioUnitScope_Global,
                      AudioUnitElement element = 0)
    {
        UInt32 size = sizeof(T);
        return AudioUnitGetProperty(m_unit, id, scope, element, &value, &size);
    }
    template <class T>
    OSStatus setProperty(AudioUnitPropertyID id, const T& value, AudioUnitScope scope = kAudioUnitScope_Global,
                         AudioUnitElement element = 0)
    {
        return AudioUnitSetProperty(m_unit, id, scope, element, &value, sizeof(T));
    }

    // Records the unit's announcements of a property (AudioUnitAddPropertyListener).
    OSStatus watchProperty(AudioUnitPropertyID id);
    struct Change {
        AudioUnitPropertyID id;
        AudioUnitScope scope;
        AudioUnitElement element;
    };
    const std::vector<Change>& changes() const { return m_changes; }
    void clearChanges() { m_changes.clear(); }

private:
    static OSStatus provideInput(void* refCon, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* timeStamp,
                                 UInt32 bus, UInt32 frames, AudioBufferList* ioData);
    static void propertyChanged(void* refCon, AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                AudioUnitElement element);

    AudioUnit m_unit = nullptr;
    Opening m_opening;
    const Channels* m_input = nullptr;
    UInt32 m_input_offset = 0;
    Float64 m_sample_time = 0.0;
    AudioUnitRenderActionFlags m_render_flags = 0;
    AudioUnitRenderActionFlags m_last_flags = 0;
    std::vector<AudioUnitPropertyID> m_watched;
    std::vector<Change> m_changes;
};

// Listens to a unit as an automating host does: value changes and gestures of every global parameter,
// and the property changes asked for, through the event-listener service on the current thread's run
// loop (interval 0: delivered at once on the publishing thread).
class EventRecorder {
public:
    struct Event {
        AudioUnitEventType type;
        UInt32 id;  // the parameter or property
        AudioUnitParameterValue value;
    };

    explicit EventRecorder(AudioUnit unit, Float32 interval = 0.0f);
    ~EventRecorder();
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    OSStatus listenToProperty(AudioUnitPropertyID id, AudioUnitScope scope = kAudioUnitScope_Global,
                              AudioUnitElement element = 0);
    AUEventListenerRef listener() const { return m_listener; }
    const std::vector<Event>& events() const { return m_events; }
    void clear() { m_events.clear(); }

private:
    static void heard(void* refCon, void* object, const AudioUnitEvent* event, UInt64 hostTime,
                      AudioUnitParameterValue value);

    AudioUnit m_unit;
    AUEventListenerRef m_listener = nullptr;
    std::vector<Event> m_events;
};

// The text of a CFString as UTF-8 ("" for null).
std::string stringOf(CFStringRef string);

}
