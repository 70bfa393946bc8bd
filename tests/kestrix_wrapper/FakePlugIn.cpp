// A small description for the proxy's tests: three parameters and the meters "In" and "Out".

#include <stdexcept>

#include "Kestrix/PlugIn.h"

namespace {

// A description with no instance behind it: createInstance returns nullptr, so only its metadata,
// parameters and meters can be used.
class FakePlugIn final : public Brevane::PlugIn {
public:
    int category() const override { return 0; }
    int productId() const override { return 1; }
    const uint8_t* processorClassId() const override { return kId; }
    const uint8_t* controllerClassId() const override { return kId; }
    std::string subtypeCode() const override { return "Test"; }
    std::string manufacturerCode() const override { return "Test"; }
    std::string productName() const override { return "Test"; }
    std::string vendorName() const override { return "Test"; }
    std::string vendorUrl() const override { return ""; }
    std::string vendorEmail() const override { return ""; }
    VersionInfo version() const override { return VersionInfo{1, 2, 3, 4, "test"}; }
    int parameterCount() const override { return 3; }
    ParameterInfo parameterInfo(unsigned id) const override
    {
        // Table order is the parameter id: 0 is the In switch defaulting on, 1 is InputGain at 4
        // within -6 to 6, and 2 is a percent from 0 to 1 starting at 0.
        static const ParameterInfo table[] = {
            {"In", kSwitch, 0, 1, 1},
            {"InputGain", kDecibels, -6, 6, 4},
            {"2nd", kPercent, 0, 1, 0},
        };
        // Ids from 3 up throw instead of reading past the table.
        if (id >= 3)
            throw std::runtime_error("Unknown parameter id");
        return table[id];
    }
    int meterCount() const override { return 2; }
    // Any index other than 0 answers Out.
    const char* meterName(int index) const override { return index == 0 ? "In" : "Out"; }
    Brevane::PlugInInstance* createInstance(Brevane::PlugInBackend*) const override { return nullptr; }

private:
    static constexpr uint8_t kId[16] = {};
};

}

// The factory the proxy takes its description from; each call returns a new object that the caller
// owns.
Brevane::PlugIn* createPlugIn() { return new FakePlugIn; }
