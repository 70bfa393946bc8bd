// Damaged and hostile saved states handed to fresh objects of the built bundle, as a host restoring a
// project would: each is refused or loaded with work in proportion to its size and within a few MB, and
// what is accepted saves again. Every restore runs in a child process, so its peak memory can be read on
// its own. How long they take is measured in bench/state.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ChildRun.h"
#include "tests/support/alloc/AllocationCounter.h"
#include "tests/vst3/Vst3TestSupport.h"

namespace Brevane::Vst3Test {
namespace {

using Steinberg::kResultOk;
using Steinberg::tresult;

enum class Restore { processor, componentState, controllerState };

struct Outcome {
    bool accepted = false;
    bool savesAgain = false;
    size_t allocations = 0;
    size_t allocatedBytes = 0;
    long peakKilobytes = 0;
};

std::vector<char> readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// In the child: a fresh instance, the one restore call counted, then a save and a restore of what was saved.
Outcome restoreHere(Restore call, const std::vector<char>& bytes)
{
    TestHost::Instance instance(module());
    Outcome outcome;
    tresult result = kResultOk;
    TestSupport::AllocationCounter counter;
    switch (call) {
    case Restore::processor: result = instance.setProcessorState(bytes); break;
    case Restore::componentState: result = instance.setControllerComponentState(bytes); break;
    case Restore::controllerState: result = instance.setControllerState(bytes); break;
    }
    outcome.allocations = counter.counted().calls;
    outcome.allocatedBytes = counter.counted().bytes;
    outcome.accepted = result == kResultOk;
    if (outcome.accepted) {
        TestHost::Instance fresh(module());
        if (call == Restore::controllerState) {
            const std::vector<char> saved = instance.controllerState();
            outcome.savesAgain = !saved.empty() && fresh.setControllerState(saved) == kResultOk;
        } else {
            const std::vector<char> saved = instance.processorState();
            outcome.savesAgain = !saved.empty() && fresh.setProcessorState(saved) == kResultOk;
        }
    }
    return outcome;
}

Outcome restoreInChild(Restore call, const std::vector<char>& bytes)
{
    const auto run = TestSupport::runInChild([&] { return restoreHere(call, bytes); });
    Outcome outcome = run.result;
    outcome.peakKilobytes = run.peakKilobytes;
    return outcome;
}

TEST(HostileStates, EachIsRefusedOrLoadedWithWorkInProportionInAFewMegabytes)
{
    module(); // loaded before the children are made: they share it
    const std::filesystem::path seeds = std::filesystem::path(LUMIVO_FUZZ_CORPUS) / "processorState" / "seed";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(seeds))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 12u);

    const struct {
        Restore call;
        const char* name;
    } calls[] = {{Restore::processor, "processor setState"},
                 {Restore::componentState, "controller setComponentState"},
                 {Restore::controllerState, "controller setState"}};
    for (const auto& call : calls) {
        const long baseline = restoreInChild(call.call, readBytes(seeds / "valid-v18")).peakKilobytes;
        for (const auto& file : files) {
            const std::string name = file.filename().string() + " to " + call.name;
            const std::vector<char> bytes = readBytes(file);
            const Outcome outcome = restoreInChild(call.call, bytes);
            // A believed count would allocate for it; a restore asks for a few dozen bytes per byte of
            // state beyond a fixed start-up, and about one allocation per byte at most.
            EXPECT_LE(outcome.allocatedBytes, 64 * bytes.size() + 64 * 1024) << name;
            EXPECT_LE(outcome.allocations, bytes.size() + 1024) << name;
            EXPECT_LT(outcome.peakKilobytes - baseline, 4 * 1024) << name;
            if (outcome.accepted) {
                EXPECT_TRUE(outcome.savesAgain) << name;
            }
            const bool hostile = name[0] == 'F' || name.rfind("archive-", 0) == 0 || name.rfind("ui_entries", 0) == 0;
            if (hostile) {
                EXPECT_FALSE(outcome.accepted) << name;
            }
        }
    }
}

TEST(HostileStates, AStateOfTheOtherKindIsRefused)
{
    const std::filesystem::path corpus(LUMIVO_FUZZ_CORPUS);
    TestHost::Instance instance(module());
    EXPECT_NE(kResultOk, instance.setControllerState(readBytes(corpus / "uiState" / "seed" / "processor-state")));
    EXPECT_NE(kResultOk, instance.setProcessorState(readBytes(corpus / "processorState" / "seed" / "ui-state")));
    EXPECT_NE(kResultOk, instance.setControllerComponentState(readBytes(corpus / "processorState" / "seed" / "ui-state")));
    EXPECT_EQ(kResultOk, instance.setControllerState(readBytes(corpus / "uiState" / "seed" / "valid-v9")));
    EXPECT_EQ(kResultOk, instance.setProcessorState(readBytes(corpus / "processorState" / "seed" / "valid-v9")));
}

}
}
