#pragma once
// The User-Agent text of update requests: system, processor, plug-in version and format, and the host
// application that loaded the plug-in.

#include <string>

#include "Kestrix/PlugIn.h"

// The plug-in format of this deliverable: "au" or "vst3". Each deliverable defines it.
const char* pluginFormatName();

struct HostApplicationInfo {
    std::string name;
    std::string version;
};

// What the host application's main bundle says about it.
struct HostBundleFacts {
    enum Value { kAbsent, kText, kNotText };
    bool hasInfoDictionary = false;
    Value name = kAbsent; // CFBundleName
    std::string nameText;
    Value version = kAbsent; // CFBundleVersion
    std::string versionText;
    bool hasBundleFolder = false;
    std::string bundleFolderName; // the last component of the bundle's address
};

// {"unknown", "?"}
HostApplicationInfo unknownHostApplication();
// The host's name (CFBundleName, else its bundle folder's name without the last extension) and version
// (CFBundleVersion, else "?"). Texts that do not fit 510 bytes count as unreadable.
HostApplicationInfo hostApplicationInfo(const HostBundleFacts& facts);
// The same for the application running this code.
HostApplicationInfo hostApplicationInfo();

// "Mozilla/5.0 (Macintosh; Intel Mac OS X 10.6.8; x86_64) Lumivo/1.3.8; au; <host>/<host version>".
// Control characters of the host's texts are dropped.
std::string makeUserAgent(const Brevane::PlugIn::VersionInfo& version);
