#pragma once
// A set of axis-parallel rectangles (a 90-degree polygon set of floats): what the tree redraws, clips
// to and covers. Main thread, like the views that use it.

#include <vector>

#include "ui/Geometry.h"

namespace Brevane {

class Region {
public:
    Region() = default;
    explicit Region(const Rect& rect);

    Region& operator|=(const Rect& rect);
    Region& operator|=(const Region& other);
    Region& operator-=(const Rect& rect);
    Region& operator-=(const Region& other);
    Region& operator&=(const Region& other);

    bool empty() const { return m_rects.empty(); }
    // Non-overlapping rectangles that make up the region, in the polygon library's order.
    const std::vector<Rect>& rectangles() const { return m_rects; }

private:
    std::vector<Rect> m_rects; // always the library's clean decomposition
};

inline Region operator|(Region a, const Region& b) { return a |= b; }
inline Region operator-(Region a, const Region& b) { return a -= b; }
inline Region operator&(Region a, const Region& b) { return a &= b; }

}
