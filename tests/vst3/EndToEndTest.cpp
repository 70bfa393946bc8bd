// The built bundle as a host sees it: module, factory and class records, parameters, automation,
// programs, states and hostile input. Needs no processing kernel.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "tests/vst3/Vst3TestSupport.h"

namespace Brevane::Vst3Test {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using TestHost::ParameterChanges;

// Narrows each UTF-16 unit to one char and stops at the first zero unit. This is enough for the
// ASCII titles, units and bus names compared here; other characters would lose their high bits.
std::string ascii(const char16_t* text)
{
    std::string result;
    for (int i = 0; text[i]; ++i)
        result += static_cast<char>(text[i]);
    return result;
}

TEST(Module, ExportsOnlyTheEntryPoints)
{
    // These are the five entry points a VST3 host looks up; each must be exported.
    for (const char* name : {"GetPluginFactory", "bundleEntry", "bundleExit", "ModuleEntry", "ModuleExit"})
        EXPECT_NE(nullptr, module().symbol(name)) << name;
    // None of these internal names may be exported, including one in mangled C++ form.
    for (const char* name : {"createPlugIn", "pluginFormatName", "InitModule", "_ZN7Brevane13moduleFactoryEv"})
        EXPECT_EQ(nullptr, module().symbol(name)) << name;
    // The symbol addresses are cast to the signatures the test calls them with.
    auto bundleEntry = reinterpret_cast<bool (*)(void*)>(module().symbol("bundleEntry"));
    auto bundleExit = reinterpret_cast<bool (*)()>(module().symbol("bundleExit"));
    EXPECT_TRUE(bundleEntry(nullptr));
    EXPECT_TRUE(bundleExit());
    // A second bundleExit still reports success.
    EXPECT_TRUE(bundleExit());
}

TEST(Module, FactoryIsSharedUntilItsLastReferenceGoes)
{
    IPluginFactory* first = module().getFactory();
    IPluginFactory* second = module().getFactory();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    // The two getFactory calls hold two references, so addRef gives 3 and release brings it back
    // to 2; the module helper holds no reference of its own.
    EXPECT_EQ(3u, first->addRef());
    EXPECT_EQ(2u, first->release());
    second->release();
    first->release();
    // Once the last reference is gone, getFactory must produce a working factory again, with both
    // classes.
    IPluginFactory* renewed = module().getFactory();
    ASSERT_NE(nullptr, renewed);
    EXPECT_EQ(2, renewed->countClasses());
    renewed->release();
}

TEST(Module, FactoryInformation)
{
    IPluginFactory* factory = module().getFactory();
    PFactoryInfo info;
    ASSERT_EQ(kResultOk, factory->getFactoryInfo(&info));
    EXPECT_STREQ("Brevane", info.vendor);
    // The email must start with "mailto:" and have something after it; the url must not be empty.
    EXPECT_EQ(0, std::strncmp(info.email, "mailto:", 7));
    EXPECT_GT(std::strlen(info.email), 7u);
    EXPECT_GT(std::strlen(info.url), 0u);
    // kUnicode tells the host that the factory's class strings are UTF-16.
    EXPECT_EQ(PFactoryInfo::kUnicode, info.flags);
    factory->release();
}

TEST(Module, ClassRecords)
{
    const std::vector<PClassInfo2> classes = module().classes();
    // The records come in a fixed order: first the audio processor, then its controller.
    ASSERT_EQ(2u, classes.size());
    struct Expected {
        const char* category;
        const char* name;
        uint32 flags;
        const char* subCategories;
    };
    const Expected expected[] = {{"Audio Module Class", "Lumivo", 1, "Fx|Dynamics"},
                                 {"Component Controller Class", "LumivoController", 0, ""}};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_STREQ(expected[i].category, classes[i].category);
        EXPECT_STREQ(expected[i].name, classes[i].name);
        EXPECT_EQ(expected[i].flags, classes[i].classFlags);
        EXPECT_STREQ(expected[i].subCategories, classes[i].subCategories);
        EXPECT_EQ(PClassInfo::kManyInstances, classes[i].cardinality);
        EXPECT_STREQ("", classes[i].vendor);
        EXPECT_STREQ("1.3.8.0", classes[i].version);
        EXPECT_STREQ("VST 3.5.1", classes[i].sdkVersion);
    }
    // The processor and the controller must have distinct class ids.
    EXPECT_NE(0, std::memcmp(classes[0].cid, classes[1].cid, sizeof(TUID)));

