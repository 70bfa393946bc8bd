/*
 * Checks the built-in image pack's byte layout and entry lookup. It also checks the Image cache,
 * which shares one proxy per name and drops it with the last Image. Finally it checks
 * ImageProxyQuartz's conversion of stored BGRA pixels into a CGImage, including its pixel order
 * and ownership of the copied pixels. Cache counts are taken relative to a starting value because
 * the cache is shared by every test in the run.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/CoreGraphics/CoreGraphics.h"
#include "ui/Image.h"
#include "ui/ImagePack.h"
#include "ui/ImageProxyQuartz.h"

using namespace Brevane;

namespace {

struct PackEntry {
    const char* name;
    unsigned width, height;
};

// The pack's entries in stored order, with the sizes each header must give.
const PackEntry kEntries[] = {
    {"Background", 305, 383},     {"LEDBackground", 12, 217},   {"LEDClip", 10, 3},
    {"LEDForeground", 10, 211},   {"SliderBackground", 32, 217}, {"SliderIndicator", 30, 61},
    {"Toggle2ndOff", 32, 21},     {"Toggle2ndOn", 32, 21},      {"Toggle3rdOff", 32, 21},
    {"Toggle3rdOn", 32, 21},      {"ToggleABOff", 32, 21},      {"ToggleABOn", 32, 21},
    {"ToggleInOff", 32, 21},      {"ToggleInOn", 32, 21},       {"TogglePhaseOff", 32, 21},
    {"TogglePhaseOn", 32, 21},    {"ToggleSerialOff", 32, 21},  {"ToggleSerialOn", 32, 21},
};

TEST(ImagePack, HoldsTheEighteenImagesInOrderAndNothingElse)
{
    const unsigned char* pack = imagePackData();
    // The first byte is the entry count.
    ASSERT_EQ(imagePackSize(), 553969u);
    ASSERT_EQ(pack[0], 18);
    size_t at = 1;
    for (const PackEntry& e : kEntries) {
        const size_t n = pack[at];
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(pack + at + 1), n), e.name);
        // Each entry is a length byte, the name, an 8-byte header and width*height*4 pixel bytes.
        // The header holds a big-endian 16-bit width and height, an alpha flag and three zero
        // bytes.
        const unsigned char* h = pack + at + 1 + n;
        EXPECT_EQ(h[0] << 8 | h[1], static_cast<int>(e.width)) << e.name;
        EXPECT_EQ(h[2] << 8 | h[3], static_cast<int>(e.height)) << e.name;
        EXPECT_EQ(h[4], 0) << e.name << ": opaque";
        EXPECT_EQ(h[5] | h[6] | h[7], 0) << e.name << ": reserved bytes";
        const unsigned char* pixels = h + 8;
        const size_t bytes = static_cast<size_t>(e.width) * e.height * 4;
        bool allOpaque = true;
        // Every fourth byte, from offset 3, is alpha.
        for (size_t i = 3; i < bytes; i += 4)
            allOpaque = allOpaque && pixels[i] == 255;
        EXPECT_TRUE(allOpaque) << e.name;
        // For Background this advances 1 + 10 + 8 + 305*383*4 = 467279 bytes.
        at += 1 + n + 8 + bytes;
    }
    // The entries end exactly at the pack's end, with nothing after the last.
    EXPECT_EQ(at, imagePackSize());
}

TEST(ImagePack, TogglesDifferBetweenOnAndOff)
{
    const char* names[] = {"2nd", "3rd", "AB", "In", "Phase", "Serial"};
    for (const char* name : names) {
        ImagePackEntry on, off;
        ASSERT_TRUE(findImagePackEntry(imagePackData(), imagePackSize(), std::string("Toggle") + name + "On", on));
        ASSERT_TRUE(findImagePackEntry(imagePackData(), imagePackSize(), std::string("Toggle") + name + "Off", off));
        // The face's centre row differs in most pixels.
        const size_t row = 10 * 32 * 4;
        int differing = 0;
        for (size_t x = 0; x < 32; ++x)
            differing += std::memcmp(on.pixels + row + 4 * x, off.pixels + row + 4 * x, 3) != 0;
        EXPECT_GT(differing, 24) << name;
    }
}

TEST(ImagePack, ACutShortPackFindsNothingPastItsEnd)
{
    ImagePackEntry entry;
    EXPECT_TRUE(findImagePackEntry(imagePackData(), imagePackSize(), "ToggleSerialOn", entry));
    // ToggleSerialOn is the last entry, so one byte short leaves it incomplete and unfound.
    EXPECT_FALSE(findImagePackEntry(imagePackData(), imagePackSize() - 1, "ToggleSerialOn", entry));
    EXPECT_FALSE(findImagePackEntry(imagePackData(), 0, "Background", entry));
}

TEST(Image, SameNameSharesOneProxyUntilTheLastGoes)
{
    const size_t before = imageCacheSize();
    auto first = std::make_unique<Image>("ToggleInOn");
    // The const char* and std::string constructors reach the same cache entry.
    auto second = std::make_unique<Image>(std::string("ToggleInOn"));
    EXPECT_EQ(first->proxy(), second->proxy());
    EXPECT_EQ(imageCacheSize(), before + 1);
    // The entry survives while any Image still uses it, and goes with the last.
    first.reset();
    EXPECT_EQ(imageCacheSize(), before + 1);
    EXPECT_TRUE(sameRect(second->bounds(), makeRect(0, 0, 32, 21)));
    second.reset();
    EXPECT_EQ(imageCacheSize(), before);
}

TEST(Image, CacheKeysOwnTheirText)
{
    auto name = std::make_unique<std::string>("LEDClip");
    auto image = std::make_unique<Image>(name->c_str());
    // The key must hold its own copy; a stored pointer would read freed memory on the next lookup.
    name.reset(); // the caller's text is gone
    Image again("LEDClip");
    EXPECT_EQ(again.proxy(), image->proxy());
}

TEST(Image, UnknownNameThrowsAndLeavesTheCache)
{
    const size_t before = imageCacheSize();
    try {
        Image missing("Nothing");
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unable to load image");
    }
    // An empty name throws as well, and neither failure leaves an entry.
    EXPECT_THROW(Image(""), std::runtime_error);
    EXPECT_EQ(imageCacheSize(), before);
}

TEST(Image, BackgroundIsOpaqueAndItsFirstStoredPixelBecomesTheFirstImagePixel)
{
    Image background("Background");
    EXPECT_TRUE(sameRect(background.bounds(), makeRect(0, 0, 305, 383)));
    EXPECT_FALSE(background.hasAlpha());

    ImagePackEntry entry;
    ASSERT_TRUE(findImagePackEntry(imagePackData(), imagePackSize(), "Background", entry));
    // The pack stores the bottom row first, so its first pixel is the picture's bottom-left.
    const unsigned char* bgra = entry.pixels; // the bottom-left pixel of the picture
    // Draw the CGImage's first pixel alone in y-up space: row 0 lands at the top edge.
    const ImageProxyQuartz* proxy = dynamic_cast<const ImageProxyQuartz*>(background.proxy());
    ASSERT_NE(proxy, nullptr);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(nullptr, 1, 1, 8, 0, space,
                                           kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGColorSpaceRelease(space);
    // The 383-row image spans y -382 to 1, so the single pixel receives the image's row 0. That
    // row must equal the first stored row, which means the proxy keeps the stored row order.
    CGContextDrawImage(c, CGRectMake(0, 1 - 383, 305, 383), proxy->image());
    // The little-endian, alpha-first context stores each pixel as blue, green, red, alpha bytes.
    const unsigned char* out = static_cast<const unsigned char*>(CGBitmapContextGetData(c));
    EXPECT_EQ(out[0], bgra[0]); // blue
    EXPECT_EQ(out[1], bgra[1]); // green
    EXPECT_EQ(out[2], bgra[2]); // red
    EXPECT_EQ(out[3], 255);
    CGContextRelease(c);
}

TEST(ImageProxyQuartz, SwapsBlueAndRedAndKeepsTheRowOrder)
{
    // One pixel wide and two tall, in stored BGRA order.
    const unsigned char bgra[] = {1, 2, 3, 255, 4, 5, 6, 255};
    ImageProxyQuartz proxy(bgra, 1, 2, true);
    EXPECT_TRUE(proxy.hasAlpha());
    EXPECT_TRUE(sameRect(proxy.bounds(), makeRect(0, 0, 1, 2)));
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(nullptr, 1, 2, 8, 0, space,
                                           kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGColorSpaceRelease(space);
    CGContextDrawImage(c, CGRectMake(0, 0, 1, 2), proxy.image());
    const uint32_t* out = static_cast<const uint32_t*>(CGBitmapContextGetData(c));
    const size_t stride = CGBitmapContextGetBytesPerRow(c) / 4;
    // Read as a little-endian word, blue 1, green 2 and red 3 give 0xFF030201; the first stored
    // row appears in the context's first row.
    EXPECT_EQ(out[0], 0xFF030201u);      // first stored row on top in y-up space, blue and red in place
    EXPECT_EQ(out[stride], 0xFF060504u);
    CGContextRelease(c);
}

TEST(ImageProxyQuartz, FailedImageCreationReleasesThePixels)
{
    // CGImageCreate refuses a zero width; under the sanitizers a leaked copy fails the run.
    const unsigned char bgra[4] = {};
    try {
        // A zero width makes CGImageCreate fail, which the proxy reports by throwing.
        ImageProxyQuartz proxy(bgra, 0, 4, false);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CGImageCreate returned NULL");
    }
}

TEST(ImageProxyQuartz, ImageOutlivingTheProxyKeepsItsPixels)
{
    const unsigned char bgra[] = {0, 0, 255, 255};
    auto proxy = std::make_unique<ImageProxyQuartz>(bgra, 1, 1, false);
    // The retained image must keep its own pixels once the proxy is gone.
    CGImageRef image = CGImageRetain(proxy->image());
    proxy.reset();
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef c = CGBitmapContextCreate(nullptr, 1, 1, 8, 0, space,
                                           kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
    CGColorSpaceRelease(space);
    CGContextDrawImage(c, CGRectMake(0, 0, 1, 1), image); // reads the pixels now
    // Stored blue 0, green 0 and red 255 read back as opaque red.
    EXPECT_EQ(*static_cast<const uint32_t*>(CGBitmapContextGetData(c)), 0xFFFF0000u);
    CGImageRelease(image);
    CGContextRelease(c);
}

}
