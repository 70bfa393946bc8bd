/*
 * Answers every query about the effect from constants (identity codes, version, the parameter
 * table and meter names) and makes a new runtime instance on each call to createInstance.
 */
#include "effect/OrvekPlugIn.h"

#include <stdexcept>

#include "effect/OrvekPlugInInstance.h"

namespace Brevane {

namespace {

// Indexed by OrvekParameter id, so the row order must follow the enum; kParamCount fixes the size,
// and any row left out would be zero-filled.
const PlugIn::ParameterInfo kParameters[kParamCount] = {
    {"In", PlugIn::kSwitch, 0.0f, 1.0f, 1.0f},
    {"InputGain", PlugIn::kDecibels, -6.0f, 6.0f, 0.0f},
    {"OutputGain", PlugIn::kDecibels, -6.0f, 6.0f, 0.0f},
    {"2nd", PlugIn::kPercent, 0.0f, 1.0f, 0.0f},
    {"3rd", PlugIn::kPercent, 0.0f, 1.0f, 0.0f},
    {"Serial", PlugIn::kSwitch, 0.0f, 1.0f, 0.0f},
    {"Phase", PlugIn::kSwitch, 0.0f, 1.0f, 0.0f},
};

// The VST3 class identifiers of the processor and the controller.
const uint8_t kProcessorClassId[16] = {0x4C, 0x6D, 0x76, 0x6F, 0x50, 0x72, 0x6F, 0x63,
                                       0x9A, 0x31, 0x5E, 0x07, 0xB2, 0x44, 0xC8, 0x1D};
const uint8_t kControllerClassId[16] = {0x4C, 0x6D, 0x76, 0x6F, 0x43, 0x74, 0x72, 0x6C,
                                        0x27, 0xE5, 0x90, 0x4B, 0x6A, 0xD3, 0x18, 0xF2};

}

int OrvekPlugIn::category() const { return 8; }
int OrvekPlugIn::productId() const { return 164; }
// Both pointers address file-scope arrays, so they stay valid for the life of the process.
const uint8_t* OrvekPlugIn::processorClassId() const { return kProcessorClassId; }
const uint8_t* OrvekPlugIn::controllerClassId() const { return kControllerClassId; }
std::string OrvekPlugIn::subtypeCode() const { return "Lmvo"; }
std::string OrvekPlugIn::manufacturerCode() const { return "Brvn"; }
std::string OrvekPlugIn::productName() const { return "Lumivo"; }
std::string OrvekPlugIn::vendorName() const { return "Brevane"; }
std::string OrvekPlugIn::vendorUrl() const { return "https://www.brevane.com"; }
std::string OrvekPlugIn::vendorEmail() const { return "support@brevane.com"; }

PlugIn::VersionInfo OrvekPlugIn::version() const
{
    return VersionInfo{1, 3, 8, 0, "5be02f9"};
}

int OrvekPlugIn::parameterCount() const { return kParamCount; }

PlugIn::ParameterInfo OrvekPlugIn::parameterInfo(unsigned parameterId) const
{
    // Ids from kParamCount up throw instead of reading past the table; valid ids return a copy of
    // their row.
    if (parameterId >= kParamCount)
        throw std::runtime_error("Unknown parameter id");
    return kParameters[parameterId];
}

int OrvekPlugIn::meterCount() const { return 2; }

const char* OrvekPlugIn::meterName(int meterIndex) const
{
    // Every index other than 0, negative or past meterCount, gets the second name.
    return meterIndex == 0 ? "In" : "Out";
}

PlugInInstance* OrvekPlugIn::createInstance(PlugInBackend* backend) const
{
    // A new instance per call, holding this description and the backend.
    return new OrvekPlugInInstance(this, backend);
}

}