    IPluginFactory* factory = module().getFactory();
    void* object = nullptr;
    // Asking the processor class for the controller interface fails and leaves the out pointer
    // null.
    EXPECT_NE(kResultOk, factory->createInstance(classes[0].cid, IEditController::iid, &object));
    EXPECT_EQ(nullptr, object);
    const TUID unknown = {};
    EXPECT_NE(kResultOk, factory->createInstance(unknown, IComponent::iid, &object));
    factory->release();
}

TEST_F(InstanceTest, ControllerPublishesTheParameters)
{
    IEditController* controller = instance->controller();
    // There are 13 parameters, with ids equal to their index: bypass, seven controls, four
    // read-only meters and the program.
    ASSERT_EQ(13, controller->getParameterCount());
    struct Expected {
        const char* title;
        const char* units;
        int32 steps;
        int32 flags;
        double defaultNormalized;
    };
    // InputGain and OutputGain span -6 to 6 dB, so their default of 0.5 is 0 dB. In defaults to on
    // at 1.0, and the program has 16 steps.
    const Expected expected[] = {
        {"Bypass", "", 1, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass, 0.0},
        {"In", "", 1, ParameterInfo::kCanAutomate, 1.0},
        {"InputGain", "dB", 0, ParameterInfo::kCanAutomate, 0.5},
        {"OutputGain", "dB", 0, ParameterInfo::kCanAutomate, 0.5},
        {"2nd", "%", 100, ParameterInfo::kCanAutomate, 0.0},
        {"3rd", "%", 100, ParameterInfo::kCanAutomate, 0.0},
        {"Serial", "", 1, ParameterInfo::kCanAutomate, 0.0},
        {"Phase", "", 1, ParameterInfo::kCanAutomate, 0.0},
        {"Meter #0 Left", "dB", 0, ParameterInfo::kIsReadOnly, 0.0},
        {"Meter #0 Right", "dB", 0, ParameterInfo::kIsReadOnly, 0.0},
        {"Meter #1 Left", "dB", 0, ParameterInfo::kIsReadOnly, 0.0},
        {"Meter #1 Right", "dB", 0, ParameterInfo::kIsReadOnly, 0.0},
        {"Program", "", 16, ParameterInfo::kIsProgramChange, 0.0},
    };
    for (int32 i = 0; i < 13; ++i) {
        ParameterInfo info = {};
        ASSERT_EQ(kResultTrue, controller->getParameterInfo(i, info));
        EXPECT_EQ(static_cast<ParamID>(i), info.id);
        EXPECT_EQ(expected[i].title, ascii(info.title));
        EXPECT_EQ(expected[i].units, ascii(info.units));
        EXPECT_EQ(expected[i].steps, info.stepCount) << expected[i].title;
        EXPECT_EQ(expected[i].flags, info.flags) << expected[i].title;
        EXPECT_DOUBLE_EQ(expected[i].defaultNormalized, info.defaultNormalizedValue) << expected[i].title;
    }
}

TEST_F(InstanceTest, SecondInitializeAddsNothing)
{
    // The component refuses a second initialize and keeps one bus each way, while the controller
    // accepts one and keeps its 13 parameters.
    EXPECT_NE(kResultOk, instance->component()->initialize(nullptr));
    EXPECT_EQ(1, instance->component()->getBusCount(kAudio, kInput));
    EXPECT_EQ(1, instance->component()->getBusCount(kAudio, kOutput));
    EXPECT_EQ(kResultOk, instance->controller()->initialize(nullptr));
    EXPECT_EQ(13, instance->controller()->getParameterCount());
}

TEST(Processor, InitializeWithoutContextTwiceAddsTheBusesOnce)
{
    IPluginFactory* factory = module().getFactory();
    const PClassInfo2 processorClass = module().classOfCategory(kVstAudioEffectClass);
    IComponent* component = nullptr;
    ASSERT_EQ(kResultOk, factory->createInstance(processorClass.cid, IComponent::iid, reinterpret_cast<void**>(&component)));
    factory->release();
    // The results are not checked here; what matters is that the buses are added only once.
    component->initialize(nullptr);
    component->initialize(nullptr);
    EXPECT_EQ(1, component->getBusCount(kAudio, kInput));
    EXPECT_EQ(1, component->getBusCount(kAudio, kOutput));
    component->terminate();
    component->release();
}

