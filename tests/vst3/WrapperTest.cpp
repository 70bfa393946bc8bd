// The editors' proxies driven with the edit controller over a small description: lookups, meter peaks,
// edits to the host and to the other editors, values from the host, UI values and restored states.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Kestrix/backends/vst3/VST3Controller.h"
#include "Kestrix/backends/vst3/VST3Wrapper.h"
#include "public.sdk/source/common/memorystream.h"
#include "tests/support/vst3host/HostObjects.h"

namespace Brevane {
namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using Kind = TestHost::RecordingComponentHandler::Kind;

// Identifiers of the small description: 1 Switch, 2 Gain (dB), 3 Amount (percent), meters 4..7, program 8.
constexpr ParamID kAmountId = 3;
// Meters take 4 to 7 here; the tests use 4 + 1 for meter 0's right cell.
constexpr ParamID kFirstMeterId = 4;
constexpr ParamID kProgramId = 8;
// The key under which uiParameter("OrvekView", "2nd", ...) stores its value in the controller's UI
// values, as the restore test reads it back by this name.
const char* const kKey = "OrvekView:2nd";

// What one editor hears from its proxy, as text lines.
class Recorder : public PlugInWrapper::ParameterCallback,
                 public PlugInWrapper::ProgramChangedCallback,
                 public PlugInWrapper::BypassChangedCallback {
public:
    void parameterBeginEdit(PlugInWrapper::Parameter*) override { lines.push_back("begin"); }
    void parameterValueChanged(PlugInWrapper::Parameter*, float value) override
    {
        // std::to_string prints six decimals, so 0.4f becomes "value 0.400000"; edit() builds
        // expected lines the same way so they compare exactly.
        lines.push_back("value " + std::to_string(value));
    }
    void parameterEndEdit(PlugInWrapper::Parameter*) override { lines.push_back("end"); }
    void programChanged(int program) override { lines.push_back("program " + std::to_string(program)); }
    void bypassChanged(bool bypassed) override { lines.push_back(bypassed ? "bypass on" : "bypass off"); }

    std::vector<std::string> lines;
};

std::vector<std::string> edit(float value)
{
    return {"begin", "value " + std::to_string(value), "end"};
}

class WrapperTest : public ::testing::Test {
protected:
    // The controller goes into an IPtr and gets the recording handler, then two wrappers are made
    // and registered so edits and host values reach them; TearDown unregisters each before
    // destroying it, then detaches the handler and terminates.
    void SetUp() override
    {
        controller = owned(static_cast<IEditController*>(VST3Controller::createInstance(nullptr)));
        ASSERT_TRUE(controller);
        ASSERT_EQ(kResultOk, controller->initialize(&host));
        controller->setComponentHandler(&handler);
        for (auto& w : wrappers) {
            w = std::make_unique<VST3Wrapper>(&self());
            self().registerWrapper(w.get());
        }
    }
    void TearDown() override
    {
        for (auto& w : wrappers) {
            self().unregisterWrapper(w.get());
            w.reset();
        }
        controller->setComponentHandler(nullptr);
        controller->terminate();
    }
    VST3Controller& self() { return *static_cast<VST3Controller*>(controller.get()); }

    // A processor state of the small description whose current program is the given one.
    std::vector<char> processorStateWithProgram(uint32_t program)
    {
        ProcessorState state;
        state.currentProgram = program;
        // Sixteen unused programs of three values; program 0 and the chosen one are then marked
        // used, which is program 0 alone when program is 0.
        state.programs.resize(16, ProgramMemory{false, {1.0f, 0.0f, 0.25f}});
        state.programs[0].used = state.programs[program].used = true;
        return frame([&](std::string& text) { return writeProcessorArchive(state, text); });
    }
    std::vector<char> controllerStateWith(const std::string& key, float value)
    {
        UIValueMaps maps(16);
        maps[0][key] = value;
        return frame([&](std::string& text) { return writeUIValuesArchive(maps, text); });
    }
    template <typename F>
    std::vector<char> frame(F write)
    {
        std::string text;
        EXPECT_TRUE(write(text));
        MemoryStream stream;
        EXPECT_TRUE(writeStateFrame(&stream, text));
        return TestHost::streamBytes(stream);
    }

