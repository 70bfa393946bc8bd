#pragma once
// A named bitmap of the image pack. Images of the same name share one platform proxy through a
// process-wide cache, so each bitmap is decoded once while any Image of it exists. Main thread only.

#include <string>
#include <vector>

#include "ui/Geometry.h"

namespace Brevane {

class ImageProxy;

class Image {
public:
    // Throws std::runtime_error "Unable to load image" when the pack has no such name or the platform
    // makes no proxy, and passes on the proxy's own errors; a failed load leaves the cache as it was.
    explicit Image(const char* name);
    explicit Image(const std::string& name);
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    const Rect& bounds() const { return m_bounds; }
    bool hasAlpha() const { return m_has_alpha; }
    const ImageProxy* proxy() const { return m_proxy; }

private:
    void load(const std::string& name);

    std::vector<Image*>* m_shares;
    ImageProxy* m_proxy;
    Rect m_bounds;
    bool m_has_alpha;
};

// The bounds of the named image, read from the pack without decoding it.
// Throws std::runtime_error "Unable to load image" when the pack has no such name.
Rect imageBounds(const std::string& name);

// How many names the cache holds now (for diagnostics and tests).
size_t imageCacheSize();

}
