/*
 * Creates and reference-counts colour spaces, data providers and raw RGBA images, and turns an
 * image's provider bytes into a cairo surface when it is first needed. Each object starts with a
 * count of one, and the release that reaches zero frees it. A provider runs its releaseData
 * callback before it is freed; an image destroys its cached surface and releases its provider.
 * CGImageCreate only checks and records the layout, and CGImageSurface later copies and converts
 * the pixels, caching the first successful result.
 */
#include <cstdint>

#include "platform/CoreGraphics/CGInternal.h"

extern "C" {

// No retain is offered, so the first CGColorSpaceRelease deletes it.
CGColorSpaceRef CGColorSpaceCreateDeviceRGB(void) { return new CGColorSpace; }

void CGColorSpaceRelease(CGColorSpaceRef space)
{
    if (space && --space->refCount == 0)
        delete space;
}

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback releaseData)
{
    // A null data pointer yields no provider; the size is checked only later, against an image's
    // layout in CGImageCreate.
    if (!data)
        return nullptr;
    CGDataProvider* provider = new CGDataProvider;
    provider->info = info;
    provider->data = data;
    provider->size = size;
    provider->releaseData = releaseData;
    return provider;
}

CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider)
{
    if (provider)
        ++provider->refCount;
    return provider;
}

void CGDataProviderRelease(CGDataProviderRef provider)
{
    if (!provider || --provider->refCount > 0)
        return;
    // releaseData gets back the same info, data and size that were given at creation.
    if (provider->releaseData)
        provider->releaseData(provider->info, provider->data, provider->size);
    delete provider;
}

CGImageRef CGImageCreate(size_t width, size_t height, size_t bitsPerComponent, size_t bitsPerPixel,
                         size_t bytesPerRow, CGColorSpaceRef space, CGBitmapInfo bitmapInfo,
                         CGDataProviderRef provider, const CGFloat*, bool shouldInterpolate,
                         CGColorRenderingIntent)
{
    // Only 8-bit RGBA with alpha premultiplied last is accepted, and bitmapInfo must equal that
    // value exactly, so any byte-order flag in it is refused.
    if (width == 0 || height == 0 || !space || !provider)
        return nullptr;
    if (bitsPerComponent != 8 || bitsPerPixel != 32 || bitmapInfo != kCGImageAlphaPremultipliedLast)
        return nullptr;
    // The 32767 cap keeps each side within the int that CGImageSurface casts it to; bytesPerRow
    // must cover four bytes per pixel.
    if (width > 32767 || height > 32767 || bytesPerRow < width * 4)
        return nullptr;
    // The last row needs only width*4 bytes, not a full row: e.g. width 10, height 3 and
    // bytesPerRow 48 need 48*2 + 40 = 136 bytes.
    if (provider->size < bytesPerRow * (height - 1) + width * 4)
        return nullptr;
    CGImage* image = new CGImage;
    image->width = width;
    image->height = height;
    image->bytesPerRow = bytesPerRow;
    image->interpolate = shouldInterpolate;
    // The image holds its own reference, so the caller may release its provider right after this
    // call.
    image->provider = CGDataProviderRetain(provider);
    return image;
}

CGImageRef CGImageRetain(CGImageRef image)
{
    if (image)
        ++image->refCount;
    return image;
}

void CGImageRelease(CGImageRef image)
{
    if (!image || --image->refCount > 0)
        return;
    if (image->surface)
        cairo_surface_destroy(image->surface);
    CGDataProviderRelease(image->provider);
    delete image;
}

// A null image reports a size of zero.
size_t CGImageGetWidth(CGImageRef image) { return image ? image->width : 0; }

size_t CGImageGetHeight(CGImageRef image) { return image ? image->height : 0; }

}

// The caller does not own the returned surface; the image keeps it until its last release. Expects
// a non-null image.
cairo_surface_t* CGImageSurface(CGImageRef image)
{
    if (image->surface)
        return image->surface;
    const int width = static_cast<int>(image->width);
    const int height = static_cast<int>(image->height);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // On failure nothing is cached, so a later call tries again.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    // cairo requires a flush before its pixel data is written directly, and mark_dirty once the
    // writing is done.
    cairo_surface_flush(surface);
    unsigned char* out = cairo_image_surface_get_data(surface);
    // cairo's stride may exceed width*4, so output rows are addressed by stride and input rows by
    // bytesPerRow.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* in = static_cast<const unsigned char*>(image->provider->data);
    for (int y = 0; y < height; ++y) {
        const unsigned char* src = in + image->bytesPerRow * static_cast<size_t>(y);
        uint32_t* dst = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(stride) * y);
        for (int x = 0; x < width; ++x, src += 4) {
            // Premultiplied RGBA to cairo's native-endian premultiplied ARGB.
            unsigned alpha = src[3];
            // Each colour is clamped to alpha so no premultiplied value exceeds it: e.g. bytes
            // (200, 10, 0, 128) become 0x80800A00.
            unsigned red = src[0] < alpha ? src[0] : alpha;
            unsigned green = src[1] < alpha ? src[1] : alpha;
            unsigned blue = src[2] < alpha ? src[2] : alpha;
            // Stored as one 32-bit word, so the bytes land in cairo's native-endian ARGB order on
            // any host.
            dst[x] = alpha << 24 | red << 16 | green << 8 | blue;
        }
    }
    cairo_surface_mark_dirty(surface);
    image->surface = surface;
    return surface;
}
