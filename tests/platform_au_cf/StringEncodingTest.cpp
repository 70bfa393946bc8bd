// CFString in Mac OS Roman, ISO Latin 1, ASCII and UTF-8.

#include <string>

#include <gtest/gtest.h>

#include "CoreFoundation/CoreFoundation.h"

namespace {

// The helper returns the converted text, or "<failed>" when the conversion is refused. The 64-byte
// buffer is large enough for every text in these tests.
std::string text(CFStringRef s, CFStringEncoding encoding)
{
    char buffer[64];
    return CFStringGetCString(s, buffer, sizeof buffer, encoding) ? std::string(buffer) : std::string("<failed>");
}

TEST(CFStringEncodingTest, MacRomanBytesMeanTheirCharacters)
{
    // "café" in Mac OS Roman; the same text in UTF-8 and Latin 1.
    CFStringRef roman = CFStringCreateWithCString(kCFAllocatorDefault, "caf\x8E", kCFStringEncodingMacRoman);
    ASSERT_NE(nullptr, roman);
    EXPECT_EQ("caf\xC3\xA9", text(roman, kCFStringEncodingUTF8));
    EXPECT_EQ("caf\xE9", text(roman, kCFStringEncodingISOLatin1));
    EXPECT_EQ("caf\x8E", text(roman, kCFStringEncodingMacRoman));
    // ASCII cannot hold the fourth character, so the whole conversion fails; nothing is dropped or
    // substituted.
    EXPECT_EQ("<failed>", text(roman, kCFStringEncodingASCII));
    // Length counts characters, not bytes, so it is 4 even though the UTF-8 form takes five bytes.
    EXPECT_EQ(4, CFStringGetLength(roman));

    CFStringRef utf8 = CFStringCreateWithCString(kCFAllocatorDefault, "caf\xC3\xA9", kCFStringEncodingUTF8);
    EXPECT_TRUE(CFEqual(roman, utf8));
    // The test requires no direct pointer here, so callers must fall back to CFStringGetCString.
    EXPECT_EQ(nullptr, CFStringGetCStringPtr(roman, kCFStringEncodingMacRoman));
    CFRelease(utf8);
    CFRelease(roman);
}

TEST(CFStringEncodingTest, TextThatTheEncodingCannotHoldFails)
{
    // Bytes that are not valid in their encoding make no string.
    EXPECT_EQ(nullptr, CFStringCreateWithCString(kCFAllocatorDefault, "\xC3(", kCFStringEncodingUTF8));
    EXPECT_EQ(nullptr, CFStringCreateWithCString(kCFAllocatorDefault, "\x80", kCFStringEncodingASCII));
    // An encoding value that is not accepted also yields null, not a string.
    EXPECT_EQ(nullptr, CFStringCreateWithCString(kCFAllocatorDefault, "x", 0x1234));
    EXPECT_EQ(nullptr, CFStringCreateWithCString(kCFAllocatorDefault, nullptr, kCFStringEncodingUTF8));

    // A check mark has no Mac OS Roman byte; a short buffer never receives a cut text.
    CFStringRef check = CFStringCreateWithCString(kCFAllocatorDefault, "ok \xE2\x9C\x93", kCFStringEncodingUTF8);
    ASSERT_NE(nullptr, check);
    EXPECT_EQ("<failed>", text(check, kCFStringEncodingMacRoman));
    char small[4] = {'x', 'x', 'x', 'x'};
    // The text needs seven bytes plus its terminator and the buffer holds four. The call fails,
    // and small[0] still being 'x' shows no partial text was written.
    EXPECT_FALSE(CFStringGetCString(check, small, sizeof small, kCFStringEncodingUTF8));
    EXPECT_EQ('x', small[0]);
    CFRelease(check);

    const UInt8 withZero[] = {'a', 0, 'b'};
    // An explicit byte count keeps the embedded zero byte as a character, so the length is 3, not
    // 1.
    CFStringRef bytes = CFStringCreateWithBytes(kCFAllocatorDefault, withZero, 3, kCFStringEncodingASCII, false);
    EXPECT_EQ(3, CFStringGetLength(bytes));
    CFRelease(bytes);
}

TEST(CFStringEncodingTest, CompareOrdersByCodePointAndCanFoldCase)
{
    CFStringRef reaper = CFStringCreateWithCString(kCFAllocatorDefault, "com.cockos.reaper", kCFStringEncodingMacRoman);
    EXPECT_EQ(kCFCompareEqualTo, CFStringCompare(reaper, CFSTR("com.cockos.reaper"), 0));
    // Without options, comparison is by code point: lowercase 'c' (0x63) sorts after 'C' (0x43),
    // so the result is greater.
    EXPECT_EQ(kCFCompareGreaterThan, CFStringCompare(reaper, CFSTR("com.Cockos.reaper"), 0));
    EXPECT_EQ(kCFCompareEqualTo, CFStringCompare(reaper, CFSTR("com.Cockos.reaper"), kCFCompareCaseInsensitive));
    // A string that is a prefix of another sorts before it.
    EXPECT_EQ(kCFCompareLessThan, CFStringCompare(reaper, CFSTR("com.cockos.reaperx"), 0));
    // Code point order puts the ASCII 'z' before the non-ASCII character.
    EXPECT_EQ(kCFCompareLessThan, CFStringCompare(CFSTR("z"), CFSTR("\xC3\xA9"), 0));
    CFRelease(reaper);
}

}
