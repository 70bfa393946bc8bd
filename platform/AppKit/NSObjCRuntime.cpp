/*
 * Keeps a process-wide list of class records under one mutex. Each NSClassRegistration adds its
 * record when constructed and removes it when destroyed, so a class is known for as long as the
 * static registration in its image lives. Lookups scan the list in registration order.
 */
#include "AppKit/NSObjCRuntime.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

struct Registry {
    std::mutex lock;
    // Holds pointers to the records, not copies.
    std::vector<const NSClassRecord*> records; // in the order their images were loaded
};

// Never destroyed: images unloaded at exit may still unregister.
Registry& registry()
{
    static Registry* const instance = new Registry;
    return *instance;
}

}

NSClassRegistration::NSClassRegistration(const NSClassRecord* record) : m_record(record)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.records.push_back(record);
}

NSClassRegistration::~NSClassRegistration()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // Erase-remove drops every entry for this record pointer.
    r.records.erase(std::remove(r.records.begin(), r.records.end(), m_record), r.records.end());
}

Class NSClassFromString(const char* name)
{
    if (!name)
        return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The first record with a matching name in load order is returned.
    for (const NSClassRecord* record : r.records)
        if (std::strcmp(record->name, name) == 0)
            return record;
    return nullptr;
}

const char* NSStringFromClass(Class cls) { return cls ? cls->name : nullptr; }

// Null when the class or its make function is null.
NSObject* NSClassCreateInstance(Class cls) { return cls && cls->make ? cls->make() : nullptr; }

// The bundle stand-in asks which image defines a class (not part of the platform's interface).
Class NSClassFromStringInImage(const char* name, const void* imageBase)
{
    if (!name)
        return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (const NSClassRecord* record : r.records) {
        Dl_info info{};
        // Compares the base of the image holding the record itself, so this finds the image's own
        // class even when another image registered the name first.
        if (std::strcmp(record->name, name) == 0 && dladdr(record, &info) && info.dli_fbase == imageBase)
            return record;
    }
    return nullptr;
}
