/*
 * Reads the system version through Gestalt and packs it into one number, and reads four-byte codes
 * with the most significant byte first.
 */
#include "Kestrix/util/Platform.h"

#include "Gestalt.h"

namespace {
uint64_t versionPart(OSType selector)
{
    SInt32 value = 0;
    if (Gestalt(selector, &value) != noErr)
        return 0;
    // Only the low 16 bits of the answer are kept, so each part fits its 16-bit slot.
    return static_cast<uint64_t>(static_cast<uint16_t>(value));
}
}

uint64_t hostOsVersion()
{
    return versionPart(gestaltSystemVersionMajor) << 48 | versionPart(gestaltSystemVersionMinor) << 32 |
           versionPart(gestaltSystemVersionBugFix) << 16;
}

PlatformInfo platformInfo()
{
#if defined(__x86_64__)
    const char* processor = "x86_64";
#else
    const char* processor = "x86";
#endif
    return PlatformInfo{"macOS", processor, hostOsVersion()};
}

uint32_t readUInt32BigEndian(const char* code)
{
    const unsigned char* c = reinterpret_cast<const unsigned char*>(code);
    // Bytes 0x12 0x34 0x56 0x78 give 0x12345678.
    return static_cast<uint32_t>(c[0]) << 24 | static_cast<uint32_t>(c[1]) << 16 | static_cast<uint32_t>(c[2]) << 8 |
           static_cast<uint32_t>(c[3]);
}
