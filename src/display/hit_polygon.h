#pragma once
// Screen-space outlines of drawn objects, used for hit areas and backlog coverage.

#include <vector>

#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

namespace velmora {

using HitPoint = boost::geometry::model::d2::point_xy<float>;
using HitPolygon = boost::geometry::model::polygon<HitPoint>;
using HitPolygonList = std::vector<HitPolygon>;

}  // namespace velmora
