#pragma once
// A plug-in proxy over the effect's own description without an adapter: every edit the editor sends
// goes to one log ("begin InputGain", "set InputGain 1.5", "end InputGain"), programs are kept as
// the adapters keep them, meters are read from a table, and outside changes are played in by the test.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Kestrix/wrapper/PlugInWrapper.h"

namespace EditorTest {

class FakeParameter : public Brevane::PlugInWrapper::Parameter {
public:
    FakeParameter(std::string name, float value, float minimum, float maximum, std::vector<std::string>* log)
        : name(std::move(name)), m_value(value), m_minimum(minimum), m_maximum(maximum), m_log(log)
    {
    }
    const std::string name;

    float value() override { return m_value; }
    float maximum() override { return m_maximum; }
    float minimum() override { return m_minimum; }
    void beginEdit() override { m_log->push_back("begin " + name); }
    void setValue(float value) override
    {
        m_value = value;
        m_log->push_back("set " + name + " " + format(value));
    }
    void endEdit() override { m_log->push_back("end " + name); }

    // A change from outside (automation, another editor), as an adapter delivers it.
    void playIn(float value)
    {
        m_value = value;
        notifyBeginEdit();
        notifyValueChanged(value);
        notifyEndEdit();
    }
    // Sets the value without telling anyone (a restored state before the editor opens).
    void store(float value) { m_value = value; }

    static std::string format(float value);

private:
    float m_value;
    float m_minimum;
    float m_maximum;
    std::vector<std::string>* m_log;
};

class FakeProxy : public Brevane::PlugInWrapper {
public:
    FakeProxy();

    std::vector<std::string> log;
    unsigned channels = 2;
    float meters[2][2] = {};       // [meter][channel], cleared when read
    std::string failingName;       // parameter() throws for this name
    std::string failingMeter;      // meterIndex() answers -1 for this name
    std::map<std::string, float> storedUiValues; // what the effect holds under "OrvekView:<name>"

    FakeParameter& effectParameter(const std::string& name);
    // The UI value of that key ("OrvekView:2nd"), or null before the editor asked for it.
    FakeParameter* uiValue(const std::string& key);
    // A program switch made elsewhere (host preset menu): parameters stay, observers hear it.
    void selectProgramElsewhere(int program);
    int programRecalls = 0;

    Parameter* parameter(const char* name) override;
    Parameter* uiParameter(const char* group, const char* name, float defaultValue, float minimum,
                           float maximum) override;
    Brevane::PlugIn::VersionInfo version() override { return m_plug_in->version(); }
    void setProgram(int program) override;
    bool isProgramPristine(int program) override { return !m_programs.count(program); }
    void copyCurrentProgramTo(int program) override;
    int currentProgram() override { return m_program; }
    bool isBypassed() override { return false; }
    bool isUninitialized() override { return false; }
    unsigned inputChannelCount() override { return channels; }
    int meterIndex(const char* name) override;
    float readMeter(unsigned meter, unsigned channel) override;

private:
    struct Snapshot {
        std::map<std::string, float> values;
    };
    Snapshot snapshot();
    void recall(const Snapshot& s);

    std::vector<std::unique_ptr<FakeParameter>> m_parameters;
    std::vector<std::unique_ptr<FakeParameter>> m_ui_values;
    std::map<int, Snapshot> m_programs;
    int m_program = 0;
};

}