    TestHost::HostApplication host;
    TestHost::RecordingComponentHandler handler;
    IPtr<IEditController> controller;
    std::unique_ptr<VST3Wrapper> wrappers[2];
};

TEST_F(WrapperTest, ParametersAndMetersAreFoundByName)
{
    VST3Wrapper& w = *wrappers[0];
    PlugInWrapper::Parameter* amount = w.parameter("Amount");
    EXPECT_EQ(static_cast<VST3Wrapper::VST3Parameter*>(amount)->info().m_kind, PlugIn::kPercent);
    EXPECT_FLOAT_EQ(0.25f, amount->value());
    EXPECT_FLOAT_EQ(-6.0f, w.parameter("Gain")->minimum());
    EXPECT_FLOAT_EQ(6.0f, w.parameter("Gain")->maximum());
    // An unknown name, an empty one and a null pointer all throw runtime_error with the same
    // message.
    for (const char* name : {"2nd", "", static_cast<const char*>(nullptr)}) {
        try {
            w.parameter(name);
            ADD_FAILURE() << "no throw";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ("Unknown parameter!", e.what());
        }
    }
    // Meters are numbered by their position, In 0 and Out 1; a parameter name or null gives -1,
    // and getMeter throws for it.
    EXPECT_EQ(0, w.meterIndex("In"));
    EXPECT_EQ(1, w.meterIndex("Out"));
    EXPECT_EQ(-1, w.meterIndex("Gain"));
    EXPECT_EQ(-1, w.meterIndex(nullptr));
    EXPECT_THROW(w.getMeter("Gain"), std::runtime_error);
    EXPECT_EQ(2u, w.inputChannelCount());
    EXPECT_FALSE(w.isUninitialized());
}

TEST_F(WrapperTest, MeterPeaksFoldByMaximumAndClearOnRead)
{
    VST3Wrapper& w = *wrappers[0];
    // Two updates fold to their maximum, 0.5, and the first read hands it out and clears the cell
    // to 0.
    w.updateMeter(0, 1, 0.5f);
    w.updateMeter(0, 1, 0.3f);
    EXPECT_FLOAT_EQ(0.5f, w.readMeter(0, 1));
    EXPECT_FLOAT_EQ(0.0f, w.readMeter(0, 1));
    w.updateMeter(1, 1, 0.25f);
    EXPECT_FLOAT_EQ(0.25f, w.readMeter(1, 7)); // any channel past 0 reads the right cell
    EXPECT_FLOAT_EQ(0.0f, w.readMeter(1, 0));

    // Indices from outside the description are ignored, never used to reach past the cells.
    w.updateMeter(2, 0, 1.0f);
    w.updateMeter(0xFFFFFFFFu, 1, 1.0f);
    EXPECT_FLOAT_EQ(0.0f, w.readMeter(2, 0));
    EXPECT_FLOAT_EQ(0.0f, w.readMeter(0xFFFFFFFFu, 1));

    // Meter values from the host reach every editor's own cells.
    EXPECT_EQ(kResultOk, controller->setParamNormalized(kFirstMeterId + 1, 0.95));
    for (auto& proxy : wrappers) {
        EXPECT_GE(proxy->readMeter(0, 1), 1.0f);
        EXPECT_FLOAT_EQ(0.0f, proxy->readMeter(0, 0));
    }
}

TEST_F(WrapperTest, AnEditReachesTheHostAndTheOtherEditorsOnly)
{
    Recorder first, second;
    wrappers[0]->parameter("Amount")->addCallback(&first);
    wrappers[1]->parameter("Amount")->addCallback(&second);
    PlugInWrapper::Parameter* amount = wrappers[0]->parameter("Amount");
    // One gesture: the host sees begin, perform and end for Amount's identifier with 0.35, the
    // controller holds it, and only the other editor's recorder hears it, since the editing proxy
    // does not echo to itself.
    amount->beginEdit();
    amount->setValue(0.35f);
    amount->endEdit();

    ASSERT_EQ(3u, handler.events().size());
    EXPECT_EQ(Kind::begin, handler.events()[0].kind);
    EXPECT_EQ(Kind::perform, handler.events()[1].kind);
    EXPECT_EQ(Kind::end, handler.events()[2].kind);
    for (const auto& e : handler.events())
        EXPECT_EQ(kAmountId, e.id);
    EXPECT_NEAR(0.35, handler.events()[1].value, 1e-6);
    EXPECT_NEAR(0.35, controller->getParamNormalized(kAmountId), 1e-6);
    // currentValues is indexed by identifier minus one, so Amount, identifier 3, sits at index 2.
    EXPECT_FLOAT_EQ(0.35f, (*self().currentValues())[kAmountId - 1]);
    EXPECT_FLOAT_EQ(0.35f, wrappers[1]->parameter("Amount")->value());
    EXPECT_TRUE(first.lines.empty());
    EXPECT_EQ(edit(0.35f), second.lines);

    // A proxy that left the controller hears nothing more.
    self().unregisterWrapper(wrappers[1].get());
    second.lines.clear();
    amount->setValue(0.5f);
    EXPECT_TRUE(second.lines.empty());
}

TEST_F(WrapperTest, HostValuesReachEveryEditorInPlugInUnits)
{
    Recorder amount, gain, program;
    wrappers[0]->parameter("Amount")->addCallback(&amount);
    wrappers[1]->parameter("Gain")->addCallback(&gain);
    wrappers[1]->addProgramChangedCallback(&program);
    wrappers[1]->addBypassChangedCallback(&program);

    EXPECT_EQ(kResultOk, controller->setParamNormalized(kAmountId, 0.4));
    EXPECT_EQ(edit(0.4f), amount.lines);
    // Gain spans -6 to 6 dB, so normalized 0.75 is -6 + 0.75 × 12 = 3 dB in the editor.
    EXPECT_EQ(kResultOk, controller->setParamNormalized(2, 0.75));
    EXPECT_EQ(edit(3.0f), gain.lines);
    amount.lines.clear();
    // A meter identifier and the bypass identifier fed to parameterChanged produce nothing on
    // Amount's callbacks.
    wrappers[0]->parameterChanged(kFirstMeterId, 1.0);
    wrappers[0]->parameterChanged(0, 1.0);
    EXPECT_TRUE(amount.lines.empty());

    // Normalized 0.3 on the bypass identifier switches bypass on and is reported once to the
    // bypass callback.
    EXPECT_EQ(kResultOk, controller->setParamNormalized(0, 0.3));
    EXPECT_TRUE(wrappers[1]->isBypassed());
    EXPECT_EQ(std::vector<std::string>{"bypass on"}, program.lines);

    // An editor's program request goes to the host and comes back to every editor.
    program.lines.clear();
    handler.clear();
    EXPECT_TRUE(wrappers[0]->isProgramPristine(2));
    // setProgram goes out to the host first as a program-identifier event and comes back to every
    // proxy, so the other proxy's current program becomes 2 and program 2 is no longer pristine.
    wrappers[0]->setProgram(2);
    EXPECT_EQ(2, wrappers[1]->currentProgram());
    EXPECT_FALSE(wrappers[0]->isProgramPristine(2));
    ASSERT_FALSE(handler.events().empty());
    EXPECT_EQ(kProgramId, handler.events().front().id);
    EXPECT_EQ("program 2", program.lines.back());
    handler.clear();
    // Programs outside 0 to 15 send nothing and leave the current program at 2.
    wrappers[0]->setProgram(-1);
    wrappers[0]->setProgram(16);
    EXPECT_TRUE(handler.events().empty());
    EXPECT_EQ(2, wrappers[0]->currentProgram());
}

TEST_F(WrapperTest, UIValuesAreSharedBetweenEditorsAndKeptAfterARestore)
{
    PlugInWrapper::Parameter* first = wrappers[0]->uiParameter("OrvekView", "2nd", 0.5f, 0.0f, 1.0f);
    // The same view and name give the same object, and the first default, 0.5, stays; later
    // defaults, including another proxy's 0.2, are ignored once a value exists.
    EXPECT_EQ(first, wrappers[0]->uiParameter("OrvekView", "2nd", 0.1f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(0.5f, first->value());
    first->setValue(0.7f);
    PlugInWrapper::Parameter* second = wrappers[1]->uiParameter("OrvekView", "2nd", 0.2f, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(0.7f, second->value());

    Recorder heard;
    second->addCallback(&heard);
    first->beginEdit();
    first->setValue(0.6f);
    first->endEdit();
    EXPECT_EQ(edit(0.6f), heard.lines);
    EXPECT_FLOAT_EQ(0.6f, second->value());
    EXPECT_TRUE(handler.events().empty()); // UI values never reach the host

    // A restored state makes a program current whose UI map lacks the key: an edit there is still kept.
    ASSERT_EQ(kResultOk, controller->setComponentState(TestHost::readStream(processorStateWithProgram(3))));
    ASSERT_EQ(3u, self().currentProgram());
    ASSERT_EQ(0u, self().currentUIValues()->count(kKey));
    first->setValue(0.9f);
    EXPECT_FLOAT_EQ(0.9f, self().currentUIValues()->at(kKey));
    MemoryStream saved;
    ASSERT_EQ(kResultOk, controller->getState(&saved));
    UIValueMaps maps;
    std::string text;
    // Writing left the stream's position at its end, so it is rewound before the frame is read
    // back.
    saved.seek(0, IBStream::kIBSeekSet, nullptr);
    ASSERT_TRUE(readStateFrame(&saved, text));
    ASSERT_TRUE(readUIValuesArchive(text, maps));
    EXPECT_FLOAT_EQ(0.9f, maps.at(3).at(kKey));
}

TEST_F(WrapperTest, UIValuesFromALoadedStateStayInsideTheirBounds)
{
    struct Case {
        float loaded;
        float shown;
    };
    // Loaded values of 5 and -3 are clamped to the parameter's 0 to 1 bounds; 0.25 is inside and
    // shown as is.
    for (const Case& c : {Case{5.0f, 1.0f}, Case{-3.0f, 0.0f}, Case{0.25f, 0.25f}}) {
        VST3Wrapper open(&self());
        self().registerWrapper(&open);
        PlugInWrapper::Parameter* existing = open.uiParameter("OrvekView", "2nd", 0.5f, 0.0f, 1.0f);
        Recorder heard;
        existing->addCallback(&heard);
        // The restore announces the clamped value to an open editor as one whole begin, value, end
        // edit.
        ASSERT_EQ(kResultOk, controller->setState(TestHost::readStream(controllerStateWith(kKey, c.loaded))));
        EXPECT_FLOAT_EQ(c.shown, existing->value()) << c.loaded;
        EXPECT_EQ(edit(c.shown), heard.lines) << c.loaded;

        // An editor opened after the restore starts inside the bounds too.
        VST3Wrapper later(&self());
        EXPECT_FLOAT_EQ(c.shown, later.uiParameter("OrvekView", "2nd", 0.5f, 0.0f, 1.0f)->value()) << c.loaded;
        // Unregistered before open goes out of scope at the end of the iteration.
        self().unregisterWrapper(&open);
    }
}

}
}
