/*
 * Implements immutable numbers and the two boolean singletons. kindOf folds every requested number
 * type onto one of six sized types, and CFNumberCreate keeps integers widened into an int64_t and
 * floats widened into a double. CFNumberGetValue converts that stored value to any requested type
 * through toInteger or a floating-point cast, and reports whether the result is exact. Equality,
 * hashing and comparison all widen to long double through wide(), so an integer and a float
 * holding the same value agree.
 */
#include "CoreFoundation/CFNumber.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "CoreFoundation/CFInternal.h"

namespace {

// The stored form: the type a number reports (the platform's canonical sized types) and one value.
struct Kind {
    // The sized type a number reports, its width in bytes, and whether the double slot holds the
    // value.
    CFNumberType canonical;
    CFIndex size;
    bool isFloat;
};

// Folds the C-named aliases onto the sized type of the same width; for example, kCFNumberShortType
// becomes {kCFNumberSInt16Type, 2, false}. Returns false for any value outside these cases, which
// every caller treats as an unknown type.
bool kindOf(CFNumberType type, Kind& kind)
{
    switch (type) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
        kind = {kCFNumberSInt8Type, 1, false};
        return true;
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
        kind = {kCFNumberSInt16Type, 2, false};
        return true;
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
        kind = {kCFNumberSInt32Type, 4, false};
        return true;
    case kCFNumberSInt64Type:
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
        kind = {kCFNumberSInt64Type, 8, false};
        return true;
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
        kind = {kCFNumberFloat32Type, 4, true};
        return true;
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:
        kind = {kCFNumberFloat64Type, 8, true};
        return true;
    }
    return false;
}

// memcpy lets valuePtr point at memory that is not aligned for T.
template <typename T> T load(const void* p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

template <typename T> void store(void* p, T value) { std::memcpy(p, &value, sizeof value); }

// An integer of the given width from a stored integer or float: exact, or clamped (NaN: 0) and lossy.
template <typename T> bool toInteger(bool isFloat, int64_t i, double d, T& out)
{
    // Clamps before casting because casting a float to an integer whose range cannot hold it is
    // undefined. For example, int8_t from the integer 300 stores 127 and returns false.
    constexpr T lo = std::numeric_limits<T>::min();
    constexpr T hi = std::numeric_limits<T>::max();
    if (!isFloat) {
        if (i < static_cast<int64_t>(lo)) {
            out = lo;
            return false;
        }
        if (i > static_cast<int64_t>(hi)) {
            out = hi;
            return false;
        }
        out = static_cast<T>(i);
        return true;
    }
    if (std::isnan(d)) {
        out = 0;
        return false;
    }
    // Bounds as long double so that 2^63 and its neighbours compare exactly.
    if (static_cast<long double>(d) < static_cast<long double>(lo)) {
        out = lo;
        return false;
    }
    // Tests d against hi + 1 rather than hi, so a value just below the next integer still passes
    // and is truncated. For int64_t, d = 2^63 equals hi + 1 and is clamped instead of cast.
    if (static_cast<long double>(d) >= static_cast<long double>(hi) + 1.0L) {
        out = hi;
        return false;
    }
    // The cast truncates toward zero, so the round-trip test catches any fraction: d = -3.5 stores
    // -3 and returns false, while d = 7.0 stores 7 and returns true.
    out = static_cast<T>(d);
    return static_cast<double>(out) == d;
}

}

// Only the slot chosen by m_float carries the value; CFNumberCreate leaves the other slot at zero.
struct __CFNumber : __CFObject {
    __CFNumber(CFNumberType type, bool isFloat, int64_t i, double d)
        : __CFObject(kCFTypeIDNumber), m_type(type), m_float(isFloat), m_int(i), m_double(d)
    {
    }
    long double wide() const { return m_float ? static_cast<long double>(m_double) : static_cast<long double>(m_int); }
    bool equals(const __CFObject* other) const override
    {
        const auto* o = static_cast<const __CFNumber*>(other);
        // Treats two NaNs as equal so that a NaN-valued key can still be found. Otherwise the
        // values compare as long double, so SInt32 3 equals Float64 3.0.
        if (m_float && o->m_float && std::isnan(m_double) && std::isnan(o->m_double))
            return true;
        return wide() == o->wide();
    }
    CFHashCode hash() const override
    {
        // Integral values hash alike whatever their stored type, so equal numbers hash equally.
        const long double w = wide();
        // Every NaN hashes to one fixed value, which matches equals treating all NaNs alike.
        if (std::isnan(w))
            return 0x7FC00000u;
        // The bounds keep the cast to int64_t within its range. For example, Float64 3.0 and
        // SInt32 3 both take this branch and hash as the integer 3.
        if (w == std::floor(w) && w >= -9.2e18L && w <= 9.2e18L)
            return std::hash<int64_t>()(static_cast<int64_t>(w));
        // Non-integral or very large values hash by their double slot; for example, 2.5 hashes as
        // std::hash<double>(2.5).
        return std::hash<double>()(m_double);
    }
    const CFNumberType m_type;
    const bool m_float;
    const int64_t m_int;
    const double m_double;
};

struct __CFBoolean : __CFObject {
    // Booleans are built immortal and carry no equality or hash override.
    explicit __CFBoolean(bool value) : __CFObject(kCFTypeIDBoolean, true), m_value(value) {}
    const bool m_value;
};

namespace {

const __CFNumber* asNumber(CFNumberRef n)
{
    // Returns null for a null reference or any other type, so each accessor below falls back to a
    // default instead of reading another object as a number.
    return n && cfObject(n)->m_type == kCFTypeIDNumber ? n : nullptr;
}

}

