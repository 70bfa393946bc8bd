/*
 * Implements CFArray on a std::vector of raw pointers inside a __CFObject subclass. Each array
 * copies its callbacks at creation and uses them to retain values as they enter, release them as
 * they leave or when the array is destroyed, and compare them; with null callbacks values are
 * stored untouched and compared by identity. Reading functions accept any argument and return 0,
 * -1 or null for a wrong type or bad index, while changing functions act only on arrays created
 * mutable and ignore everything else. Allocation failures are caught, so a failing call returns
 * without leaving the array partly changed.
 */
#include "CoreFoundation/CFArray.h"

#include <new>
#include <vector>

#include "CoreFoundation/CFInternal.h"

namespace {

const void* retainType(CFAllocatorRef, const void* value) { return CFRetain(value); }
void releaseType(CFAllocatorRef, const void* value) { CFRelease(value); }
Boolean equalType(const void* a, const void* b) { return CFEqual(a, b); }

}

// Fields are version, retain, release, copyDescription and equal; arrays made with these hold one
// CFRetain on each value and compare with CFEqual.
const CFArrayCallBacks kCFTypeArrayCallBacks = {0, retainType, releaseType, nullptr, equalType};

struct __CFArray : __CFObject {
    __CFArray(bool isMutable, const CFArrayCallBacks* callBacks)
        : __CFObject(kCFTypeIDArray), m_mutable(isMutable),
          m_callbacks(callBacks ? *callBacks : CFArrayCallBacks{0, nullptr, nullptr, nullptr, nullptr})
    {
    }
    ~__CFArray() override
    {
        // Releases the one reference taken per stored value.
        for (const void* value : m_values)
            release(value);
    }
    // The retain callback's result is what gets stored, which may differ from the value passed in.
    const void* retain(const void* value) const { return m_callbacks.retain ? m_callbacks.retain(nullptr, value) : value; }
    void release(const void* value) const
    {
        if (m_callbacks.release)
            m_callbacks.release(nullptr, value);
    }
    // Identity short-circuits, so even without an equal callback a value matches itself.
    bool same(const void* a, const void* b) const { return a == b || (m_callbacks.equal && m_callbacks.equal(a, b)); }
    bool equals(const __CFObject* other) const override
    {
        const auto* o = static_cast<const __CFArray*>(other);
        if (m_values.size() != o->m_values.size())
            return false;
        for (size_t i = 0; i < m_values.size(); ++i)
            if (!same(m_values[i], o->m_values[i]))
                return false;
        return true;
    }
    // The count alone: arrays that compare equal have the same size, so equal arrays always hash
    // alike.
    CFHashCode hash() const override { return m_values.size(); }

    const bool m_mutable;
    const CFArrayCallBacks m_callbacks;
    std::vector<const void*> m_values;
};

namespace {

// Rejects null and other CF types so every reader can treat a wrong argument like an empty array.
const __CFArray* asArray(CFArrayRef a) { return a && cfObject(a)->m_type == kCFTypeIDArray ? a : nullptr; }

// Changes are accepted only on mutable arrays; anything else is ignored rather than corrupting a shared value.
__CFArray* asMutable(CFMutableArrayRef a) { return a && cfObject(a)->m_type == kCFTypeIDArray && a->m_mutable ? a : nullptr; }

bool validRange(const __CFArray* a, CFRange range)
{
    // Compares length with size minus location instead of adding them, which cannot overflow; with
    // 3 values, {2, 1} is valid and {2, 2} is not.
    return range.location >= 0 && range.length >= 0 && static_cast<size_t>(range.location) <= a->m_values.size() &&
           static_cast<size_t>(range.length) <= a->m_values.size() - static_cast<size_t>(range.location);
}

__CFArray* make(bool isMutable, const CFArrayCallBacks* callBacks, const void* const* values, CFIndex count)
{
    if (count < 0 || (count > 0 && !values))
        return nullptr;
    // nothrow new turns an allocation failure into a null return instead of an exception leaving
    // the C API.
    __CFArray* array = new (std::nothrow) __CFArray(isMutable, callBacks);
    if (!array)
        return nullptr;
    try {
        // Reserving first means the push_back calls below cannot reallocate and so cannot throw; a
        // failed reserve deletes the still-empty array, which releases nothing.
        array->m_values.reserve(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        delete array;
        return nullptr;
    }
    for (CFIndex i = 0; i < count; ++i)
        array->m_values.push_back(array->retain(values[i]));
    return array;
}

}

CFTypeID CFArrayGetTypeID(void) { return kCFTypeIDArray; }

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count, const CFArrayCallBacks* callBacks)
{
    return make(false, callBacks, values, count);
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef, CFArrayRef array)
{
    const __CFArray* a = asArray(array);
    // The copy takes the source's callbacks and its own retain on each value; it is immutable even
    // when the source is mutable.
    return a ? make(false, &a->m_callbacks, a->m_values.data(), static_cast<CFIndex>(a->m_values.size())) : nullptr;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks* callBacks)
{
    // capacity is checked only for sign; the vector grows as needed.
    return capacity < 0 ? nullptr : make(true, callBacks, nullptr, 0);
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFArrayRef array)
{
    const __CFArray* a = asArray(array);
    if (!a || capacity < 0)
        return nullptr;
    return make(true, &a->m_callbacks, a->m_values.data(), static_cast<CFIndex>(a->m_values.size()));
}

