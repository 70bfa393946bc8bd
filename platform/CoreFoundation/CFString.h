#pragma once
// Stand-in for CFString: immutable Unicode text (held as UTF-8), made from and read into UTF-8, ASCII,
// ISO Latin 1 or Mac OS Roman bytes (converted with iconv).

#include "CoreFoundation/CFBase.h"

typedef uint32_t CFStringEncoding;
enum : CFStringEncoding {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingISOLatin1 = 0x0201,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUTF8 = 0x08000100,
};

typedef CFOptionFlags CFStringCompareFlags;
enum : CFStringCompareFlags {
    kCFCompareCaseInsensitive = 1,
    kCFCompareBackwards = 4,
    kCFCompareAnchored = 8,
    kCFCompareNonliteral = 16,
    kCFCompareLocalized = 32,
    kCFCompareNumerically = 64,
};

CFTypeID CFStringGetTypeID(void);
// Null when text is null, not valid in the encoding, or the encoding is not one of the above.
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);
// The same for length bytes, which may hold zeros (no byte-order marks are interpreted).
CFStringRef CFStringCreateWithBytes(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation);
CFStringRef CFStringCreateCopy(CFAllocatorRef allocator, CFStringRef string);
// Copies the text in the encoding with its terminating zero; false when it does not fit or a character
// has no representation in the encoding.
Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
// The text in the encoding when it can be had without conversion (UTF-8, or ASCII text), else null.
const char* CFStringGetCStringPtr(CFStringRef string, CFStringEncoding encoding);
// Bytes that length UTF-16 units can need in the encoding, without the terminating zero.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);
// Length in UTF-16 units.
CFIndex CFStringGetLength(CFStringRef string);
// True when both strings hold the same text.
Boolean CFStringEqual(CFStringRef a, CFStringRef b);
// Orders by Unicode code point; kCFCompareCaseInsensitive folds ASCII letters. Other flags are ignored.
CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFStringCompareFlags options);

// A constant string that lives as long as the process; the same text gives the same object.
CFStringRef __CFStringMakeConstantString(const char* text);
#define CFSTR(text) __CFStringMakeConstantString("" text "")
