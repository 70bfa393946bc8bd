#pragma once
// Parameter queues as a host hands them to a processor: preallocated, so a test can also check that
// the processor adds points to them without the host growing anything.

#include <vector>

#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace Brevane::TestHost {

class ParamValueQueue : public Steinberg::Vst::IParamValueQueue {
public:
    struct Point {
        Steinberg::int32 offset;
        Steinberg::Vst::ParamValue value;
    };

    explicit ParamValueQueue(Steinberg::Vst::ParamID id) : m_id(id) { FUNKNOWN_CTOR }
    virtual ~ParamValueQueue() = default;

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() SMTG_OVERRIDE { return m_id; }
    Steinberg::int32 PLUGIN_API getPointCount() SMTG_OVERRIDE { return static_cast<Steinberg::int32>(m_points.size()); }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) SMTG_OVERRIDE;

    const std::vector<Point>& points() const { return m_points; }
    // A queue that refuses every point read (a host's broken queue).
    void setUnreadable(bool unreadable) { m_unreadable = unreadable; }

    DECLARE_FUNKNOWN_METHODS

private:
    Steinberg::Vst::ParamID m_id;
    std::vector<Point> m_points;
    bool m_unreadable = false;
};

class ParameterChanges : public Steinberg::Vst::IParameterChanges {
public:
    ParameterChanges() { FUNKNOWN_CTOR }
    virtual ~ParameterChanges();

    Steinberg::int32 PLUGIN_API getParameterCount() SMTG_OVERRIDE { return static_cast<Steinberg::int32>(m_queues.size()); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) SMTG_OVERRIDE;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) SMTG_OVERRIDE;

    // Test side: the queue for an id (made when absent) with one more point.
    ParamValueQueue& add(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value, Steinberg::int32 offset = 0);
    // A null entry, as a careless host might hand over.
    void addNullQueue() { m_queues.push_back(nullptr); }
    // The queue for an id, or null.
    ParamValueQueue* find(Steinberg::Vst::ParamID id) const;
    void clear();

    DECLARE_FUNKNOWN_METHODS

private:
    std::vector<ParamValueQueue*> m_queues;
};

}
