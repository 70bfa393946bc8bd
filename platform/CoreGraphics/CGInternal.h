#pragma once
// Private to the CoreGraphics stand-in: the objects behind the opaque references.

#include <cstddef>
#include <string>
#include <vector>

#include <cairo.h>

#include "platform/CoreGraphics/CGContext.h"

struct CGColorSpace {
    int refCount = 1;
};

struct CGDataProvider {
    int refCount = 1;
    void* info = nullptr;
    const void* data = nullptr;
    size_t size = 0;
    CGDataProviderReleaseDataCallback releaseData = nullptr;
};

struct CGImage {
    int refCount = 1;
    size_t width = 0;
    size_t height = 0;
    size_t bytesPerRow = 0;
    bool interpolate = true;
    CGDataProviderRef provider = nullptr;
    cairo_surface_t* surface = nullptr; // made from the provider's bytes at the first draw
};

struct CGGState {
    double red = 0, green = 0, blue = 0, alpha = 1;
    std::string fontName = "Helvetica";
    double fontSize = 0;
    CGTextDrawingMode textMode = kCGTextFill;
    CGAffineTransform textMatrix = {1, 0, 0, 1, 0, 0};
    CGAffineTransform ctm = {1, 0, 0, 1, 0, 0};
    bool degenerate = false; // the transform is singular: nothing is drawn
};

struct CGContext {
    int refCount = 1;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    CGGState state;
    std::vector<CGGState> stack;
};

// The cairo surface of an image, made on first use; null when the pixels cannot be read.
cairo_surface_t* CGImageSurface(CGImageRef image);

// Sets up a new context on the surface (which it takes over) with a y-up user space of the height.
CGContextRef CGContextCreateOnSurface(cairo_surface_t* surface, double height);

// Registers the fonts the stand-in offers besides the system's (the "Tahoma" of fonts-wine).
void CGRegisterFonts();

// Mac OS Roman bytes to UTF-8.
std::string CGMacRomanToUtf8(const char* bytes, size_t length);

inline bool CGFinite(double v) { return v - v == 0; }
