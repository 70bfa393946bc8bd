// Each saved state of the processor-state corpus restored into an instance of the built bundle, as a host
// restoring a project would, through each of the three restore calls: vst3_restore/<call>/<file>.
// The label says whether the state was loaded or refused.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/vst3host/Vst3Host.h"

namespace {

using Brevane::TestHost::Instance;
using Brevane::TestHost::Module;

Module& module()
{
    // Never unloaded, as in the tests: the stand-ins keep constants for the life of the process.
    static Module* loaded = new Module(LUMIVO_VST3_BUNDLE);
    return *loaded;
}

std::vector<char> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

using RestoreCall = Steinberg::tresult (Instance::*)(const std::vector<char>&);

// Restored again and again into one instance: a refused state leaves it as it was, and a loaded one
// replaces the same state, so each restore does the work of the first.
void restore(benchmark::State& state, RestoreCall call, const std::vector<char>& bytes)
{
    Instance instance(module());
    bool accepted = false;
    for (auto _ : state)
        accepted = (instance.*call)(bytes) == Steinberg::kResultOk;
    state.SetLabel(accepted ? "loaded" : "refused");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

const bool kRegistered = [] {
    const std::filesystem::path seeds = std::filesystem::path(LUMIVO_FUZZ_CORPUS) / "processorState" / "seed";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(seeds))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    const struct {
        const char* name;
        RestoreCall call;
    } calls[] = {{"processor_setState", &Instance::setProcessorState},
                 {"controller_setComponentState", &Instance::setControllerComponentState},
                 {"controller_setState", &Instance::setControllerState}};
    for (const auto& c : calls)
        for (const auto& file : files)
            benchmark::RegisterBenchmark(
                ("vst3_restore/" + std::string(c.name) + "/" + file.filename().string()).c_str(),
                [call = c.call, bytes = readBytes(file)](benchmark::State& state) { restore(state, call, bytes); })
                ->Unit(benchmark::kMillisecond);
    return true;
}();

}
