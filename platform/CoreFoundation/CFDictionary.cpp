/*
 * Implements dictionaries as a vector of key/value pairs searched linearly, each holding copies of
 * the callback tables given at creation that decide how keys and values are retained, compared and
 * released. Every add, set and replace goes through put and every lookup through find; removal and
 * destruction release through the same callbacks. Creation and copying share make, which builds an
 * empty dictionary and puts each pair in turn. The CF-object tables route to CFRetain, CFRelease,
 * CFEqual and CFHash, while null tables keep raw pointers compared by identity. Changes are
 * applied only to dictionaries created mutable.
 */
#include "CoreFoundation/CFDictionary.h"

#include <new>
#include <utility>
#include <vector>

#include "CoreFoundation/CFInternal.h"

namespace {

// Adapters from the callback signatures to the generic object calls; the allocator argument is
// ignored.
const void* retainType(CFAllocatorRef, const void* value) { return CFRetain(value); }
void releaseType(CFAllocatorRef, const void* value) { CFRelease(value); }
Boolean equalType(const void* a, const void* b) { return CFEqual(a, b); }
CFHashCode hashType(const void* value) { return CFHash(value); }

}

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0, retainType, releaseType, nullptr, equalType, hashType};
// Strings are immutable here, so a retained key is as good as a copy.
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {0, retainType, releaseType, nullptr, equalType,
                                                                      hashType};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, retainType, releaseType, nullptr, equalType};

struct __CFDictionary : __CFObject {
    // A null table becomes all-null callbacks: nothing retained or released, and keys and values
    // compared only by identity.
    __CFDictionary(bool isMutable, const CFDictionaryKeyCallBacks* keys, const CFDictionaryValueCallBacks* values)
        : __CFObject(kCFTypeIDDictionary), m_mutable(isMutable),
          m_keys(keys ? *keys : CFDictionaryKeyCallBacks{0, nullptr, nullptr, nullptr, nullptr, nullptr}),
          m_values(values ? *values : CFDictionaryValueCallBacks{0, nullptr, nullptr, nullptr, nullptr})
    {
    }
    ~__CFDictionary() override { clear(); }

    void clear()
    {
        // Entries are moved out before any release, so a release callback reaching back into this
        // dictionary finds it already empty.
        std::vector<std::pair<const void*, const void*>> old;
        old.swap(m_entries);
        for (const auto& entry : old) {
            if (m_keys.release)
                m_keys.release(nullptr, entry.first);
            if (m_values.release)
                m_values.release(nullptr, entry.second);
        }
    }
    // Identity is tried first, so a key always matches itself even without an equal callback.
    bool sameKey(const void* a, const void* b) const { return a == b || (m_keys.equal && m_keys.equal(a, b)); }
    bool sameValue(const void* a, const void* b) const { return a == b || (m_values.equal && m_values.equal(a, b)); }
    // Linear scan in insertion order; the index of the first matching key, or -1.
    long find(const void* key) const
    {
        for (size_t i = 0; i < m_entries.size(); ++i)
            if (sameKey(m_entries[i].first, key))
                return static_cast<long>(i);
        return -1;
    }
    // A CF-object dictionary cannot hold a null key or value (nothing to retain).
    bool acceptable(const void* key, const void* value) const
    {
        return (key || !m_keys.retain) && (value || !m_values.retain);
    }
    // Adds or replaces; false when memory runs out.
    bool put(const void* key, const void* value, bool add, bool replace)
    {
        // A refused pair still reports true: only allocation failure counts, so make does not give
        // up on it.
        if (!acceptable(key, value))
            return true;
        const long at = find(key);
        // Add passes (true, false) and keeps an existing value; Replace passes (false, true) and
        // ignores a new key; Set passes both.
        if ((at >= 0 && !replace) || (at < 0 && !add))
            return true;
        if (at < 0) {
            try {
                // The slot is made before anything is retained, so a failed allocation leaves no
                // reference to undo.
                m_entries.emplace_back(nullptr, nullptr);
            } catch (const std::bad_alloc&) {
                return false;
            }
            m_entries.back() = {m_keys.retain ? m_keys.retain(nullptr, key) : key,
                                m_values.retain ? m_values.retain(nullptr, value) : value};
            return true;
        }
        // The old value goes after the new one is held: both may be the same object.
        const void* old = m_entries[static_cast<size_t>(at)].second;
        m_entries[static_cast<size_t>(at)].second = m_values.retain ? m_values.retain(nullptr, value) : value;
        if (m_values.release)
            m_values.release(nullptr, old);
        return true;
    }
    // Equal when the sizes match and each key is found in other with an equal value; the key match
    // uses other's callbacks, the value match this one's.
    bool equals(const __CFObject* other) const override
    {
        const auto* o = static_cast<const __CFDictionary*>(other);
        if (m_entries.size() != o->m_entries.size())
            return false;
        for (const auto& entry : m_entries) {
            const long at = o->find(entry.first);
            if (at < 0 || !sameValue(entry.second, o->m_entries[static_cast<size_t>(at)].second))
                return false;
        }
        return true;
    }
    // Only the count, which equals also requires to match, so dictionaries it finds equal hash
    // alike.
    CFHashCode hash() const override { return m_entries.size(); }

    const bool m_mutable;
    const CFDictionaryKeyCallBacks m_keys;
    const CFDictionaryValueCallBacks m_values;
    std::vector<std::pair<const void*, const void*>> m_entries;
};