// Created once at static initialisation; the whole program shares these two objects.
const CFBooleanRef kCFBooleanTrue = new __CFBoolean(true);
const CFBooleanRef kCFBooleanFalse = new __CFBoolean(false);

CFTypeID CFBooleanGetTypeID(void) { return kCFTypeIDBoolean; }

Boolean CFBooleanGetValue(CFBooleanRef boolean)
{
    // A null reference or a non-boolean reads as false.
    return boolean && cfObject(boolean)->m_type == kCFTypeIDBoolean && boolean->m_value;
}

CFTypeID CFNumberGetTypeID(void) { return kCFTypeIDNumber; }

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType type, const void* valuePtr)
{
    Kind kind;
    // For an unknown type or a null value pointer, returns null before anything is read.
    if (!valuePtr || !kindOf(type, kind))
        return nullptr;
    int64_t i = 0;
    double d = 0.0;
    // Reads exactly the canonical width from valuePtr. A Float32 is widened to double, which loses
    // nothing; the default branch reads the Float64 case.
    switch (kind.canonical) {
    case kCFNumberSInt8Type: i = load<int8_t>(valuePtr); break;
    case kCFNumberSInt16Type: i = load<int16_t>(valuePtr); break;
    case kCFNumberSInt32Type: i = load<int32_t>(valuePtr); break;
    case kCFNumberSInt64Type: i = load<int64_t>(valuePtr); break;
    case kCFNumberFloat32Type: d = load<float>(valuePtr); break;
    default: d = load<double>(valuePtr); break;
    }
    // Returns null if allocation fails.
    return new (std::nothrow) __CFNumber(kind.canonical, kind.isFloat, i, d);
}

CFNumberType CFNumberGetType(CFNumberRef number)
{
    const __CFNumber* n = asNumber(number);
    // A null reference or a non-number reports kCFNumberSInt32Type.
    return n ? n->m_type : kCFNumberSInt32Type;
}

CFIndex CFNumberGetByteSize(CFNumberRef number)
{
    Kind kind;
    const __CFNumber* n = asNumber(number);
    // The size comes from the canonical type, so a number created as kCFNumberIntType reports 4.
    return n && kindOf(n->m_type, kind) ? kind.size : 0;
}

Boolean CFNumberIsFloatType(CFNumberRef number)
{
    const __CFNumber* n = asNumber(number);
    return n && n->m_float;
}

Boolean CFNumberGetValue(CFNumberRef number, CFNumberType type, void* valuePtr)
{
    Kind kind;
    const __CFNumber* n = asNumber(number);
    if (!n || !valuePtr || !kindOf(type, kind))
        return false;
    switch (kind.canonical) {
    case kCFNumberSInt8Type: {
        int8_t v;
        // Stores the clamped or truncated value even when the conversion is lossy, so the caller
        // always gets a defined value.
        const bool exact = toInteger(n->m_float, n->m_int, n->m_double, v);
        store(valuePtr, v);
        return exact;
    }
    case kCFNumberSInt16Type: {
        int16_t v;
        const bool exact = toInteger(n->m_float, n->m_int, n->m_double, v);
        store(valuePtr, v);
        return exact;
    }
    case kCFNumberSInt32Type: {
        int32_t v;
        const bool exact = toInteger(n->m_float, n->m_int, n->m_double, v);
        store(valuePtr, v);
        return exact;
    }
    case kCFNumberSInt64Type: {
        int64_t v;
        const bool exact = toInteger(n->m_float, n->m_int, n->m_double, v);
        store(valuePtr, v);
        return exact;
    }
    case kCFNumberFloat32Type: {
        float v;
        // Converting a finite double beyond the float range is undefined, so such values become a
        // signed infinity. For example, 1e39 stores +inf, which does not match wide(), so the call
        // returns false.
        if (n->m_float && std::isfinite(n->m_double) && std::fabs(n->m_double) > std::numeric_limits<float>::max())
            v = n->m_double > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
        else
            v = n->m_float ? static_cast<float>(n->m_double) : static_cast<float>(n->m_int);
        store(valuePtr, v);
        // NaN never equals itself, so it is counted as exact. An integer such as 16777217 stores
        // 16777216.0f and returns false.
        return std::isnan(v) || static_cast<long double>(v) == n->wide();
    }
    default: {
        // Doubles hold integers exactly only up to 2^53, so SInt64 2^53 + 1 comes back rounded and
        // the call returns false.
        const double v = n->m_float ? n->m_double : static_cast<double>(n->m_int);
        store(valuePtr, v);
        return std::isnan(v) || static_cast<long double>(v) == n->wide();
    }
    }
}

CFComparisonResult CFNumberCompare(CFNumberRef a, CFNumberRef b, void*)
{
    const __CFNumber* x = asNumber(a);
    const __CFNumber* y = asNumber(b);
    // A null or non-number on either side compares as equal rather than failing.
    if (!x || !y)
        return kCFCompareEqualTo;
    // NaN sorts after every other value.
    const long double p = x->wide();
    const long double q = y->wide();
    if (std::isnan(p) || std::isnan(q))
        return std::isnan(p) == std::isnan(q) ? kCFCompareEqualTo : std::isnan(p) ? kCFCompareGreaterThan : kCFCompareLessThan;
    return p < q ? kCFCompareLessThan : p > q ? kCFCompareGreaterThan : kCFCompareEqualTo;
}
