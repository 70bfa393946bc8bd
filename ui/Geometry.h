#pragma once
// Geometry of the view tree: rectangles and points of floats in root coordinates, y growing downwards.
// Plain values; any thread.

#include <boost/polygon/point_data.hpp>
#include <boost/polygon/rectangle_data.hpp>

namespace Brevane {

// Horizontal interval (left, right), then vertical interval (top, bottom).
typedef boost::polygon::rectangle_data<float> Rect;
typedef boost::polygon::point_data<float> Point;

// Normalised: the low ends come first whatever the order of the arguments.
inline Rect makeRect(float left, float top, float right, float bottom) { return Rect(left, top, right, bottom); }
inline Rect rectAt(const Point& topLeft, float width, float height)
{
    return Rect(topLeft.x(), topLeft.y(), topLeft.x() + width, topLeft.y() + height);
}

inline float left(const Rect& r) { return r.get(boost::polygon::HORIZONTAL).low(); }
inline float right(const Rect& r) { return r.get(boost::polygon::HORIZONTAL).high(); }
inline float top(const Rect& r) { return r.get(boost::polygon::VERTICAL).low(); }
inline float bottom(const Rect& r) { return r.get(boost::polygon::VERTICAL).high(); }
inline float width(const Rect& r) { return right(r) - left(r); }
inline float height(const Rect& r) { return bottom(r) - top(r); }
inline Point topLeft(const Rect& r) { return Point(left(r), top(r)); }
inline Rect offsetRect(const Rect& r, float dx, float dy)
{
    return Rect(left(r) + dx, top(r) + dy, right(r) + dx, bottom(r) + dy);
}
inline bool sameRect(const Rect& a, const Rect& b)
{
    return left(a) == left(b) && top(a) == top(b) && right(a) == right(b) && bottom(a) == bottom(b);
}

// Edges count as inside: a point on the right or bottom edge is in the rectangle.
inline bool containsPoint(const Rect& r, const Point& p)
{
    return p.x() >= left(r) && p.x() <= right(r) && p.y() >= top(r) && p.y() <= bottom(r);
}

}
