/*
 * Provides a proxy for the wrapper tests with no effect behind it. FakeWrapper's constructor
 * builds one FakeParameter per parameter of the description, using each default, minimum and
 * maximum, and parameter finds them by name; UI parameters are made on first request under a
 * group:name key and handed out again afterwards. FakeParameter records the editor's begin, set
 * and end calls in sent, so tests can check what reached the effect, while meters come from a
 * fixed 2 by 2 table that each read clears.
 */
#pragma once
// A proxy subclass without an adapter: parameters that log what the editor sends them, and meters
// read from a table. The description comes from the test's own createPlugIn.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Kestrix/wrapper/PlugInWrapper.h"

namespace TestSupport {

class FakeParameter : public Brevane::PlugInWrapper::Parameter {
public:
    FakeParameter(std::string name, float value, float minimum, float maximum)
        : name(std::move(name)), m_value(value), m_minimum(minimum), m_maximum(maximum)
    {
    }
    std::string name;
    std::vector<std::string> sent; // what the editor sent toward the effect

    float value() override { return m_value; }
    float maximum() override { return m_maximum; }
    float minimum() override { return m_minimum; }
    void beginEdit() override { sent.push_back("begin"); }
    void setValue(float value) override
    {
        m_value = value;
        // std::to_string prints six decimals, so setting 0 records "set 0.000000".
        sent.push_back("set " + std::to_string(value));
    }
    void endEdit() override { sent.push_back("end"); }

private:
    float m_value;
    float m_minimum;
    float m_maximum;
};

class FakeWrapper : public Brevane::PlugInWrapper {
public:
    FakeWrapper()
    {
        // m_plug_in comes from the PlugInWrapper base, which is built before this body runs.
        for (int id = 0; id < m_plug_in->parameterCount(); ++id) {
            const auto info = m_plug_in->parameterInfo(static_cast<unsigned>(id));
            m_parameters.push_back(std::make_unique<FakeParameter>(info.m_name, info.m_default, info.m_min, info.m_max));
        }
    }

    int meterIndexCalls = 0;
    float meterValues[2][2] = {{0.25f, 0.5f}, {0.75f, 1.5f}};
    // Owns the UI parameters uiParameter creates, public so tests can inspect them.
    std::vector<std::unique_ptr<FakeParameter>> uiValues;

    FakeParameter& effectParameter(const char* name) { return *static_cast<FakeParameter*>(parameter(name)); }

    Parameter* parameter(const char* name) override
    {
        for (auto& p : m_parameters)
            if (p->name == name)
                return p.get();
        // An unknown name throws instead of returning null.
        throw std::runtime_error("Unknown parameter");
    }
    Parameter* uiParameter(const char* group, const char* name, float defaultValue, float minimum, float maximum) override
    {
        // Group and name are joined with a colon, so OrvekView and 2nd give OrvekView:2nd; a later
        // request with the same key gets the first object and its value and range arguments are
        // ignored.
        const std::string key = std::string(group) + ":" + name;
        for (auto& p : uiValues)
            if (p->name == key)
                return p.get();
        uiValues.push_back(std::make_unique<FakeParameter>(key, defaultValue, minimum, maximum));
        return uiValues.back().get();
    }
    Brevane::PlugIn::VersionInfo version() override { return m_plug_in->version(); }
    void setProgram(int program) override { m_program = program; }
    // Every program reports pristine, and copying a program does nothing.
    bool isProgramPristine(int) override { return true; }
    void copyCurrentProgramTo(int) override {}
    int currentProgram() override { return m_program; }
    bool isBypassed() override { return false; }
    bool isUninitialized() override { return false; }
    unsigned inputChannelCount() override { return 2; }
    int meterIndex(const char* name) override
    {
        // Counted so tests can see whether the proxy caches meter lookups.
        ++meterIndexCalls;
        for (int i = 0; i < m_plug_in->meterCount(); ++i)
            if (std::string(m_plug_in->meterName(i)) == name)
                return i;
        // -1 for a name the description lacks; the tests expect getMeter to throw on it.
        return -1;
    }
    float readMeter(unsigned meter, unsigned channel) override
    {
        // Returns the cell and zeroes it, so a second read of the same cell gives 0.
        const float v = meterValues[meter][channel];
        meterValues[meter][channel] = 0;
        return v;
    }

private:
    std::vector<std::unique_ptr<FakeParameter>> m_parameters;
    // The last program set, 0 until setProgram is called.
    int m_program = 0;
};

}
