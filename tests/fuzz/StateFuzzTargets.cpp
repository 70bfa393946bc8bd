/*
 * Fuzz entries that feed raw bytes to the VST3 processor's and controller's state readers and to
 * the update check's support files. Each returns 0 whatever the input: a rejected input just ends
 * the run, and a broken property aborts through require so the fuzzer records it. Processor and
 * Controller each make, initialize and terminate one instance. The two update targets write into
 * product 164's support folder, then run the decision.
 */
#include "tests/fuzz/StateFuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "Kestrix/backends/vst3/VST3Controller.h"
#include "Kestrix/backends/vst3/VST3PlugIn.h"
#include "Kestrix/util/Files.h"
#include "public.sdk/source/common/memorystream.h"
#include "tests/support/update_seams/UpdateSeams.h"
#include "update/UpdateDecision.h"
#include "update/UpdateFiles.h"

namespace Brevane::Fuzz {

namespace {

using Steinberg::IPtr;
using Steinberg::kResultOk;
using Steinberg::MemoryStream;
using Steinberg::owned;
using Steinberg::tresult;
using Steinberg::Vst::IComponent;
using Steinberg::Vst::IEditController;

// One id for the support folder, the update check and the saved answer file.
constexpr int kProductId = 164;

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz property broken: %s\n", what);
        std::abort();
    }
}

// Copies the stream's whole contents, so two saves can be compared byte for byte.
std::vector<char> bytesOf(MemoryStream& stream)
{
    return std::vector<char>(stream.getData(), stream.getData() + stream.getSize());
}

struct Processor {
    Processor()
    {
        IPtr<Steinberg::FUnknown> unknown = owned(VST3PlugIn::createInstance(nullptr));
        void* raw = nullptr;
        // queryInterface adds a reference, which owned() adopts. The first reference stays with
        // unknown and goes when it leaves scope.
        require(unknown && unknown->queryInterface(IComponent::iid, &raw) == kResultOk, "processor made");
        component = owned(static_cast<IComponent*>(raw));
        require(component->initialize(nullptr) == kResultOk, "processor initializes");
    }
    ~Processor() { component->terminate(); }
    tresult set(const void* data, size_t size)
    {
        MemoryStream stream(const_cast<void*>(data), static_cast<Steinberg::TSize>(size));
        return component->setState(&stream);
    }
    IPtr<IComponent> component;
};

struct Controller {
    Controller() : controller(owned(static_cast<IEditController*>(VST3Controller::createInstance(nullptr))))
    {
        require(controller && controller->initialize(nullptr) == kResultOk, "controller initializes");
    }
    ~Controller() { controller->terminate(); }
    // Reaches switchProgram, which is not on IEditController. The cast holds because the object
    // came from VST3Controller::createInstance.
    VST3Controller& self() { return *static_cast<VST3Controller*>(controller.get()); }
    tresult set(const void* data, size_t size)
    {
        MemoryStream stream(const_cast<void*>(data), static_cast<Steinberg::TSize>(size));
        return controller->setState(&stream);
    }
    IPtr<IEditController> controller;
};

void writeSupportFile(const char* name, const uint8_t* data, size_t size)
{
    // The path comes back allocated and is freed once it is copied into path.
    char* folder = supportDirectoryPath(kProductId);
    require(folder != nullptr, "support folder");
    const std::string path = std::string(folder) + "/" + name;
    std::free(folder);
    FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr, "support file opens");
    // An empty input skips fwrite and leaves an empty file.
    require(size == 0 || std::fwrite(data, 1, size, file) == size, "support file written");
    std::fclose(file);
}

void writeSupportFile(const char* name, const std::string& text)
{
    writeSupportFile(name, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void runDecision()
{
    // The dialogs are cleared before and after, so the ones recorded for one input never pile up
    // across the fuzzer's runs.
    TestSupport::recordedUpdateDialogs().clear();
    checkForUpdates(kProductId, PlugIn::VersionInfo{1, 3, 8, 0, "0000000"});
    TestSupport::recordedUpdateDialogs().clear();
}

}

int processorState(const uint8_t* data, size_t size)
{
    Processor first;
    if (first.set(data, size) != kResultOk)
        return 0;
    MemoryStream saved;
    // Once an input is accepted, a fresh processor must load the save and save it again to the
    // same bytes. The first save need not equal the input.
    require(first.component->getState(&saved) == kResultOk, "an accepted processor state saves");
    const std::vector<char> bytes = bytesOf(saved);
    Processor second;
    require(second.set(bytes.data(), bytes.size()) == kResultOk, "a saved processor state loads");
    MemoryStream again;
    require(second.component->getState(&again) == kResultOk && bytesOf(again) == bytes,
            "a saved processor state saves unchanged");
    return 0;
}

int componentState(const uint8_t* data, size_t size)
{
    Controller controller;
    MemoryStream stream(const_cast<uint8_t*>(data), static_cast<Steinberg::TSize>(size));
    const tresult accepted = controller.controller->setComponentState(&stream);
    Processor processor;
    // Both readers get the same bytes and must return the same result, accepted or not.
    require(accepted == processor.set(data, size), "controller and processor accept the same states");
    MemoryStream saved;
    // The controller must save whether or not it took the component state.
    require(controller.controller->getState(&saved) == kResultOk, "the controller saves after a component state");
    return 0;
}

int uiState(const uint8_t* data, size_t size)
{
    Controller first;
    if (first.set(data, size) != kResultOk)
        return 0;
    // Program switches copy the current UI map into unused programs: every copy must stay savable.
    for (uint32_t program = 0; program < 64; ++program)
        first.self().switchProgram(program % 16 == 0 ? 1 : program % 16);
    // The switches above pick programs 1 to 15 and never 0 (16 and 17 both give 1). The save only
    // has to load again, with no byte comparison.
    MemoryStream saved;
    require(first.controller->getState(&saved) == kResultOk, "an accepted UI state saves");
    const std::vector<char> bytes = bytesOf(saved);
    Controller second;
    require(second.set(bytes.data(), bytes.size()) == kResultOk, "a saved UI state loads");
    return 0;
}

int answerFile(const uint8_t* data, size_t size)
{
    writeSupportFile(kAnswerFileName, data, size);
    // The skip file is fixed, so only the answer file varies.
    writeSupportFile(kSkipFileName, "22 serialization::archive 9 0 1 0 0 1 0\n");
    runDecision();
    return 0;
}

int skipFile(const uint8_t* data, size_t size)
{
    // The answer file is written once per process, and later inputs only replace the skip file.
    // Its version 9.9.9 is above the 1.3.8 that runDecision passes.
    static bool answered = false;
    if (!answered) {
        boost::property_tree::ptree answer;
        answer.put("productId", "164");
        answer.put("version", "9.9.9");
        answer.put("title", "t");
        answer.put("message", "m");
        answer.put("changes", "c");
        answer.put("url", "https://example.invalid/");
        require(saveAnswerFile(kProductId, answer), "answer file saved");
        answered = true;
    }
    writeSupportFile(kSkipFileName, data, size);
    runDecision();
    return 0;
}

}
