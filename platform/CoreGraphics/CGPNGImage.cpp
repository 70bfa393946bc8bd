/*
 * Decodes a data provider's bytes as PNG through cairo's stream reader and wraps the decoded
 * surface in an image that has its surface already set. PNGReader holds the bytes and the read
 * offset, and readPNG hands cairo the next slice on each call.
 */
#include <cstring>

#include "platform/CoreGraphics/CGImage.h"
#include "platform/CoreGraphics/CGInternal.h"

namespace {

struct PNGReader {
    const unsigned char* data;
    size_t size;
    size_t at;
};

cairo_status_t readPNG(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<PNGReader*>(closure);
    // Compared against the remaining count so at + length cannot overflow; a read past the end
    // fails the decode.
    if (length > reader->size - reader->at)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data + reader->at, length);
    reader->at += length;
    return CAIRO_STATUS_SUCCESS;
}

}

extern "C" {

CGImageRef CGImageCreateWithPNGDataProvider(CGDataProviderRef source, const CGFloat* decode, bool shouldInterpolate,
                                            CGColorRenderingIntent)
{
    // A decode array is refused rather than ignored.
    if (!source || !source->data || decode)
        return nullptr;
    PNGReader reader{static_cast<const unsigned char*>(source->data), source->size, 0};
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(readPNG, &reader);
    // A failed decode still returns a surface object, in an error state, which must be destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(surface) <= 0 ||
        cairo_image_surface_get_height(surface) <= 0) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    CGImage* image = new CGImage;
    image->width = static_cast<size_t>(cairo_image_surface_get_width(surface));
    image->height = static_cast<size_t>(cairo_image_surface_get_height(surface));
    // Recorded for a uniform layout, but CGImageSurface returns the existing surface and never
    // rebuilds it from the provider.
    image->bytesPerRow = image->width * 4;
    image->interpolate = shouldInterpolate;
    image->provider = CGDataProviderRetain(source);
    image->surface = surface; // decoded already: drawing never reads the provider's bytes as raw pixels
    return image;
}

}
