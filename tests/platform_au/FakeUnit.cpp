#include "FakeUnit.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <tuple>
#include <vector>

namespace {

std::atomic<int> g_live{0};
std::atomic<OSStatus> g_fail_open{0};

AudioStreamBasicDescription canonical(UInt32 channels, Float64 rate)
{
    AudioStreamBasicDescription f{};
    f.mSampleRate = rate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagsAudioUnitCanonical;
    f.mBytesPerPacket = f.mBytesPerFrame = sizeof(Float32);
    f.mFramesPerPacket = 1;
    f.mChannelsPerFrame = channels;
    f.mBitsPerChannel = 32;
    return f;
}

AUPreset g_presets[2] = {{0, CFSTR("Unity")}, {1, CFSTR("Half")}};
const float g_preset_gain[2] = {1.0f, 0.5f};

template <typename T> OSStatus put(void* data, UInt32* size, const T& value)
{
    if (*size < sizeof(T))
        return kAudioUnitErr_InvalidPropertyValue;
    std::memcpy(data, &value, sizeof(T));
    *size = sizeof(T);
    return noErr;
}

template <typename T> bool take(const void* data, UInt32 size, T& value)
{
    if (!data || size < sizeof(T))
        return false;
    std::memcpy(&value, data, sizeof(T));
    return true;
}

struct Fake {
    AudioUnit m_self;
    bool m_initialized = false;
    float m_parameters[2] = {1.0f, 0.0f};
    AudioStreamBasicDescription m_formats[2] = {canonical(2, 44100.0), canonical(2, 44100.0)};
    UInt32 m_max_frames = 1024;
    UInt32 m_bypass = 0;
    SInt32 m_preset = 0;
    AURenderCallbackStruct m_input{};
    std::vector<std::tuple<AudioUnitPropertyID, AudioUnitPropertyListenerProc, void*>> m_listeners;
    std::vector<float> m_in_storage;
    std::vector<float> m_out_storage;

    explicit Fake(AudioUnit self) : m_self(self) { ++g_live; }
    ~Fake() { --g_live; }

    UInt32 channels() const { return m_formats[1].mChannelsPerFrame; }

    void changed(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element)
    {
        const auto listeners = m_listeners;
        for (const auto& [pid, proc, data] : listeners)
            if (pid == id)
                proc(data, m_self, id, scope, element);
    }

    OSStatus initialize()
    {
        if (m_formats[0].mChannelsPerFrame != m_formats[1].mChannelsPerFrame)
            return kAudioUnitErr_FormatNotSupported;
        m_in_storage.assign(static_cast<size_t>(m_max_frames) * channels(), 0.0f);
        m_out_storage.assign(static_cast<size_t>(m_max_frames) * channels(), 0.0f);
        m_initialized = true;
        return noErr;
    }

    OSStatus uninitialize()
    {
        m_initialized = false;
        return noErr;
    }

    OSStatus propertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement, UInt32* size, Boolean* writable)
    {
        UInt32 s = 0;
        Boolean w = false;
        switch (id) {
        case kAudioUnitProperty_ClassInfo: s = sizeof(CFPropertyListRef); w = true; break;
        case kAudioUnitProperty_StreamFormat: s = sizeof(AudioStreamBasicDescription); w = true; break;
        case kAudioUnitProperty_ElementCount: s = sizeof(UInt32); break;
        case kAudioUnitProperty_MaximumFramesPerSlice: s = sizeof(UInt32); w = true; break;
        case kAudioUnitProperty_BypassEffect: s = sizeof(UInt32); w = true; break;
        case kAudioUnitProperty_Latency: s = sizeof(Float64); break;
        case kAudioUnitProperty_SetRenderCallback: s = sizeof(AURenderCallbackStruct); w = true; break;
        case kAudioUnitProperty_FactoryPresets: s = sizeof(CFArrayRef); break;
        case kAudioUnitProperty_PresentPreset: s = sizeof(AUPreset); w = true; break;
        case kAudioUnitProperty_ParameterList: s = 2 * sizeof(AudioUnitParameterID); break;
        default: return kAudioUnitErr_InvalidProperty;
        }
        if (id == kAudioUnitProperty_SetRenderCallback && scope != kAudioUnitScope_Input)
            return kAudioUnitErr_InvalidScope;
        if (size)
            *size = s;
        if (writable)
            *writable = w;
        return noErr;
    }