TEST_F(InstanceTest, BusesSampleSizesAndLatency)
{
    IAudioProcessor* processor = instance->processor();
    EXPECT_EQ(kResultTrue, processor->canProcessSampleSize(kSample32));
    EXPECT_EQ(kResultTrue, processor->canProcessSampleSize(kSample64));
    // Symbolic size 2 is neither 32 nor 64 bit, and it is refused both as a query and in a setup.
    EXPECT_EQ(kResultFalse, processor->canProcessSampleSize(2));
    ProcessSetup bad{kRealtime, 2, 512, 44100.0};
    EXPECT_EQ(kResultFalse, processor->setupProcessing(bad));

    SpeakerArrangement stereo[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
    SpeakerArrangement mono = SpeakerArr::kMono;
    SpeakerArrangement surround = SpeakerArr::k51;
    // Refused arrangements: two input buses, a null input array, and 5.1 on both sides.
    EXPECT_EQ(kResultFalse, processor->setBusArrangements(stereo, 2, stereo, 1));
    EXPECT_EQ(kResultFalse, processor->setBusArrangements(nullptr, 1, stereo, 1));
    EXPECT_EQ(kResultFalse, processor->setBusArrangements(&surround, 1, &surround, 1));
    SpeakerArrangement arrangement = 0;
    ASSERT_EQ(kResultTrue, processor->getBusArrangement(kInput, 0, arrangement));
    EXPECT_EQ(SpeakerArr::kStereo, arrangement);
    // Mono is accepted and renames the input bus "Mono In" with one channel.
    EXPECT_EQ(kResultOk, processor->setBusArrangements(&mono, 1, &mono, 1));
    BusInfo info = {};
    ASSERT_EQ(kResultTrue, instance->component()->getBusInfo(kAudio, kInput, 0, info));
    EXPECT_EQ("Mono In", ascii(info.name));
    EXPECT_EQ(1, info.channelCount);
    // A refused arrangement leaves stereo buses, also when the buses were mono before.
    EXPECT_EQ(kResultFalse, processor->setBusArrangements(&surround, 1, &surround, 1));
    ASSERT_EQ(kResultTrue, instance->component()->getBusInfo(kAudio, kInput, 0, info));
    EXPECT_EQ("Stereo In", ascii(info.name));
    EXPECT_EQ(2, info.channelCount);
    EXPECT_EQ(kResultOk, processor->setBusArrangements(&mono, 1, &mono, 1));
    // Mono in with stereo out is refused, and the output bus then reports two channels.
    EXPECT_EQ(kResultFalse, processor->setBusArrangements(&mono, 1, stereo, 1));
    ASSERT_EQ(kResultTrue, instance->component()->getBusInfo(kAudio, kOutput, 0, info));
    EXPECT_EQ(2, info.channelCount);
    EXPECT_EQ(kResultOk, processor->setBusArrangements(stereo, 1, stereo, 1));
    ASSERT_EQ(kResultTrue, instance->component()->getBusInfo(kAudio, kOutput, 0, info));
    EXPECT_EQ("Stereo Out", ascii(info.name));

    // The latency depends on the setup: 77 samples at 44100 Hz with 512-sample blocks and 57 at
    // 48000 Hz with 1024.
    instance->start(44100.0, 512);
    EXPECT_EQ(77u, processor->getLatencySamples());
    ProcessSetup other{kRealtime, kSample32, 1024, 48000.0};
    // setupProcessing is refused while processing is active and accepted after stop.
    EXPECT_EQ(kResultFalse, processor->setupProcessing(other));
    instance->stop();
    EXPECT_EQ(kResultOk, processor->setupProcessing(other));
    EXPECT_EQ(57u, processor->getLatencySamples());
}

// Each case is one queue for one id, its points added in order, and the plain value the processor
// should store for that id after the block.
struct Automation {
    ParamID id;
    std::vector<double> points;
    float expected;
};

TEST_F(InstanceTest, EveryParameterIsAutomated)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Only a queue's last point counts: for id 2, 0.2 then 0.7 gives 0.7 × 12 - 6 = 2.4. The cases
    // run in order on one instance, so {4, {0.6, nan}} keeps the 1.0 left by the clamped 2.0 case,
    // and the earlier 0.6 is not applied either.
    const Automation cases[] = {
        {1, {0.0}, 0.0f},          {1, {1.0}, 1.0f},          {2, {0.75}, 3.0f},         {2, {0.2, 0.7}, 2.4f},
        {2, {1.5}, 6.0f},          {2, {-1.0}, -6.0f},        {3, {0.25}, -3.0f},        {4, {0.35}, 0.35f},
        {4, {0.2, 0.7}, 0.7f},     {4, {2.0}, 1.0f},          {5, {0.5}, 0.5f},          {6, {1.0}, 1.0f},
        {7, {1.0}, 1.0f},          {4, {0.6, nan}, 1.0f},
    };
    instance->start(44100.0, 512);
    for (const Automation& c : cases) {
        ParameterChanges changes;
        for (double point : c.points)
            changes.add(c.id, point);
        instance->processChanges(&changes);
        const ProcessorState state = decodeProcessorState(instance->processorState());
        // Plain values are stored from id 1 upward at index id - 1; bypass is not among them.
        EXPECT_FLOAT_EQ(c.expected, state.programs[0].values[c.id - 1]) << "id " << c.id << " last " << c.points.back();
    }
}

