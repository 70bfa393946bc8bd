#pragma once
// The VST3 parameter identifiers of a description and the conversions that the processor and the
// controller must share, so that audio and editor always agree on a host value.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Kestrix/PlugIn.h"

namespace Brevane {

// Identifier layout: 0 bypass, 1..N parameters, then a left and a right meter parameter per meter,
// then the program parameter.
struct VST3ParameterIds {
    explicit VST3ParameterIds(const PlugIn& plug)
        : parameterCount(static_cast<uint32_t>(std::max(plug.parameterCount(), 0))),
          meterCount(static_cast<uint32_t>(std::max(plug.meterCount(), 0))),
          programCount(static_cast<uint32_t>(std::max(plug.programCount(), 0)))
    {
    }

    static constexpr uint32_t bypass = 0;
    uint32_t firstMeter() const { return parameterCount + 1; }
    uint32_t program() const { return parameterCount + 2 * meterCount + 1; }
    bool isParameter(uint32_t id) const { return id >= 1 && id <= parameterCount; }
    bool isMeter(uint32_t id) const { return id >= firstMeter() && id < program(); }

    uint32_t parameterCount;
    uint32_t meterCount;
    uint32_t programCount;
};

// A host's normalized value made safe to convert: clamped into 0..1; false for NaN, which names nothing.
inline bool sanitizeNormalized(double& value)
{
    if (std::isnan(value))
        return false;
    value = std::min(1.0, std::max(0.0, value));
    return true;
}

// The program a normalized program-parameter value selects: the stepped parameter's own conversion
// (programCount steps), so value k/programCount selects k and 1.0 gives programCount, which names none.
inline uint32_t programFromNormalized(double value, uint32_t programCount)
{
    const double steps = static_cast<double>(programCount);
    return static_cast<uint32_t>(std::min(steps, std::floor(value * (steps + 1.0))));
}

}
