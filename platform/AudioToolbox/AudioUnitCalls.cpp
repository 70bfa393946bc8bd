// The Audio Unit calls: each goes to the instance's method for its selector, through the factory's
// Lookup or packed for the Component Manager entry. Nothing here locks or allocates (render and
// parameter calls come from audio threads).

#include "ComponentRegistry.h"

#include "AudioUnit/AUComponent.h"
#include "AudioUnit/AudioUnitCarbonView.h"

namespace {

// Shared path of every call below. It finds the instance's record, then does one of two things. It
// may ask the factory's plug-in for the selector's method and call it as Proc, with the plug-in
// first and the call's own arguments after; the unit itself is not passed on this path. Otherwise
// it hands the storage, unit, selector and arguments to the Component Manager entry. Proc must
// match the selector's signature, because the looked-up pointer is cast to it with no check.
template <typename Proc, typename... Args> OSStatus dispatch(AudioUnit unit, SInt16 selector, Args... args)
{
    // When the handle yields no record, the call ends with badComponentInstance and no component
    // code runs.
    ComponentInstanceRecord* record = AudioToolboxInternal::instanceRecord(unit);
    if (!record)
        return badComponentInstance;
    try {
        if (record->m_plugin) {
            // The method is looked up on every call, not cached in the record.
            const AudioComponentMethod method = record->m_plugin->Lookup(selector);
            // A selector the plug-in does not implement ends the call with badComponentSelector.
            if (!method)
                return badComponentSelector;
            return reinterpret_cast<Proc>(method)(record->m_plugin, args...);
        }
        // Entry instances receive the storage last set through SetComponentInstanceStorage, which
        // is null until the component sets it.
        return AudioToolboxInternal::callEntry(record->m_entry, record->m_storage, unit, selector, args...);
    } catch (...) {
        // A component must not throw; if one does, the host still gets a status.
        return -1;
    }
}

}

extern "C" {

OSStatus AudioUnitInitialize(AudioUnit unit)
{
    return dispatch<AudioUnitInitializeProc>(unit, kAudioUnitInitializeSelect);
}

OSStatus AudioUnitUninitialize(AudioUnit unit)
{
    return dispatch<AudioUnitUninitializeProc>(unit, kAudioUnitUninitializeSelect);
}

OSStatus AudioUnitGetPropertyInfo(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope,
                                  AudioUnitElement element, UInt32* outDataSize, Boolean* outWritable)
{
    return dispatch<AudioUnitGetPropertyInfoProc>(unit, kAudioUnitGetPropertyInfoSelect, id, scope, element, outDataSize,
                                                  outWritable);
}

OSStatus AudioUnitGetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              void* outData, UInt32* ioDataSize)
{
    // Only the size pointer is required here; outData passes through as given, null included, and
    // the unit decides what a null buffer means.
    if (!ioDataSize)
        return paramErr;
    return dispatch<AudioUnitGetPropertyProc>(unit, kAudioUnitGetPropertySelect, id, scope, element, outData,
                                              ioDataSize);
}

OSStatus AudioUnitSetProperty(AudioUnit unit, AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                              const void* data, UInt32 dataSize)
{
    return dispatch<AudioUnitSetPropertyProc>(unit, kAudioUnitSetPropertySelect, id, scope, element, data, dataSize);
}

OSStatus AudioUnitAddPropertyListener(AudioUnit unit, AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc,
                                      void* userData)
{
    // Adding needs a callback; the matching removal passes whatever proc it is given.
    if (!proc)
        return paramErr;
    return dispatch<AudioUnitAddPropertyListenerProc>(unit, kAudioUnitAddPropertyListenerSelect, id, proc, userData);
}

OSStatus AudioUnitRemovePropertyListenerWithUserData(AudioUnit unit, AudioUnitPropertyID id,
                                                     AudioUnitPropertyListenerProc proc, void* userData)
{
    return dispatch<AudioUnitRemovePropertyListenerWithUserDataProc>(
        unit, kAudioUnitRemovePropertyListenerWithUserDataSelect, id, proc, userData);
}

