#include "Foundation/NSObject.h"

#include <vector>

struct NSAutoreleasePool::Entries {
    std::vector<NSObject*> objects;
};

namespace {
thread_local NSAutoreleasePool* t_innermost = nullptr;
}

NSObject* NSObject::retain()
{
    m_retain_count.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void NSObject::release()
{
    if (m_retain_count.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

NSObject* NSObject::autorelease()
{
    NSAutoreleasePool* pool = t_innermost;
    if (!pool)
        return this; // no pool: the object leaks, as on the platform
    pool->m_entries->objects.push_back(this);
    return this;
}

NSAutoreleasePool::NSAutoreleasePool() : m_entries(new Entries), m_outer(t_innermost) { t_innermost = this; }

NSAutoreleasePool::~NSAutoreleasePool()
{
    t_innermost = m_outer;
    // Releasing may autorelease more objects into this pool's successor, never into this one.
    for (NSObject* object : m_entries->objects)
        object->release();
    delete m_entries;
}
