#pragma once
// The platform object behind an Image: decoded pixels that the platform's drawing context can draw.
// Main thread only.

#include "ui/Geometry.h"

namespace Brevane {

class ImageProxy {
public:
    virtual ~ImageProxy() = default;
    // (0, 0) to (width, height).
    virtual Rect bounds() const = 0;
    virtual bool hasAlpha() const = 0;
};

// The platform factory each deliverable links: a proxy of the pixels (blue, green, red, alpha, bottom
// row first), or null. May throw std::runtime_error.
ImageProxy* newImageProxy(const unsigned char* pixels, unsigned width, unsigned height, bool hasAlpha);

}