namespace {

const __CFDictionary* asDictionary(CFDictionaryRef d)
{
    return d && cfObject(d)->m_type == kCFTypeIDDictionary ? d : nullptr;
}

// Changes are accepted only on mutable dictionaries; anything else is ignored rather than corrupting a shared value.
__CFDictionary* asMutable(CFMutableDictionaryRef d)
{
    return d && cfObject(d)->m_type == kCFTypeIDDictionary && d->m_mutable ? d : nullptr;
}

__CFDictionary* make(bool isMutable, const CFDictionaryKeyCallBacks* keyCallBacks,
                     const CFDictionaryValueCallBacks* valueCallBacks, const void* const* keys, const void* const* values,
                     CFIndex count)
{
    // A count of 0 accepts null key and value arrays.
    if (count < 0 || (count > 0 && (!keys || !values)))
        return nullptr;
    __CFDictionary* dictionary = new (std::nothrow) __CFDictionary(isMutable, keyCallBacks, valueCallBacks);
    if (!dictionary)
        return nullptr;
    // A key repeated in the input keeps its last value, since each put replaces.
    for (CFIndex i = 0; i < count; ++i)
        if (!dictionary->put(keys[i], values[i], true, true)) {
            // Deleting releases the pairs already put.
            delete dictionary;
            return nullptr;
        }
    return dictionary;
}

std::vector<const void*> column(const __CFDictionary* d, bool keys)
{
    std::vector<const void*> out;
    out.reserve(d->m_entries.size());
    for (const auto& entry : d->m_entries)
        out.push_back(keys ? entry.first : entry.second);
    return out;
}

// The copy takes the source's callback tables, so a CF-object dictionary's copy retains every key
// and value again.
__CFDictionary* copy(const __CFDictionary* d, bool isMutable)
{
    try {
        const std::vector<const void*> keys = column(d, true);
        const std::vector<const void*> values = column(d, false);
        return make(isMutable, &d->m_keys, &d->m_values, keys.data(), values.data(), static_cast<CFIndex>(keys.size()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}

CFTypeID CFDictionaryGetTypeID(void) { return kCFTypeIDDictionary; }

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex count,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks)
{
    return make(false, keyCallBacks, valueCallBacks, keys, values, count);
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef dictionary)
{
    const __CFDictionary* d = asDictionary(dictionary);
    return d ? copy(d, false) : nullptr;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks)
{
    // Only the sign of capacity is checked; the entries grow as needed.
    return capacity < 0 ? nullptr : make(true, keyCallBacks, valueCallBacks, nullptr, nullptr, 0);
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFDictionaryRef dictionary)
{
    const __CFDictionary* d = asDictionary(dictionary);
    return d && capacity >= 0 ? copy(d, true) : nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary)
{
    const __CFDictionary* d = asDictionary(dictionary);
    return d ? static_cast<CFIndex>(d->m_entries.size()) : 0;
}

// A missing key and a key mapped to null both give null; CFDictionaryGetValueIfPresent tells them
// apart.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key)
{
    const void* value = nullptr;
    CFDictionaryGetValueIfPresent(dictionary, key, &value);
    return value;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dictionary, const void* key, const void** value)
{
    const __CFDictionary* d = asDictionary(dictionary);
    // Anything that is not a dictionary behaves as an empty one.
    const long at = d ? d->find(key) : -1;
    if (at < 0)
        return false;
    if (value)
        *value = d->m_entries[static_cast<size_t>(at)].second;
    return true;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dictionary, const void* key)
{
    return CFDictionaryGetValueIfPresent(dictionary, key, nullptr);
}

// Each non-null array must hold CFDictionaryGetCount entries; they are filled in insertion order,
// keys and values at matching indexes.
void CFDictionaryGetKeysAndValues(CFDictionaryRef dictionary, const void** keys, const void** values)
{
    const __CFDictionary* d = asDictionary(dictionary);
    if (!d)
        return;
    for (size_t i = 0; i < d->m_entries.size(); ++i) {
        if (keys)
            keys[i] = d->m_entries[i].first;
        if (values)
            values[i] = d->m_entries[i].second;
    }
}

void CFDictionaryApplyFunction(CFDictionaryRef dictionary, CFDictionaryApplierFunction applier, void* context)
{
    const __CFDictionary* d = asDictionary(dictionary);
    if (!d || !applier)
        return;
    for (const auto& entry : d->m_entries)
        applier(entry.first, entry.second, context);
}

void CFDictionaryAddValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    if (__CFDictionary* d = asMutable(dictionary))
        d->put(key, value, true, false);
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    if (__CFDictionary* d = asMutable(dictionary))
        d->put(key, value, true, true);
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef dictionary, const void* key, const void* value)
{
    if (__CFDictionary* d = asMutable(dictionary))
        d->put(key, value, false, true);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dictionary, const void* key)
{
    __CFDictionary* d = asMutable(dictionary);
    const long at = d ? d->find(key) : -1;
    if (at < 0)
        return;
    // The pair is copied and erased before release, so the callbacks run with the entry already
    // gone.
    const std::pair<const void*, const void*> entry = d->m_entries[static_cast<size_t>(at)];
    d->m_entries.erase(d->m_entries.begin() + at);
    if (d->m_keys.release)
        d->m_keys.release(nullptr, entry.first);
    if (d->m_values.release)
        d->m_values.release(nullptr, entry.second);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dictionary)
{
    if (__CFDictionary* d = asMutable(dictionary))
        d->clear();
}
