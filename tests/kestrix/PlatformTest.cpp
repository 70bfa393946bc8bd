/*
 * Checks the platform helpers: the OS version packed from Gestalt, four-character codes read
 * big-endian, and bundlePath as seen from a module loaded with dlopen. The probe module is copied
 * either into a bundle's code folder or into a plain folder, loaded, and asked for its path twice.
 */
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Gestalt.h"
#include "Kestrix/util/Platform.h"
#include "tests/support/TempDir.h"

TEST(Platform, OsVersionIsPackedFromGestalt)
{
    GestaltSetSystemVersion(10, 6, 8);
    // Major, minor and patch sit in bits 48, 32 and 16, so 10.6.8 packs to 0x000A000600080000.
    EXPECT_EQ(hostOsVersion(), 10ull << 48 | 6ull << 32 | 8ull << 16);
    GestaltSetSystemVersion(10, 15, 7);
    const PlatformInfo info = platformInfo();
    EXPECT_STREQ(info.osName, "macOS");
    EXPECT_STREQ(info.processorName, "x86_64");
    EXPECT_EQ(info.osVersion, 10ull << 48 | 15ull << 32 | 7ull << 16);
    // Leaves the version at 10.6.8 again for the tests that follow.
    GestaltSetSystemVersion(10, 6, 8);
}

TEST(Platform, FourCharacterCodesAreBigEndian)
{
    EXPECT_EQ(readUInt32BigEndian("Lmvo"), 0x4C6D766Fu);
    EXPECT_EQ(readUInt32BigEndian("Brvn"), 0x4272766Eu);
    // The first byte is the most significant, so 0xFF stays in the top byte with no sign
    // extension.
    EXPECT_EQ(readUInt32BigEndian("\xff\x01\x02\x03"), 0xFF010203u);
}

namespace {

std::string copyProbe(const std::string& folder, const std::string& name)
{
    // Copies the built probe named by PROBE_PATH into the folder through the shell, with both
    // paths quoted.
    std::string command = "mkdir -p '" + folder + "' && cp '" PROBE_PATH "' '" + folder + "/" + name + "'";
    EXPECT_EQ(system(command.c_str()), 0);
    return folder + "/" + name;
}

std::string probe(const std::string& path)
{
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(module, nullptr) << dlerror();
    if (!module)
        return "";
    auto answer = reinterpret_cast<const char* (*)()>(dlsym(module, "probeBundlePath"));
    std::string first = answer ? answer() : "";
    // Asked twice so the test can check the answer is stable across calls.
    std::string second = answer ? answer() : "";
    EXPECT_EQ(first, second);
    dlclose(module);
    return first;
}

}

TEST(Platform, BundlePathStripsTheBundleCodeFolder)
{
    TestSupport::TempDir dir;
    const std::string bundle = dir.path() + "/Probe.bundle";
    // Inside Probe.bundle/Contents/x86_64-linux the answer is the bundle folder, while a loose
    // module answers its own file path.
    EXPECT_EQ(probe(copyProbe(bundle + "/Contents/x86_64-linux", "Probe.so")), bundle);
    const std::string loose = copyProbe(dir.path() + "/plain", "Probe.so");
    EXPECT_EQ(probe(loose), loose);
}
