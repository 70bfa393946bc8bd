#pragma once
// The Quartz image proxy: a CGImage over an RGBA copy of pack pixels, rows still bottom first, so that
// a drawing context with a y-down space shows it upright. Main thread only.

#include "platform/CoreGraphics/CGImage.h"
#include "ui/ImageProxy.h"

namespace Brevane {

class ImageProxyQuartz final : public ImageProxy {
public:
    // Throws std::runtime_error when the copy, the data provider or the CGImage cannot be made; nothing
    // is left allocated then.
    ImageProxyQuartz(const unsigned char* bgra, unsigned width, unsigned height, bool hasAlpha);
    ~ImageProxyQuartz() override;
    ImageProxyQuartz(const ImageProxyQuartz&) = delete;
    ImageProxyQuartz& operator=(const ImageProxyQuartz&) = delete;

    Rect bounds() const override;
    bool hasAlpha() const override { return m_has_alpha; }
    CGImageRef image() const { return m_image; }

private:
    CGImageRef m_image;
    CGDataProviderRef m_provider;
    bool m_has_alpha;
    // Freed by the provider's release callback, so it lasts as long as anything holds the CGImage.
    unsigned char* m_pixels;
};

}
