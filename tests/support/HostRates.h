#pragma once
// The host sample rates both plug-in formats are tried at: every rate a host really runs at, with the
// series path's latency there (its filters follow the nearest standard rate), and rates no host runs at.

#include <limits>

namespace TestSupport {

struct RealHostRate {
    double rate;
    double latency; // samples; a VST3 host reads it rounded
};
inline constexpr RealHostRate kRealHostRates[] = {
    {8000, 76.75},  {22050, 76.75},  {32000, 76.75},  {44100, 76.75},  {48000, 56.75},
    {64000, 56.75}, {88200, 27.75},  {96000, 25.75},  {176400, 25.75}, {192000, 25.75},
    {352800, 25.75}, {384000, 25.75}, {705600, 25.75}, {768000, 25.75}};

inline constexpr double kAbsurdHostRates[] = {std::numeric_limits<double>::quiet_NaN(),
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(),
                                              std::numeric_limits<double>::denorm_min(),
                                              0.0,
                                              -44100.0,
                                              1.0,
                                              7999.0,
                                              768001.0,
                                              1e8,
                                              1e9,
                                              1e20,
                                              1e300};

}
