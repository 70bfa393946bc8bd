#pragma once
// Stand-in for the Objective-C class registry. C++ classes that stand in for Objective-C classes are
// made known by name with NS_REGISTER_CLASS in the code that defines them; when that code is in a
// bundle, loading the bundle makes them known and unloading it forgets them. Any thread.

#include "Foundation/NSObject.h"

struct NSClassRecord;
// The class object: its name and a way to make an instance ([[cls alloc] init]).
typedef const NSClassRecord* Class;

struct NSClassRecord {
    const char* name;
    NSObject* (*make)();
};

// The class of that name, or null. When two loaded images define it, the first one loaded wins.
Class NSClassFromString(const char* name);
const char* NSStringFromClass(Class cls);
// A new instance owned by the caller; null for a null class.
NSObject* NSClassCreateInstance(Class cls);

// What NS_REGISTER_CLASS places in the defining image: registered while the image is loaded.
class NSClassRegistration {
public:
    explicit NSClassRegistration(const NSClassRecord* record);
    ~NSClassRegistration();
    NSClassRegistration(const NSClassRegistration&) = delete;
    NSClassRegistration& operator=(const NSClassRegistration&) = delete;

private:
    const NSClassRecord* m_record;
};

#define NS_REGISTER_CLASS(Name)                                                                               \
    static const NSClassRecord Name##_classRecord{#Name, []() -> NSObject* { return new Name; }};             \
    static const NSClassRegistration Name##_classRegistration(&Name##_classRecord)
