/*
 * Connects one effect description to a VST3 host. initialize makes the effect instance,
 * setActive(true) makes one kernel per channel, and setActive(false) or terminate frees them
 * again. process applies parameter changes to the current program bank, runs the kernels and
 * reports meters. VST3Backend answers the instance's questions from the processor's stored setup
 * and bank. The bank is reached through an atomic pointer: setState swaps in a new one, and the
 * block counters decide when a replaced bank may be deleted.
 */
#include "Kestrix/backends/vst3/VST3PlugIn.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <stdexcept>

#include "Kestrix/HostSampleRate.h"
#include "Kestrix/backends/vst3/VST3Description.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace Brevane {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Kernels are made for blocks of at most this many frames and longer host blocks are split, so that a
// host's largest block, whatever it claims, sizes no more memory than real-time blocks need.
constexpr int32 kMaxKernelFrames = 8192;

unsigned kernelFrames(const ProcessSetup& setup)
{
    // Example: a host claiming 16384 frames gives 8192. A negative or zero claim gives 0, and
    // runKernels_rt then processes nothing.
    return static_cast<unsigned>(std::min(std::max<int32>(setup.maxSamplesPerBlock, 0), kMaxKernelFrames));
}

}

float VST3Backend::sampleRate() const
{
    return static_cast<float>(m_processor->processSetup.sampleRate);
}

unsigned VST3Backend::maxFramesPerSlice() const
{
    return kernelFrames(m_processor->processSetup);
}

bool VST3Backend::isUninitialized() const
{
    // True from construction until setActive(true), and again after deactivation or terminate.
    return m_processor->m_inactive.load(std::memory_order_relaxed);
}

unsigned VST3Backend::inputChannelCount() const
{
    return m_processor->m_stereo ? 2 : 1;
}

bool VST3Backend::isBypassed() const
{
    // Reads whichever bank is current at this moment, so a state load changes the answer at once.
    const VST3ProgramBank* programs = m_processor->m_programs.load();
    return programs && programs->isBypassed();
}

float VST3Backend::parameterValue(unsigned parameterId) const
{
    const VST3ProgramBank* programs = m_processor->m_programs.load();
    return programs ? programs->value(parameterId) : 0.0f;
}

// The initializers run in the header's declaration order, and m_param_ranges and m_ids need m_plug
// already made: reordering those members would break this.
VST3PlugIn::VST3PlugIn()
    : m_plug(newVST3Description()), m_backend(this), m_param_ranges(parameterRanges(*m_plug)), m_ids(*m_plug)
{
    // m_programs is never null from here until the destructor, which is why process dereferences
    // it without a check.
    m_programs.store(new VST3ProgramBank(defaultProcessorState(m_param_ranges, m_ids.programCount)));
    setControllerClass(FUID::fromTUID(reinterpret_cast<const char*>(m_plug->controllerClassId())));
}

VST3PlugIn::~VST3PlugIn()
{
    // Kernels and the instance go before the banks they may read.
    VST3PlugIn::terminate();
    // Banks are deleted here without checking the block counters.
    delete m_programs.exchange(nullptr);
    for (const auto& retired : m_retired_programs)
        delete retired.first;
}

FUnknown* VST3PlugIn::createInstance(void*)
{
    try {
        // Any exception thrown while constructing, such as the constructor's std::runtime_error,
        // becomes a null result.
        return static_cast<IAudioProcessor*>(new VST3PlugIn());
    } catch (...) {
        return nullptr;
    }
}

