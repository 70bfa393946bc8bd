/*
 * Maps bundle folders to one shared NSBundle per trimmed path, kept in a process-wide map. One
 * mutex guards both the map and loading of code. bundleWithPath checks the folder, then finds or
 * makes the entry; initWithPath and mainBundle both go through it. load opens the shared object
 * once with dlopen and never closes it. classNamed loads the code, finds the image's base address
 * through the dynamic linker and passes it with the name to the class lookup.
 */
#include "AppKit/NSBundle.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <map>
#include <mutex>

#include "CoreFoundation/CFBundle.h"

Class NSClassFromStringInImage(const char* name, const void* imageBase);

namespace {

std::mutex g_lock;
// One object per path; each holds the registry's retain for the life of the process.
std::map<std::string, NSBundle*>& bundles()
{
    // Allocated and never destroyed, so the map stays usable during static destruction.
    static auto* const instance = new std::map<std::string, NSBundle*>;
    return *instance;
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string trimmed(const char* path)
{
    std::string p(path);
    // "/a/b//" becomes "/a/b", so both spellings share one object; a lone "/" is kept.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

}

NSBundle::NSBundle(std::string path) : m_path(std::move(path)) {}

NSBundle* NSBundle::bundleWithPath(const char* path)
{
    if (!path || !*path)
        return nullptr;
    const std::string p = trimmed(path);
    // Checked on every call, so a registered path whose folder has gone returns null while its
    // object stays in the map.
    if (!isFolder(p))
        return nullptr;
    std::lock_guard<std::mutex> guard(g_lock);
    // operator[] adds a null entry for a new path, filled in under the lock, so threads asking for
    // one path get one object.
    NSBundle*& bundle = bundles()[p];
    if (!bundle)
        bundle = new NSBundle(p);
    return bundle;
}

NSBundle* NSBundle::initWithPath(const char* path)
{
    NSBundle* bundle = bundleWithPath(path);
    // The map keeps its own reference; this is an extra retain for the caller.
    if (bundle)
        bundle->retain();
    return bundle;
}

NSBundle* NSBundle::mainBundle()
{
    CFURLRef url = CFBundleCopyBundleURL(CFBundleGetMainBundle());
    CFStringRef path = url ? CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle) : nullptr;
    NSBundle* bundle = nullptr;
    if (path) {
        // Three UTF-8 bytes per UTF-16 unit plus the terminator: a length of 10 gives 31 bytes.
        // The zero tail is ignored, as bundleWithPath reads up to the first NUL.
        std::string text(static_cast<size_t>(CFStringGetLength(path)) * 3 + 1, '\0');
        if (CFStringGetCString(path, &text[0], static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8))
            bundle = bundleWithPath(text.c_str());
        CFRelease(path);
    }
    if (url)
        CFRelease(url);
    return bundle;
}

std::string NSBundle::executablePath() const
{
    // With no slash, npos + 1 wraps to 0 and the whole path is the name. "/x/Delay.component"
    // gives "/x/Delay.component/Contents/x86_64-linux/Delay.so"; dot > 0 keeps a name like
    // ".hidden" whole.
    std::string name = m_path.substr(m_path.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return m_path + "/Contents/x86_64-linux/" + name + ".so";
}

std::string NSBundle::pathForResource_ofType(const char* name, const char* type) const
{
    // Names with a slash are refused, so only files directly in the resources folder are found.
    if (!name || !*name || std::string(name).find('/') != std::string::npos)
        return std::string();
    std::string path = resourcePath() + "/" + name;
    if (type && *type)
        path += std::string(".") + type;
    struct stat info {};
    // Only a regular file counts; a folder with that name gives an empty string.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? path : std::string();
}

bool NSBundle::load()
{
    std::lock_guard<std::mutex> guard(g_lock);
    // A failed open leaves m_handle null, so the next call tries again.
    if (!m_handle)
        m_handle = dlopen(executablePath().c_str(), RTLD_NOW | RTLD_LOCAL); // stays loaded, as on the platform
    return m_handle != nullptr;
}

Class NSBundle::classNamed(const char* name)
{
    if (!load())
        return nullptr;
    link_map* map = nullptr;
    if (dlinfo(m_handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return nullptr;
    Dl_info info{};
    // The image's base as dladdr reports it for any address in it.
    const void* anyAddress = reinterpret_cast<const void*>(map->l_ld);
    if (!dladdr(anyAddress, &info))
        return nullptr;
    return NSClassFromStringInImage(name, info.dli_fbase);
}
