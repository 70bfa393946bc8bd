/*
 * Declares the effect's description class and its parameter ids, which serve as indexes into both
 * the parameter table and the runtime's handle array.
 */
#pragma once
// The effect's description: identity, version, seven parameters, two meters. Immutable.

#include "Kestrix/PlugIn.h"

namespace Brevane {

// Parameter ids of the effect, in table order.
enum OrvekParameter : unsigned {
    kParamIn = 0,
    kParamInputGain = 1,
    kParamOutputGain = 2,
    kParamSecond = 3,
    kParamThird = 4,
    kParamSerial = 5,
    kParamPhase = 6,
    // Not a parameter but the count: a new parameter goes before it, with a matching table row.
    kParamCount = 7,
};

// Holds no fields of its own.
class OrvekPlugIn final : public PlugIn {
public:
    int category() const override;
    int productId() const override;
    const uint8_t* processorClassId() const override;
    const uint8_t* controllerClassId() const override;
    std::string subtypeCode() const override;
    std::string manufacturerCode() const override;
    std::string productName() const override;
    std::string vendorName() const override;
    std::string vendorUrl() const override;
    std::string vendorEmail() const override;
    VersionInfo version() const override;
    int parameterCount() const override;
    // Throws std::runtime_error for any id from kParamCount up.
    ParameterInfo parameterInfo(unsigned parameterId) const override;
    int meterCount() const override;
    const char* meterName(int meterIndex) const override;
    PlugInInstance* createInstance(PlugInBackend* backend) const override;
};

}
