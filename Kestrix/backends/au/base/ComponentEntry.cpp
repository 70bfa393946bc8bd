#include "Kestrix/backends/au/base/ComponentEntry.h"

namespace {

OSStatus Initialize(void* self)
{
    return AUGuard([&] { return AUMethodLookup::Unit(self)->DoInitialize(); });
}

OSStatus Uninitialize(void* self)
{
    return AUGuard([&] {
        AUMethodLookup::Unit(self)->DoCleanup();
        return OSStatus(noErr);
    });
}

OSStatus GetPropertyInfo(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         UInt32* outDataSize, Boolean* outWritable)
{
    return AUGuard([&] {
        UInt32 size = 0;
        bool writable = false;
        const OSStatus result = AUMethodLookup::Unit(self)->DispatchGetPropertyInfo(id, scope, element, size, writable);
        if (result == noErr) {
            if (outDataSize)
                *outDataSize = size;
            if (outWritable)
                *outWritable = writable;
        }
        return result;
    });
}

OSStatus GetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                     void* outData, UInt32* ioDataSize)
{
    if (!ioDataSize)
        return kAudio_ParamError;
    return AUGuard([&] { return AUMethodLookup::Unit(self)->DispatchGetProperty(id, scope, element, outData, *ioDataSize); });
}

OSStatus SetProperty(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                     const void* data, UInt32 dataSize)
{
    return AUGuard([&] { return AUMethodLookup::Unit(self)->DispatchSetProperty(id, scope, element, data, dataSize); });
}

OSStatus GetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                      AudioUnitParameterValue* outValue)
{
    if (!outValue)
        return kAudio_ParamError;
    return AUGuard([&] { return AUMethodLookup::Unit(self)->GetParameter(id, scope, element, *outValue); });
}

OSStatus SetParameter(void* self, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                      AudioUnitParameterValue value, UInt32 bufferOffset)
{
    return AUGuard([&] { return AUMethodLookup::Unit(self)->SetParameter(id, scope, element, value, bufferOffset); });
}

OSStatus Reset(void* self, AudioUnitScope scope, AudioUnitElement element)
{
    return AUGuard([&] { return AUMethodLookup::Unit(self)->DoReset(scope, element); });
}

OSStatus AddPropertyListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData)
{
    return AUGuard([&] { return AUMethodLookup::Unit(self)->AddPropertyListener(id, proc, userData); });
}

OSStatus RemovePropertyListener(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc)
{
    return AUGuard([&] { return AUMethodLookup::Unit(self)->RemovePropertyListener(id, proc, nullptr, false); });
}

OSStatus RemovePropertyListenerWithUserData(void* self, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                            void* userData)
{
    return AUGuard([&] { return AUMethodLookup::Unit(self)->RemovePropertyListener(id, proc, userData, true); });
}

OSStatus Render(void* self, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                UInt32 outputBusNumber, UInt32 frameCount, AudioBufferList* ioData)
{
    if (!ioActionFlags || !timeStamp || !ioData)
        return kAudio_ParamError;
    return AUGuard([&] {
        return AUMethodLookup::Unit(self)->DoRender(*ioActionFlags, *timeStamp, outputBusNumber, frameCount, *ioData);
    });
}

template <class Method>
AudioComponentMethod method(Method m)
{
    return reinterpret_cast<AudioComponentMethod>(m);
}

}

AUBase* AUMethodLookup::Unit(void* self)
{
    auto* block = static_cast<AudioComponentPlugInInstance*>(self);
    if (!block || !block->mUnit)
        ThrowAUError(badComponentInstance);
    return block->mUnit;
}

AudioComponentMethod AUMethodLookup::Lookup(SInt16 selector)
{
    switch (selector) {
    case kAudioUnitInitializeSelect:
        return method<AudioUnitInitializeProc>(Initialize);
    case kAudioUnitUninitializeSelect:
        return method<AudioUnitUninitializeProc>(Uninitialize);
    case kAudioUnitGetPropertyInfoSelect:
        return method<AudioUnitGetPropertyInfoProc>(GetPropertyInfo);
    case kAudioUnitGetPropertySelect:
        return method<AudioUnitGetPropertyProc>(GetProperty);
    case kAudioUnitSetPropertySelect:
        return method<AudioUnitSetPropertyProc>(SetProperty);
    case kAudioUnitGetParameterSelect:
        return method<AudioUnitGetParameterProc>(GetParameter);
    case kAudioUnitSetParameterSelect:
        return method<AudioUnitSetParameterProc>(SetParameter);
    case kAudioUnitResetSelect:
        return method<AudioUnitResetProc>(Reset);
    case kAudioUnitAddPropertyListenerSelect:
        return method<AudioUnitAddPropertyListenerProc>(AddPropertyListener);
    case kAudioUnitRemovePropertyListenerSelect:
        return method<AudioUnitRemovePropertyListenerProc>(RemovePropertyListener);
    case kAudioUnitRemovePropertyListenerWithUserDataSelect:
        return method<AudioUnitRemovePropertyListenerWithUserDataProc>(RemovePropertyListenerWithUserData);
    case kAudioUnitRenderSelect:
        return method<AudioUnitRenderProc>(Render);
    default:
        return nullptr;
    }
}
