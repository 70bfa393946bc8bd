#pragma once
// Stand-in for immutable CFDictionary with CF-object keys and values (strings compare by text).

#include "CoreFoundation/CFBase.h"

typedef const struct __CFDictionary* CFDictionaryRef;

// Accepted for the platform's signature; keys and values are always retained CF objects here.
struct CFDictionaryKeyCallBacks {
    CFIndex version;
};
struct CFDictionaryValueCallBacks {
    CFIndex version;
};
extern const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
extern const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

CFTypeID CFDictionaryGetTypeID(void);
CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values, CFIndex count,
                                   const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks);
CFIndex CFDictionaryGetCount(CFDictionaryRef dictionary);
// The value of key, not retained; null when absent.
const void* CFDictionaryGetValue(CFDictionaryRef dictionary, const void* key);
