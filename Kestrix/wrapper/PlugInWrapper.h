#pragma once
// The editor's format-neutral proxy of one effect instance: parameters found by name, editor-only
// values, programs, bypass and uninitialized state, channel count and level meters, with observers of
// program and bypass changes. Each adapter supplies a subclass; each open editor has its own proxy.
// Everything here runs on the user-interface thread (the main run loop) and takes no lock.

#include <map>
#include <memory>
#include <string>

#include "Kestrix/PlugIn.h"
#include "ui/ControlListener.h"
#include "ui/ObserverList.h"

namespace Brevane {

class Control;

class PlugInWrapper {
public:
    class Parameter;

    class ParameterCallback {
    public:
        virtual void parameterBeginEdit(Parameter*) {}
        virtual void parameterValueChanged(Parameter* parameter, float value) = 0;
        virtual void parameterEndEdit(Parameter*) {}

    protected:
        ~ParameterCallback() = default;
    };

    class ProgramChangedCallback {
    public:
        virtual void programChanged(int program) = 0;

    protected:
        ~ProgramChangedCallback() = default;
    };

    class BypassChangedCallback {
    public:
        virtual void bypassChanged(bool bypassed) = 0;

    protected:
        ~BypassChangedCallback() = default;
    };

    // A handle on one of the effect's meters; lives as long as the proxy.
    class LEDMeter {
    public:
        LEDMeter(PlugInWrapper* wrapper, int index) : m_wrapper(wrapper), m_index(index) {}
        // The channel's peak since this editor last read it; clears it for this editor.
        float read(unsigned channel) { return m_wrapper->readMeter(static_cast<unsigned>(m_index), channel); }
        int index() const { return m_index; }

    private:
        PlugInWrapper* m_wrapper;
        int m_index;
    };

    // A parameter as the editor sees it: a value with bounds that passes edits from its bound controls
    // to the adapter and fans changes from outside out to its observers, then its bound controls,
    // without sending them back.
    class Parameter {
    public:
        Parameter();
        // Unbinds every control; controls and observers are not deleted.
        virtual ~Parameter();
        Parameter(const Parameter&) = delete;
        Parameter& operator=(const Parameter&) = delete;

        virtual float value() = 0;
        virtual float maximum() = 0;
        virtual float minimum() = 0;
        // A user gesture: begin, each new value, end; the adapter sends them to the host and the effect.
        virtual void beginEdit() = 0;
        virtual void setValue(float value) = 0;
        virtual void endEdit() = 0;
        // True when the bound controls must not receive mouse-downs.
        virtual bool consumesMouseDown() { return false; }

        // The control takes the bounds and the value (quietly), then reports its user edits here.
        void attachControl(Control* control);
        void detachControl(Control* control);
        bool isAttached(Control* control) const { return m_controls.contains(control); }
        void addCallback(ParameterCallback* callback) { m_callbacks.add(callback); }
        void removeCallback(ParameterCallback* callback) { m_callbacks.remove(callback); }

        // Changes from outside (host automation, presets, other editors), called by the adapter.
        void notifyBeginEdit();
        void notifyValueChanged(float value);
        void notifyEndEdit();

        class PlugInControlListener : public ControlListener {
        public:
            explicit PlugInControlListener(Parameter* parameter) : m_parameter(parameter) {}
            void controlBeginEdit(Control*) override { m_parameter->beginEdit(); }
            void controlValueChanged(Control*, float value) override { m_parameter->setValue(value); }
            void controlEndEdit(Control*) override { m_parameter->endEdit(); }

        private:
            Parameter* m_parameter;
        };

    private:
        ObserverList<ParameterCallback> m_callbacks;
        ObserverList<Control> m_controls;
        PlugInControlListener m_listener;
    };

    // Makes the proxy's own description with createPlugIn().
    PlugInWrapper();
    virtual ~PlugInWrapper();
    PlugInWrapper(const PlugInWrapper&) = delete;
    PlugInWrapper& operator=(const PlugInWrapper&) = delete;

    // The effect parameter of that name, owned by the proxy; throws std::runtime_error for an unknown name.
    virtual Parameter* parameter(const char* name) = 0;
    // The editor-only value under group ":" name, made on first use from the effect's stored value or
    // the default; owned by the proxy.
    virtual Parameter* uiParameter(const char* group, const char* name, float defaultValue, float minimum,
                                   float maximum) = 0;
    virtual PlugIn::VersionInfo version() = 0;
    virtual void setProgram(int program) = 0;
    virtual bool isProgramPristine(int program) = 0;
    virtual void copyCurrentProgramTo(int program) = 0;
    virtual int currentProgram() = 0;
    virtual bool isBypassed() = 0;
    virtual bool isUninitialized() = 0;
    virtual unsigned inputChannelCount() = 0;
    // Negative when no meter has the name.
    virtual int meterIndex(const char* name) = 0;
    virtual float readMeter(unsigned meter, unsigned channel) = 0;

    // The cached handle of the named meter; throws std::runtime_error `Meter "<name>" not found`.
    LEDMeter* getMeter(const char* name);
    // The effect parameter a control is bound to, or null; editor-only values are not searched.
    Parameter* findParameterForControl(Control* control);

    void addProgramChangedCallback(ProgramChangedCallback* callback) { m_program_callbacks.add(callback); }
    void removeProgramChangedCallback(ProgramChangedCallback* callback) { m_program_callbacks.remove(callback); }
    void addBypassChangedCallback(BypassChangedCallback* callback) { m_bypass_callbacks.add(callback); }
    void removeBypassChangedCallback(BypassChangedCallback* callback) { m_bypass_callbacks.remove(callback); }
    // Fan-outs for the adapters' subclasses, in the order of registration.
    void notifyProgramChanged(int program);
    void notifyBypassChanged(bool bypassed);

protected:
    PlugIn* m_plug_in;

private:
    std::map<std::string, std::unique_ptr<LEDMeter>> m_meters;
    ObserverList<ProgramChangedCallback> m_program_callbacks;
    ObserverList<BypassChangedCallback> m_bypass_callbacks;
};

}
