/*
 * Defines the reference-counted base object that every opaque CF reference in this directory
 * points at. Each object carries a type tag, an immortal flag and an atomic retain count, and can
 * override the equality and hash used for CFEqual and CFHash. The string object compares and
 * hashes by its text. cfObject turns any reference back into a mutable base pointer for shared
 * code.
 */
#pragma once
// The object model behind the CF stand-in's opaque references. Private to platform/CoreFoundation.

#include <atomic>
#include <functional>
#include <string>

#include "CoreFoundation/CFBase.h"

// Each object stores one of these IDs in m_type, and the *GetTypeID functions return them so
// callers can tell objects apart.
enum : CFTypeID {
    kCFTypeIDString = 7,
    kCFTypeIDDictionary = 18,
    kCFTypeIDArray = 19,
    kCFTypeIDData = 20,
    kCFTypeIDBoolean = 21,
    kCFTypeIDNumber = 22,
    kCFTypeIDURL = 29,
    kCFTypeIDBundle = 31,
    kCFTypeIDRunLoop = 43,
    kCFTypeIDRunLoopSource = 44,
    kCFTypeIDRunLoopTimer = 46,
};

struct __CFObject {
    explicit __CFObject(CFTypeID type, bool immortal = false) : m_type(type), m_immortal(immortal) {}
    virtual ~__CFObject() = default;
    __CFObject(const __CFObject&) = delete;
    __CFObject& operator=(const __CFObject&) = delete;

    // CFEqual and CFHash of two objects of the same type; value types compare their contents.
    virtual bool equals(const __CFObject* other) const { return this == other; }
    virtual CFHashCode hash() const { return reinterpret_cast<CFHashCode>(this); }

    const CFTypeID m_type;
    const bool m_immortal;
    // Starts at 1, so whoever constructs an object owns the first reference.
    std::atomic<CFIndex> m_retain_count{1};
};

struct __CFString : __CFObject {
    __CFString(std::string text, bool immortal) : __CFObject(kCFTypeIDString, immortal), m_text(std::move(text)) {}
    bool equals(const __CFObject* other) const override
    {
        // The unchecked cast relies on other being a string, which the same-type rule above
        // guarantees.
        return m_text == static_cast<const __CFString*>(other)->m_text;
    }
    CFHashCode hash() const override { return std::hash<std::string>()(m_text); }
    const std::string m_text;
};

// Casts away const so functions given const references can reach the shared header and its atomic
// count.
inline __CFObject* cfObject(CFTypeRef object) { return static_cast<__CFObject*>(const_cast<void*>(object)); }
