/*
 * Does each set operation by loading both rectangle lists into a Boost.Polygon 90-degree set,
 * combining them and reading the result back as the library's rectangles. Every stored list is
 * therefore that decomposition. Rectangles without area never enter a region.
 */
#include "ui/Region.h"

#include <boost/polygon/polygon.hpp>

namespace Brevane {

namespace {

namespace gtl = boost::polygon;
typedef gtl::polygon_90_set_data<float> PolygonSet;

PolygonSet toSet(const std::vector<Rect>& rects)
{
    PolygonSet set;
    for (const Rect& r : rects)
        set.insert(r);
    return set;
}

void fromSet(PolygonSet& set, std::vector<Rect>& rects)
{
    rects.clear();
    set.get_rectangles(rects);
}

// Zero or negative width or height counts as empty, so Region(rect) of such a rect is empty and a
// union with it changes nothing.
bool hasArea(const Rect& r) { return width(r) > 0 && height(r) > 0; }

}

Region::Region(const Rect& rect)
{
    if (hasArea(rect))
        m_rects.push_back(rect);
}

Region& Region::operator|=(const Rect& rect) { return *this |= Region(rect); }

Region& Region::operator|=(const Region& other)
{
    if (other.empty())
        return *this;
    // A plain copy is enough, as the other list is already a clean decomposition.
    if (empty()) {
        m_rects = other.m_rects;
        return *this;
    }
    using namespace gtl::operators;
    PolygonSet set = toSet(m_rects);
    set |= toSet(other.m_rects);
    fromSet(set, m_rects);
    return *this;
}

Region& Region::operator-=(const Rect& rect) { return *this -= Region(rect); }

Region& Region::operator-=(const Region& other)
{
    if (empty() || other.empty())
        return *this;
    using namespace gtl::operators;
    PolygonSet set = toSet(m_rects);
    set -= toSet(other.m_rects);
    fromSet(set, m_rects);
    return *this;
}

Region& Region::operator&=(const Region& other)
{
    if (empty())
        return *this;
    // Intersecting with an empty region leaves nothing.
    if (other.empty()) {
        m_rects.clear();
        return *this;
    }
    using namespace gtl::operators;
    PolygonSet set = toSet(m_rects);
    set &= toSet(other.m_rects);
    fromSet(set, m_rects);
    return *this;
}

}
