#pragma once
// The base of every Audio Unit object: scopes and elements, the property dispatch with the platform's
// error codes, parameters, presets, the class-info state, property listeners and the render checks.
// Host calls arrive through the entry templates (ComponentEntry.h) and may throw; the entries map
// what is thrown to a status. Render runs on the host's audio thread; everything else on its own threads.

#include <memory>
#include <vector>

#include <AudioUnit/AudioUnit.h>
#include <CoreFoundation/CoreFoundation.h>

#include "Kestrix/backends/au/base/AUElement.h"
#include "Kestrix/backends/au/base/ComponentBase.h"

class AUBase : public ComponentBase {
public:
    AUBase(AudioComponentInstance instance, UInt32 inputs, UInt32 outputs);
    ~AUBase() override;

    // Makes the input and output elements; the global element exists from construction on, so that
    // constructors can set up their parameters.
    void PostConstructor() override;
    // Uninitializes an initialized unit, so that Cleanup runs before destruction.
    void PreDestructor() override;

    // Host operations, as the entries call them.
    OSStatus DoInitialize();
    void DoCleanup();
    OSStatus DoReset(AudioUnitScope scope, AudioUnitElement element);
    OSStatus DispatchGetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& size, bool& writable);
    OSStatus DispatchGetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data,
                                 UInt32& size);
    OSStatus DispatchSetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* data, UInt32 size);
    OSStatus AddPropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData);
    // Without `matchUserData` every registration of that property and procedure goes.
    OSStatus RemovePropertyListener(AudioUnitPropertyID id, AudioUnitPropertyListenerProc proc, void* userData,
                                    bool matchUserData);
    // Audio thread: refuses an uninitialized unit, a bus that does not exist and more frames than the
    // maximum, then renders into ioData (whose null buffers are pointed at the unit's own).
    OSStatus DoRender(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 bus, UInt32 frames,
                      AudioBufferList& ioData);

    // Component Manager calls other than open and close.
    static OSStatus ComponentEntryDispatch(ComponentParameters* params, AUBase* unit);

    // What subclasses refine.
    virtual OSStatus Initialize() { return noErr; }
    virtual void Cleanup() {}
    virtual OSStatus Reset(AudioUnitScope scope, AudioUnitElement element);
    virtual OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                     UInt32& size, bool& writable);
    virtual OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data);
    virtual OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                                 const void* data, UInt32 size);
    virtual OSStatus GetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue& value);
    // Also the path of every value a restored state carries.
    virtual OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                  AudioUnitParameterValue value, UInt32 bufferOffset);
    virtual OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info);
    // The class-info dictionary, owned by the caller; and its restore.
    virtual OSStatus SaveState(CFPropertyListRef* state);
    virtual OSStatus RestoreState(CFPropertyListRef state);
    // Fill and read the class-info key "SpecificSubclassData"; `presetName` is null when the state had
    // no "name" or the default name. Restoring throws to refuse the whole state.
    virtual void SaveSpecificSubclassData(CFMutableDictionaryRef) {}
    virtual void RestoreSpecificSubclassData(CFDictionaryRef, CFStringRef) {}
    // A new array of AUPreset pointers owned by the caller (the records stay the unit's); null `presets`
    // only asks whether the unit has factory presets.
    virtual OSStatus GetPresets(CFArrayRef* presets) const;
    virtual OSStatus NewFactoryPresetSet(const AUPreset&) { return kAudioUnitErr_InvalidProperty; }
    virtual int GetNumCustomUIComponents() { return 0; }
    virtual void GetUIComponentDescs(ComponentDescription*) {}
    virtual Float64 GetLatency() { return 0.0; }
    virtual Float64 GetTailTime() { return 0.0; }
    virtual bool SupportsTail() { return false; }
    // The channel configurations the unit accepts; 0 when it publishes none.
    virtual UInt32 SupportedNumChannels(const AUChannelInfo** infos);
    virtual bool StreamFormatWritable(AudioUnitScope scope, AudioUnitElement element);
    virtual OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                        const CAStreamBasicDescription& format);
    // Audio thread: the unit's rendering of `frames` frames into `output`, the buffers of output element 0.
    virtual OSStatus Render(AudioUnitRenderActionFlags& flags, const AudioTimeStamp& timeStamp, UInt32 frames,
                            AudioBufferList& output);

    // Tells every listener of the property, in registration order.
    void PropertyChanged(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element);
    // Makes a factory preset current (the name is retained); false for a negative number or no name.
    bool SetAFactoryPresetAsCurrent(const AUPreset& preset);
    // The current preset; the name is not retained for the caller.
    AUPreset GetCurrentPreset() const { return mCurrentPreset; }
    // The name of a state's preset when it gives none.
    static CFStringRef DefaultPresetName();

    bool IsInitialized() const { return mInitialized; }
    UInt32 GetMaxFramesPerSlice() const { return mMaxFramesPerSlice; }
    AUElement* Globals() const { return mGlobal.get(); }
    UInt32 GetNumberOfElements(AudioUnitScope scope) const;
    // Null when the scope has no such element.
    AUElement* GetElement(AudioUnitScope scope, AudioUnitElement element) const;
    AUIOElement* GetIOElement(AudioUnitScope scope, AudioUnitElement element) const;
    AUInputElement* GetInput(AudioUnitElement element) const;
    AUOutputElement* GetOutput(AudioUnitElement element) const;
    // Throws kAudioUnitErr_InvalidElement for an element that does not exist.
    const CAStreamBasicDescription& GetStreamFormat(AudioUnitScope scope, AudioUnitElement element) const;

private:
    struct PropertyListener {
        AudioUnitPropertyID id;
        AudioUnitPropertyListenerProc proc;
        void* userData;
    };

    void SetCurrentPreset(SInt32 number, CFStringRef name);
    OSStatus SetPresentPreset(const AUPreset& preset);

    UInt32 mInputCount;
    UInt32 mOutputCount;
    std::unique_ptr<AUElement> mGlobal;
    std::vector<std::unique_ptr<AUInputElement>> mInputs;
    std::vector<std::unique_ptr<AUOutputElement>> mOutputs;
    bool mInitialized = false;
    UInt32 mMaxFramesPerSlice = 1156;
    AUPreset mCurrentPreset{-1, nullptr};
    std::vector<PropertyListener> mPropertyListeners;
};
