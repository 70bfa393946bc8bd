#pragma once
// The proxy one open VST3 editor talks to. It holds no copy of the effect's values: parameters and UI
// values live in the edit controller. It turns the editor's edits into host edits through the controller,
// passes them on to the other open editors of the same controller, and keeps this editor's meter peaks.
// Everything here runs on the host's user-interface thread and takes no lock.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Kestrix/wrapper/PlugInWrapper.h"

namespace Brevane {

class VST3Controller;

class VST3Wrapper : public PlugInWrapper {
public:
    // An effect parameter, identifier 1..N, in the plug-in's own units.
    class VST3Parameter : public Parameter {
    public:
        VST3Parameter(VST3Wrapper* wrapper, uint32_t id);

        float value() override;
        float maximum() override { return m_info.m_max; }
        float minimum() override { return m_info.m_min; }
        void beginEdit() override;
        void setValue(float value) override;
        void endEdit() override;

        const PlugIn::ParameterInfo& info() const { return m_info; }

    private:
        VST3Wrapper* m_wrapper;
        uint32_t m_id;
        PlugIn::ParameterInfo m_info;
    };

    // An editor-only value: kept per program in the controller's UI maps, never sent to the host.
    class VST3UIParameter : public Parameter {
    public:
        // The value is kept inside the bounds.
        VST3UIParameter(VST3Wrapper* wrapper, std::string key, float minimum, float maximum, float value);

        float value() override { return m_value; }
        float maximum() override { return m_max; }
        float minimum() override { return m_min; }
        void beginEdit() override;
        void setValue(float value) override;
        void endEdit() override;

        // Values taken from the controller's maps come from saved states: kept inside the bounds.
        float bounded(float value) const;
        // A value from outside: stored and shown without being sent back.
        void receive(float value);

    private:
        VST3Wrapper* m_wrapper;
        std::string m_key;
        float m_min;
        float m_max;
        float m_value;
    };

    // Throws std::runtime_error when no description can be made. Registration is the view's.
    explicit VST3Wrapper(VST3Controller* controller);
    ~VST3Wrapper() override;

    Parameter* parameter(const char* name) override;
    Parameter* uiParameter(const char* group, const char* name, float defaultValue, float minimum,
                           float maximum) override;
    PlugIn::VersionInfo version() override;
    void setProgram(int program) override;
    bool isProgramPristine(int program) override;
    void copyCurrentProgramTo(int program) override;
    int currentProgram() override;
    bool isBypassed() override;
    bool isUninitialized() override { return false; }
    unsigned inputChannelCount() override { return 2; }
    int meterIndex(const char* name) override;
    // Channel 0 reads the left cell, any other channel the right one; a meter the effect lacks reads 0.
    float readMeter(unsigned meter, unsigned channel) override;

    // Called by the controller: a meter value folded in by maximum (unknown meters ignored), a host
    // value of parameter identifier 1..N in plain units, and a UI value of the current program.
    void updateMeter(unsigned meter, unsigned channel, float value);
    void parameterChanged(uint32_t id, double plain);
    void uiValueChanged(const std::string& key, float value);

    VST3Controller* controller() const { return m_controller; }

private:
    // The proxy's parameter object for an identifier or a key, or null.
    VST3Parameter* parameterForId(uint32_t id) const;
    VST3UIParameter* uiParameterForKey(const std::string& key) const;
    // Calls f on every other proxy registered with the same controller, in order of registration.
    template <typename F>
    void forOthers(F&& f);

    struct MeterPeaks {
        float left = 0.0f;
        float right = 0.0f;
    };

    VST3Controller* m_controller;
    std::vector<VST3Parameter*> m_parameters;
    std::map<std::string, VST3UIParameter*> m_ui_parameters;
    std::vector<MeterPeaks> m_meter_peaks;
};

}
