#pragma once
// Host-side objects a plug-in talks back to: the host application context, a component handler that
// records every edit, and memory streams.

#include <string>
#include <vector>

#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "public.sdk/source/common/memorystream.h"

namespace Brevane::TestHost {

class HostApplication : public Steinberg::Vst::IHostApplication {
public:
    HostApplication() { FUNKNOWN_CTOR }
    virtual ~HostApplication() = default;

    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID _iid, void** obj) SMTG_OVERRIDE;

    DECLARE_FUNKNOWN_METHODS
};

class RecordingComponentHandler : public Steinberg::Vst::IComponentHandler {
public:
    enum class Kind { begin, perform, end, restart };
    struct Event {
        Kind kind;
        Steinberg::Vst::ParamID id;
        Steinberg::Vst::ParamValue value;
    };

    RecordingComponentHandler() { FUNKNOWN_CTOR }
    virtual ~RecordingComponentHandler() = default;

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) SMTG_OVERRIDE;

    const std::vector<Event>& events() const { return m_events; }
    // The performed edits in order, as a host forwards them to the processor.
    std::vector<Event> performed() const;
    void clear() { m_events.clear(); }

    DECLARE_FUNKNOWN_METHODS

private:
    std::vector<Event> m_events;
};

// Memory streams: one to write into, and one over given bytes to read from.
std::vector<char> streamBytes(Steinberg::MemoryStream& stream);
Steinberg::IPtr<Steinberg::MemoryStream> readStream(const std::vector<char>& bytes);

}
