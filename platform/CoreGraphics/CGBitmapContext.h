#pragma once
// CoreGraphics stand-in: bitmap contexts over cairo image surfaces.

#include "platform/CoreGraphics/CGContext.h"

extern "C" {

// Supported: 8 bits per component with kCGImageAlphaPremultipliedFirst or kCGImageAlphaNoneSkipFirst,
// each with kCGBitmapByteOrder32Little (blue, green, red, alpha in memory). With data NULL the
// context allocates and clears its pixels; caller-supplied rows must use cairo's stride for the width.
// Anything else answers NULL.
CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo);
// The pixels, top row first, with everything drawn so far.
void* CGBitmapContextGetData(CGContextRef c);
size_t CGBitmapContextGetWidth(CGContextRef c);
size_t CGBitmapContextGetHeight(CGContextRef c);
size_t CGBitmapContextGetBytesPerRow(CGContextRef c);

}