TEST_F(InstanceTest, BypassAndIgnoredQueues)
{
    instance->start(44100.0, 512);
    const ProcessorState before = decodeProcessorState(instance->processorState());
    ParameterChanges changes;
    // Every one of these queues must be ignored: a meter id, which is read only, ids 13 and 1000
    // beyond the parameters, a null queue, an unreadable queue, and a NaN program value.
    changes.add(kFirstMeterId + 1, 0.9);
    changes.add(13, 0.9);
    changes.add(1000, 0.9);
    changes.addNullQueue();
    changes.add(3, 0.9).setUnreadable(true);
    changes.add(kProgramId, std::numeric_limits<double>::quiet_NaN());
    instance->processChanges(&changes);
    ProcessorState after = decodeProcessorState(instance->processorState());
    EXPECT_EQ(before.programs[0].values, after.programs[0].values);
    EXPECT_EQ(0u, after.currentProgram);

    // Bypass switches on for 1.0 and off for 0.0, and 0.3 already reads as bypassed.
    for (const std::pair<double, bool>& c : {std::make_pair(1.0, true), std::make_pair(0.0, false),
                                             std::make_pair(0.3, true)}) {
        ParameterChanges bypass;
        bypass.add(kBypassId, c.first);
        instance->processChanges(&bypass);
        EXPECT_EQ(c.second, decodeProcessorState(instance->processorState()).bypass) << c.first;
    }
}

TEST_F(InstanceTest, ProgramParameterValues)
{
    instance->start(44100.0, 512);
    // The program is the normalized value times 16, so 0.5 gives 8 and 3/16 gives 3. The cases run
    // in order: 1.0 leaves the 8 set before it, and 0.999 and 2.0 leave the 0 set before them.
    const std::pair<double, uint32_t> cases[] = {{0.5, 8}, {1.0, 8}, {3.0 / 16.0, 3}, {0.0, 0}, {0.999, 0}, {2.0, 0}};
    for (const auto& c : cases) {
        ParameterChanges changes;
        changes.add(kProgramId, c.first);
        instance->processChanges(&changes);
        EXPECT_EQ(c.second, decodeProcessorState(instance->processorState()).currentProgram) << c.first;
    }
}

// The edits a controller's program switch sends, forwarded to the processor in one block in the
// order given.
void forward(TestHost::Instance& instance, const std::vector<TestHost::RecordingComponentHandler::Event>& edits)
{
    ParameterChanges changes;
    for (const auto& edit : edits)
        changes.add(edit.id, edit.value);
    instance.processChanges(&changes);
}

