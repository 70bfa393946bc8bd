#pragma once
// CoreGraphics stand-in: drawing contexts. The default user space has y up; the graphics-state stack
// keeps the transform, clip, fill colour, font, text drawing mode and text matrix (whose translation is
// the text position). Calls with non-finite coordinates are ignored. One thread per context.

#include <cstddef>

#include "platform/CoreGraphics/CGGeometry.h"
#include "platform/CoreGraphics/CGImage.h"

typedef struct CGContext* CGContextRef;

typedef int32_t CGTextEncoding;
enum : int32_t { kCGEncodingFontSpecific = 0, kCGEncodingMacRoman = 1 };

typedef int32_t CGTextDrawingMode;
enum : int32_t { kCGTextFill = 0, kCGTextInvisible = 3 };

extern "C" {

CGContextRef CGContextRetain(CGContextRef c);
void CGContextRelease(CGContextRef c);

void CGContextSaveGState(CGContextRef c);
void CGContextRestoreGState(CGContextRef c);

void CGContextConcatCTM(CGContextRef c, CGAffineTransform transform);
void CGContextTranslateCTM(CGContextRef c, CGFloat tx, CGFloat ty);
void CGContextScaleCTM(CGContextRef c, CGFloat sx, CGFloat sy);
CGAffineTransform CGContextGetCTM(CGContextRef c);

void CGContextSetRGBFillColor(CGContextRef c, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextFillRect(CGContextRef c, CGRect rect);

// Narrows the clip to the union of the rectangles; no rectangle leaves nothing drawable.
void CGContextClipToRects(CGContextRef c, const CGRect* rects, size_t count);
void CGContextClipToRect(CGContextRef c, CGRect rect);

// The image's first row lands on the rectangle's top edge in y-up user space.
void CGContextDrawImage(CGContextRef c, CGRect rect, CGImageRef image);

// Text is 8-bit in the font-specific or Mac OS Roman encoding; glyphs rise along +y of text space.
void CGContextSelectFont(CGContextRef c, const char* name, CGFloat size, CGTextEncoding encoding);
void CGContextSetTextMatrix(CGContextRef c, CGAffineTransform t);
CGAffineTransform CGContextGetTextMatrix(CGContextRef c);
void CGContextSetTextPosition(CGContextRef c, CGFloat x, CGFloat y);
CGPoint CGContextGetTextPosition(CGContextRef c);
void CGContextSetTextDrawingMode(CGContextRef c, CGTextDrawingMode mode);
void CGContextShowText(CGContextRef c, const char* bytes, size_t length);
void CGContextShowTextAtPoint(CGContextRef c, CGFloat x, CGFloat y, const char* bytes, size_t length);

}
