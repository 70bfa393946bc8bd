// A small description for the adapter's direct tests: one parameter of each kind, a percent parameter
// with a default other than 0, two meters, and no runtime.
#include "Kestrix/PlugIn.h"

#include <stdexcept>

namespace {

class FakePlugIn final : public Brevane::PlugIn {
public:
    // Category 8 yields the subcategory "Fx|Dynamics" in the factory test.
    int category() const override { return 8; }
    int productId() const override { return 1; }
    const uint8_t* processorClassId() const override
    {
        // The bytes count up from 1. The controller's id at 94 holds the same bytes reversed, so
        // the two class ids differ and their first bytes are 1 and 16.
        static const uint8_t id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        return id;
    }
    const uint8_t* controllerClassId() const override
    {
        static const uint8_t id[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
        return id;
    }
    std::string subtypeCode() const override { return "Fake"; }
    std::string manufacturerCode() const override { return "Test"; }
    std::string productName() const override { return "Fake"; }
    std::string vendorName() const override { return "Tester"; }
    std::string vendorUrl() const override { return "https://example.invalid"; }
    // The factory adds "mailto:" in front of this address.
    std::string vendorEmail() const override { return "fake@example.invalid"; }
    VersionInfo version() const override { return VersionInfo{1, 0, 0, 0, "0000000"}; }
    int parameterCount() const override { return 3; }
    ParameterInfo parameterInfo(unsigned id) const override
    {
        // Switch's last value is 1.0 and Amount's is 0.25, so two parameters have a final value
        // other than 0.
        static const ParameterInfo table[3] = {
            {"Switch", kSwitch, 0.0f, 1.0f, 1.0f},
            {"Gain", kDecibels, -6.0f, 6.0f, 0.0f},
            {"Amount", kPercent, 0.0f, 1.0f, 0.25f},
        };
        // Only ids 0 to 2 exist, matching parameterCount; any larger id throws instead of reading
        // past the table.
        if (id >= 3)
            throw std::runtime_error("Unknown parameter id");
        return table[id];
    }
    int meterCount() const override { return 2; }
    // Every index other than 0 gets "Out", including indices of 2 and above.
    const char* meterName(int index) const override { return index == 0 ? "In" : "Out"; }
    // No instance is made, so no runtime exists behind this description.
    Brevane::PlugInInstance* createInstance(Brevane::PlugInBackend*) const override { return nullptr; }
};

}

Brevane::PlugIn* createPlugIn()
{
    // A new object on the heap is returned; the caller takes it over.
    return new FakePlugIn();
}