    OSStatus getProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data, UInt32* size)
    {
        if (!data)
            return propertyInfo(id, scope, element, size, nullptr);
        switch (id) {
        case kAudioUnitProperty_ClassInfo: {
            CFMutableDictionaryRef d = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks);
            for (int i = 0; i < 2; ++i) {
                CFNumberRef n = CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat32Type, &m_parameters[i]);
                CFDictionarySetValue(d, i == 0 ? CFSTR("gain") : CFSTR("offset"), n);
                CFRelease(n);
            }
            const CFPropertyListRef list = d;
            const OSStatus result = put(data, size, list);
            if (result != noErr)
                CFRelease(d);
            return result;
        }
        case kAudioUnitProperty_StreamFormat:
            if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
                return kAudioUnitErr_InvalidScope;
            if (element != 0)
                return kAudioUnitErr_InvalidElement;
            return put(data, size, m_formats[scope == kAudioUnitScope_Output]);
        case kAudioUnitProperty_ElementCount: return put(data, size, UInt32(1));
        case kAudioUnitProperty_MaximumFramesPerSlice: return put(data, size, m_max_frames);
        case kAudioUnitProperty_BypassEffect: return put(data, size, m_bypass);
        case kAudioUnitProperty_Latency: return put(data, size, Float64(0.0));
        case kAudioUnitProperty_FactoryPresets: {
            CFMutableArrayRef a = CFArrayCreateMutable(kCFAllocatorDefault, 2, nullptr);
            for (AUPreset& p : g_presets)
                CFArrayAppendValue(a, &p);
            const CFArrayRef array = a;
            const OSStatus result = put(data, size, array);
            if (result != noErr)
                CFRelease(a);
            return result;
        }
        case kAudioUnitProperty_PresentPreset: {
            AUPreset p = g_presets[m_preset];
            CFRetain(p.presetName);
            const OSStatus result = put(data, size, p);
            if (result != noErr)
                CFRelease(p.presetName);
            return result;
        }
        case kAudioUnitProperty_ParameterList: {
            const AudioUnitParameterID ids[2] = {0, 1};
            if (*size < sizeof ids)
                return kAudioUnitErr_InvalidPropertyValue;
            std::memcpy(data, ids, sizeof ids);
            *size = sizeof ids;
            return noErr;
        }
        }
        return kAudioUnitErr_InvalidProperty;
    }

    OSStatus setProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, const void* data,
                         UInt32 size)
    {
        switch (id) {
        case kAudioUnitProperty_ClassInfo: {
            CFPropertyListRef list = nullptr;
            if (!take(data, size, list) || CFGetTypeID(list) != CFDictionaryGetTypeID())
                return kAudioUnitErr_InvalidPropertyValue;
            float values[2];
            for (int i = 0; i < 2; ++i) {
                const void* n = CFDictionaryGetValue(static_cast<CFDictionaryRef>(list), i == 0 ? CFSTR("gain") : CFSTR("offset"));
                if (!n || CFGetTypeID(n) != CFNumberGetTypeID() ||
                    !CFNumberGetValue(static_cast<CFNumberRef>(n), kCFNumberFloat32Type, &values[i]) ||
                    !(values[i] == values[i]))
                    return kAudioUnitErr_InvalidPropertyValue;
            }
            std::copy(values, values + 2, m_parameters);
            return noErr;
        }
        case kAudioUnitProperty_StreamFormat: {
            AudioStreamBasicDescription f;
            if (scope != kAudioUnitScope_Input && scope != kAudioUnitScope_Output)
                return kAudioUnitErr_InvalidScope;
            if (element != 0)
                return kAudioUnitErr_InvalidElement;
            if (!take(data, size, f) || f.mFormatID != kAudioFormatLinearPCM ||
                f.mFormatFlags != kAudioFormatFlagsAudioUnitCanonical || f.mChannelsPerFrame < 1 || f.mChannelsPerFrame > 8)
                return kAudioUnitErr_FormatNotSupported;
            if (m_initialized)
                return kAudioUnitErr_Initialized;
            m_formats[scope == kAudioUnitScope_Output] = f;
            return noErr;
        }
        case kAudioUnitProperty_MaximumFramesPerSlice: {
            UInt32 frames;
            if (!take(data, size, frames) || frames == 0)
                return kAudioUnitErr_InvalidPropertyValue;
            if (m_initialized)
                return kAudioUnitErr_Initialized;
            m_max_frames = frames;
            return noErr;
        }
        case kAudioUnitProperty_BypassEffect:
            if (!take(data, size, m_bypass))
                return kAudioUnitErr_InvalidPropertyValue;
            changed(id, kAudioUnitScope_Global, 0);
            return noErr;
        case kAudioUnitProperty_SetRenderCallback:
            if (scope != kAudioUnitScope_Input)
                return kAudioUnitErr_InvalidScope;
            return take(data, size, m_input) ? OSStatus(noErr) : OSStatus(kAudioUnitErr_InvalidPropertyValue);
        case kAudioUnitProperty_PresentPreset: {
            AUPreset p;
            if (!take(data, size, p) || p.presetNumber < 0 || p.presetNumber > 1)
                return kAudioUnitErr_InvalidPropertyValue;
            m_preset = p.presetNumber;
            m_parameters[0] = g_preset_gain[m_preset];
            changed(id, kAudioUnitScope_Global, 0);
            return noErr;
        }
        }
        return propertyInfo(id, scope, element, nullptr, nullptr) == noErr ? kAudioUnitErr_PropertyNotWritable
                                                                             : kAudioUnitErr_InvalidProperty;
    }

    OSStatus getParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement, AudioUnitParameterValue* value)
    {
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        if (id > 1)
            return kAudioUnitErr_InvalidParameter;
        *value = m_parameters[id];
        return noErr;
    }

    OSStatus setParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement, AudioUnitParameterValue value)
    {
        if (scope != kAudioUnitScope_Global)
            return kAudioUnitErr_InvalidScope;
        if (id > 1)
            return kAudioUnitErr_InvalidParameter;
        m_parameters[id] = value;
        return noErr;
    }

    OSStatus addListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* data)
    {
        m_listeners.emplace_back(id, proc, data);
        return noErr;
    }

    OSStatus removeListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* data)
    {
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), std::make_tuple(id, proc, data)),
                          m_listeners.end());
        return noErr;
    }

    OSStatus render(AudioUnitRenderActionFlags* flags, const AudioTimeStamp* time, UInt32 bus, UInt32 frames,
                    AudioBufferList* io)
    {
        if (!m_initialized)
            return kAudioUnitErr_Uninitialized;
        if (frames > m_max_frames)
            return kAudioUnitErr_TooManyFramesToProcess;
        if (bus != 0 || io->mNumberBuffers != channels())
            return kAudio_ParamError;
        if (!m_input.inputProc)
            return kAudioUnitErr_NoConnection;
        // The input is pulled into the output's buffers when there are any (in place), else into ours.
        struct {
            UInt32 count;
            AudioBuffer buffers[8];
        } in{};
        in.count = channels();
        for (UInt32 c = 0; c < channels(); ++c) {
            in.buffers[c] = {1, frames * 4u, io->mBuffers[c].mData ? io->mBuffers[c].mData : &m_in_storage[c * m_max_frames]};
            if (!io->mBuffers[c].mData)
                io->mBuffers[c] = {1, frames * 4u, &m_out_storage[c * m_max_frames]};
        }
        AudioUnitRenderActionFlags pull = 0;
        const OSStatus result =
            m_input.inputProc(m_input.inputProcRefCon, &pull, time, 0, frames, reinterpret_cast<AudioBufferList*>(&in));
        if (result != noErr)
            return result;
        for (UInt32 c = 0; c < channels(); ++c) {
            const auto* source = static_cast<const float*>(in.buffers[c].mData);
            auto* out = static_cast<float*>(io->mBuffers[c].mData);
            for (UInt32 i = 0; i < frames; ++i)
                out[i] = m_bypass ? source[i] : source[i] * m_parameters[0] + m_parameters[1];
        }
        if (flags)
            *flags &= ~kAudioUnitRenderAction_OutputIsSilence;
        return noErr;
    }
};

