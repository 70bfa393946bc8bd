#pragma once
// Stand-in for the main bundle and file URLs. On Linux the main bundle is the folder of the running
// executable, or the bundle around it when it lies in "<bundle>/Contents/x86_64-linux"; its information
// dictionary is empty, as for an unbundled tool, unless a test sets one (CFBundleTesting.h).

#include "CoreFoundation/CFBase.h"
#include "CoreFoundation/CFDictionary.h"
#include "CoreFoundation/CFString.h"

typedef const struct __CFURL* CFURLRef;
typedef struct __CFBundle* CFBundleRef;

enum CFURLPathStyle { kCFURLPOSIXPathStyle = 0 };

CFTypeID CFURLGetTypeID(void);
CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef path, CFURLPathStyle style,
                                       Boolean isDirectory);
CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle style);
// The last path component (trailing slashes ignored); null for a null URL.
CFStringRef CFURLCopyLastPathComponent(CFURLRef url);
// An address URL from its text; null when the text holds characters a URL cannot (or base is given:
// relative URLs are not supported).
CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef string, CFURLRef base);
// The address text of a URL made from a string (not retained); null for a file-system URL.
CFStringRef CFURLGetString(CFURLRef url);

extern const CFStringRef kCFBundleNameKey;
extern const CFStringRef kCFBundleVersionKey;
extern const CFStringRef kCFBundleIdentifierKey;

CFTypeID CFBundleGetTypeID(void);
// Not retained; null when the executable cannot be found.
CFBundleRef CFBundleGetMainBundle(void);
// The bundle folder at a file URL, with no information dictionary; null when no folder is there. Retained.
CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
// Not retained; null when the bundle has none.
CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle);
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
// Not retained; null when the dictionary has no identifier string.
CFStringRef CFBundleGetIdentifier(CFBundleRef bundle);
