/*
 * Copies pack pixels into a new buffer, swapping blue and red, then wraps that buffer in a data
 * provider and a CGImage. Ownership of the buffer moves from the unique_ptr to the provider once
 * the provider exists, so each failure path frees it once.
 */
#include "ui/ImageProxyQuartz.h"

#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>

namespace Brevane {

namespace {

void releasePixels(void*, const void* data, size_t) { delete[] static_cast<const unsigned char*>(data); }

}

ImageProxyQuartz::ImageProxyQuartz(const unsigned char* bgra, unsigned width, unsigned height, bool hasAlpha)
    : m_image(nullptr), m_provider(nullptr), m_has_alpha(hasAlpha), m_pixels(nullptr)
{
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const size_t size = rowBytes * height;
    // At least one byte is allocated, so an empty image still has a buffer to hand to the
    // provider.
    std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[size ? size : 1]);
    if (!pixels)
        throw std::runtime_error("ImageProxyQuartz::ImageProxyQuartz: not enough memory to create image");
    for (size_t i = 0; i < size; i += 4) {
        pixels[i] = bgra[i + 2];
        pixels[i + 1] = bgra[i + 1];
        pixels[i + 2] = bgra[i];
        pixels[i + 3] = bgra[i + 3];
    }

    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, pixels.get(), size, releasePixels);
    if (!provider)
        throw std::runtime_error("CGDataProviderCreateWithData returned NULL");
    // From here the provider's release callback owns the buffer; a throw before this point frees
    // it through the unique_ptr.
    unsigned char* owned = pixels.release();

    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // The bytes are described as premultiplied RGBA at 8 bits per component and 32 per pixel, with
    // no decode array and with interpolation on.
    CGImageRef image = CGImageCreate(width, height, 8, 32, rowBytes, space, kCGImageAlphaPremultipliedLast,
                                     provider, nullptr, true, kCGRenderingIntentDefault);
    CGColorSpaceRelease(space);
    if (!image) {
        CGDataProviderRelease(provider); // frees the pixels
        throw std::runtime_error("CGImageCreate returned NULL");
    }
    m_image = image;
    m_provider = provider;
    m_pixels = owned;
}

ImageProxyQuartz::~ImageProxyQuartz()
{
    // The CGImage keeps its own reference to the provider, so the pixels are freed only after both
    // releases.
    CGImageRelease(m_image);
    CGDataProviderRelease(m_provider);
}

Rect ImageProxyQuartz::bounds() const
{
    return makeRect(0, 0, static_cast<float>(CGImageGetWidth(m_image)), static_cast<float>(CGImageGetHeight(m_image)));
}

}