// Factory path: the interface record with the object after it.
struct Plugin {
    AudioComponentPlugInInterface m_interface;
    Fake* m_fake = nullptr;
};

Fake* self(void* p) { return static_cast<Plugin*>(p)->m_fake; }

OSStatus pOpen(void* p, AudioComponentInstance instance)
{
    Fake* fake = new (std::nothrow) Fake(instance);
    if (!fake)
        return memFullErr;
    static_cast<Plugin*>(p)->m_fake = fake;
    return g_fail_open.load();
}

OSStatus pClose(void* p)
{
    delete self(p);
    delete static_cast<Plugin*>(p);
    return noErr;
}

OSStatus mInitialize(void* p) { return self(p)->initialize(); }
OSStatus mUninitialize(void* p) { return self(p)->uninitialize(); }
OSStatus mGetPropertyInfo(void* p, AudioUnitPropertyID id, AudioUnitScope s, AudioUnitElement e, UInt32* size, Boolean* w)
{
    return self(p)->propertyInfo(id, s, e, size, w);
}
OSStatus mGetProperty(void* p, AudioUnitPropertyID id, AudioUnitScope s, AudioUnitElement e, void* data, UInt32* size)
{
    return self(p)->getProperty(id, s, e, data, size);
}
OSStatus mSetProperty(void* p, AudioUnitPropertyID id, AudioUnitScope s, AudioUnitElement e, const void* data, UInt32 size)
{
    return self(p)->setProperty(id, s, e, data, size);
}
OSStatus mGetParameter(void* p, AudioUnitParameterID id, AudioUnitScope s, AudioUnitElement e, AudioUnitParameterValue* v)
{
    return self(p)->getParameter(id, s, e, v);
}
OSStatus mSetParameter(void* p, AudioUnitParameterID id, AudioUnitScope s, AudioUnitElement e, AudioUnitParameterValue v,
                       UInt32)
{
    return self(p)->setParameter(id, s, e, v);
}
OSStatus mAddListener(void* p, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* data)
{
    return self(p)->addListener(id, proc, data);
}
OSStatus mRemoveListener(void* p, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* data)
{
    return self(p)->removeListener(id, proc, data);
}
OSStatus mRender(void* p, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* time, UInt32 bus, UInt32 frames,
                 AudioBufferList* io)
{
    return self(p)->render(flags, time, bus, frames, io);
}
OSStatus mReset(void*, AudioUnitScope, AudioUnitElement) { return noErr; }

