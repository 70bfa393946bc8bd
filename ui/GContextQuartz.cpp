/*
 * Implements the drawing context with CoreGraphics calls: rectangle fills, images from Quartz
 * proxies, RGB fill colour, MacRoman text in a selected font, and clipping to rectangle lists.
 * m_font_size keeps the last selected size because drawText needs it to place the baseline.
 */
#include "ui/GContextQuartz.h"

#include <cstring>
#include <vector>

#include "ui/Image.h"
#include "ui/ImageProxyQuartz.h"
#include "ui/Region.h"

namespace Brevane {

namespace {

CGRect toCGRect(const Rect& r) { return CGRectMake(left(r), top(r), width(r), height(r)); }

}

GContextQuartz::GContextQuartz(CGContextRef context) : m_context(context), m_font_size(12)
{
    selectFont("Courier", 12);
}

void GContextQuartz::fillRect(const Rect& rect) { CGContextFillRect(m_context, toCGRect(rect)); }

void GContextQuartz::drawImage(const Image& image, const Point& topLeft)
{
    // An image without a proxy, or whose proxy is not an ImageProxyQuartz, draws nothing.
    const ImageProxyQuartz* proxy = dynamic_cast<const ImageProxyQuartz*>(image.proxy());
    if (!proxy)
        return;
    const Rect bounds = image.bounds();
    // Drawn at the image's own bounds size, with no scaling.
    CGContextDrawImage(m_context, CGRectMake(topLeft.x(), topLeft.y(), width(bounds), height(bounds)),
                       proxy->image());
}

void GContextQuartz::setFillColor(unsigned char red, unsigned char green, unsigned char blue)
{
    CGContextSetRGBFillColor(m_context, red / 255.0, green / 255.0, blue / 255.0, 1.0);
}

void GContextQuartz::selectFont(const char* name, float size)
{
    m_font_size = size;
    // Resetting the text matrix keeps glyphs from being scaled or sheared by a matrix left from
    // earlier text calls.
    CGContextSetTextMatrix(m_context, CGAffineTransformIdentity);
    CGContextSelectFont(m_context, name, size, kCGEncodingMacRoman);
}

float GContextQuartz::textWidth(const char* text)
{
    CGContextSetTextMatrix(m_context, CGAffineTransformIdentity);
    // Measures by drawing the text invisibly and reading how far the text position moves. This
    // leaves the drawing mode invisible and the position advanced; drawText sets its own mode.
    const CGFloat x0 = CGContextGetTextPosition(m_context).x;
    CGContextSetTextDrawingMode(m_context, kCGTextInvisible);
    CGContextShowText(m_context, text, std::strlen(text));
    return static_cast<float>(CGContextGetTextPosition(m_context).x - x0);
}

void GContextQuartz::drawText(const char* text, const Point& topLeft)
{
    CGContextSetTextMatrix(m_context, CGAffineTransformIdentity);
    CGContextSetTextDrawingMode(m_context, kCGTextFill);
    // Flip about y = top + size/2: the line keeps its place, and the glyphs stand upright on a
    // baseline one font size below the top.
    CGContextConcatCTM(m_context, CGAffineTransformMake(1, 0, 0, -1, 0, 2.0 * topLeft.y() + m_font_size));
    CGContextShowTextAtPoint(m_context, topLeft.x(), topLeft.y(), text, std::strlen(text));
}

void GContextQuartz::saveState() { CGContextSaveGState(m_context); }

void GContextQuartz::restoreState() { CGContextRestoreGState(m_context); }

void GContextQuartz::clipToRegion(const Region& region)
{
    // An empty region clips to a zero-sized rectangle, so nothing stays drawable until
    // restoreState.
    if (region.empty()) {
        const CGRect nothing = CGRectMake(0, 0, 0, 0);
        CGContextClipToRects(m_context, &nothing, 1);
        return;
    }
    std::vector<CGRect> rects;
    rects.reserve(region.rectangles().size());
    for (const Rect& r : region.rectangles())
        rects.push_back(toCGRect(r));
    // The new clip is the current one intersected with the union of these rectangles.
    CGContextClipToRects(m_context, rects.data(), rects.size());
}

}
