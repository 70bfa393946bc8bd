/*
 * Reference counting, type lookup, equality and hashing for every object, each reaching the shared
 * object header through cfObject and, for equality and hashing, the object's own virtual equals
 * and hash.
 */
#include "CoreFoundation/CFBase.h"

#include <chrono>

#include "CoreFoundation/CFInternal.h"

CFTypeRef CFRetain(CFTypeRef object)
{
    if (object)
        cfObject(object)->m_retain_count.fetch_add(1, std::memory_order_relaxed);
    return object;
}

void CFRelease(CFTypeRef object)
{
    if (!object)
        return;
    __CFObject* o = cfObject(object);
    // Only the release that takes the count from 1 to 0 deletes, and never for an immortal object;
    // acq_rel makes earlier writes through other references visible before the delete.
    if (o->m_retain_count.fetch_sub(1, std::memory_order_acq_rel) == 1 && !o->m_immortal)
        delete o;
}

CFIndex CFGetRetainCount(CFTypeRef object)
{
    return object ? cfObject(object)->m_retain_count.load(std::memory_order_relaxed) : 0;
}

CFTypeID CFGetTypeID(CFTypeRef object) { return object ? cfObject(object)->m_type : 0; }

Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    if (a == b)
        return true;
    // Objects of different types never compare equal, so each equals may cast its argument to its
    // own type.
    if (!a || !b || cfObject(a)->m_type != cfObject(b)->m_type)
        return false;
    return cfObject(a)->equals(cfObject(b));
}

CFHashCode CFHash(CFTypeRef object) { return object ? cfObject(object)->hash() : 0; }