// Each program must keep its own values across switches made from the controller. The echoed edits
// are forwarded once in the order they were sent, with the program last, and once with the program
// moved to the front.
TEST_F(InstanceTest, ProgramSwitchFromTheControllerKeepsEveryProgramsMemory)
{
    instance->start(44100.0, 512);
    IEditController* controller = instance->controller();
    auto& handler = instance->handler();
    auto edit = [&](ParamID id, double value) {
        controller->setParamNormalized(id, value);
        ParameterChanges changes;
        changes.add(id, value);
        instance->processChanges(&changes);
    };
    auto switchTo = [&](uint32_t program, bool programFirst) {
        handler.clear();
        // The program normalized value is program / 16, so program 1 is sent as 0.0625.
        controller->setParamNormalized(kProgramId, program / 16.0);
        auto edits = handler.performed();
        ASSERT_EQ(kProgramId, edits.back().id);
        if (programFirst)
            std::rotate(edits.rbegin(), edits.rbegin() + 1, edits.rend());
        forward(*instance, edits);
    };

    // 0.75 maps to 0.75 × 12 - 6 = +3 dB in program 0.
    edit(2, 0.75);  // A: InputGain +3 dB
    for (bool programFirst : {false, true}) {
        switchTo(1, programFirst);
        edit(2, 0.25);  // B: -3 dB
        edit(4, 0.5);
        switchTo(0, programFirst);
        ProcessorState state = decodeProcessorState(instance->processorState());
        EXPECT_EQ(0u, state.currentProgram);
        // After the round trip program 0 still holds +3 dB and 2nd 0, and program 1 holds -3 dB
        // and 0.5; the echoed values overwrote neither program's memory.
        EXPECT_FLOAT_EQ(3.0f, state.programs[0].values[1]) << programFirst;
        EXPECT_FLOAT_EQ(0.0f, state.programs[0].values[3]) << programFirst;
        EXPECT_FLOAT_EQ(-3.0f, state.programs[1].values[1]) << programFirst;
        EXPECT_FLOAT_EQ(0.5f, state.programs[1].values[3]) << programFirst;

        switchTo(1, programFirst);
        state = decodeProcessorState(instance->processorState());
        EXPECT_EQ(1u, state.currentProgram);
        EXPECT_FLOAT_EQ(3.0f, state.programs[0].values[1]) << programFirst;
        EXPECT_FLOAT_EQ(-3.0f, state.programs[1].values[1]) << programFirst;
        switchTo(0, programFirst);
    }
}

TEST_F(InstanceTest, ProgramEchoAgreesBetweenControllerAndProcessor)
{
    instance->start(44100.0, 512);
    // Values between steps, such as 0.3, which is 4.8 steps, test that both sides choose the same
    // program.
    for (double value : {0.05, 0.3, 0.47, 0.5, 0.9, 0.2}) {
        instance->controller()->setParamNormalized(kProgramId, value);
        ParameterChanges changes;
        changes.add(kProgramId, value);
        instance->processChanges(&changes);
        const uint32_t processorProgram = decodeProcessorState(instance->processorState()).currentProgram;
        const double controllerPlain = instance->controller()->normalizedParamToPlain(
            kProgramId, instance->controller()->getParamNormalized(kProgramId));
        // The cast truncates the controller's plain value before comparing it with the processor's
        // program index.
        EXPECT_EQ(static_cast<uint32_t>(controllerPlain), processorProgram) << value;
    }
}

TEST_F(InstanceTest, StatesRestoreInAFreshInstance)
{
    instance->start(44100.0, 512);
    ParameterChanges changes;
    changes.add(2, 0.75);
    changes.add(5, 0.42);
    changes.add(kBypassId, 1.0);
    // This switches to program 5 inside the same block, and the next block sets OutputGain on
    // program 5 to 0.1 × 12 - 6 = -4.8.
    changes.add(kProgramId, 5.0 / 16.0);
    instance->processChanges(&changes);
    ParameterChanges more;
    more.add(3, 0.1);
    instance->processChanges(&more);
    const std::vector<char> processorBytes = instance->processorState();
    const std::vector<char> controllerBytes = instance->controllerState();

    TestHost::Instance fresh(module());
    ASSERT_EQ(kResultOk, fresh.setProcessorState(processorBytes));
    // The controller takes the processor bytes as its component state first and its own state
    // after them, as a host restores a project.
    ASSERT_EQ(kResultOk, fresh.setControllerComponentState(processorBytes));
    ASSERT_EQ(kResultOk, fresh.setControllerState(controllerBytes));
    // Saving again must give back exactly the bytes that were loaded.
    EXPECT_EQ(processorBytes, fresh.processorState());
    EXPECT_EQ(controllerBytes, fresh.controllerState());

    const ProcessorState state = decodeProcessorState(processorBytes);
    EXPECT_TRUE(state.bypass);
    EXPECT_EQ(5u, state.currentProgram);
    EXPECT_FLOAT_EQ(-4.8f, state.programs[5].values[2]);
    IEditController* controller = fresh.controller();
    EXPECT_DOUBLE_EQ(1.0, controller->getParamNormalized(kBypassId));
    EXPECT_NEAR(0.1, controller->getParamNormalized(3), 1e-6);
    EXPECT_NEAR(0.42, controller->getParamNormalized(5), 0.006);
    EXPECT_NEAR(5.0 / 16.0, controller->getParamNormalized(kProgramId), 1e-9);
}