AudioComponentMethod lookup(SInt16 selector)
{
    switch (selector) {
    case kAudioUnitInitializeSelect: return reinterpret_cast<AudioComponentMethod>(mInitialize);
    case kAudioUnitUninitializeSelect: return reinterpret_cast<AudioComponentMethod>(mUninitialize);
    case kAudioUnitGetPropertyInfoSelect: return reinterpret_cast<AudioComponentMethod>(mGetPropertyInfo);
    case kAudioUnitGetPropertySelect: return reinterpret_cast<AudioComponentMethod>(mGetProperty);
    case kAudioUnitSetPropertySelect: return reinterpret_cast<AudioComponentMethod>(mSetProperty);
    case kAudioUnitGetParameterSelect: return reinterpret_cast<AudioComponentMethod>(mGetParameter);
    case kAudioUnitSetParameterSelect: return reinterpret_cast<AudioComponentMethod>(mSetParameter);
    case kAudioUnitAddPropertyListenerSelect: return reinterpret_cast<AudioComponentMethod>(mAddListener);
    case kAudioUnitRemovePropertyListenerWithUserDataSelect: return reinterpret_cast<AudioComponentMethod>(mRemoveListener);
    case kAudioUnitRenderSelect: return reinterpret_cast<AudioComponentMethod>(mRender);
    case kAudioUnitResetSelect: return reinterpret_cast<AudioComponentMethod>(mReset);
    }
    return nullptr;
}

