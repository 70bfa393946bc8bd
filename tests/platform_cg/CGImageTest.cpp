/*
 * Draws a small three-row RGBA image into fixture bitmaps to pin down where its first stored row
 * lands, under both the y-up default and a flipped transform. It also checks that the image keeps
 * its data provider alive, and which inputs CGImageCreate and CGDataProviderCreateWithData refuse.
 * The last test writes a bitmap out as a PNG file and checks the file's signature.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/CoreGraphics/CGStandIn.h"
#include "tests/platform_cg/BitmapFixture.h"

namespace {

// A 2 by 3 RGBA image whose stored rows are red, green, blue.
struct RowImage {
    std::vector<unsigned char> bytes;
    CGImageRef image = nullptr;
    // Counts calls to the provider's release callback, so tests can see when the image lets go of
    // its bytes.
    static int released;

    RowImage()
    {
        const unsigned char rows[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
        bytes.resize(24);
        // Each row holds 8 bytes, so byte i belongs to row i / 8 and channel i % 4; for example
        // byte 9 is rows[1][1], the green channel of row 1.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = rows[i / 8][i % 4];
        CGDataProviderRef provider = CGDataProviderCreateWithData(
            nullptr, bytes.data(), bytes.size(), [](void*, const void*, size_t) { ++released; });
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        image = CGImageCreate(2, 3, 8, 32, 8, space, kCGImageAlphaPremultipliedLast, provider, nullptr, false,
                              kCGRenderingIntentDefault);
        CGColorSpaceRelease(space);
        // Releasing the provider here does not free it, because the image holds its own reference.
        CGDataProviderRelease(provider);
    }
    ~RowImage() { CGImageRelease(image); }
};
int RowImage::released = 0;

TEST(CGImage, FirstRowAtTopEdgeInYUpSpace)
{
    RowImage img;
    ASSERT_NE(img.image, nullptr);
    Bitmap b(4, 6);
    CGContextDrawImage(b.context, CGRectMake(1, 1, 2, 3), img.image);
    // Rectangle y 1..4 in y-up space is stored rows 2..4; its top edge is stored row 2.
    EXPECT_EQ(b.pixel(1, 2), 0xFFFF0000u);
    EXPECT_EQ(b.pixel(2, 3), 0xFF00FF00u);
    EXPECT_EQ(b.pixel(1, 4), 0xFF0000FFu);
    // Column 0 and stored row 5 lie outside the destination rectangle and stay clear.
    EXPECT_EQ(b.pixel(0, 2), 0u);
    EXPECT_EQ(b.pixel(1, 5), 0u);
}

TEST(CGImage, FirstRowAtBottomUnderFlippedTransform)
{
    RowImage img;
    Bitmap b(2, 3);
    // Makes user y equal the stored row, so the image's top edge, at the rectangle's maximum y of
    // 3, ends up at the bottom stored row 2.
    CGContextConcatCTM(b.context, CGAffineTransformMake(1, 0, 0, -1, 0, 3));
    CGContextDrawImage(b.context, CGRectMake(0, 0, 2, 3), img.image);
    EXPECT_EQ(b.pixel(0, 2), 0xFFFF0000u);
    EXPECT_EQ(b.pixel(0, 0), 0xFF0000FFu);
}

TEST(CGImage, ProviderBytesLiveAsLongAsTheImage)
{
    RowImage::released = 0;
    {
        RowImage img;
        EXPECT_EQ(RowImage::released, 0); // the image holds the provider
        // Taking a second reference and dropping the first leaves exactly one, so the callback
        // must not run yet.
        CGImageRef extra = CGImageRetain(img.image);
        CGImageRelease(img.image);
        img.image = extra;
        EXPECT_EQ(RowImage::released, 0);
    }
    // RowImage's destructor dropped the last image reference, which released the provider exactly
    // once.
    EXPECT_EQ(RowImage::released, 1);
}

TEST(CGImage, RejectsWhatItCannotRead)
{
    unsigned char pixels[16] = {};
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, pixels, sizeof pixels, nullptr);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    struct Case { size_t w, h, bytesPerRow; CGBitmapInfo info; };
    // In order: zero width, zero height, alpha first with no byte order, rows needing more bytes
    // than the provider holds, and 4 pixels of 4 bytes needing 16 bytes per row against a stride
    // of 8.
    const Case cases[] = {
        {0, 1, 0, kCGImageAlphaPremultipliedLast},
        {2, 0, 8, kCGImageAlphaPremultipliedLast},
        {2, 2, 8, kCGImageAlphaPremultipliedFirst},
        {2, 3, 8, kCGImageAlphaPremultipliedLast}, // 24 bytes from a 16-byte provider
        {4, 1, 8, kCGImageAlphaPremultipliedLast},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGImageCreate(c.w, c.h, 8, 32, c.bytesPerRow, space, c.info, provider, nullptr, true,
                                kCGRenderingIntentDefault),
                  nullptr)
            << c.w << "x" << c.h;
    // A provider with no data pointer is refused even when given a non-zero size.
    EXPECT_EQ(CGDataProviderCreateWithData(nullptr, nullptr, 4, nullptr), nullptr);
    CGColorSpaceRelease(space);
    CGDataProviderRelease(provider);
}

TEST(CGBitmapContext, WritesPNG)
{
    Bitmap b(4, 4);
    // Uses the default fill colour, opaque black.
    CGContextFillRect(b.context, CGRectMake(0, 0, 2, 2));
    const std::string path = std::string(LUMIVO_BINARY_DIR) + "/platform_cg_test.png";
    ASSERT_TRUE(CGBitmapContextWritePNG(b.context, path.c_str()));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char magic[4] = {};
    EXPECT_EQ(std::fread(magic, 1, 4, f), 4u);
    std::fclose(f);
    // The file is removed right after reading, before any of the checks below run.
    std::remove(path.c_str());
    // Bytes 1 to 3 of a PNG signature are the ASCII letters P, N and G; byte 0 is not checked.
    EXPECT_EQ(magic[1], 'P');
    EXPECT_EQ(magic[2], 'N');
    EXPECT_EQ(magic[3], 'G');
}

}
