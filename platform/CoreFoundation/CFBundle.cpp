/*
 * Implements file and address URLs and bundles as reference-counted objects holding a path, plus
 * one process-wide main bundle. The main bundle is built on first request from the running
 * executable's path and kept under g_main_lock; the test hooks swap it through replaceMainBundle,
 * which releases the bundle it replaces. A URL holds a file path, or an empty path with a retained
 * address string checked by isURLText. A bundle holds an optional retained information dictionary,
 * which is where the identifier lookup reads.
 */
#include "CoreFoundation/CFBundle.h"
#include "CoreFoundation/CFBundleTesting.h"

#include <cctype>
#include <limits.h>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "CoreFoundation/CFInternal.h"

struct __CFURL : __CFObject {
    explicit __CFURL(std::string path, CFStringRef string = nullptr)
        : __CFObject(kCFTypeIDURL), m_path(std::move(path)), m_string(string)
    {
    }
    ~__CFURL() override
    {
        if (m_string)
            CFRelease(m_string);
    }
    const std::string m_path;
    const CFStringRef m_string; // the address of a URL made from a string, retained
};

// m_info may be null (CFBundleCreate passes none); the constructor retains it, so a caller may
// release its own reference right after.
struct __CFBundle : __CFObject {
    __CFBundle(std::string path, CFDictionaryRef info) : __CFObject(kCFTypeIDBundle), m_path(std::move(path)), m_info(info)
    {
        if (m_info)
            CFRetain(m_info);
    }
    ~__CFBundle() override
    {
        if (m_info)
            CFRelease(m_info);
    }
    const std::string m_path;
    const CFDictionaryRef m_info;
};

const CFStringRef kCFBundleNameKey = CFSTR("CFBundleName");
const CFStringRef kCFBundleVersionKey = CFSTR("CFBundleVersion");
const CFStringRef kCFBundleIdentifierKey = CFSTR("CFBundleIdentifier");

namespace {

// Our bundles keep their code in this folder.
const char kBundleCodeFolder[] = "/Contents/x86_64-linux";

// Drops the file name from the executable's path, then strips the code folder. Example:
// /opt/App/Contents/x86_64-linux/app gives /opt/App/Contents/x86_64-linux, then /opt/App;
// /usr/bin/tool gives /usr/bin. Empty when the link cannot be read.
std::string executableBundlePath()
{
    char buffer[PATH_MAX];
    // readlink adds no terminator; the returned length sizes the string.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return std::string();
    std::string path(buffer, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    // An executable directly under the root gives "/" rather than an empty path.
    path = slash == 0 ? "/" : path.substr(0, slash);
    const size_t suffix = sizeof kBundleCodeFolder - 1;
    // Requiring size() > suffix keeps a path that is exactly the folder from being cut to nothing.
    if (path.size() > suffix && path.compare(path.size() - suffix, suffix, kBundleCodeFolder) == 0)
        path.resize(path.size() - suffix);
    return path;
}

std::mutex g_main_lock;
CFBundleRef g_main = nullptr;
// Separates "not yet looked up" from "looked up and left null", so a missing executable or a
// removed bundle is not looked up again.
bool g_main_made = false;

}

CFTypeID CFURLGetTypeID(void) { return kCFTypeIDURL; }

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef, CFStringRef path, CFURLPathStyle, Boolean)
{
    if (!path || CFGetTypeID(path) != kCFTypeIDString)
        return nullptr;
    return new __CFURL(static_cast<const __CFString*>(cfObject(path))->m_text);
}

CFStringRef CFURLCopyFileSystemPath(CFURLRef url, CFURLPathStyle)
{
    return url ? CFStringCreateWithCString(kCFAllocatorDefault, url->m_path.c_str(), kCFStringEncodingUTF8) : nullptr;
}

CFStringRef CFURLCopyLastPathComponent(CFURLRef url)
{
    if (!url)
        return nullptr;
    std::string path = url->m_path;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos || path == "/" ? path : path.substr(slash + 1);
    return CFStringCreateWithCString(kCFAllocatorDefault, last.c_str(), kCFStringEncodingUTF8);
}

CFTypeID CFBundleGetTypeID(void) { return kCFTypeIDBundle; }

