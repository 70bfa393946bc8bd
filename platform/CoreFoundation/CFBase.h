#pragma once
// Stand-in for CoreFoundation's base types and reference counting: just what our code calls.

#include <cstdint>

#include "../MacTypes.h"

typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef unsigned long CFOptionFlags;
typedef unsigned long CFHashCode;
typedef double CFTimeInterval;
typedef double CFAbsoluteTime;

typedef const void* CFTypeRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;
// A value of the property-list types: string, number, boolean, data, array or dictionary.
typedef CFTypeRef CFPropertyListRef;

struct CFRange {
    CFIndex location;
    CFIndex length;
};
inline CFRange CFRangeMake(CFIndex location, CFIndex length) { return CFRange{location, length}; }

enum CFComparisonResult : CFIndex { kCFCompareLessThan = -1, kCFCompareEqualTo = 0, kCFCompareGreaterThan = 1 };

// Every object comes from the default allocator; this is the only allocator value we accept.
#define kCFAllocatorDefault ((CFAllocatorRef) nullptr)

CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
CFTypeID CFGetTypeID(CFTypeRef object);
// Equal contents for strings, numbers, booleans, data, arrays and dictionaries; identity otherwise.
Boolean CFEqual(CFTypeRef a, CFTypeRef b);
// Equal objects have equal hashes.
CFHashCode CFHash(CFTypeRef object);

// Seconds since 2001-01-01 00:00:00 UTC; the run loops' clock (CFRunLoopTesting.h can set it).
CFAbsoluteTime CFAbsoluteTimeGetCurrent(void);
