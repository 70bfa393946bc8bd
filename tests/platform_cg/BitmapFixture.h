#pragma once
// A small bitmap context and pixel access for the CoreGraphics stand-in's tests.

#include <cstdint>

#include "platform/CoreGraphics/CoreGraphics.h"

struct Bitmap {
    CGContextRef context;

    Bitmap(size_t width, size_t height)
    {
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        context = CGBitmapContextCreate(nullptr, width, height, 8, 0, space,
                                        kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
        CGColorSpaceRelease(space);
    }
    ~Bitmap() { CGContextRelease(context); }
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // 0xAARRGGBB of the pixel at column x of stored row y (row 0 is the top of the picture).
    uint32_t pixel(size_t x, size_t y) const
    {
        const unsigned char* data = static_cast<const unsigned char*>(CGBitmapContextGetData(context));
        return reinterpret_cast<const uint32_t*>(data + CGBitmapContextGetBytesPerRow(context) * y)[x];
    }
    unsigned alpha(size_t x, size_t y) const { return pixel(x, y) >> 24; }
};
