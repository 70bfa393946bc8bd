#pragma once
// The drawing context on a CoreGraphics context whose user space the host view has already made the
// tree's space (y down, origin at its child's top-left). Lives for one redraw; main thread only.

#include "platform/CoreGraphics/CGContext.h"
#include "ui/GContext.h"

namespace Brevane {

class GContextQuartz final : public GContext {
public:
    // The context is not owned. Selects "Courier" at 12 points.
    explicit GContextQuartz(CGContextRef context);

    void fillRect(const Rect& rect) override;
    void drawImage(const Image& image, const Point& topLeft) override;
    void setFillColor(unsigned char red, unsigned char green, unsigned char blue) override;
    void selectFont(const char* name, float size) override;
    float textWidth(const char* text) override;
    // Flips the transform about the text line, which stays in force until the caller restores the state.
    void drawText(const char* text, const Point& topLeft) override;
    void saveState() override;
    void restoreState() override;
    void clipToRegion(const Region& region) override;

private:
    CGContextRef m_context;
    float m_font_size;
};

}
