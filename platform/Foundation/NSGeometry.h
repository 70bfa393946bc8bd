#pragma once
// Stand-in for Foundation's geometry: points, sizes and rectangles are CoreGraphics' (y up unless a view
// says it is flipped), with the platform's helper functions. Plain values; any thread.

#include <algorithm>

#include "platform/CoreGraphics/CGGeometry.h"

typedef long NSInteger;
typedef unsigned long NSUInteger;

typedef CGPoint NSPoint;
typedef CGSize NSSize;
typedef CGRect NSRect;

inline constexpr NSRect NSZeroRect{{0, 0}, {0, 0}};

inline NSPoint NSMakePoint(CGFloat x, CGFloat y) { return NSPoint{x, y}; }
inline NSSize NSMakeSize(CGFloat width, CGFloat height) { return NSSize{width, height}; }
inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height) { return NSRect{{x, y}, {width, height}}; }

inline CGFloat NSMinX(const NSRect& r) { return r.origin.x; }
inline CGFloat NSMinY(const NSRect& r) { return r.origin.y; }
inline CGFloat NSMaxX(const NSRect& r) { return r.origin.x + r.size.width; }
inline CGFloat NSMaxY(const NSRect& r) { return r.origin.y + r.size.height; }
inline CGFloat NSWidth(const NSRect& r) { return r.size.width; }
inline CGFloat NSHeight(const NSRect& r) { return r.size.height; }

inline bool NSIsEmptyRect(const NSRect& r) { return !(r.size.width > 0 && r.size.height > 0); }
inline bool NSEqualRects(const NSRect& a, const NSRect& b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}
// The low edges belong to the rectangle, the high edges do not.
inline bool NSPointInRect(const NSPoint& p, const NSRect& r)
{
    return p.x >= NSMinX(r) && p.x < NSMaxX(r) && p.y >= NSMinY(r) && p.y < NSMaxY(r);
}
// NSZeroRect when they do not overlap.
inline NSRect NSIntersectionRect(const NSRect& a, const NSRect& b)
{
    const CGFloat x0 = std::max(NSMinX(a), NSMinX(b)), x1 = std::min(NSMaxX(a), NSMaxX(b));
    const CGFloat y0 = std::max(NSMinY(a), NSMinY(b)), y1 = std::min(NSMaxY(a), NSMaxY(b));
    return x1 > x0 && y1 > y0 ? NSMakeRect(x0, y0, x1 - x0, y1 - y0) : NSZeroRect;
}
inline bool NSIntersectsRect(const NSRect& a, const NSRect& b) { return !NSIsEmptyRect(NSIntersectionRect(a, b)); }
// An empty rectangle adds nothing.
inline NSRect NSUnionRect(const NSRect& a, const NSRect& b)
{
    if (NSIsEmptyRect(a))
        return b;
    if (NSIsEmptyRect(b))
        return a;
    const CGFloat x0 = std::min(NSMinX(a), NSMinX(b)), x1 = std::max(NSMaxX(a), NSMaxX(b));
    const CGFloat y0 = std::min(NSMinY(a), NSMinY(b)), y1 = std::max(NSMaxY(a), NSMaxY(b));
    return NSMakeRect(x0, y0, x1 - x0, y1 - y0);
}
inline NSRect NSOffsetRect(const NSRect& r, CGFloat dx, CGFloat dy)
{
    return NSMakeRect(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}