// A state stream of version 1 and skip 0 around an archive text.
std::vector<char> frame(const std::string& text)
{
    // The header is three uint32 values copied in host byte order, the last being the text length,
    // so the frame is 12 bytes plus the text.
    std::vector<char> bytes(12 + text.size());
    const uint32_t header[3] = {1, 0, static_cast<uint32_t>(text.size())};
    std::memcpy(bytes.data(), header, 12);
    std::memcpy(bytes.data() + 12, text.data(), text.size());
    return bytes;
}

// A version-9 processor state: bypass off, current program 1, program 0 and 1 used.
std::vector<char> version9State()
{
    // This archive text is written by hand; entries 2 to 15 repeat one pattern that the test
    // expects to read back as unused programs.
    std::string text = "22 serialization::archive 9 0 1 0 0 16 0 ";
    text += "0 0 1 7 0 1 3 -1.5 0.5 0.30000001 1 0 ";
    text += "1 7 0 0 -6 6 1 0 0 1 ";
    for (int p = 2; p < 16; ++p)
        text += "0 7 0 0 0 0 0 0 0 0 ";
    text += "\n";
    return frame(text);
}

TEST_F(InstanceTest, Version9StateRestores)
{
    ASSERT_EQ(kResultOk, instance->setProcessorState(version9State()));
    const ProcessorState state = decodeProcessorState(instance->processorState());
    EXPECT_EQ(1u, state.currentProgram);
    EXPECT_EQ((std::vector<float>{1, 3, -1.5f, 0.5f, 0.3f, 1, 0}), state.programs[0].values);
    EXPECT_EQ((std::vector<float>{0, -6, 6, 1, 0, 0, 1}), state.programs[1].values);
    EXPECT_FALSE(state.programs[2].used);

    // The controller reflects the current program 1: In 0 gives 0.0, -6 dB gives 0.0, +6 dB gives
    // 1.0, 2nd at 1 gives 1.0, and Phase at 1 gives 1.0.
    ASSERT_EQ(kResultOk, instance->setControllerComponentState(version9State()));
    IEditController* controller = instance->controller();
    EXPECT_DOUBLE_EQ(0.0, controller->getParamNormalized(1));
    EXPECT_DOUBLE_EQ(0.0, controller->getParamNormalized(2));
    EXPECT_DOUBLE_EQ(1.0, controller->getParamNormalized(3));
    EXPECT_DOUBLE_EQ(1.0, controller->getParamNormalized(4));
    EXPECT_DOUBLE_EQ(1.0, controller->getParamNormalized(7));
    EXPECT_NEAR(1.0 / 16.0, controller->getParamNormalized(kProgramId), 1e-9);
}

