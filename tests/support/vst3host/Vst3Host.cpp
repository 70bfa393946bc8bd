/*
 * Loads a VST3 bundle's Linux shared library, checks its entry points and runs ModuleEntry, then
 * drives the plug-in's classes through the factory. Module owns the library handle and hands out
 * factory references and class records. Instance creates the component from the first audio effect
 * class and queries its audio processor. It creates the controller from the class id the component
 * reports, then initializes both with the host context. start and stop bracket processing, and
 * process wraps per-channel vectors as one input and one output bus. The destructor calls into
 * library code, so a Module must outlive every Instance made from it.
 */
#include "tests/support/vst3host/Vst3Host.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

#include "pluginterfaces/vst/vstspeaker.h"

namespace Brevane::TestHost {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {
using ModuleEntryFunc = bool (*)(void*);
using ModuleExitFunc = bool (*)();
using GetFactoryFunc = IPluginFactory* (*)();
}

Module::Module(const std::string& bundlePath)
{
    // Only the x86_64-linux folder and this fixed library name are looked at, whatever the bundle
    // is called.
    const std::string library = bundlePath + "/Contents/x86_64-linux/Lumivo.so";
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here rather than on first
    // call.
    m_library = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library)
        throw std::runtime_error(std::string("dlopen failed: ") + dlerror());
    auto entry = reinterpret_cast<ModuleEntryFunc>(symbol("ModuleEntry"));
    // GetPluginFactory is checked here so that getFactory can call it without a null check.
    // ModuleEntry only runs when both symbols exist. The destructor does not run after a throw
    // from the constructor, so the handle is closed here.
    if (!entry || !symbol("GetPluginFactory") || !entry(m_library)) {
        dlclose(m_library);
        throw std::runtime_error("Not a VST3 module: " + library);
    }
}

Module::~Module()
{
    // ModuleExit is optional and must run before dlclose unloads its code.
    if (auto exit = reinterpret_cast<ModuleExitFunc>(symbol("ModuleExit")))
        exit();
    dlclose(m_library);
}

void* Module::symbol(const char* name) const
{
    return dlsym(m_library, name);
}

IPluginFactory* Module::getFactory()
{
    // Returns a reference the caller must release, as classes and the Instance constructor do.
    return reinterpret_cast<GetFactoryFunc>(symbol("GetPluginFactory"))();
}

std::vector<PClassInfo2> Module::classes()
{
    std::vector<PClassInfo2> records;
    IPluginFactory* factory = getFactory();
    if (!factory)
        return records;
    // A factory without IPluginFactory2 leaves factory2 null, so the loop never runs and the
    // result is empty.
    FUnknownPtr<IPluginFactory2> factory2(factory);
    for (int32 i = 0; factory2 && i < factory->countClasses(); ++i) {
        PClassInfo2 info;
        // Classes whose info fails are skipped, so positions in the result need not match factory
        // indices.
        if (factory2->getClassInfo2(i, &info) == kResultOk)
            records.push_back(info);
    }
    // The records are plain copies and stay valid after the factory reference is dropped.
    factory->release();
    return records;
}

PClassInfo2 Module::classOfCategory(const char* category)
{
    for (const PClassInfo2& info : classes())
        if (std::strncmp(info.category, category, sizeof(info.category)) == 0)
            return info;
    throw std::runtime_error(std::string("No class of category ") + category);
}

Instance::Instance(Module& module)
{
    IPluginFactory* factory = module.getFactory();
    if (!factory)
        throw std::runtime_error("No factory");
    const PClassInfo2 processorClass = module.classOfCategory(kVstAudioEffectClass);
    factory->createInstance(processorClass.cid, IComponent::iid, reinterpret_cast<void**>(&m_component));
    if (!m_component) {
        factory->release();
        throw std::runtime_error("No processor");
    }
    m_component->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&m_processor));
    TUID controllerClass;
    // Without a controller class id m_controller stays null, and the check below throws.
    if (m_component->getControllerClassId(controllerClass) == kResultTrue)
        factory->createInstance(controllerClass, IEditController::iid, reinterpret_cast<void**>(&m_controller));
    factory->release();
    if (!m_processor || !m_controller)
        throw std::runtime_error("Incomplete plug-in");
    // Both sides get the same host context. The handler is set last, so it records only edits made
    // after initialization.
    m_component->initialize(&m_host);
    m_controller->initialize(&m_host);
    m_controller->setComponentHandler(&m_handler);
}

