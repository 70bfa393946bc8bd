// Meter values: the mapping between linear peaks and meter parameter values, and the meter texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Kestrix/backends/vst3/VST3Meter.h"
#include "pluginterfaces/base/ustring.h"

namespace Brevane {
namespace {

TEST(MeterValues, MappingTable)
{
    // d is the slice of normalized range above 0.95, the point where a linear peak of 1 sits.
    const float d = 1.0f - 0.95f;
    struct Case {
        float linear;
        float normalized;
    };
    // Up to 1, the mapping is normalized = 0.95 * linear, so 0.5 gives 0.475. Above 1 it is 0.95 +
    // d * (1 - exp(-(linear - 1))), so 2 gives 0.95 + 0.05 * 0.632 = 0.981606, the value checked
    // at 337.
    const Case cases[] = {
        {0.0f, 0.0f}, {0.5f, 0.475f}, {1.0f, 0.95f}, {2.0f, 0.95f + d * (1.0f - expf(-1.0f))},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.normalized, meterNormalized(c.linear)) << c.linear;
        EXPECT_NEAR(c.linear, meterLinear(c.normalized), 1e-5f) << c.linear;
    }
    EXPECT_NEAR(0.981606f, meterNormalized(2.0f), 1e-6f);
    EXPECT_NEAR(3.0f, meterLinear(meterNormalized(3.0f)), 1e-5f);
    // The exponential tail approaches 1 but never passes it, even for very large peaks.
    EXPECT_LE(meterNormalized(1000.0f), 1.0f);
    EXPECT_GT(meterNormalized(1000.0f), 0.999f);
}

TEST(MeterValues, TopOfTheRangeStaysFinite)
{
    // The tail's inverse grows without bound near 1. These checks require every value at the top,
    // up to 1.0 itself, to give a finite peak of at least unity.
    for (float y : {0.99f, 0.999999f, 1.0f}) {
        EXPECT_TRUE(std::isfinite(meterLinear(y))) << y;
        EXPECT_GE(meterLinear(y), 1.0f) << y;
    }
    EXPECT_LE(meterLinear(0.99f), meterLinear(1.0f));
}

// Each UTF-16 unit is narrowed to a char, which is enough for the ASCII texts the meter writes.
std::string meterText(double normalized)
{
    VUMeter meter(STR16("Meter #0 Left"), 8);
    Steinberg::Vst::String128 text = {};
    meter.toString(normalized, text);
    std::string ascii;
    for (int i = 0; text[i]; ++i)
        ascii += static_cast<char>(text[i]);
    return ascii;
}

TEST(MeterValues, Texts)
{
    // 0.95 is full scale and reads 0 dB. Texts keep three significant digits ("-6.00", "-20.0"). A
    // peak of 0.004 already reads as "-oo", the same as 0.
    const std::pair<double, const char*> cases[] = {
        {0.95, "0.00"},
        {0.475, "-6.00"},
        {meterNormalized(0.1f), "-20.0"},
        {meterNormalized(2.0f), "6.00"},
        {0.0, "-oo"},
        {meterNormalized(0.004f), "-oo"},
        {1.0, "38.9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, meterText(c.first)) << c.first;
}

TEST(MeterValues, TextsAreReadAsDecibelsBelowFullScale)
{
    VUMeter meter(STR16("Meter #0 Left"), 8);
    // "6" and "-6" give the same value, since texts are taken as dB below full scale. Leading
    // spaces and a " dB" unit are accepted. 0.501187 is 10^(-6/20).
    const char16_t* texts[] = {u"6", u"-6", u"  -6 dB"};
    for (const char16_t* text : texts) {
        Steinberg::Vst::ParamValue value = -1.0;
        ASSERT_TRUE(meter.fromString(text, value));
        EXPECT_NEAR(meterNormalized(0.501187f), value, 1e-6);
    }
    Steinberg::Vst::ParamValue value = 0.123;
    // When the text fails to parse, value keeps what it held before.
    EXPECT_FALSE(meter.fromString(u"loud", value));
    EXPECT_EQ(0.123, value);
    // The meter is read-only and continuous, with a step count of 0.
    EXPECT_EQ(Steinberg::Vst::ParameterInfo::kIsReadOnly, meter.getInfo().flags);
    EXPECT_EQ(0, meter.getInfo().stepCount);
}

}
}