CFBundleRef CFBundleGetMainBundle(void)
{
    std::lock_guard<std::mutex> guard(g_main_lock);
    if (!g_main_made) {
        g_main_made = true;
        const std::string path = executableBundlePath();
        if (!path.empty()) {
            // An empty dictionary lets key lookups find nothing instead of meeting a null
            // dictionary; the bundle retains it, so the creation reference is released right
            // after.
            CFDictionaryRef empty = CFDictionaryCreate(kCFAllocatorDefault, nullptr, nullptr, 0,
                                                       &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
            g_main = new __CFBundle(path, empty);
            CFRelease(empty);
        }
    }
    // The bundle stays alive until a test hook replaces it.
    return g_main;
}

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL)
{
    struct stat st;
    // Only an existing directory makes a bundle; a URL made from a string has an empty path and is
    // refused here.
    if (!bundleURL || bundleURL->m_path.empty() || stat(bundleURL->m_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;
    return new __CFBundle(bundleURL->m_path, nullptr);
}

CFDictionaryRef CFBundleGetInfoDictionary(CFBundleRef bundle) { return bundle ? bundle->m_info : nullptr; }

// The new URL is owned by the caller.
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle) { return bundle ? new __CFURL(bundle->m_path) : nullptr; }

CFStringRef CFBundleGetIdentifier(CFBundleRef bundle)
{
    // A null bundle gives a null dictionary, which the lookup treats as holding nothing; a value
    // that is not a string is ignored.
    const void* value = CFDictionaryGetValue(CFBundleGetInfoDictionary(bundle), kCFBundleIdentifierKey);
    return value && CFGetTypeID(value) == kCFTypeIDString ? static_cast<CFStringRef>(value) : nullptr;
}

namespace {

// made: the main bundle is settled (bundle may be null); otherwise the next call finds the executable's.
void replaceMainBundle(CFBundleRef bundle, bool made)
{
    CFBundleRef replaced;
    {
        std::lock_guard<std::mutex> guard(g_main_lock);
        // The replaced bundle is released after the lock is dropped, so its destructor runs
        // outside the lock.
        replaced = g_main;
        g_main = bundle;
        g_main_made = made;
    }
    // Callers hold no reference to the main bundle beyond the call that gave it.
    if (replaced)
        CFRelease(replaced);
}

}

void CFBundleSetMainBundleForTesting(const char* path, CFDictionaryRef info)
{
    // A null path passes made=false, so the next CFBundleGetMainBundle builds the executable's
    // bundle again.
    replaceMainBundle(path ? new __CFBundle(path, info) : nullptr, path != nullptr);
}

void CFBundleTestSetMainBundle(const char* path, const char* identifier)
{
    // The dictionary retains value and the bundle retains the dictionary, so both creation
    // references are released here; without an identifier the count is 0 and the dictionary is
    // empty.
    CFStringRef value = identifier ? CFStringCreateWithCString(kCFAllocatorDefault, identifier, kCFStringEncodingUTF8)
                                   : nullptr;
    const void* keys[] = {kCFBundleIdentifierKey};
    const void* values[] = {value};
    CFDictionaryRef info = CFDictionaryCreate(kCFAllocatorDefault, keys, values, value ? 1 : 0,
                                              &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    if (value)
        CFRelease(value);
    CFBundleSetMainBundleForTesting(path, info);
    CFRelease(info);
}

// made=true with a null bundle keeps CFBundleGetMainBundle from looking the executable up again.
void CFBundleTestRemoveMainBundle(void) { replaceMainBundle(nullptr, true); }

namespace {

// RFC 3986 characters: unreserved, reserved and percent escapes; anything else makes no URL.
bool isURLText(const std::string& text)
{
    if (text.empty())
        return false;
    static const char kAllowed[] = "-._~:/?#[]@!$&'()*+,;=";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A percent sign needs two hex digits after it: for "%4" the check i + 2 >= size (2 >= 2)
        // rejects it, while "%41" passes and the loop skips both digits.
        if (c == '%') {
            if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
                return false;
            i += 2;
        } else if (c == 0 || c >= 0x80 || !(std::isalnum(c) || std::strchr(kAllowed, c))) {
            return false;
        }
    }
    return true;
}

}

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef string, CFURLRef base)
{
    // A base URL is refused outright, so no relative address is ever built.
    if (!string || CFGetTypeID(string) != kCFTypeIDString || base)
        return nullptr;
    const std::string& text = static_cast<const __CFString*>(cfObject(string))->m_text;
    if (!isURLText(text))
        return nullptr;
    // The URL keeps this reference to the string; its destructor releases it.
    CFRetain(string);
    return new __CFURL(std::string(), string);
}

// File-system URLs have a null m_string, so they give null here.
CFStringRef CFURLGetString(CFURLRef url) { return url ? url->m_string : nullptr; }
