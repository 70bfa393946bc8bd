/*
 * Host-side parameter queues for VST3 processors. ParameterChanges owns and deletes its
 * ParamValueQueue entries and may hold null entries. Both a processor (through addParameterData
 * and addPoint) and a test (through add) extend them, and find and getParameterData read them
 * back.
 */
#include "tests/support/vst3host/HostParameterChanges.h"

namespace Brevane::TestHost {

using namespace Steinberg;
using namespace Steinberg::Vst;

IMPLEMENT_FUNKNOWN_METHODS(ParamValueQueue, IParamValueQueue, IParamValueQueue::iid)
IMPLEMENT_FUNKNOWN_METHODS(ParameterChanges, IParameterChanges, IParameterChanges::iid)

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    // An unreadable queue fails every read even though its points stay visible through points().
    if (m_unreadable || index < 0 || index >= getPointCount())
        return kResultFalse;
    sampleOffset = m_points[index].offset;
    value = m_points[index].value;
    return kResultOk;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    // The count before the push equals the new point's index; points are neither sorted by offset
    // nor checked for duplicates.
    index = getPointCount();
    m_points.push_back(Point{sampleOffset, value});
    return kResultOk;
}

ParameterChanges::~ParameterChanges()
{
    // The queues are owned here and deleted with the object.
    clear();
}

IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index)
{
    // A null entry from addNullQueue is returned as null.
    return index >= 0 && index < getParameterCount() ? m_queues[index] : nullptr;
}

IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    for (size_t i = 0; i < m_queues.size(); ++i) {
        // Null entries are skipped, and an id already present reuses its queue, so each id has at
        // most one queue.
        if (m_queues[i] && m_queues[i]->getParameterId() == id) {
            index = static_cast<int32>(i);
            return m_queues[i];
        }
    }
    index = getParameterCount();
    m_queues.push_back(new ParamValueQueue(id));
    return m_queues.back();
}

ParamValueQueue& ParameterChanges::add(ParamID id, ParamValue value, int32 offset)
{
    int32 index = 0;
    // The cast holds because every non-null entry is a ParamValueQueue created in
    // addParameterData.
    auto* queue = static_cast<ParamValueQueue*>(addParameterData(id, index));
    int32 point = 0;
    queue->addPoint(offset, value, point);
    return *queue;
}

ParamValueQueue* ParameterChanges::find(ParamID id) const
{
    for (ParamValueQueue* queue : m_queues)
        if (queue && queue->getParameterId() == id)
            return queue;
    return nullptr;
}

void ParameterChanges::clear()
{
    // Deleting the null entries does nothing.
    for (ParamValueQueue* queue : m_queues)
        delete queue;
    m_queues.clear();
}

}