Instance::~Instance()
{
    // Processing is switched off before anything is terminated; stop does nothing if start never
    // ran.
    stop();
    if (m_controller) {
        // The handler is detached first so the controller keeps no pointer to it while
        // terminating.
        m_controller->setComponentHandler(nullptr);
        m_controller->terminate();
        m_controller->release();
    }
    // The processor is a separate reference from queryInterface and is released on its own, before
    // the component is terminated.
    if (m_processor)
        m_processor->release();
    if (m_component) {
        m_component->terminate();
        m_component->release();
    }
}

void Instance::start(double sampleRate, int32 maxBlock, int32 sampleSize, bool stereo)
{
    SpeakerArrangement arrangement = stereo ? SpeakerArr::kStereo : SpeakerArr::kMono;
    // One bus in and one bus out with the same arrangement; the result is not checked.
    m_processor->setBusArrangements(&arrangement, 1, &arrangement, 1);
    ProcessSetup setup{kRealtime, sampleSize, maxBlock, sampleRate};
    if (m_processor->setupProcessing(setup) != kResultOk)
        throw std::runtime_error("setupProcessing refused");
    // Kept for processChanges, whose blocks must carry the sample size that was set up.
    m_sample_size = sampleSize;
    // The component is activated after setupProcessing and processing is switched on last; stop
    // undoes these in reverse.
    m_component->setActive(true);
    m_processor->setProcessing(true);
    m_active = true;
}

void Instance::stop()
{
    if (!m_active)
        return;
    m_processor->setProcessing(false);
    m_component->setActive(false);
    m_active = false;
}

template <class T>
tresult Instance::process(std::vector<std::vector<T>>& inputs, std::vector<std::vector<T>>& outputs,
                          IParameterChanges* inChanges, IParameterChanges* outChanges)
{
    // These pointer arrays must outlive the process call, since the bus buffers point into them.
    std::vector<T*> in;
    std::vector<T*> out;
    for (auto& channel : inputs)
        in.push_back(channel.data());
    for (auto& channel : outputs)
        out.push_back(channel.data());
    AudioBusBuffers inBus;
    AudioBusBuffers outBus;
    inBus.numChannels = static_cast<int32>(in.size());
    outBus.numChannels = static_cast<int32>(out.size());
    if constexpr (sizeof(T) == 4) {
        inBus.channelBuffers32 = in.data();
        outBus.channelBuffers32 = out.data();
    } else {
        inBus.channelBuffers64 = in.data();
        outBus.channelBuffers64 = out.data();
    }
    ProcessData data;
    data.processMode = kRealtime;
    data.symbolicSampleSize = sizeof(T) == 4 ? kSample32 : kSample64;
    // The block length comes from the first input channel: two channels of 64 samples give 64.
    // Empty inputs give a 0-sample block.
    data.numSamples = inputs.empty() ? 0 : static_cast<int32>(inputs[0].size());
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = inChanges;
    data.outputParameterChanges = outChanges;
    return m_processor->process(data);
}

// Explicit instantiations let callers use process with float and double while the template body
// stays in this file.
template tresult Instance::process<float>(std::vector<std::vector<float>>&, std::vector<std::vector<float>>&,
                                          IParameterChanges*, IParameterChanges*);
template tresult Instance::process<double>(std::vector<std::vector<double>>&, std::vector<std::vector<double>>&,
                                           IParameterChanges*, IParameterChanges*);

tresult Instance::processChanges(IParameterChanges* inChanges, IParameterChanges* outChanges)
{
    // Left at ProcessData's defaults, the block has no samples and no buses, only the parameter
    // changes.
    ProcessData data;
    data.processMode = kRealtime;
    data.symbolicSampleSize = m_sample_size;
    data.inputParameterChanges = inChanges;
    data.outputParameterChanges = outChanges;
    return m_processor->process(data);
}

std::vector<char> Instance::processorState()
{
    MemoryStream stream;
    if (m_component->getState(&stream) != kResultOk)
        throw std::runtime_error("processor getState failed");
    return streamBytes(stream);
}

std::vector<char> Instance::controllerState()
{
    MemoryStream stream;
    if (m_controller->getState(&stream) != kResultOk)
        throw std::runtime_error("controller getState failed");
    return streamBytes(stream);
}

tresult Instance::setProcessorState(const std::vector<char>& bytes)
{
    // Unlike the getters, the restore calls return the plug-in's result instead of throwing.
    return m_component->setState(readStream(bytes));
}

tresult Instance::setControllerComponentState(const std::vector<char>& bytes)
{
    // The controller's component state takes the processor's bytes, so the controller can mirror
    // the processor's saved state.
    return m_controller->setComponentState(readStream(bytes));
}

tresult Instance::setControllerState(const std::vector<char>& bytes)
{
    return m_controller->setState(readStream(bytes));
}

}
