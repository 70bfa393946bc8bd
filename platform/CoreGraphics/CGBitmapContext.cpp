/*
 * Makes drawing contexts over cairo image surfaces, in memory supplied by the caller or allocated
 * by cairo, and reads back their pixels, size and stride, or writes them as a PNG. Creation checks
 * the format, builds the surface, and hands it to CGContextCreateOnSurface, which owns it from
 * then on. Every getter first asks bitmapSurface, so a context on any other kind of surface
 * answers null, 0 or false.
 */
#include "platform/CoreGraphics/CGBitmapContext.h"
#include "platform/CoreGraphics/CGInternal.h"
#include "platform/CoreGraphics/CGStandIn.h"

namespace {

cairo_surface_t* bitmapSurface(CGContextRef c)
{
    if (!c || cairo_surface_get_type(c->surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    return c->surface;
}

}

extern "C" {

CGContextRef CGBitmapContextCreate(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                   size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo)
{
    // The cap of 32767 keeps the int casts below from overflowing.
    if (!space || bitsPerComponent != 8 || width == 0 || height == 0 || width > 32767 || height > 32767)
        return nullptr;
    if ((bitmapInfo & kCGBitmapByteOrderMask) != kCGBitmapByteOrder32Little)
        return nullptr;
    cairo_format_t format;
    // Premultiplied first maps to ARGB32 and skip-first maps to RGB24. With the little-endian byte
    // order, both store blue, green, red, alpha in memory.
    switch (bitmapInfo & kCGBitmapAlphaInfoMask) {
    case kCGImageAlphaPremultipliedFirst: format = CAIRO_FORMAT_ARGB32; break;
    case kCGImageAlphaNoneSkipFirst: format = CAIRO_FORMAT_RGB24; break;
    default: return nullptr;
    }
    const int w = static_cast<int>(width);
    const int h = static_cast<int>(height);
    cairo_surface_t* surface;
    if (data) {
        // Caller rows must match cairo's stride exactly, because cairo addresses rows by that
        // stride.
        if (bytesPerRow != static_cast<size_t>(cairo_format_stride_for_width(format, w)))
            return nullptr;
        surface = cairo_image_surface_create_for_data(static_cast<unsigned char*>(data), format, w, h,
                                                      static_cast<int>(bytesPerRow));
    } else {
        surface = cairo_image_surface_create(format, w, h);
    }
    // On failure cairo returns an error surface, not null, so that surface must still be
    // destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // The height lets the context move its origin to the bottom-left.
    return CGContextCreateOnSurface(surface, static_cast<double>(height));
}

void* CGBitmapContextGetData(CGContextRef c)
{
    cairo_surface_t* surface = bitmapSurface(c);
    if (!surface)
        return nullptr;
    // Flushing first makes drawing that cairo still holds reach the memory that is returned.
    cairo_surface_flush(surface);
    return cairo_image_surface_get_data(surface);
}

size_t CGBitmapContextGetWidth(CGContextRef c)
{
    cairo_surface_t* surface = bitmapSurface(c);
    return surface ? static_cast<size_t>(cairo_image_surface_get_width(surface)) : 0;
}

size_t CGBitmapContextGetHeight(CGContextRef c)
{
    cairo_surface_t* surface = bitmapSurface(c);
    return surface ? static_cast<size_t>(cairo_image_surface_get_height(surface)) : 0;
}

size_t CGBitmapContextGetBytesPerRow(CGContextRef c)
{
    cairo_surface_t* surface = bitmapSurface(c);
    return surface ? static_cast<size_t>(cairo_image_surface_get_stride(surface)) : 0;
}

bool CGBitmapContextWritePNG(CGContextRef c, const char* path)
{
    cairo_surface_t* surface = bitmapSurface(c);
    if (!surface || !path)
        return false;
    cairo_surface_flush(surface);
    return cairo_surface_write_to_png(surface, path) == CAIRO_STATUS_SUCCESS;
}

}
