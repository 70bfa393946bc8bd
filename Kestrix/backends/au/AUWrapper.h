#pragma once
// The proxy one open Audio Unit editor talks to. Parameters go through the host's Audio Unit interface
// (values, gestures and presets through an event listener); UI values, program memories and meters go
// straight to the effect object found through the private properties, with which the proxy registers.
// Everything here runs on the thread whose run loop was current when the proxy was made (the host's
// main thread) and takes no lock.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <AudioToolbox/AudioUnitUtilities.h>
#include <AudioUnit/AudioUnit.h>

#include "Kestrix/backends/au/AUControllerIntf.h"
#include "Kestrix/wrapper/PlugInWrapper.h"

namespace Brevane {

class AUWrapper : public PlugInWrapper, public AUWrapperBase {
public:
    // An Audio Unit parameter, in plug-in units (percent divided by 100).
    class AUWrapperParameter : public Parameter {
    public:
        AUWrapperParameter(AUWrapper* wrapper, uint32_t id, uint32_t unit, std::string name, float minimum,
                           float maximum);

        float value() override { return m_value; }
        float maximum() override { return m_maximum; }
        float minimum() override { return m_minimum; }
        // Published with this parameter and the proxy's listener as the sender, so they never come back here.
        // Once detached only the value changes: the unit closed with its effect.
        void beginEdit() override;
        void setValue(float value) override;
        void endEdit() override;

        // Scale from plug-in units to the unit's (100 for percent).
        float scale() const;
        AudioUnitParameter address() const;

        AUWrapper* m_wrapper;
        float m_maximum;
        float m_minimum;
        float m_value = 0.0f;
        uint32_t m_id;
        uint32_t m_unit;
        std::string m_name;
    };

    // An editor-only value: stored with the effect and passed to the other registered editors.
    class AUWrapperUIParameter : public Parameter {
    public:
        AUWrapperUIParameter(AUWrapper* wrapper, std::string key, float minimum, float maximum, float value);

        float value() override { return m_value; }
        float maximum() override { return m_maximum; }
        float minimum() override { return m_minimum; }
        void beginEdit() override;
        void setValue(float value) override;
        void endEdit() override;

        AUWrapper* m_wrapper;
        std::string m_key;
        float m_maximum;
        float m_minimum;
        float m_value;
    };

    // Joins the running effect of this build behind the unit. Throws std::runtime_error "Cannot get
    // AUPlugIn version" (no version record, or a unit of another product), "Version mismatch" or "Unable
    // to get m_parent"; a proxy that throws has not registered and leaves nothing behind.
    explicit AUWrapper(AudioUnit unit);
    // Unregisters unless detached.
    ~AUWrapper() override;

    Parameter* parameter(const char* name) override;
    Parameter* uiParameter(const char* group, const char* name, float defaultValue, float minimum,
                           float maximum) override;
    PlugIn::VersionInfo version() override { return m_version; }
    // Nothing once detached.
    void setProgram(int program) override;
    bool isProgramPristine(int program) override;
    void copyCurrentProgramTo(int program) override;
    int currentProgram() override { return static_cast<int>(m_program); }
    bool isBypassed() override { return m_bypassed; }
    bool isUninitialized() override { return m_uninitialized; }
    unsigned inputChannelCount() override { return m_input_channels; }
    int meterIndex(const char* name) override;
    // 0 for a channel the effect does not have, and once detached.
    float readMeter(unsigned meter, unsigned channel) override;

    // Called by the effect. The effect goes only when its unit closes, so a detached proxy also stops
    // calling the unit and ignores its events; it keeps working on its cached values.
    void detach() override { m_parent = nullptr; }
    void uiParameterBegin(const std::string& key) override;
    void uiParameterValue(const std::string& key, float value) override;
    void uiParameterEnd(const std::string& key) override;
    void uninitializedChanged(bool uninitialized) override;

    bool isDetached() const { return m_parent == nullptr; }
    // The effect's input channels: the sum over the input elements' stream formats.
    unsigned countInputChannels();

private:
    static void eventCallback(void* refCon, void* object, const AudioUnitEvent* event, UInt64 hostTime,
                              AudioUnitParameterValue value);
    void handleEvent(void* object, const AudioUnitEvent& event, AudioUnitParameterValue value);
    void refreshProgram();
    void refreshBypass();
    void readParameters();
    void subscribe();
    // Disposes the listener, deletes the parameters and leaves the effect; the destructor's work, also
    // used when construction fails.
    void release();
    AUWrapperUIParameter* uiParameterOf(const std::string& key) const;
    // Calls f on every registered editor other than this one.
    template <typename F>
    void forOtherViews(F&& f);
    void broadcastUIBegin(const std::string& key);
    void broadcastUIValue(const std::string& key, float value);
    void broadcastUIEnd(const std::string& key);

    AudioUnit m_audio_unit;
    AUControllerIntf* m_parent = nullptr;
    AUEventListenerRef m_listener = nullptr;
    uint32_t m_program = 0;
    uint32_t m_input_channels = 0;
    bool m_uninitialized = true;
    bool m_bypassed = false;
    std::vector<AUWrapperParameter*> m_parameters;
    std::map<std::string, AUWrapperUIParameter*> m_ui_parameters;
    PlugIn::VersionInfo m_version;
};

}
