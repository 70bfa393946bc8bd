/*
 * Checks main-bundle discovery and the test hooks that replace it. By default the main bundle is
 * the executable's folder, with an empty info dictionary and no identifier;
 * CFBundleSetMainBundleForTesting and CFBundleTestSetMainBundle put a chosen path and info in its
 * place, and passing null to the former restores discovery, which each test that changes the
 * bundle does before it ends.
 */
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "CoreFoundation/CFBundleTesting.h"
#include "CoreFoundation/CoreFoundation.h"

namespace {

std::string text(CFStringRef s)
{
    char buffer[512];
    return s && CFStringGetCString(s, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "<none>";
}

TEST(BundleTest, MainBundleIsTheExecutablesFolderWithAnEmptyDictionary)
{
    char exe[4096];
    // readlink adds no terminator, so the returned length bounds the string.
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(length, 0);
    std::string folder(exe, static_cast<size_t>(length));
    folder = folder.substr(0, folder.rfind('/'));

    CFBundleRef main = CFBundleGetMainBundle();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(CFBundleGetInfoDictionary(main), nullptr);
    EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(main)), 0);
    EXPECT_EQ(CFBundleGetIdentifier(main), nullptr);
    CFURLRef url = CFBundleCopyBundleURL(main);
    CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLPOSIXPathStyle);
    CFStringRef last = CFURLCopyLastPathComponent(url);
    EXPECT_EQ(text(path), folder);
    EXPECT_EQ(text(last), folder.substr(folder.rfind('/') + 1));
    CFRelease(last);
    CFRelease(path);
    CFRelease(url);
}

TEST(BundleTest, DictionaryFindsStringKeysByText)
{
    // Made at run time so the lookups below must match the key by its text, not by pointer.
    CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, "CFBundleIdentifier", kCFStringEncodingUTF8);
    const void* keys[] = {key, kCFBundleNameKey};
    const void* values[] = {CFSTR("com.example.host"), CFSTR("Host")};
    CFDictionaryRef info = CFDictionaryCreate(kCFAllocatorDefault, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                              &kCFTypeDictionaryValueCallBacks);
    // The dictionary holds its own reference to the key through the CFType callbacks.
    CFRelease(key);
    EXPECT_EQ(CFDictionaryGetValue(info, kCFBundleIdentifierKey), CFSTR("com.example.host"));
    EXPECT_EQ(CFDictionaryGetValue(info, kCFBundleVersionKey), nullptr);

    // The trailing slash does not change the last path component.
    CFBundleSetMainBundleForTesting("/Applications/Host.app/", info);
    // Later lookups rely on the main bundle holding the dictionary after this release.
    CFRelease(info);
    EXPECT_EQ(text(CFBundleGetIdentifier(CFBundleGetMainBundle())), "com.example.host");
    CFURLRef url = CFBundleCopyBundleURL(CFBundleGetMainBundle());
    CFStringRef last = CFURLCopyLastPathComponent(url);
    EXPECT_EQ(text(last), "Host.app");
    CFRelease(last);
    CFRelease(url);
    CFBundleSetMainBundleForTesting(nullptr, nullptr);
}

TEST(BundleTest, TestsChooseTheHostsMainBundleAndItsIdentifier)
{
    CFBundleTestSetMainBundle("/Applications/Host.app", "com.example.host");
    EXPECT_EQ(text(CFBundleGetIdentifier(CFBundleGetMainBundle())), "com.example.host");
    CFBundleTestSetMainBundle("/Applications/Host.app", nullptr);
    ASSERT_NE(CFBundleGetMainBundle(), nullptr);
    EXPECT_EQ(CFBundleGetIdentifier(CFBundleGetMainBundle()), nullptr);
    CFBundleTestRemoveMainBundle();
    // After removal the main bundle is not looked up again.
    EXPECT_EQ(CFBundleGetMainBundle(), nullptr) << "stays without one, not found again";
    // Null path and info bring back default discovery.
    CFBundleSetMainBundleForTesting(nullptr, nullptr);
    EXPECT_NE(CFBundleGetMainBundle(), nullptr);
}

}
