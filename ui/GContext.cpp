/*
 * Default implementations built from the pure drawing calls: a region is filled rectangle by
 * rectangle, and an image part is a clipped, offset draw of the whole image.
 */
#include "ui/GContext.h"

#include "ui/Region.h"

namespace Brevane {

void GContext::fillRegion(const Region& region)
{
    for (const Rect& r : region.rectangles())
        fillRect(r);
}

void GContext::drawImagePart(const Image& image, const Rect& area, const Point& at)
{
    saveState();
    clipToRect(rectAt(at, width(area), height(area)));
    drawImage(image, Point(at.x() - left(area), at.y() - top(area)));
    restoreState();
}

void GContext::clipToRect(const Rect& rect) { clipToRegion(Region(rect)); }

}
