#pragma once
// Stand-in for CFString: immutable UTF-8 text, enough for run-loop modes and bundle information.

#include "CoreFoundation/CFBase.h"

typedef uint32_t CFStringEncoding;
enum : CFStringEncoding { kCFStringEncodingUTF8 = 0x08000100 };

CFTypeID CFStringGetTypeID(void);
// Null when text is null or not valid UTF-8, or for another encoding.
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
// Copies the text with its terminating zero; false when it does not fit.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
// Length in UTF-16 units.
CFIndex CFStringGetLength(CFStringRef string);
// True when both strings hold the same text.
Boolean CFStringEqual(CFStringRef a, CFStringRef b);

// A constant string that lives as long as the process; the same text gives the same object.
CFStringRef __CFStringMakeConstantString(const char* text);
#define CFSTR(text) __CFStringMakeConstantString("" text "")
