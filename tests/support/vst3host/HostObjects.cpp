/*
 * Host-side implementations for VST3 plug-in tests: a host context that only reports a name, a
 * component handler that logs each callback in arrival order, and helpers that copy bytes out of
 * and into memory streams.
 */
#include "tests/support/vst3host/HostObjects.h"

#include "pluginterfaces/base/ustring.h"

namespace Brevane::TestHost {

using namespace Steinberg;
using namespace Steinberg::Vst;

IMPLEMENT_FUNKNOWN_METHODS(HostApplication, IHostApplication, IHostApplication::iid)
IMPLEMENT_FUNKNOWN_METHODS(RecordingComponentHandler, IComponentHandler, IComponentHandler::iid)

tresult PLUGIN_API HostApplication::getName(String128 name)
{
    // Writes the ASCII name into the 128-character buffer the interface gives.
    UString(name, 128).fromAscii("Lumivo test host");
    return kResultOk;
}

// Always refuses and clears obj, so a plug-in asking this host to make objects gets none.
tresult PLUGIN_API HostApplication::createInstance(TUID, TUID, void** obj)
{
    *obj = nullptr;
    return kResultFalse;
}

tresult PLUGIN_API RecordingComponentHandler::beginEdit(ParamID id)
{
    // Every callback appends to the same list, in call order and without locking.
    m_events.push_back(Event{Kind::begin, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::performEdit(ParamID id, ParamValue value)
{
    m_events.push_back(Event{Kind::perform, id, value});
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::endEdit(ParamID id)
{
    m_events.push_back(Event{Kind::end, id, 0.0});
    return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::restartComponent(int32 flags)
{
    // The restart flags are kept in value, with id 0.
    m_events.push_back(Event{Kind::restart, 0, static_cast<ParamValue>(flags)});
    return kResultOk;
}

// A filtered copy; the begin, end and restart entries stay only in events().
std::vector<RecordingComponentHandler::Event> RecordingComponentHandler::performed() const
{
    std::vector<Event> edits;
    for (const Event& event : m_events)
        if (event.kind == Kind::perform)
            edits.push_back(event);
    return edits;
}

std::vector<char> streamBytes(MemoryStream& stream)
{
    const char* data = stream.getData();
    // A stream with nothing written has no data, which gives an empty vector.
    return data ? std::vector<char>(data, data + stream.getSize()) : std::vector<char>();
}

IPtr<MemoryStream> readStream(const std::vector<char>& bytes)
{
    auto stream = owned(new MemoryStream());
    int32 written = 0;
    // An empty vector writes nothing, leaving an empty stream.
    if (!bytes.empty())
        stream->write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
    // Rewinds so the plug-in reads from the first byte.
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    return stream;
}

}
