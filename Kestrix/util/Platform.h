#pragma once
// The running system's version, the platform record, and four-character codes.

#include <cstdint>

// first << 48 | second << 32 | third << 16 of the operating system's version; 10.6.8 gives
// 10 << 48 | 6 << 32 | 8 << 16. A selector the system does not answer counts as 0.
uint64_t hostOsVersion();

struct PlatformInfo {
    const char* osName;        // "macOS"
    const char* processorName; // "x86_64", or "x86" in 32-bit builds
    uint64_t osVersion;        // as hostOsVersion()
};

PlatformInfo platformInfo();

// The four characters of a four-character code as one number, the first in the most significant byte.
uint32_t readUInt32BigEndian(const char* code);