OSStatus AudioUnitAddRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData)
{
    // As with property listeners, only adding is checked for a callback.
    if (!proc)
        return paramErr;
    return dispatch<AudioUnitAddRenderNotifyProc>(unit, kAudioUnitAddRenderNotifySelect, proc, userData);
}

OSStatus AudioUnitRemoveRenderNotify(AudioUnit unit, AURenderCallback proc, void* userData)
{
    return dispatch<AudioUnitRemoveRenderNotifyProc>(unit, kAudioUnitRemoveRenderNotifySelect, proc, userData);
}

OSStatus AudioUnitGetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                               AudioUnitParameterValue* outValue)
{
    // A parameter read needs somewhere to put the value; the unit never sees a null outValue.
    if (!outValue)
        return paramErr;
    return dispatch<AudioUnitGetParameterProc>(unit, kAudioUnitGetParameterSelect, id, scope, element, outValue);
}

OSStatus AudioUnitSetParameter(AudioUnit unit, AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                               AudioUnitParameterValue value, UInt32 bufferOffsetInFrames)
{
    return dispatch<AudioUnitSetParameterProc>(unit, kAudioUnitSetParameterSelect, id, scope, element, value,
                                               bufferOffsetInFrames);
}

OSStatus AudioUnitScheduleParameters(AudioUnit unit, const AudioUnitParameterEvent* events, UInt32 eventCount)
{
    // A null array is accepted only together with a count of zero, so an empty schedule still
    // reaches the unit.
    if (!events && eventCount > 0)
        return paramErr;
    return dispatch<AudioUnitScheduleParametersProc>(unit, kAudioUnitScheduleParametersSelect, events, eventCount);
}

OSStatus AudioUnitRender(AudioUnit unit, AudioUnitRenderActionFlags* ioActionFlags, const AudioTimeStamp* timeStamp,
                         UInt32 outputBusNumber, UInt32 frameCount, AudioBufferList* ioData)
{
    // outputBusNumber and frameCount reach the unit unchecked; only the two pointers are required.
    if (!timeStamp || !ioData)
        return paramErr;
    // The platform passes the unit a flags word even when the host gives none.
    AudioUnitRenderActionFlags none = 0;
    // `none` lives on this call's stack, so anything the unit writes into it is dropped when the
    // host passed no flags pointer.
    return dispatch<AudioUnitRenderProc>(unit, kAudioUnitRenderSelect, ioActionFlags ? ioActionFlags : &none, timeStamp,
                                         outputBusNumber, frameCount, ioData);
}

OSStatus AudioUnitReset(AudioUnit unit, AudioUnitScope scope, AudioUnitElement element)
{
    return dispatch<AudioUnitResetProc>(unit, kAudioUnitResetSelect, scope, element);
}

OSStatus AudioUnitCarbonViewCreate(AudioUnitCarbonView view, AudioUnit unit, WindowRef window, ControlRef parent,
                                   const Float32Point* location, const Float32Point* size, ControlRef* outControl)
{
    // Carbon view calls dispatch on the view's own instance, not the unit's; the unit travels as
    // the first argument after the view.
    return dispatch<AudioUnitCarbonViewCreateProc>(view, kAudioUnitCarbonViewCreateSelect, unit, window, parent,
                                                   location, size, outControl);
}

OSStatus AudioUnitCarbonViewSetEventListener(AudioUnitCarbonView view, AudioUnitCarbonViewEventListener listener,
                                             void* userData)
{
    // The listener and its userData are handed to the view unchecked, null included.
    return dispatch<AudioUnitCarbonViewSetEventListenerProc>(view, kAudioUnitCarbonViewSetEventListenerSelect,
                                                             listener, userData);
}

}