TEST_F(InstanceTest, StatesLoadedWhileProcessingTakeOverBetweenBlocks)
{
    // Each state is built in a separate instance with only InputGain set: 1.0 gives +6 dB and 0.0
    // gives -6 dB.
    auto stateWithGain = [](double normalized) {
        TestHost::Instance source(module());
        source.start(44100.0, 512);
        ParameterChanges changes;
        changes.add(2, normalized);
        source.processChanges(&changes);
        return source.processorState();
    };
    const std::vector<char> loud = stateWithGain(1.0);
    const std::vector<char> quiet = stateWithGain(0.0);

    instance->start(44100.0, 512);
    std::atomic<bool> stop{false};
    // The audio thread runs 64-sample blocks without pause, each one setting id 4 to 0.3, until
    // stop is set.
    std::thread audio([&] {
        std::vector<std::vector<float>> in(2, std::vector<float>(64, 0.1f));
        std::vector<std::vector<float>> out(2, std::vector<float>(64, 0.0f));
        while (!stop.load()) {
            ParameterChanges changes;
            changes.add(4, 0.3);
            instance->process(in, out, &changes);
        }
    });
    for (int i = 0; i < 300; ++i) {
        const bool useLoud = i % 2 == 0;
        ASSERT_EQ(kResultOk, instance->setProcessorState(useLoud ? loud : quiet));
        // Each state must read back right after loading, even while blocks run on the other
        // thread.
        EXPECT_FLOAT_EQ(useLoud ? 6.0f : -6.0f, decodeProcessorState(instance->processorState()).programs[0].values[1]);
    }
    stop.store(true);
    audio.join();
    ParameterChanges last;
    last.add(4, 0.3);
    // The last load, at i = 299, is the quiet one, so -6 dB stays; the final block applies 0.3 on
    // top of it.
    instance->processChanges(&last);
    const ProcessorState state = decodeProcessorState(instance->processorState());
    EXPECT_FLOAT_EQ(-6.0f, state.programs[0].values[1]);
    EXPECT_FLOAT_EQ(0.3f, state.programs[0].values[3]);
}

TEST_F(InstanceTest, DamagedStatesAreRefusedAndLeaveTheResetState)
{
    instance->start(44100.0, 512);
    ParameterChanges changes;
    changes.add(2, 1.0);
    changes.add(kBypassId, 1.0);
    instance->processChanges(&changes);
    const std::vector<char> good = instance->processorState();
    const ProcessorState reset = decodeProcessorState(TestHost::Instance(module()).processorState());

    // Every truncated prefix, including the empty one, must be refused by both the processor and
    // the controller.
    for (size_t size = 0; size < good.size(); ++size) {
        ASSERT_EQ(kResultFalse, instance->setProcessorState(std::vector<char>(good.begin(), good.begin() + size))) << size;
        ASSERT_EQ(kResultFalse,
                  instance->setControllerComponentState(std::vector<char>(good.begin(), good.begin() + size)))
            << size;
    }
    // After the refused loads the processor matches a fresh instance: bypass is off and the values
    // are the defaults, so the earlier edits are gone.
    ProcessorState state = decodeProcessorState(instance->processorState());
    EXPECT_FALSE(state.bypass);
    EXPECT_EQ(reset.programs[0].values, state.programs[0].values);

    // A 90-byte state claiming a billion programs.
    std::string text = "22 serialization::archive 9 0 0 0 0 1000000000 0 0 0 1 7 0 1 0 0 0 0 0 0";
    // Padding the text to 78 characters makes 90 bytes together with the 12-byte header.
    text.resize(78, ' ');
    const std::vector<char> bytes = frame(text);
    ASSERT_EQ(90u, bytes.size());
    EXPECT_EQ(kResultFalse, instance->setProcessorState(bytes));
    EXPECT_EQ(kResultFalse, instance->setControllerComponentState(bytes));
    // A null stream is refused.
    EXPECT_EQ(kResultFalse, instance->component()->setState(nullptr));
}

TEST_F(InstanceTest, StateMethodsAnnounceThemselvesOncePerCall)
{
    const std::vector<char> processorBytes = instance->processorState();
    const std::vector<char> controllerBytes = instance->controllerState();
    const std::vector<char> damaged(processorBytes.begin(), processorBytes.begin() + 10);
    // gtest's stdout capture collects what the state methods print between here and
    // GetCapturedStdout.
    testing::internal::CaptureStdout();
    instance->processorState();
    instance->setProcessorState(damaged);
    instance->controllerState();
    instance->setControllerState(damaged);
    instance->setControllerComponentState(damaged);
    // Each call prints its own name exactly once, whether or not the load succeeds.
    EXPECT_EQ("VST3PlugIn::getState\nVST3PlugIn::setState\nVST3Controller::getState\nVST3Controller::setState\n"
              "VST3Controller::setComponentState\n",
              testing::internal::GetCapturedStdout());
}