tresult PLUGIN_API VST3PlugIn::initialize(FUnknown* context)
{
    try {
        const tresult result = AudioEffect::initialize(context);
        if (result != kResultOk)
            return result;
        // A host without context passes the base's check twice: never add the buses again.
        if (audioInputs.empty() && audioOutputs.empty()) {
            addAudioInput(STR16("Stereo In"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
            addAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
            m_stereo = true;
        }
        // Made only once, so repeated initialize calls keep the same instance and its state.
        if (!m_instance)
            m_instance.reset(m_plug->createInstance(&m_backend));
        return kResultOk;
    } catch (...) {
        return kInternalError;
    }
}

tresult PLUGIN_API VST3PlugIn::terminate()
{
    try {
        if (m_instance) {
            // The instance is deactivated before its kernels and then the instance itself are
            // freed.
            if (!m_inactive.load(std::memory_order_relaxed)) {
                m_inactive.store(true, std::memory_order_relaxed);
                m_instance->deactivate();
            }
            freeKernels();
            m_instance.reset();
        }
        return AudioEffect::terminate();
    } catch (...) {
        return kInternalError;
    }
}

tresult PLUGIN_API VST3PlugIn::setActive(TBool state)
{
    try {
        const tresult result = AudioEffect::setActive(state);
        if (result != kResultOk)
            return result;
        // Each activation switch is a point where retired banks may be released.
        freeRetiredPrograms();
        if (!m_instance)
            return kResultOk;
        if (state) {
            // Kernels exist before the flag clears, so the backend never reports itself
            // initialized while kernels are missing.
            createKernels();
            m_inactive.store(false, std::memory_order_relaxed);
            m_instance->activate();
        } else {
            // On deactivation the order is reversed: the flag is set, the instance is deactivated,
            // and only then are the kernels freed.
            m_inactive.store(true, std::memory_order_relaxed);
            m_instance->deactivate();
            freeKernels();
        }
        return kResultOk;
    } catch (...) {
        return kInternalError;
    }
}

void VST3PlugIn::createKernels()
{
    // Any sample size other than 32 or 64 bits leaves the kernels as they are.
    const bool single = processSetup.symbolicSampleSize == kSample32;
    if (!single && processSetup.symbolicSampleSize != kSample64)
        return;
    for (int c = 0; c < 2; ++c) {
        // Deletes kernels of the other precision, plus the second channel's kernel when mono.
        // Example: single precision and mono keeps only m_float_kernels[0].
        if (single || (c == 1 && !m_stereo)) {
            delete m_double_kernels[c];
            m_double_kernels[c] = nullptr;
        }
        if (!single || (c == 1 && !m_stereo)) {
            delete m_float_kernels[c];
            m_float_kernels[c] = nullptr;
        }
    }
    const unsigned channels = m_stereo ? 2 : 1;
    for (unsigned c = 0; c < channels; ++c) {
        // A kernel that cannot be made leaves its channel unprocessed.
        try {
            if (single) {
                // A kernel that still exists is reset instead of made again, so reactivating at
                // the same setup allocates nothing new.
                if (m_float_kernels[c])
                    m_float_kernels[c]->reset();
                else if (m_instance)
                    m_float_kernels[c] = m_instance->makeKernel<float>(c).release();
            } else {
                if (m_double_kernels[c])
                    m_double_kernels[c]->reset();
                else if (m_instance)
                    m_double_kernels[c] = m_instance->makeKernel<double>(c).release();
            }
        } catch (...) {
        }
    }
    // Equals what maxFramesPerSlice reports, so runKernels_rt splits blocks at the size the
    // kernels were made for.
    m_kernel_max_frames = kernelFrames(processSetup);
}

void VST3PlugIn::freeKernels()
{
    for (int c = 0; c < 2; ++c) {
        delete m_float_kernels[c];
        m_float_kernels[c] = nullptr;
        delete m_double_kernels[c];
        m_double_kernels[c] = nullptr;
    }
}

tresult PLUGIN_API VST3PlugIn::setupProcessing(ProcessSetup& setup)
{
    try {
        // Refused before anything is made for it; the stored setup stays.
        if (!isSupportedSampleRate(setup.sampleRate))
            return kResultFalse;
        // NaN compares unequal even to itself, so the negated equality counts any NaN rate as a
        // change.
        const bool changed = setup.maxSamplesPerBlock != processSetup.maxSamplesPerBlock
            || !(setup.sampleRate == processSetup.sampleRate);
        // Kernels in use serve the stored rate, largest block and sample size until deactivation.
        if (!m_inactive.load(std::memory_order_relaxed)
            && (changed || setup.symbolicSampleSize != processSetup.symbolicSampleSize))
            return kResultFalse;
        const tresult result = AudioEffect::setupProcessing(setup);
        // A new rate or largest block invalidates the kernels; a change of sample size alone keeps
        // them, and createKernels then drops the other precision.
        if (result == kResultOk && changed)
            freeKernels();
        return result;
    } catch (...) {
        return kInternalError;
    }
}

tresult PLUGIN_API VST3PlugIn::setProcessing(TBool state)
{
    try {
        // Stopping does nothing. Starting resets the kernels of the stored precision, and failures
        // are swallowed so the call always succeeds.
        if (!state)
            return kResultOk;
        const unsigned channels = m_stereo ? 2 : 1;
        for (unsigned c = 0; c < channels; ++c) {
            if (processSetup.symbolicSampleSize == kSample32 && m_float_kernels[c])
                m_float_kernels[c]->reset();
            if (processSetup.symbolicSampleSize == kSample64 && m_double_kernels[c])
                m_double_kernels[c]->reset();
        }
    } catch (...) {
    }
    return kResultOk;
}

tresult PLUGIN_API VST3PlugIn::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API VST3PlugIn::getLatencySamples()
{
    try {
        if (!m_instance)
            return 0;
        const float latency = roundf(m_instance->latency());
        // Example: 12.4 gives 12. Zero, negative and NaN results, and results of 4e9 or more, give
        // 0 so the cast stays within uint32.
        return latency > 0.0f && latency < 4.0e9f ? static_cast<uint32>(latency) : 0;
    } catch (...) {
        return 0;
    }
}

tresult PLUGIN_API VST3PlugIn::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                                  int32 numOuts)
{
    try {
        // Only a single input bus paired with a single output bus is accepted.
        if (numIns != 1 || numOuts != 1 || !inputs || !outputs)
            return kResultFalse;
        const int32 inChannels = SpeakerArr::getChannelCount(inputs[0]);
        const int32 outChannels = SpeakerArr::getChannelCount(outputs[0]);
        AudioBus* firstInput = getAudioInput(0);
        if (!firstInput)
            return kResultFalse;
        if (inChannels == 1 && outChannels == 1) {
            // Mono buses are rebuilt only when the current arrangement differs, whereas a stereo
            // request always rebuilds.
            if (firstInput->getArrangement() != inputs[0]) {
                removeAudioBusses();
                addAudioInput(STR16("Mono In"), inputs[0], kMain, BusInfo::kDefaultActive);
                addAudioOutput(STR16("Mono Out"), outputs[0], kMain, BusInfo::kDefaultActive);
            }
            m_stereo = false;
            return kResultOk;
        }
        if (inChannels == 2 && outChannels == 2) {
            removeAudioBusses();
            addAudioInput(STR16("Stereo In"), inputs[0], kMain, BusInfo::kDefaultActive);
            addAudioOutput(STR16("Stereo Out"), outputs[0], kMain, BusInfo::kDefaultActive);
            m_stereo = true;
            return kResultOk;
        }
        // Any other channel pair, such as 1 in and 2 out, restores stereo buses and reports that
        // the request was refused.
        if (firstInput->getArrangement() != SpeakerArr::kStereo) {
            removeAudioBusses();
            addAudioInput(STR16("Stereo In"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
            addAudioOutput(STR16("Stereo Out"), SpeakerArr::kStereo, kMain, BusInfo::kDefaultActive);
        }
        m_stereo = true;
        return kResultFalse;
    } catch (...) {
        return kInternalError;
    }
}

void VST3PlugIn::publishPrograms(const ProcessorState& state)
{
    auto* programs = new VST3ProgramBank(state);
    // Reserving room before the exchange means emplace_back cannot throw after it, which would
    // lose the replaced pointer.
    m_retired_programs.reserve(m_retired_programs.size() + 1);
    VST3ProgramBank* replaced = m_programs.exchange(programs);
    // A process call that read the replaced set began no later than this count.
    m_retired_programs.emplace_back(replaced, m_blocks_started.load());
    freeRetiredPrograms();
}

void VST3PlugIn::freeRetiredPrograms()
{
    const uint64_t finished = m_blocks_finished.load();
    const uint64_t started = m_blocks_started.load();
    auto it = m_retired_programs.begin();
    while (it != m_retired_programs.end()) {
        // Example: a bank retired when 10 calls had started is freed once 10 have finished. If
        // started equals finished, no call is running, so every retired bank goes.
        if (it->second <= finished || started == finished) {
            delete it->first;
            it = m_retired_programs.erase(it);
        } else {
            ++it;
        }
    }
}

tresult PLUGIN_API VST3PlugIn::setState(IBStream* state)
{
    try {
        std::cout << "VST3PlugIn::setState" << std::endl;
        std::string text;
        ProcessorState loaded;
        // On success the loaded state is fitted to the current ranges and program count. A bad
        // stream publishes defaults and reports kResultFalse, and an exception publishes nothing.
        const bool ok = readStateFrame(state, text) && readProcessorArchive(text, loaded);
        if (ok)
            conformProcessorState(loaded, m_param_ranges, m_ids.programCount);
        else
            loaded = defaultProcessorState(m_param_ranges, m_ids.programCount);
        publishPrograms(loaded);
        return ok ? kResultOk : kResultFalse;
    } catch (...) {
        return kResultFalse;
    }
}

tresult PLUGIN_API VST3PlugIn::getState(IBStream* state)
{
    try {
        std::cout << "VST3PlugIn::getState" << std::endl;
        std::string text;
        // Release first, so retired banks do not pile up while only state saves occur.
        freeRetiredPrograms();
        if (!writeProcessorArchive(m_programs.load()->snapshot(), text))
            return kResultFalse;
        return writeStateFrame(state, text) ? kResultOk : kResultFalse;
    } catch (...) {
        return kResultFalse;
    }
}

void VST3PlugIn::applyParameterChanges_rt(IParameterChanges& changes, VST3ProgramBank& programs)
{
    // A host may pass the controller's echo of a program switch (the new program's values, then the
    // program number) in one block: the switch goes first, or the values would overwrite the old program.
    const int32 count = changes.getParameterCount();
    for (int pass = 0; pass < 2; ++pass) {
        for (int32 q = 0; q < count; ++q) {
            IParamValueQueue* queue = changes.getParameterData(q);
            if (!queue)
                continue;
            const ParamID id = queue->getParameterId();
            // Pass 0 handles only the program identifier and pass 1 handles every other
            // identifier.
            if ((id == m_ids.program()) != (pass == 0))
                continue;
            int32 offset = 0;
            ParamValue value = 0.0;
            const int32 points = queue->getPointCount();
            // A queue without points, or whose last point cannot be read, changes nothing.
            if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultOk)
                continue;
            if (id == VST3ParameterIds::bypass) {
                programs.setBypassed(value != 0.0);
            } else if (id == m_ids.program()) {
                if (sanitizeNormalized(value))
                    programs.switchProgram(programFromNormalized(value, m_ids.programCount));
            } else if (m_ids.isParameter(id) && sanitizeNormalized(value)) {
                const ParameterRange& range = m_param_ranges[id - 1];
                const float v = static_cast<float>(value);
                // Linear mapping, then a clamp. Example: range −24..24 with 0.75 gives −24 + 0.75
                // × 48 = 12. Parameter id k sets value index k − 1.
                programs.setValue(id - 1, std::min(range.maximum,
                                                   std::max(range.minimum, range.minimum + v * (range.maximum - range.minimum))));
            }
        }
    }
}

template <class T>
void VST3PlugIn::runKernels_rt(PlugInInstanceBase::Kernel<T>* const* kernels, T** inputs, T** outputs,
                               unsigned channels, unsigned frames)
{
    // With m_kernel_max_frames at 0 the chunk loop could never advance, so nothing is processed.
    if (!inputs || !outputs || m_kernel_max_frames == 0)
        return;
    for (unsigned c = 0; c < channels; ++c) {
        // A channel without a kernel or buffer is left as the host gave it.
        if (!kernels[c] || !inputs[c] || !outputs[c])
            continue;
        // Kernels accept at most the largest block they were made for.
        for (unsigned done = 0; done < frames;) {
            // Example: 20000 frames with a limit of 8192 run as 8192, 8192 and 3616.
            const unsigned n = std::min(frames - done, m_kernel_max_frames);
            kernels[c]->process(inputs[c] + done, outputs[c] + done, n, 1);
            done += n;
        }
    }
}

unsigned VST3PlugIn::processAudio_rt(ProcessData& data)
{
    if (!data.inputs || !data.outputs)
        return 0;
    const AudioBusBuffers& input = data.inputs[0];
    AudioBusBuffers& output = data.outputs[0];
    const int32 busChannels = std::min(input.numChannels, output.numChannels);
    // Example: a stereo processor given a mono bus processes 1 channel. A negative channel count
    // becomes 0.
    const unsigned channels = static_cast<unsigned>(std::max<int32>(0, std::min<int32>(busChannels, m_stereo ? 2 : 1)));
    output.silenceFlags = 0;
    // A block in the other sample size is not processed, but its channel count still goes to the
    // meters.
    if (data.symbolicSampleSize != processSetup.symbolicSampleSize)
        return channels;
    const unsigned frames = static_cast<unsigned>(data.numSamples);
    if (data.symbolicSampleSize == kSample32)
        runKernels_rt(m_float_kernels, input.channelBuffers32, output.channelBuffers32, channels, frames);
    else if (data.symbolicSampleSize == kSample64)
        runKernels_rt(m_double_kernels, input.channelBuffers64, output.channelBuffers64, channels, frames);
    return channels;
}

void VST3PlugIn::sendMeters_rt(IParameterChanges* changes, unsigned channels)
{
    if (!m_instance)
        return;
    for (uint32 m = 0; m < m_ids.meterCount; ++m) {
        const float left = m_instance->readMeter(m, 0);
        // Mono reports its left peak on both sides.
        const float right = channels == 1 ? left : m_instance->readMeter(m, 1);
        if (!changes)
            continue;
        const float peaks[2] = {left, right};
        for (uint32 side = 0; side < 2; ++side) {
            int32 index = 0;
            // Example: with 3 parameters, meter 1's right side gets identifier 4 + 2 + 1 = 7.
            if (IParamValueQueue* queue = changes->addParameterData(m_ids.firstMeter() + 2 * m + side, index)) {
                int32 pointIndex = 0;
                queue->addPoint(0, meterNormalized(peaks[side]), pointIndex);
            }
        }
    }
}

tresult PLUGIN_API VST3PlugIn::process(ProcessData& data)
{
    // The control thread frees replaced program memories only once the calls that may read them are done.
    m_blocks_started.fetch_add(1);
    // The destructor counts the block as finished on every exit, including the early return and a
    // caught exception.
    struct BlockFinished {
        std::atomic<uint64_t>& count;
        ~BlockFinished() { count.fetch_add(1); }
    } finished{m_blocks_finished};
    try {
        // 1. The program memories of this block; a state loaded meanwhile takes over at the next block.
        VST3ProgramBank& programs = *m_programs.load();

        // 2. Parameter changes: the last point of each queue applies to the whole block.
        if (data.inputParameterChanges)
            applyParameterChanges_rt(*data.inputParameterChanges, programs);

        // 3. Audio, one kernel per channel; bypass reaches the kernels through the backend.
        if (data.numInputs <= 0 || data.numOutputs <= 0 || data.numSamples <= 0)
            return kResultOk;
        const unsigned channels = processAudio_rt(data);

        // 4. Meters: reading clears the peaks, also when the host takes no output changes.
        sendMeters_rt(data.outputParameterChanges, channels);
    } catch (...) {
    }
    return kResultOk;
}

}
