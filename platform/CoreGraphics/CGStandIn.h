#pragma once
// Extensions of the CoreGraphics stand-in that the platform does not have: for tests and tools.

#include "platform/CoreGraphics/CGContext.h"

extern "C" {

// Writes a bitmap context's pixels as a PNG file; false on failure or for other contexts.
bool CGBitmapContextWritePNG(CGContextRef c, const char* path);

}
