// Areas and lines of features as GEOS geometries, for comparing what the program builds with an
// independent implementation. Tests only.
#pragma once

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"

#include <geos_c.h>

#include <utility>
#include <vector>

namespace kuv::test {

// The vertices of a polygonal geometry (a ring's chain of lines included), closed.
inline GEOSGeometry* GeosRing(GEOSContextHandle_t ctx, TPolyElement* poly, bool closed) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < poly->GetCoordsCount(); ++i)
    if (T2DCoordinate* vertex = poly->GetCoordElement(i))
      points.emplace_back(vertex->GetX(), vertex->GetY());
  if (closed && !points.empty() && points.front() != points.back())
    points.push_back(points.front());
  GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(points.size()), 2);
  for (size_t i = 0; i < points.size(); ++i)
    GEOSCoordSeq_setXY_r(ctx, seq, static_cast<unsigned>(i), points[i].first, points[i].second);
  return closed ? GEOSGeom_createLinearRing_r(ctx, seq) : GEOSGeom_createLineString_r(ctx, seq);
}

// The area geometry (an area with its holes, or the union of a multi-area's parts) as a GEOS
// (multi)polygon; nil for other geometries. The caller destroys it.
inline GEOSGeometry* GeosArea(GEOSContextHandle_t ctx, TGeometry* geometry) {
  if (auto* multi = As<TMultiAreaElement>(geometry)) {
    std::vector<GEOSGeometry*> parts;
    for (int i = 0; i < multi->Count(); ++i)
      if (GEOSGeometry* part = GeosArea(ctx, As<TGeometry>(multi->At(i)))) parts.push_back(part);
    GEOSGeometry* all = GEOSGeom_createCollection_r(ctx, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                    static_cast<unsigned>(parts.size()));
    GEOSGeometry* uni = GEOSUnaryUnion_r(ctx, all);
    GEOSGeom_destroy_r(ctx, all);
    return uni;
  }
  auto* area = As<TAreaElement>(geometry);
  if (!area) return nullptr;
  std::vector<GEOSGeometry*> holes;
  if (TRectEntity* list = area->GetHoles())
    for (int i = 0; i < list->Count(); ++i)
      if (auto* hole = As<TAreaElement>(list->At(i))) holes.push_back(GeosRing(ctx, hole, true));
  return GEOSGeom_createPolygon_r(ctx, GeosRing(ctx, area, true), holes.data(),
                                  static_cast<unsigned>(holes.size()));
}

// The union of the features' areas; an empty collection when there are none.
inline GEOSGeometry* GeosUnion(GEOSContextHandle_t ctx,
                               const std::vector<TGeometryElement*>& features) {
  std::vector<GEOSGeometry*> parts;
  for (TGeometryElement* feature : features)
    if (GEOSGeometry* part = GeosArea(ctx, feature->GetGeometry())) parts.push_back(part);
  GEOSGeometry* all = GEOSGeom_createCollection_r(ctx, GEOS_GEOMETRYCOLLECTION, parts.data(),
                                                  static_cast<unsigned>(parts.size()));
  GEOSGeometry* uni = GEOSUnaryUnion_r(ctx, all);
  GEOSGeom_destroy_r(ctx, all);
  return uni;
}

inline double GeosAreaOf(GEOSContextHandle_t ctx, const GEOSGeometry* g) {
  double area = 0;
  GEOSArea_r(ctx, g, &area);
  return area;
}

inline double GeosLengthOf(GEOSContextHandle_t ctx, const GEOSGeometry* g) {
  double length = 0;
  GEOSLength_r(ctx, g, &length);
  return length;
}

} // namespace kuv::test
