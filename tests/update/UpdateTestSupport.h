#pragma once
// Shared pieces of the update tests: the plug-in's version, the support folder, hand-made archives.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "CoreFoundation/CFBundleTesting.h"
#include "CoreFoundation/CoreFoundation.h"
#include "Kestrix/PlugIn.h"
#include "Kestrix/util/Files.h"
#include "tests/support/TempDir.h"

namespace UpdateTest {

inline Brevane::PlugIn::VersionInfo version138() { return Brevane::PlugIn::VersionInfo{1, 3, 8, 0, "5be02f9"}; }

inline std::string supportFolder() { return TestSupport::testHome() + "/Library/Application Support/Brevane/164"; }
inline std::string answerPath() { return supportFolder() + "/swupdate"; }
inline std::string skipPath() { return supportFolder() + "/swupdate.skip"; }

inline void removeUpdateFiles()
{
    std::remove(answerPath().c_str());
    std::remove(skipPath().c_str());
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::free(supportDirectoryPath(164)); // makes the folder
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Makes the host's main bundle the folder at path with CFBundleName and CFBundleVersion (null: left out);
// withInfo false: the bundle has no information dictionary.
inline void setHostBundle(const char* path, const char* name, const char* version, bool withInfo = true)
{
    std::vector<const void*> keys, values;
    std::vector<CFStringRef> made;
    if (name) {
        keys.push_back(kCFBundleNameKey);
        made.push_back(CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingUTF8));
        values.push_back(made.back());
    }
    if (version) {
        keys.push_back(kCFBundleVersionKey);
        made.push_back(CFStringCreateWithCString(kCFAllocatorDefault, version, kCFStringEncodingUTF8));
        values.push_back(made.back());
    }
    CFDictionaryRef info = CFDictionaryCreate(kCFAllocatorDefault, keys.data(), values.data(),
                                              static_cast<CFIndex>(keys.size()), &kCFTypeDictionaryKeyCallBacks,
                                              &kCFTypeDictionaryValueCallBacks);
    CFBundleSetMainBundleForTesting(path, withInfo ? info : nullptr);
    CFRelease(info);
    for (CFStringRef s : made)
        CFRelease(s);
}

// A length-prefixed string as boost text archives hold it.
inline std::string archived(const std::string& s) { return std::to_string(s.size()) + " " + s; }

// An answer file as boost's archive version 9 wrote it: a flat property tree of texts.
inline std::string answerArchiveV9(const std::vector<std::pair<std::string, std::string>>& items)
{
    std::string out = "22 serialization::archive 9 0 0 " + std::to_string(items.size()) + " 0 ";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i == 0)
            out += "0 0 "; // class information of the first item only
        out += archived(items[i].first) + " 0 0 " + archived(items[i].second) + " ";
    }
    return out + "0 \n";
}

// A skip file as boost's archive version 9 wrote it. date: "YYYYMMDD" or a special value's text;
// a time of day only with an ordinary date.
inline std::string skipArchiveV9(const std::string* version, const std::string* date, int h = 0, int m = 0, int s = 0)
{
    std::string out = "22 serialization::archive 9 0 0 ";
    out += version ? "1 0 " + archived(*version) + " " : "0 ";
    out += "0 0 ";
    if (!date)
        return out + "0 \n";
    out += "1 0 0 0 0 0 " + archived(*date) + " ";
    if ((*date)[0] >= '0' && (*date)[0] <= '9')
        out += "0 0 0 " + std::to_string(h) + " " + std::to_string(m) + " " + std::to_string(s) + " 0 ";
    return out + "\n";
}

}
