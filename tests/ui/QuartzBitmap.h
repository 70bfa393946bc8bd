#pragma once
// A bitmap context set up as a host view sets up its context (y down, origin top-left), with a
// GContextQuartz on it and pixel access in the tree's coordinates.

#include <cstdint>

#include "platform/CoreGraphics/CoreGraphics.h"
#include "ui/GContextQuartz.h"

namespace TestSupport {

class QuartzBitmap {
public:
    QuartzBitmap(size_t width, size_t height)
    {
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        m_context = CGBitmapContextCreate(nullptr, width, height, 8, 0, space,
                                          kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little);
        CGColorSpaceRelease(space);
        CGContextConcatCTM(m_context, CGAffineTransformMake(1, 0, 0, -1, 0, static_cast<CGFloat>(height)));
        m_gc = new Brevane::GContextQuartz(m_context);
    }
    ~QuartzBitmap()
    {
        delete m_gc;
        CGContextRelease(m_context);
    }
    QuartzBitmap(const QuartzBitmap&) = delete;
    QuartzBitmap& operator=(const QuartzBitmap&) = delete;

    Brevane::GContextQuartz& gc() { return *m_gc; }
    CGContextRef context() const { return m_context; }

    // 0xAARRGGBB at (x, y), y growing downwards.
    uint32_t pixel(size_t x, size_t y) const
    {
        const unsigned char* data = static_cast<const unsigned char*>(CGBitmapContextGetData(m_context));
        return reinterpret_cast<const uint32_t*>(data + CGBitmapContextGetBytesPerRow(m_context) * y)[x];
    }

private:
    CGContextRef m_context;
    Brevane::GContextQuartz* m_gc;
};

}
