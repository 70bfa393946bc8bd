#pragma once
// The drawing context views draw through: filled rectangles, images, one fill colour, one font, text,
// a state stack and clipping, in the tree's space (y down). Made by a host view around one redraw;
// main thread only.

#include "ui/Geometry.h"

namespace Brevane {

class Image;
class Region;

class GContext {
public:
    virtual void fillRect(const Rect& rect) = 0;
    virtual void fillRegion(const Region& region);
    virtual void drawImage(const Image& image, const Point& topLeft) = 0;
    // Draws the part `area` of the image (in its own pixels) with the area's top-left corner at `at`.
    virtual void drawImagePart(const Image& image, const Rect& area, const Point& at);
    virtual void setFillColor(unsigned char red, unsigned char green, unsigned char blue) = 0;
    virtual void selectFont(const char* name, float size) = 0;
    virtual float textWidth(const char* text) = 0;
    // topLeft is the top of a line one font size high: the baseline lies one font size lower.
    virtual void drawText(const char* text, const Point& topLeft) = 0;
    // The state is the clip, the fill colour, the font and the transform.
    virtual void saveState() = 0;
    virtual void restoreState() = 0;
    // Clipping only narrows; an empty region leaves nothing drawable until the state is restored.
    virtual void clipToRegion(const Region& region) = 0;
    virtual void clipToRect(const Rect& rect);

protected:
    ~GContext() = default;
};

}
