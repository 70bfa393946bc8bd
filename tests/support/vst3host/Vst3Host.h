#pragma once
// Loads a VST3 bundle with dlopen and drives its classes only through the VST3 interfaces, the way a
// Linux host does: module entry, class factory, component, audio processor, edit controller, streams.

#include <memory>
#include <string>
#include <vector>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tests/support/vst3host/HostObjects.h"
#include "tests/support/vst3host/HostParameterChanges.h"

namespace Brevane::TestHost {

class Module {
public:
    // Throws std::runtime_error when the bundle's library cannot be loaded or lacks the entry points.
    explicit Module(const std::string& bundlePath);
    ~Module();

    // A new reference to the module's factory (GetPluginFactory), or null.
    Steinberg::IPluginFactory* getFactory();
    // A module function by name, or null.
    void* symbol(const char* name) const;

    // The factory's class records.
    std::vector<Steinberg::PClassInfo2> classes();
    // The record of the first class of a category; throws when there is none.
    Steinberg::PClassInfo2 classOfCategory(const char* category);

    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

private:
    void* m_library = nullptr;
};

// One effect instance as a host makes it: processor and controller created from the factory,
// initialized with a host context, the controller given the recording component handler.
class Instance {
public:
    explicit Instance(Module& module);
    ~Instance();

    Steinberg::Vst::IComponent* component() const { return m_component; }
    Steinberg::Vst::IAudioProcessor* processor() const { return m_processor; }
    Steinberg::Vst::IEditController* controller() const { return m_controller; }
    RecordingComponentHandler& handler() { return m_handler; }

    // setupProcessing, then setActive (true) and setProcessing (true).
    void start(double sampleRate, Steinberg::int32 maxBlock, Steinberg::int32 sampleSize = Steinberg::Vst::kSample32,
               bool stereo = true);
    void stop();

    // One block of the given sample type: inputs and outputs per channel (equal sizes), input changes
    // and output changes as the host passes them (either may be null).
    template <class T>
    Steinberg::tresult process(std::vector<std::vector<T>>& inputs, std::vector<std::vector<T>>& outputs,
                               Steinberg::Vst::IParameterChanges* inChanges = nullptr,
                               Steinberg::Vst::IParameterChanges* outChanges = nullptr);
    // A block of 0 samples carrying only parameter changes.
    Steinberg::tresult processChanges(Steinberg::Vst::IParameterChanges* inChanges,
                                      Steinberg::Vst::IParameterChanges* outChanges = nullptr);

    // The processor's and the controller's states as bytes, and their restore calls.
    std::vector<char> processorState();
    std::vector<char> controllerState();
    Steinberg::tresult setProcessorState(const std::vector<char>& bytes);
    Steinberg::tresult setControllerComponentState(const std::vector<char>& bytes);
    Steinberg::tresult setControllerState(const std::vector<char>& bytes);

    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

private:
    Steinberg::int32 m_sample_size = Steinberg::Vst::kSample32;
    HostApplication m_host;
    RecordingComponentHandler m_handler;
    Steinberg::Vst::IComponent* m_component = nullptr;
    Steinberg::Vst::IAudioProcessor* m_processor = nullptr;
    Steinberg::Vst::IEditController* m_controller = nullptr;
    bool m_active = false;
};

}