TEST_F(InstanceTest, ControllerStateMergesLoadedUIValues)
{
    const std::vector<char> saved = instance->controllerState();
    // A state the controller saved itself must load again.
    EXPECT_EQ(kResultOk, instance->setControllerState(saved));
    // This hand-written archive carries two UI values, and loading it must merge them in.
    const std::string text = "22 serialization::archive 9 0 0 2 0 0 0 1 0 0 0 13 OrvekView:2nd 0.5 1 0 13 OrvekView:3rd 0.25";
    const std::vector<char> bytes = frame(text);
    ASSERT_EQ(kResultOk, instance->setControllerState(bytes));
    const std::vector<char> merged = instance->controllerState();
    // The 12-byte frame header is skipped so that only the archive text is searched.
    const std::string mergedText(merged.begin() + 12, merged.end());
    EXPECT_NE(std::string::npos, mergedText.find("OrvekView:2nd"));
    EXPECT_NE(std::string::npos, mergedText.find("OrvekView:3rd"));
    // Dropping the last 30 bytes makes the same state refused.
    EXPECT_EQ(kResultFalse, instance->setControllerState(std::vector<char>(bytes.begin(), bytes.end() - 30)));
}

TEST_F(InstanceTest, HostileBlocksAreSurvived)
{
    instance->start(44100.0, 64);
    ParameterChanges out;
    // No buffers at all.
    ProcessData data;
    // numInputs and numOutputs claim one bus each while the bus arrays stay unset.
    data.numSamples = 32;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.outputParameterChanges = &out;
    EXPECT_EQ(kResultOk, instance->processor()->process(data));

    // Buses with null channel arrays, more channels than buffers, and the other sample size.
    AudioBusBuffers in;
    AudioBusBuffers outBus;
    // The input bus claims 8 channels and the output 2, while the channel arrays are left unset.
    in.numChannels = 8;
    outBus.numChannels = 2;
    data.inputs = &in;
    data.outputs = &outBus;
    EXPECT_EQ(kResultOk, instance->processor()->process(data));
    std::vector<std::vector<double>> inputs(2, std::vector<double>(200, 0.25));
    std::vector<std::vector<double>> outputs(2, std::vector<double>(200, 0.0));
    // These blocks are 64-bit samples, 200 long, beyond the 64-sample maximum set up above.
    EXPECT_EQ(kResultOk, instance->process(inputs, outputs, nullptr, &out));

    // A block longer than the set-up maximum, with one channel's buffer missing.
    std::vector<float> left(1000, 0.5f);
    std::vector<float> outLeft(1000, 0.0f);
    // The second channel's buffers are null on both sides, and 1000 samples exceeds the set-up
    // maximum.
    float* inPointers[2] = {left.data(), nullptr};
    float* outPointers[2] = {outLeft.data(), nullptr};
    in.numChannels = 2;
    in.channelBuffers32 = inPointers;
    outBus.channelBuffers32 = outPointers;
    data.numSamples = 1000;
    data.symbolicSampleSize = kSample32;
    EXPECT_EQ(kResultOk, instance->processor()->process(data));
    // A negative sample count must be survived too.
    data.numSamples = -5;
    EXPECT_EQ(kResultOk, instance->processor()->process(data));
}

TEST_F(InstanceTest, EmptyBlocksApplyChangesButSendNoMeters)
{
    instance->start(44100.0, 512);
    ParameterChanges in;
    in.add(2, 1.0);
    ParameterChanges out;
    // A block without audio still applies the gain change, giving +6 dB, but produces no output
    // queues.
    instance->processChanges(&in, &out);
    EXPECT_EQ(0, out.getParameterCount());
    EXPECT_FLOAT_EQ(6.0f, decodeProcessorState(instance->processorState()).programs[0].values[1]);

    std::vector<std::vector<float>> inputs(1, std::vector<float>(64, 0.0f));
    std::vector<std::vector<float>> outputs(1, std::vector<float>(64, 0.0f));
    instance->stop();
    instance->start(44100.0, 512, kSample32, false);
    instance->process(inputs, outputs, nullptr, &out);
    // After the restart, a one-channel block of 64 samples produces exactly four meter queues,
    // each holding one point.
    ASSERT_EQ(4, out.getParameterCount());
    for (ParamID id = kFirstMeterId; id < kFirstMeterId + 4; ++id) {
        ASSERT_NE(nullptr, out.find(id)) << id;
        ASSERT_EQ(1u, out.find(id)->points().size()) << id;
    }
    // With only one input channel, the first meter's two channels report the same value.
    EXPECT_EQ(out.find(kFirstMeterId)->points()[0].value, out.find(kFirstMeterId + 1)->points()[0].value);
}

}
}