CFIndex CFArrayGetCount(CFArrayRef array)
{
    const __CFArray* a = asArray(array);
    return a ? static_cast<CFIndex>(a->m_values.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index)
{
    const __CFArray* a = asArray(array);
    if (!a || index < 0 || static_cast<size_t>(index) >= a->m_values.size())
        return nullptr;
    return a->m_values[static_cast<size_t>(index)];
}

CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef array, CFRange range, const void* value)
{
    const __CFArray* a = asArray(array);
    if (!a || !validRange(a, range))
        return -1;
    // Matching uses same(), so with kCFTypeArrayCallBacks a distinct but CFEqual object is found.
    for (CFIndex i = range.location; i < range.location + range.length; ++i)
        if (a->same(a->m_values[static_cast<size_t>(i)], value))
            return i;
    return -1;
}

Boolean CFArrayContainsValue(CFArrayRef array, CFRange range, const void* value)
{
    return CFArrayGetFirstIndexOfValue(array, range, value) >= 0;
}

void CFArrayApplyFunction(CFArrayRef array, CFRange range, CFArrayApplierFunction applier, void* context)
{
    const __CFArray* a = asArray(array);
    if (!a || !applier || !validRange(a, range))
        return;
    for (CFIndex i = range.location; i < range.location + range.length; ++i)
        applier(a->m_values[static_cast<size_t>(i)], context);
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value)
{
    // A non-mutable array passes its count here but is then refused by the insert.
    CFArrayInsertValueAtIndex(array, CFArrayGetCount(array), value);
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value)
{
    __CFArray* a = asMutable(array);
    if (!a || index < 0 || static_cast<size_t>(index) > a->m_values.size())
        return;
    try {
        // Inserts the raw pointer first: if the vector cannot grow nothing has been retained, and
        // only after success is the slot replaced by the retained value.
        a->m_values.insert(a->m_values.begin() + index, value);
    } catch (const std::bad_alloc&) {
        return;
    }
    a->m_values[static_cast<size_t>(index)] = a->retain(value);
}

void CFArraySetValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value)
{
    __CFArray* a = asMutable(array);
    // index may equal the count, which appends.
    if (!a || index < 0 || static_cast<size_t>(index) > a->m_values.size())
        return;
    if (static_cast<size_t>(index) == a->m_values.size()) {
        CFArrayAppendValue(array, value);
        return;
    }
    const void* old = a->m_values[static_cast<size_t>(index)];
    // Retains the new value before releasing the old, so storing the value already at this index
    // keeps it alive throughout.
    a->m_values[static_cast<size_t>(index)] = a->retain(value);
    a->release(old);
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index)
{
    __CFArray* a = asMutable(array);
    if (!a || index < 0 || static_cast<size_t>(index) >= a->m_values.size())
        return;
    const void* old = a->m_values[static_cast<size_t>(index)];
    // Erased before the release so the array no longer holds the pointer when the release callback
    // runs.
    a->m_values.erase(a->m_values.begin() + index);
    a->release(old);
}

void CFArrayRemoveAllValues(CFMutableArrayRef array)
{
    __CFArray* a = asMutable(array);
    if (!a)
        return;
    std::vector<const void*> old;
    // The array is already empty while the old values are released.
    old.swap(a->m_values);
    for (const void* value : old)
        a->release(value);
}
