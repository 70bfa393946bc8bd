#pragma once
// Stand-in for CoreFoundation's base types and reference counting: just what our code calls.

#include <cstdint>

typedef unsigned char Boolean;
typedef long CFIndex;
typedef unsigned long CFTypeID;
typedef unsigned long CFOptionFlags;
typedef unsigned long CFHashCode;
typedef int32_t SInt32;
typedef double CFTimeInterval;
typedef double CFAbsoluteTime;

typedef const void* CFTypeRef;
typedef const struct __CFAllocator* CFAllocatorRef;
typedef const struct __CFString* CFStringRef;

// Every object comes from the default allocator; this is the only allocator value we accept.
#define kCFAllocatorDefault ((CFAllocatorRef) nullptr)

CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);
CFIndex CFGetRetainCount(CFTypeRef object);
CFTypeID CFGetTypeID(CFTypeRef object);

// Seconds since 2001-01-01 00:00:00 UTC; the run loops' clock (CFRunLoopTesting.h can set it).
CFAbsoluteTime CFAbsoluteTimeGetCurrent(void);
