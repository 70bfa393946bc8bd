/*
 * Builds the User-Agent header for update requests from the OS version, the processor name, the
 * plug-in version, the plug-in format name and the host application's name and version.
 * mainBundleFacts reads the raw values from the main bundle's info dictionary.
 * hostApplicationInfo(facts) decides what to report and falls back to "unknown"/"?" when the facts
 * do not qualify. Host-supplied texts lose control characters before they join the header.
 */
#include "update/UserAgent.h"

#include "CoreFoundation/CFBundle.h"
#include "Kestrix/util/Platform.h"

namespace {

// The platform converts into a buffer of 511 bytes, terminating zero included.
constexpr size_t kTextLimit = 510;

// 510 bytes is the most stringValue can hold, because of the buffer limit above.
bool fits(const std::string& text) { return text.size() <= kTextLimit; }

// A header value must stay one line of printable text, whatever the host calls itself.
std::string withoutControls(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Only bytes below 0x20 and 0x7F are dropped; bytes from 0x80 up stay, so UTF-8 text
        // passes whole.
        if (u >= 0x20 && u != 0x7F)
            out += c;
    }
    return out;
}

// A string value of the dictionary as UTF-8 text.
HostBundleFacts::Value stringValue(CFTypeRef value, std::string& text)
{
    if (!value)
        return HostBundleFacts::kAbsent;
    char buffer[kTextLimit + 1];
    // A non-string value, or one whose UTF-8 form plus terminator does not fit the 511-byte
    // buffer, counts as kNotText.
    if (CFGetTypeID(value) != CFStringGetTypeID() ||
        !CFStringGetCString(static_cast<CFStringRef>(value), buffer, sizeof buffer, kCFStringEncodingUTF8))
        return HostBundleFacts::kNotText;
    text = buffer;
    return HostBundleFacts::kText;
}

HostBundleFacts mainBundleFacts()
{
    HostBundleFacts facts;
    CFBundleRef bundle = CFBundleGetMainBundle();
    CFDictionaryRef info = bundle ? CFBundleGetInfoDictionary(bundle) : nullptr;
    if (!info)
        return facts;
    facts.hasInfoDictionary = true;
    facts.name = stringValue(CFDictionaryGetValue(info, kCFBundleNameKey), facts.nameText);
    facts.version = stringValue(CFDictionaryGetValue(info, kCFBundleVersionKey), facts.versionText);
    // Both Copy calls return owned references, so each is released once it has been read.
    if (CFURLRef url = CFBundleCopyBundleURL(bundle)) {
        if (CFStringRef last = CFURLCopyLastPathComponent(url)) {
            // A folder name that does not convert counts as none.
            facts.hasBundleFolder = stringValue(last, facts.bundleFolderName) == HostBundleFacts::kText;
            CFRelease(last);
        }
        CFRelease(url);
    }
    return facts;
}

}

HostApplicationInfo unknownHostApplication() { return HostApplicationInfo{"unknown", "?"}; }

HostApplicationInfo hostApplicationInfo(const HostBundleFacts& facts)
{
    if (!facts.hasInfoDictionary)
        return unknownHostApplication();
    HostApplicationInfo info;
    // A name key holding text wins. A name key holding anything else gives the unknown host. With
    // no name key, the bundle folder name without its last extension is used: "My.Host.app" gives
    // "My.Host", and a name without a dot is kept whole.
    if (facts.name == HostBundleFacts::kText) {
        if (!fits(facts.nameText))
            return unknownHostApplication();
        info.name = facts.nameText;
    } else if (facts.name == HostBundleFacts::kNotText) {
        return unknownHostApplication();
    } else {
        if (!facts.hasBundleFolder || !fits(facts.bundleFolderName))
            return unknownHostApplication();
        const size_t dot = facts.bundleFolderName.rfind('.');
        info.name = dot == std::string::npos ? facts.bundleFolderName : facts.bundleFolderName.substr(0, dot);
    }
    // A missing or unusable version becomes "?" without discarding the name.
    info.version = facts.version == HostBundleFacts::kText && fits(facts.versionText) ? facts.versionText : "?";
    return info;
}

HostApplicationInfo hostApplicationInfo() { return hostApplicationInfo(mainBundleFacts()); }

std::string makeUserAgent(const Brevane::PlugIn::VersionInfo& version)
{
    const PlatformInfo platform = platformInfo();
    const HostApplicationInfo host = hostApplicationInfo();
    const char* format = pluginFormatName();
    // The top three 16-bit fields of osVersion give the OS numbers. Example: 10 << 48 | 15 << 32 |
    // 7 << 16 gives "10.15.7". A null format name gives an empty field.
    return "Mozilla/5.0 (Macintosh; Intel Mac OS X " + std::to_string(platform.osVersion >> 48 & 0xFFFF) + "." +
           std::to_string(platform.osVersion >> 32 & 0xFFFF) + "." + std::to_string(platform.osVersion >> 16 & 0xFFFF) +
           "; " + platform.processorName + ") Lumivo/" + std::to_string(version.release) + "." +
           std::to_string(version.major) + "." + std::to_string(version.minor) + "; " +
           withoutControls(format ? format : "") + "; " + withoutControls(host.name) + "/" +
           withoutControls(host.version);
}
