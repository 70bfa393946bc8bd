#pragma once
// The scalar arithmetic of each kernel build. Builds that compute a sample type on the x87 unit (build 0,
// and build 1 for doubles) keep 64-bit significands between operations and round only where a value is
// stored; that is written out with long double here rather than left to the compiler's excess precision.
// Any thread; never throws.

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "effect/dsp/BuildNamespace.h"
#include "effect/dsp/MachineAcceleration.h"

namespace Brevane {
inline namespace BREVANE_DSP_BUILD {

// The highest build the current translation unit's flags allow.
#if defined(__SSE3__)
constexpr int kCompiledAccelerationLevel = 3;
#elif defined(__SSE2__)
constexpr int kCompiledAccelerationLevel = 2;
#elif defined(__SSE__)
constexpr int kCompiledAccelerationLevel = 1;
#else
constexpr int kCompiledAccelerationLevel = 0;
#endif

// The x86-64 ABI returns a C library double in an SSE2 register. GCC reads it where SSE2 is off (build
// 1); clang refuses, so there the call alone may use SSE2 (every x86-64 processor has it) and hands the
// library's value on through memory, unchanged.
#if defined(__clang__) && defined(__x86_64__) && !defined(__SSE2__)
#define BREVANE_LIBRARY_RESULT __attribute__((target("sse2")))
#else
#define BREVANE_LIBRARY_RESULT
#endif

BREVANE_LIBRARY_RESULT inline void libraryPow(const double& base, const double& exponent, double& result)
{
    result = std::pow(base, exponent);
}

template <class T>
BREVANE_LIBRARY_RESULT inline void libraryCeil(const T& value, T& result)
{
    result = std::ceil(value);
}

// Rounds an x87 intermediate to T. In C++ GCC 12 may keep a converted value at extended precision in a
// register, so the rounding goes through memory, as the x87 unit's store does.
template <class T>
inline T roundThroughMemory(long double value)
{
    volatile T rounded = static_cast<T>(value);
    return rounded;
}

template <class T, MachineAcceleration N>
struct BuildArithmetic {
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>, "samples are float or double");

    // True where the build computes T on the x87 unit.
    static constexpr bool kExtended =
        N == kMachineAccelerationX87 || (N == kMachineAccelerationSSE && std::is_same_v<T, double>);
    // True where the build holds groups of T in SIMD registers.
    static constexpr bool kVector = std::is_same_v<T, float> ? N >= kMachineAccelerationSSE
                                                             : N >= kMachineAccelerationSSE2;
    // The type intermediates are held in between stores.
    using Wide = std::conditional_t<kExtended, long double, T>;

    static T store(Wide v)
    {
        if constexpr (kExtended)
            return roundThroughMemory<T>(v);
        else
            return v;
    }
    static T add(T a, T b) { return store(Wide(a) + Wide(b)); }
    static T subtract(T a, T b) { return store(Wide(a) - Wide(b)); }
    static T multiply(T a, T b) { return store(Wide(a) * Wide(b)); }
    static T divide(T a, T b) { return store(Wide(a) / Wide(b)); }
};

// A value of the host-rate double-precision steps (gains, ramp step): builds 0 and 1 form them on the
// x87 unit, builds 2 and 3 in SSE2 doubles.
template <MachineAcceleration N>
using ControlWide = std::conditional_t<(N <= kMachineAccelerationSSE), long double, double>;

// A control value rounded to T where it is stored.
template <class T, MachineAcceleration N>
inline T storeControl(ControlWide<N> value)
{
    if constexpr (N <= kMachineAccelerationSSE)
        return roundThroughMemory<T>(value);
    else
        return static_cast<T>(value);
}

}
}
