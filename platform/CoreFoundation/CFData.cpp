/*
 * Implements byte buffers as reference-counted objects owning a vector, with a flag fixed at
 * creation deciding whether the changing calls may touch them. Each entry point first checks the
 * object's type through asData or asMutable and does nothing, or returns null or zero, for a wrong
 * type, a range outside the bytes, a negative length or a failed allocation. Appending and
 * deleting both go through CFDataReplaceBytes, which checks its range with inside.
 */
#include "CoreFoundation/CFData.h"

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "CoreFoundation/CFInternal.h"

struct __CFData : __CFObject {
    explicit __CFData(bool isMutable) : __CFObject(kCFTypeIDData), m_mutable(isMutable) {}
    // CFEqual has already matched the types, so the cast holds; hash covers the same bytes, so
    // equal data hash alike.
    bool equals(const __CFObject* other) const override { return m_bytes == static_cast<const __CFData*>(other)->m_bytes; }
    CFHashCode hash() const override
    {
        return std::hash<std::string>()(std::string(m_bytes.begin(), m_bytes.end()));
    }
    const bool m_mutable;
    std::vector<UInt8> m_bytes;
};

namespace {

const __CFData* asData(CFDataRef d) { return d && cfObject(d)->m_type == kCFTypeIDData ? d : nullptr; }

// Changes are accepted only on mutable data; anything else is ignored rather than corrupting a shared value.
__CFData* asMutable(CFMutableDataRef d) { return d && cfObject(d)->m_type == kCFTypeIDData && d->m_mutable ? d : nullptr; }

// The length is compared with the room left after location instead of adding the two, so a huge
// length cannot overflow; with 10 bytes and location 8, lengths 0 to 2 pass.
bool inside(const __CFData* d, CFRange range)
{
    return range.location >= 0 && range.length >= 0 &&
           static_cast<size_t>(range.location) <= d->m_bytes.size() &&
           static_cast<size_t>(range.length) <= d->m_bytes.size() - static_cast<size_t>(range.location);
}

__CFData* make(bool isMutable, const UInt8* bytes, CFIndex length)
{
    // Null bytes are accepted with length 0, giving empty data.
    if (length < 0 || (length > 0 && !bytes))
        return nullptr;
    try {
        auto* d = new __CFData(isMutable);
        d->m_bytes.assign(bytes, bytes + length);
        return d;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}

CFTypeID CFDataGetTypeID(void) { return kCFTypeIDData; }

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) { return make(false, bytes, length); }

CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef data)
{
    const __CFData* d = asData(data);
    return d ? make(false, d->m_bytes.data(), static_cast<CFIndex>(d->m_bytes.size())) : nullptr;
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity)
{
    // Only the sign of capacity is checked; the buffer grows as needed.
    return capacity < 0 ? nullptr : make(true, nullptr, 0);
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex capacity, CFDataRef data)
{
    const __CFData* d = asData(data);
    if (!d || capacity < 0)
        return nullptr;
    return make(true, d->m_bytes.data(), static_cast<CFIndex>(d->m_bytes.size()));
}

CFIndex CFDataGetLength(CFDataRef data)
{
    const __CFData* d = asData(data);
    return d ? static_cast<CFIndex>(d->m_bytes.size()) : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef data)
{
    const __CFData* d = asData(data);
    // Empty data gives null whatever the vector's own data pointer is.
    return d && !d->m_bytes.empty() ? d->m_bytes.data() : nullptr;
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data)
{
    __CFData* d = asMutable(data);
    return d && !d->m_bytes.empty() ? d->m_bytes.data() : nullptr;
}

void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer)
{
    const __CFData* d = asData(data);
    // A zero-length range copies nothing and leaves buffer untouched.
    if (d && buffer && inside(d, range) && range.length > 0)
        std::memcpy(buffer, d->m_bytes.data() + range.location, static_cast<size_t>(range.length));
}

void CFDataSetLength(CFMutableDataRef data, CFIndex length)
{
    __CFData* d = asMutable(data);
    if (!d || length < 0)
        return;
    try {
        // A failed allocation leaves the old length in place.
        d->m_bytes.resize(static_cast<size_t>(length), 0);
    } catch (const std::bad_alloc&) {
    }
}

void CFDataIncreaseLength(CFMutableDataRef data, CFIndex extraLength)
{
    const __CFData* d = asMutable(data);
    // The bound keeps the current length plus extraLength from overflowing.
    if (d && extraLength >= 0 && extraLength <= PTRDIFF_MAX - static_cast<CFIndex>(d->m_bytes.size()))
        CFDataSetLength(data, static_cast<CFIndex>(d->m_bytes.size()) + extraLength);
}

void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length)
{
    // Appending replaces the empty range at the end: for 5 bytes, the range is {5, 0}.
    CFDataReplaceBytes(data, CFRangeMake(CFDataGetLength(data), 0), bytes, length);
}

void CFDataReplaceBytes(CFMutableDataRef data, CFRange range, const UInt8* newBytes, CFIndex newLength)
{
    __CFData* d = asMutable(data);
    if (!d || !inside(d, range) || newLength < 0 || (newLength > 0 && !newBytes))
        return;
    try {
        // Copy first: newBytes may point into the data itself.
        const std::vector<UInt8> replacement(newBytes, newBytes + newLength);
        auto first = d->m_bytes.begin() + range.location;
        // erase returns the position of the gap, where the new bytes go; for ABCDE, range {1, 2}
        // and new bytes XYZ give AXYZDE.
        first = d->m_bytes.erase(first, first + range.length);
        d->m_bytes.insert(first, replacement.begin(), replacement.end());
    } catch (const std::bad_alloc&) {
    }
}

// Deleting is replacing the range with no bytes.
void CFDataDeleteBytes(CFMutableDataRef data, CFRange range) { CFDataReplaceBytes(data, range, nullptr, 0); }
