/*
 * The Quartz factory makes a new ImageProxyQuartz on each call, and its constructor's exceptions
 * pass through.
 */
#include "ui/ImageProxyQuartz.h"

namespace Brevane {

ImageProxy* newImageProxy(const unsigned char* pixels, unsigned width, unsigned height, bool hasAlpha)
{
    return new ImageProxyQuartz(pixels, width, height, hasAlpha);
}

}
