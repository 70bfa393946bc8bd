// The editor as a whole: its frame and children, the toggles, the A/B program comparison, failed
// lookups, and the update offer when it is attached.

#include <string>
#include <vector>

#include "tests/effect/editor/EditorFixture.h"
#include "tests/support/update_seams/UpdateSeams.h"

using namespace Brevane;

namespace EditorTest {

namespace {

using Log = std::vector<std::string>;

constexpr float kToggleY = 95;

class OrvekViewTest : public EditorTestBase {};

TEST_F(OrvekViewTest, FixedFrameChildrenAndOneMeterTimer)
{
    open();
    EXPECT_TRUE(sameRect(editor->frame(), makeRect(0, 0, 305, 383)));
    EXPECT_EQ(editor->parent(), &host);
    // Both sections ask for 0.04 s; the editor passes one request up.
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_TRUE(host.timers[0].on);
    EXPECT_DOUBLE_EQ(host.timers[0].interval, 0.04);
    // Each control is where the editor puts it.
    const struct {
        float x, y;
        Control* control;
    } hits[] = {
        {20, 90, &editor->inToggle()},
        {62, 90, &editor->phaseToggle()},
        {120, 90, &editor->second().toggle()},
        {160, 90, &editor->third().toggle()},
        {220, 90, &editor->serialToggle()},
        {260, 90, &editor->abToggle()},
        {30, 200, &editor->inputGain().slider()},
        {230, 200, &editor->outputGain().slider()},
        {130, 200, &editor->second().slider()},
        {170, 200, &editor->third().slider()},
        {5, 5, nullptr},
    };
    for (const auto& h : hits)
        EXPECT_EQ(editor->controlAt(Point(h.x, h.y)), h.control) << h.x << "," << h.y;
    // The toggles show the effect's values: In is on by default.
    EXPECT_EQ(editor->inToggle().value(), 1.0f);
    EXPECT_EQ(editor->phaseToggle().value(), 0.0f);
}

TEST_F(OrvekViewTest, EveryToggleSendsItsEdit)
{
    open();
    const struct {
        float x;
        Log log;
    } toggles[] = {
        {33, {"begin In", "set In 0", "end In"}},
        {75, {"begin Phase", "set Phase 1", "end Phase"}},
        {231, {"begin Serial", "set Serial 1", "end Serial"}},
        {132,
         {"begin OrvekView:2ndEnable", "set OrvekView:2ndEnable 1", "end OrvekView:2ndEnable", "begin 2nd", "set 2nd 0",
          "end 2nd"}},
        {173,
         {"begin OrvekView:3rdEnable", "set OrvekView:3rdEnable 1", "end OrvekView:3rdEnable", "begin 3rd", "set 3rd 0",
          "end 3rd"}},
        {273, {"copy to 1", "program 1"}},
    };
    for (const auto& t : toggles) {
        clearLog();
        click(t.x, kToggleY);
        EXPECT_EQ(proxy.log, t.log) << t.x;
    }
    EXPECT_EQ(editor->inToggle().value(), 0.0f);
    EXPECT_EQ(editor->phaseToggle().value(), 1.0f);
    EXPECT_EQ(editor->serialToggle().value(), 1.0f);
    EXPECT_EQ(editor->second().toggle().value(), 1.0f);
    EXPECT_EQ(editor->third().toggle().value(), 1.0f);
    EXPECT_EQ(editor->abToggle().value(), 1.0f);

    // A release outside the toggle changes nothing.
    clearLog();
    drag(33, kToggleY, 33, 300);
    EXPECT_TRUE(proxy.log.empty());
    EXPECT_EQ(editor->inToggle().value(), 0.0f);

    // Outside changes move the bound toggles without sending anything back.
    proxy.effectParameter("Phase").playIn(0);
    proxy.effectParameter("In").playIn(1);
    EXPECT_EQ(editor->phaseToggle().value(), 0.0f);
    EXPECT_EQ(editor->inToggle().value(), 1.0f);
    EXPECT_TRUE(proxy.log.empty());
}

TEST_F(OrvekViewTest, ABComparesProgramsAAndB)
{
    proxy.effectParameter("InputGain").store(2.0f);
    open();
    clearLog();
    EXPECT_EQ(editor->abToggle().value(), 0.0f);
    const float abX = 273;

    // B was never used: it starts as a copy of A, so the sound does not change.
    click(abX, kToggleY);
    EXPECT_EQ(proxy.log, (Log{"copy to 1", "program 1"}));
    EXPECT_EQ(proxy.currentProgram(), 1);
    EXPECT_EQ(proxy.effectParameter("InputGain").value(), 2.0f);

    // Change B, go back to A: A's settings return, B's stay in B.
    proxy.effectParameter("InputGain").playIn(-3.0f);
    clearLog();
    click(abX, kToggleY);
    EXPECT_EQ(proxy.log, (Log{"program 0"}));
    EXPECT_EQ(editor->abToggle().value(), 0.0f);
    EXPECT_EQ(proxy.effectParameter("InputGain").value(), 2.0f);
    EXPECT_EQ(editor->inputGain().slider().value(), 2.0f);
    EXPECT_EQ(editor->inputGain().valueText().text(), "2.0");
    clearLog();
    click(abX, kToggleY);
    EXPECT_EQ(proxy.log, (Log{"program 1"}));
    EXPECT_EQ(proxy.effectParameter("InputGain").value(), -3.0f);
}

TEST_F(OrvekViewTest, ProgramChangesMadeElsewhereMoveTheABToggleOnly)
{
    open();
    clearLog();
    proxy.selectProgramElsewhere(1);
    EXPECT_EQ(editor->abToggle().value(), 1.0f);
    // "E" from the host's preset menu: the toggle shows off, a click selects B, the next one A.
    proxy.selectProgramElsewhere(4);
    EXPECT_EQ(editor->abToggle().value(), 0.0f);
    EXPECT_TRUE(proxy.log.empty());
    click(273, kToggleY);
    EXPECT_EQ(proxy.log, (Log{"program 1"}));
    clearLog();
    click(273, kToggleY);
    EXPECT_EQ(proxy.log, (Log{"program 0"}));

    // An editor opened while B is current shows it.
    close();
    proxy.selectProgramElsewhere(1);
    open();
    EXPECT_EQ(editor->abToggle().value(), 1.0f);
}

TEST_F(OrvekViewTest, AFailedLookupBindsNothing)
{
    for (const char* missing : {"meter In", "InputGain", "meter Out", "2nd", "3rd", "Phase", "Serial", "In"}) {
        FakeProxy effect;
        if (std::string(missing).rfind("meter ", 0) == 0)
            effect.failingMeter = missing + 6;
        else
            effect.failingName = missing;
        EXPECT_THROW(delete createOrvekView(&effect), std::runtime_error) << missing;
        // Nothing the failed editor left may be called back: every fan-out reaches live objects only
        // (the sanitizer build catches a dangling control or observer here).
        for (const char* name : {"In", "InputGain", "OutputGain", "2nd", "3rd", "Serial", "Phase"})
            if (effect.failingName != name)
                effect.effectParameter(name).playIn(1);
        effect.notifyProgramChanged(1);
        EXPECT_TRUE(effect.log.empty()) << missing;
    }
    try {
        FakeProxy effect;
        effect.failingMeter = "Out";
        delete createOrvekView(&effect);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Meter \"Out\" not found");
    }
}

TEST_F(OrvekViewTest, ClosedEditorLeavesNothingBehind)
{
    open();
    close();
    for (const char* name : {"In", "InputGain", "OutputGain", "2nd", "3rd", "Serial", "Phase"})
        proxy.effectParameter(name).playIn(1);
    proxy.uiValue("OrvekView:2ndEnable")->playIn(0);
    proxy.notifyProgramChanged(3);
    EXPECT_TRUE(host.child() == nullptr);
}

TEST_F(OrvekViewTest, AttachingOffersANewerVersion)
{
    open();
    EXPECT_TRUE(TestSupport::recordedUpdateDialogs().empty());
    close();

    offerUpdate("1.3.9");
    open();
    ASSERT_EQ(TestSupport::recordedUpdateDialogs().size(), 1u);
    const TestSupport::UpdateDialogCall& call = TestSupport::recordedUpdateDialogs()[0];
    EXPECT_EQ(call.productId, 164);
    EXPECT_EQ(call.version, "1.3.9");
    EXPECT_EQ(call.title, "Lumivo 1.3.9");
    EXPECT_EQ(call.message, "A new version is available.");
    EXPECT_EQ(call.releaseNotes, "{\\rtf1 Better.}");
    EXPECT_EQ(call.url, "https://example.invalid/lumivo");
}

}

}
