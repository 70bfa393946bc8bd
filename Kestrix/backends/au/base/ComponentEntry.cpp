/*
 * Serves the Audio Unit selectors in two ways. On the AudioComponent path, Lookup maps a selector
 * to one of the free functions here; each function finds the unit behind the plug-in block through
 * Unit and runs the call under AUGuard. On the Component Manager path, ComponentEntryDispatch
 * unpacks the arguments from a ComponentParameters block, checks how many there are, and calls the
 * same AUBase methods inside one try block. Both paths reject null pointers that would be
 * dereferenced before calling the unit, and both answer every throw with a status.
 */
#include "Kestrix/backends/au/base/ComponentEntry.h"

#include <cstring>

namespace {

// Argument `index` (in the call's own order) of a Component Manager call of `count` arguments: they
// are packed last first, one long slot each.
template <class T>
T componentArgument(const ComponentParameters* params, int count, int index)
{
    // The value starts zero-initialized and takes the first sizeof(T) bytes of the slot; with
    // count 5, index 0 reads params[4] and index 4 reads params[0].
    T value{};
    std::memcpy(&value, &params->params[count - 1 - index], sizeof(T));
    return value;
}

OSStatus Initialize(void* self)
{
    // The status returned is DoInitialize's own.
    return AUGuard([&] { return AUMethodLookup::Unit(self)->DoInitialize(); });
}

OSStatus Uninitialize(void* self)
{
    return AUGuard([&] {
        // DoCleanup returns nothing, so this call answers noErr unless it throws.
        AUMethodLookup::Unit(self)->DoCleanup();
        return OSStatus(noErr);
    });
}

OSStatus GetPropertyInfo(void* self, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         UInt32* outDataSize, Boolean* outWritable)
{
    return AUGuard([&] {
        // Locals take the answer so either out-pointer may be null; both out-pointers are written
        // only on noErr.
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
    // The size is both read and written, so its pointer must exist; outData is passed on as given,
    // null included.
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
    // Checked before the guard because the lambda dereferences the pointer.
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
    // The final flag tells this entry apart from the one that takes user data; no user data is
    // passed here.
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
    // All three pointers are checked before the guard because the lambda dereferences each of
    // them.
    if (!ioActionFlags || !timeStamp || !ioData)
        return kAudio_ParamError;
    return AUGuard([&] {
        return AUMethodLookup::Unit(self)->DoRender(*ioActionFlags, *timeStamp, outputBusNumber, frameCount, *ioData);
    });
}

// Converting to `Method` first checks the function's signature at compile time, so a function that
// doesn't match its selector's proc type fails to build instead of being cast silently.
template <class Method>
AudioComponentMethod method(Method m)
{
    return reinterpret_cast<AudioComponentMethod>(m);
}

}

AUBase* AUMethodLookup::Unit(void* self)
{
    auto* block = static_cast<AudioComponentPlugInInstance*>(self);
    // mObject is null before Open finishes and after Close, so a call at those times throws
    // badComponentInstance, and the calling entry's AUGuard returns that as the status.
    if (!block || !block->mObject)
        ThrowAUError(badComponentInstance);
    return block->mObject;
}

AudioComponentMethod AUMethodLookup::Lookup(SInt16 selector)
{
    // Each supported selector maps to its matching function; any other selector gets null.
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

OSStatus AUBase::ComponentEntryDispatch(ComponentParameters* params, AUBase* unit)
{
    if (!params || !unit)
        return badComponentInstance;
    // Each argument takes one long slot, so five arguments need paramSize 5 × sizeof(long), which
    // is 40 bytes where long is 8 bytes; any other size answers kAudio_ParamError.
    const auto count = [&](int n) { return params->paramSize == n * static_cast<int>(sizeof(long)); };
    try {
        switch (params->what) {
        case kAudioUnitInitializeSelect:
            return unit->DoInitialize();
        case kAudioUnitUninitializeSelect:
            // DoCleanup has no status, so noErr is answered unless it throws.
            unit->DoCleanup();
            return noErr;
        case kAudioUnitGetPropertyInfoSelect: {
            if (!count(5))
                return kAudio_ParamError;
            UInt32 size = 0;
            bool writable = false;
            // Property id, scope and element are arguments 0 to 2; the optional out-pointers,
            // arguments 3 and 4, are written only on noErr.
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
            // The size pointer is the last argument, in params[0], and must be non-null because it
            // is dereferenced.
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
            // The data pointer is passed on as given; its size is argument 4, copied from
            // params[0].
            return unit->DispatchSetProperty(componentArgument<AudioUnitPropertyID>(params, 5, 0),
                                             componentArgument<AudioUnitScope>(params, 5, 1),
                                             componentArgument<AudioUnitElement>(params, 5, 2),
                                             componentArgument<const void*>(params, 5, 3),
                                             componentArgument<UInt32>(params, 5, 4));
        case kAudioUnitGetParameterSelect: {
            if (!count(4))
                return kAudio_ParamError;
            // Four arguments here, so the out-pointer, argument 3, sits in params[0].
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
            // The value and the buffer offset sit in long slots like the rest, and their leading
            // bytes are copied.
            return unit->SetParameter(componentArgument<AudioUnitParameterID>(params, 5, 0),
                                      componentArgument<AudioUnitScope>(params, 5, 1),
                                      componentArgument<AudioUnitElement>(params, 5, 2),
                                      componentArgument<AudioUnitParameterValue>(params, 5, 3),
                                      componentArgument<UInt32>(params, 5, 4));
        case kAudioUnitResetSelect:
            if (!count(2))
                return kAudio_ParamError;
            // Reset takes two arguments: the scope in params[1] and the element in params[0].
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
            // Argument order is flags, time stamp, bus, frame count, buffer list; the bus and the
            // frame count are plain values, and the three pointers are checked before they are
            // dereferenced.
            auto* flags = componentArgument<AudioUnitRenderActionFlags*>(params, 5, 0);
            auto* timeStamp = componentArgument<const AudioTimeStamp*>(params, 5, 1);
            auto* ioData = componentArgument<AudioBufferList*>(params, 5, 4);
            if (!flags || !timeStamp || !ioData)
                return kAudio_ParamError;
            return unit->DoRender(*flags, *timeStamp, componentArgument<UInt32>(params, 5, 2),
                                  componentArgument<UInt32>(params, 5, 3), *ioData);
        }
        case kComponentVersionSelect:
            // The version itself is answered as the status, not as an error.
            return static_cast<OSStatus>(unit->Version());
        case kComponentCanDoSelect: {
            if (!count(1))
                return kAudio_ParamError;
            // The queried selector is copied from the single slot; open and close are listed even
            // though ComponentManagerEntry::Dispatch handles them itself and never passes them
            // here.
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
                // 1 means the selector is supported; 0 means it isn't.
                return 1;
            default:
                return 0;
            }
        }
        default:
            // A selector that isn't listed here is answered with badComponentSelector, without
            // calling the unit.
            return badComponentSelector;
        }
    } catch (...) {
        // Anything the unit throws, including an AUBaseException, becomes a status through
        // ConvertException.
        return ConvertException();
    }
}
