/*
 * Converts linear peak levels to meter parameter values and back, and shows and parses those
 * values in decibels. VUMeter's toString and fromString both go through meterLinear and
 * meterNormalized, so the text a host shows and the value the processor sends follow the same
 * curve.
 */
#include "Kestrix/backends/vst3/VST3Meter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "pluginterfaces/base/ustring.h"

namespace Brevane {

namespace {
constexpr float kFullScale = 0.95f;
const float kHeadroom = 1.0f - kFullScale;
}

// Example: 0.5 gives 0.475, and 2.0 gives 0.95 + 0.05 × (1 − e^−1) ≈ 0.982; no finite level
// reaches 1.
float meterNormalized(float linear)
{
    if (linear <= 1.0f)
        return kFullScale * linear;
    return kFullScale + kHeadroom * (1.0f - expf(-(linear - 1.0f)));
}

float meterLinear(float normalized)
{
    if (normalized <= kFullScale)
        return normalized / kFullScale;
    // At the top the logarithm's argument reaches 0: hold it at the smallest normal float.
    float argument = (normalized - kFullScale) / (-kHeadroom) + 1.0f;
    if (argument < std::numeric_limits<float>::min())
        argument = std::numeric_limits<float>::min();
    // At 1.0 the clamped argument gives 1 − ln(FLT_MIN), about 88.3.
    return 1.0f - logf(argument);
}

VUMeter::VUMeter(const Steinberg::Vst::TChar* title, Steinberg::Vst::ParamID id)
    : Parameter(title, id, STR16("dB"), 0.0, 0, Steinberg::Vst::ParameterInfo::kIsReadOnly)
{
}

void VUMeter::toString(Steinberg::Vst::ParamValue valueNormalized, Steinberg::Vst::String128 string) const
{
    // Rounding to hundredths first makes any level below 0.005 show as -oo. Example: 0.475 gives
    // 0.5, then −6.02 dB rounded to −6.0, printed "-6.00".
    const float linear = roundf(meterLinear(static_cast<float>(valueNormalized)) * 100.0f) / 100.0f;
    char text[32] = "-oo";
    if (linear > 0.0f) {
        const float dB = roundf(log10f(linear) * 20.0f * 10.0f) / 10.0f;
        std::snprintf(text, sizeof(text), std::fabs(dB) < 10.0f ? "%.2f" : "%.1f", dB);
    }
    Steinberg::UString(string, 128).fromAscii(text);
}

bool VUMeter::fromString(const Steinberg::Vst::TChar* string, Steinberg::Vst::ParamValue& valueNormalized) const
{
    if (!string)
        return false;
    char text[129] = {};
    for (int i = 0; i < 128 && string[i]; ++i)
        text[i] = static_cast<char>(string[i] < 128 ? string[i] : '?');
    const char* begin = text;
    char* end = nullptr;
    const double number = std::strtod(begin, &end);
    if (end == begin || std::isnan(number))
        return false;
    // Only the magnitude counts: "6" and "-6" both give about 0.501, stored as about 0.476.
    const double linear = std::pow(10.0, -std::fabs(number) / 20.0);
    valueNormalized = meterNormalized(static_cast<float>(linear));
    return true;
}

}
