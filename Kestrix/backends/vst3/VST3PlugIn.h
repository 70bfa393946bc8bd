#pragma once
// The VST3 audio processor of an effect: buses, parameter changes, program memories, one kernel per
// channel, meters sent as output parameter changes, and the processor's state.
// The host calls process on its audio thread and everything else on its control thread.

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "Kestrix/PlugIn.h"
#include "Kestrix/PlugInBackend.h"
#include "Kestrix/PlugInInstance.h"
#include "Kestrix/backends/vst3/VST3Ids.h"
#include "Kestrix/backends/vst3/VST3Meter.h"
#include "Kestrix/backends/vst3/VST3ProgramBank.h"
#include "Kestrix/backends/vst3/VST3State.h"
#include "Kestrix/backends/vst3/sdk/AudioEffect.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace Brevane {

class VST3PlugIn;

// What the runtime and the kernels ask of the processor; answered from stored values without a lock.
class VST3Backend final : public PlugInBackend {
public:
    explicit VST3Backend(VST3PlugIn* processor) : m_processor(processor) {}

    float sampleRate() const override;
    unsigned maxFramesPerSlice() const override;
    bool isUninitialized() const override;
    unsigned inputChannelCount() const override;
    bool isBypassed() const override;
    float parameterValue(unsigned parameterId) const override;

private:
    VST3PlugIn* m_processor;
};

class VST3PlugIn : public Steinberg::Vst::AudioEffect {
public:
    // Throws std::runtime_error when no description can be made.
    VST3PlugIn();
    ~VST3PlugIn() override;

    // The class factory's create function: a new processor with one reference, or null.
    static Steinberg::FUnknown* createInstance(void* context);

    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API terminate() SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setState(Steinberg::IBStream* state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getState(Steinberg::IBStream* state) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API canProcessSampleSize(Steinberg::int32 symbolicSampleSize) SMTG_OVERRIDE;
    Steinberg::uint32 PLUGIN_API getLatencySamples() SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) SMTG_OVERRIDE;
    // Audio thread: allocates nothing, takes no lock.
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) SMTG_OVERRIDE;

private:
    friend class VST3Backend;

    void createKernels();
    void freeKernels();
    // Control thread: a new set of program memories replaces the current one at once; the replaced set
    // is deleted once no process call that may have read it is still running.
    void publishPrograms(const ProcessorState& state);
    void freeRetiredPrograms();
    void applyParameterChanges_rt(Steinberg::Vst::IParameterChanges& changes, VST3ProgramBank& programs);
    unsigned processAudio_rt(Steinberg::Vst::ProcessData& data);
    template <class T>
    void runKernels_rt(PlugInInstanceBase::Kernel<T>* const* kernels, T** inputs, T** outputs, unsigned channels,
                       unsigned frames);
    void sendMeters_rt(Steinberg::Vst::IParameterChanges* changes, unsigned channels);

    std::unique_ptr<PlugIn> m_plug;
    VST3Backend m_backend;
    std::atomic<bool> m_inactive{true};
    bool m_stereo = true;
    std::unique_ptr<PlugInInstance> m_instance;
    std::vector<ParameterRange> m_param_ranges;
    VST3ParameterIds m_ids;
    // The program memories in use. Replaced sets wait in m_retired_programs, each with the number of
    // process calls started when it was replaced, until that many calls have finished.
    std::atomic<VST3ProgramBank*> m_programs{nullptr};
    std::vector<std::pair<VST3ProgramBank*, uint64_t>> m_retired_programs;
    std::atomic<uint64_t> m_blocks_started{0};
    std::atomic<uint64_t> m_blocks_finished{0};
    PlugInInstanceBase::Kernel<float>* m_float_kernels[2] = {nullptr, nullptr};
    PlugInInstanceBase::Kernel<double>* m_double_kernels[2] = {nullptr, nullptr};
    unsigned m_kernel_max_frames = 0;
};

}
