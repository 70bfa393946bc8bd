#pragma once
// The effect as an Audio Unit effect unit: seven parameters in Audio Unit units, the 16 programs as
// factory presets and memories, latency and tail, the Cocoa view offer, the private properties for its
// editors, the saved state, and one processing kernel per channel.
// Host calls come on the host's threads (normally the main thread); the editors' calls through
// AUControllerIntf on the main thread; the kernels on the audio thread.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <CoreFoundation/CoreFoundation.h>

#include "Kestrix/PlugIn.h"
#include "Kestrix/PlugInInstance.h"
#include "Kestrix/backends/au/AUBackend.h"
#include "Kestrix/backends/au/AUControllerIntf.h"
#include "Kestrix/backends/au/AUProgramArchive.h"
#include "Kestrix/backends/au/base/AUEffectBase.h"

namespace Brevane {

class AUPlugIn : public AUEffectBase, public AUControllerIntf {
public:
    // One channel's processing through one single-precision kernel of the runtime.
    class AUKernel : public AUKernelBase {
    public:
        explicit AUKernel(AUPlugIn* owner);
        ~AUKernel() override;

        // Control thread: makes the zero buffer and, once, the kernel; then clears both. Throws what
        // making the kernel throws.
        void Reset() override;
        // Audio thread. Without a kernel the input is copied through.
        void Process(const Float32* source, Float32* destination, UInt32 frames, UInt32 channels,
                     bool& silence) override;

    private:
        AUPlugIn* m_owner;
        PlugInInstanceBase::Kernel<float>* m_kernel = nullptr;
        std::unique_ptr<float[]> m_zero_buffer;
        UInt32 m_zero_frames = 0;
    };

    explicit AUPlugIn(AudioComponentInstance instance);
    ~AUPlugIn() override;

    UInt32 Version() override;
    OSStatus Initialize() override;
    void SaveSpecificSubclassData(CFMutableDictionaryRef dictionary) override;
    void RestoreSpecificSubclassData(CFDictionaryRef dictionary, CFStringRef presetName) override;
    void Cleanup() override;
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, UInt32& size,
                             bool& writable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element, void* data) override;
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 bufferOffset) override;
    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id, AudioUnitParameterInfo& info) override;
    // -10868 (format not supported) for a rate outside the supported range: the element keeps its format.
    // Announces the latency when the output's new rate changes it.
    OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                const CAStreamBasicDescription& format) override;
    OSStatus GetPresets(CFArrayRef* presets) const override;
    OSStatus NewFactoryPresetSet(const AUPreset& preset) override;
    int GetNumCustomUIComponents() override;
    void GetUIComponentDescs(ComponentDescription* descriptions) override;
    Float64 GetLatency() override;
    bool SupportsTail() override { return true; }
    AUKernelBase* NewKernel() override;
    bool ShouldBypassEffect() override { return false; }

    // Audio thread included: the global element's value in plug-in units (percent divided by 100);
    // 0 for an unknown id.
    float parameterValue(unsigned id) const;
    // Clamps into range and sets the global element's value; a non-finite value is dropped (false).
    bool setParameterValue(unsigned id, float value);
    unsigned countInputChannels() const;
    void storeCurrentProgram();
    void pushUIValuesToViews();

    bool uninitializedFlag() const { return m_uninitialized.load(std::memory_order_relaxed); }
    unsigned inputChannels() const { return m_input_channels.load(std::memory_order_relaxed); }
    PlugInInstance* instance() const { return m_instance.get(); }

    // AUControllerIntf.
    float getUIValue(const std::string& key, float defaultValue) override;
    void setUIValue(const std::string& key, float value) override;
    void registerView(AUWrapperBase* view) override;
    void unregisterView(AUWrapperBase* view) override;
    bool isProgramPristine(int program) override;
    void copyCurrentProgramTo(int program) override;
    float readMeter(AUWrapperBase* view, unsigned meter, unsigned channel) override;
    bool isUninitialized() override { return uninitializedFlag(); }
    std::vector<AUWrapperBase*> registeredViews() override;

private:
    using PeakTable = std::vector<std::vector<float>>;

    PeakTable emptyPeaks() const;
    std::string programName(int program) const;
    // The factory preset of that number, or null.
    const AUPreset* presetOfNumber(SInt32 number) const;
    // Scale from plug-in units to the Audio Unit's (100 for percent).
    float unitScale(unsigned id) const;
    void notifyUninitialized(bool uninitialized);
    void findCocoaView();
    // 32-bit processes: which view the host gets depends on the host.
    void chooseViewForHost();

    std::mutex m_view_mutex;
    std::unique_ptr<PlugIn> m_plug_in;
    AUBackend m_backend;
    int m_current_program = 0;
    std::unique_ptr<PlugInInstance> m_instance;
    std::vector<CFStringRef> m_parameter_names;
    std::vector<UInt32> m_parameter_units;
    std::vector<PlugIn::ParameterInfo> m_parameter_info;
    std::vector<AUPreset> m_presets;
    ValueMap m_ui_values;
    ProgramMemories m_programs;
    std::map<AUWrapperBase*, PeakTable> m_peaks;
    std::vector<AUWrapperBase*> m_views;
    CFURLRef m_cocoa_view_url = nullptr;
    CFStringRef m_cocoa_view_class = nullptr;
    // 32-bit processes offer the Carbon view component; 64-bit ones only the Cocoa view.
    bool m_carbon_view_offered = sizeof(void*) == 4;
    bool m_cocoa_view_offered = false;
    std::string m_bundle_id;
    bool m_constructed = false;
    std::atomic<bool> m_uninitialized{true};
    std::atomic<unsigned> m_input_channels{0};
};

}