// Component Manager path: argument i of n is in params[n - 1 - i].
template <typename T> T arg(const ComponentParameters* params, int i)
{
    const int n = params->paramSize / static_cast<int>(sizeof(long));
    T value;
    std::memcpy(&value, &params->params[n - 1 - i], sizeof value);
    return value;
}

}

extern "C" {

__attribute__((visibility("default"))) AudioComponentPlugInInterface* FakeUnitFactory(const AudioComponentDescription*)
{
    Plugin* p = new (std::nothrow) Plugin;
    if (!p)
        return nullptr;
    p->m_interface = {pOpen, pClose, lookup, nullptr};
    return &p->m_interface;
}

__attribute__((visibility("default"))) ComponentResult FakeUnitEntry(ComponentParameters* params, Handle storage)
{
    Fake* fake = reinterpret_cast<Fake*>(storage);
    switch (params->what) {
    case kComponentOpenSelect: {
        const auto instance = arg<ComponentInstance>(params, 0);
        fake = new (std::nothrow) Fake(instance);
        if (!fake)
            return memFullErr;
        SetComponentInstanceStorage(instance, reinterpret_cast<Handle>(fake));
        return g_fail_open.load();
    }
    case kComponentCloseSelect:
        delete fake;
        return noErr;
    case kComponentCanDoSelect: return lookup(arg<SInt16>(params, 0)) != nullptr;
    }
    if (!fake)
        return badComponentInstance;
    switch (params->what) {
    case kAudioUnitInitializeSelect: return fake->initialize();
    case kAudioUnitUninitializeSelect: return fake->uninitialize();
    case kAudioUnitGetPropertyInfoSelect:
        return fake->propertyInfo(arg<AudioUnitPropertyID>(params, 0), arg<AudioUnitScope>(params, 1),
                                  arg<AudioUnitElement>(params, 2), arg<UInt32*>(params, 3), arg<Boolean*>(params, 4));
    case kAudioUnitGetPropertySelect:
        return fake->getProperty(arg<AudioUnitPropertyID>(params, 0), arg<AudioUnitScope>(params, 1),
                                 arg<AudioUnitElement>(params, 2), arg<void*>(params, 3), arg<UInt32*>(params, 4));
    case kAudioUnitSetPropertySelect:
        return fake->setProperty(arg<AudioUnitPropertyID>(params, 0), arg<AudioUnitScope>(params, 1),
                                 arg<AudioUnitElement>(params, 2), arg<const void*>(params, 3), arg<UInt32>(params, 4));
    case kAudioUnitGetParameterSelect:
        return fake->getParameter(arg<AudioUnitParameterID>(params, 0), arg<AudioUnitScope>(params, 1),
                                  arg<AudioUnitElement>(params, 2), arg<AudioUnitParameterValue*>(params, 3));
    case kAudioUnitSetParameterSelect:
        return fake->setParameter(arg<AudioUnitParameterID>(params, 0), arg<AudioUnitScope>(params, 1),
                                  arg<AudioUnitElement>(params, 2), arg<AudioUnitParameterValue>(params, 3));
    case kAudioUnitAddPropertyListenerSelect:
        return fake->addListener(arg<AudioUnitPropertyID>(params, 0), arg<AudioUnitPropertyListenerProc>(params, 1),
                                 arg<void*>(params, 2));
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        return fake->removeListener(arg<AudioUnitPropertyID>(params, 0), arg<AudioUnitPropertyListenerProc>(params, 1),
                                    arg<void*>(params, 2));
    case kAudioUnitRenderSelect:
        return fake->render(arg<AudioUnitRenderActionFlags*>(params, 0), arg<const AudioTimeStamp*>(params, 1),
                            arg<UInt32>(params, 2), arg<UInt32>(params, 3), arg<AudioBufferList*>(params, 4));
    case kAudioUnitResetSelect: return noErr;
    }
    return badComponentSelector;
}

}

namespace FakeUnit {

int liveObjects() { return g_live.load(); }
void failNextOpens(OSStatus status) { g_fail_open.store(status); }

}
