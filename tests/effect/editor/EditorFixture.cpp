/*
 * Implements the fake proxy and the base fixture for the editor tests. FakeProxy makes one
 * FakeParameter per parameter of the real effect, all writing to the proxy's shared log, and makes
 * UI values on first request, seeded from storedUiValues. Programs are snapshots of every
 * parameter and UI value, keyed by program number: a switch saves the current one, recalls the
 * target if it was ever saved, then notifies observers. EditorTestBase pins the run loop's clock,
 * writes an update answer, and drives the editor directly through its mouse and timer entry
 * points.
 */
#include "tests/effect/editor/EditorFixture.h"

#include <cstdio>

#include <boost/property_tree/ptree.hpp>

#include "CoreFoundation/CFRunLoopTesting.h"
#include "effect/OrvekPlugIn.h"
#include "tests/support/update_seams/UpdateSeams.h"
#include "update/UpdateFiles.h"

using namespace Brevane;

// The proxies describe the real effect.
PlugIn* createPlugIn() { return new OrvekPlugIn(); }

namespace EditorTest {

std::string FakeParameter::format(float value)
{
    char text[32];
    // %g keeps readings short in the log: 0 gives "set InputGain 0" and 1.5 gives "1.5".
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

FakeProxy::FakeProxy()
{
    for (int id = 0; id < m_plug_in->parameterCount(); ++id) {
        const PlugIn::ParameterInfo info = m_plug_in->parameterInfo(static_cast<unsigned>(id));
        // The log is declared before the parameter lists, so it outlives every parameter that
        // points at it.
        m_parameters.push_back(std::make_unique<FakeParameter>(info.m_name, info.m_default, info.m_min, info.m_max, &log));
    }
}

// parameter() returns only entries of m_parameters or throws, so the cast always holds.
FakeParameter& FakeProxy::effectParameter(const std::string& name) { return *static_cast<FakeParameter*>(parameter(name.c_str())); }

FakeParameter* FakeProxy::uiValue(const std::string& key)
{
    for (auto& p : m_ui_values)
        if (p->name == key)
            return p.get();
    return nullptr;
}

PlugInWrapper::Parameter* FakeProxy::parameter(const char* name)
{
    // Checked before the lookup, so even a real parameter name can be made to throw.
    if (failingName == name)
        throw std::runtime_error(std::string("Unknown parameter ") + name);
    for (auto& p : m_parameters)
        if (p->name == name)
            return p.get();
    throw std::runtime_error(std::string("Unknown parameter ") + name);
}

PlugInWrapper::Parameter* FakeProxy::uiParameter(const char* group, const char* name, float defaultValue, float minimum,
                                                 float maximum)
{
    const std::string key = std::string(group) + ":" + name;
    // A repeated request returns the first object, so storedUiValues is read only once per key.
    if (FakeParameter* p = uiValue(key))
        return p;
    const auto stored = storedUiValues.find(key);
    // With "OrvekView:3rd" stored as 0.25, the value starts at 0.25 instead of the default.
    const float value = stored != storedUiValues.end() ? stored->second : defaultValue;
    m_ui_values.push_back(std::make_unique<FakeParameter>(key, value, minimum, maximum, &log));
    return m_ui_values.back().get();
}

int FakeProxy::meterIndex(const char* name)
{
    if (failingMeter == name)
        return -1;
    for (int i = 0; i < m_plug_in->meterCount(); ++i)
        if (std::string(m_plug_in->meterName(i)) == name)
            return i;
    return -1;
}

float FakeProxy::readMeter(unsigned meter, unsigned channel)
{
    // Out-of-range requests answer 0 and leave the table as it is: with channels at 1, channel 1
    // is never read or cleared.
    if (meter >= 2 || channel >= 2 || channel >= channels)
        return 0;
    const float v = meters[meter][channel];
    // Reading clears the entry, so each reading reaches one tick only and the next tick sees
    // silence.
    meters[meter][channel] = 0;
    return v;
}

FakeProxy::Snapshot FakeProxy::snapshot()
{
    Snapshot s;
    for (auto& p : m_parameters)
        s.values[p->name] = p->value();
    for (auto& p : m_ui_values)
        s.values[p->name] = p->value();
    return s;
}

void FakeProxy::recall(const Snapshot& s)
{
    ++programRecalls;
    for (auto* list : {&m_parameters, &m_ui_values})
        for (auto& p : *list) {
            const auto found = s.values.find(p->name);
            // Only values that differ are played in, so unchanged parameters send no
            // notifications.
            if (found != s.values.end() && found->second != p->value())
                p->playIn(found->second);
        }
}

void FakeProxy::copyCurrentProgramTo(int program)
{
    log.push_back("copy to " + std::to_string(program));
    // Storing a snapshot makes isProgramPristine false for that program.
    m_programs[program] = snapshot();
}

void FakeProxy::setProgram(int program)
{
    log.push_back("program " + std::to_string(program));
    // Logged even when the program is already current, since the switch itself then returns early.
    selectProgramElsewhere(program);
}

void FakeProxy::selectProgramElsewhere(int program)
{
    if (program == m_program)
        return;
    m_programs[m_program] = snapshot();
    m_program = program;
    const auto target = m_programs.find(program);
    // A program never saved leaves every value as it is.
    if (target != m_programs.end())
        recall(target->second);
    notifyProgramChanged(program);
}

void offerUpdate(const std::string& version)
{
    boost::property_tree::ptree answer;
    answer.put("productId", "164");
    answer.put("version", version);
    answer.put("title", "Lumivo " + version);
    answer.put("message", "A new version is available.");
    answer.put("changes", "{\\rtf1 Better.}");
    answer.put("url", "https://example.invalid/lumivo");
    // The id 164 matches the folder whose skip file SetUp deletes.
    ASSERT_TRUE(saveAnswerFile(164, answer));
}

void EditorTestBase::SetUp()
{
    CFRunLoopTestSetClock(1000000.0);
    // An answer that offers nothing keeps each attach from waiting for a missing file.
    offerUpdate("1.3.8");
    std::remove((std::string(getenv("HOME")) + "/Library/Application Support/Brevane/164/swupdate.skip").c_str());
    TestSupport::recordedUpdateDialogs().clear();
}

void EditorTestBase::TearDown()
{
    // The editor leaves while the test clock is still in place.
    close();
    CFRunLoopTestUseSystemClock();
}

void EditorTestBase::open()
{
    editor.reset(createOrvekView(&proxy));
    host.addChild(editor.get());
}

void EditorTestBase::close()
{
    if (editor)
        host.removeChild(editor.get());
    editor.reset();
}

void EditorTestBase::click(float x, float y)
{
    editor->mouseDown(Point(x, y));
    editor->mouseUp(Point(x, y));
}

void EditorTestBase::doubleClick(float x, float y)
{
    click(x, y);
    // One full click, then the second press and release, matching the two edits the tests expect
    // in the log.
    editor->mouseDoubleClick(Point(x, y));
    editor->mouseUp(Point(x, y));
}

void EditorTestBase::drag(float x0, float y0, float x1, float y1)
{
    editor->mouseDown(Point(x0, y0));
    editor->mouseDragged(Point(x1, y1));
    editor->mouseUp(Point(x1, y1));
}

void EditorTestBase::tickAfter(double seconds)
{
    CFRunLoopTestAdvanceClock(seconds);
    // The tick is delivered directly, without turning the run loop; a negative step sets the clock
    // back.
    editor->timerTick();
}

}
