// The faces of a set of lines as GEOS finds them (noding and polygonizing), for comparing the
// areas built from lines with an independent implementation. Tests and benchmarks only.
#pragma once

#include <geos_c.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace kuv::test {

using LinePoints = std::vector<std::pair<double, double>>;

// The lines as GEOS line strings (the caller destroys them).
inline std::vector<GEOSGeometry*> GeosLines(GEOSContextHandle_t ctx,
                                            const std::vector<LinePoints>& lines) {
  std::vector<GEOSGeometry*> result;
  result.reserve(lines.size());
  for (const LinePoints& line : lines) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, static_cast<unsigned>(line.size()), 2);
    for (size_t i = 0; i < line.size(); ++i)
      GEOSCoordSeq_setXY_r(ctx, seq, static_cast<unsigned>(i), line[i].first, line[i].second);
    result.push_back(GEOSGeom_createLineString_r(ctx, seq));
  }
  return result;
}

// The areas of the polygons (holes taken off), ascending; frees the collection.
inline std::vector<double> GeosPolygonAreas(GEOSContextHandle_t ctx, GEOSGeometry* polygons) {
  std::vector<double> areas;
  const int n = GEOSGetNumGeometries_r(ctx, polygons);
  for (int i = 0; i < n; ++i) {
    double area = 0;
    GEOSArea_r(ctx, GEOSGetGeometryN_r(ctx, polygons, i), &area);
    areas.push_back(area);
  }
  GEOSGeom_destroy_r(ctx, polygons);
  std::sort(areas.begin(), areas.end());
  return areas;
}

// Polygonizes lines that already meet at their ends.
inline GEOSGeometry* GeosPolygonize(GEOSContextHandle_t ctx,
                                    const std::vector<GEOSGeometry*>& lines) {
  return GEOSPolygonize_r(ctx, lines.data(), static_cast<unsigned>(lines.size()));
}

// Nodes the lines (a multi-line string that takes them over) and polygonizes the result.
inline GEOSGeometry* GeosNodeAndPolygonize(GEOSContextHandle_t ctx,
                                           std::vector<GEOSGeometry*>& lines) {
  GEOSGeometry* all = GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, lines.data(),
                                                  static_cast<unsigned>(lines.size()));
  lines.clear();
  GEOSGeometry* noded = GEOSNode_r(ctx, all);
  GEOSGeom_destroy_r(ctx, all);
  const GEOSGeometry* parts[] = {noded};
  GEOSGeometry* polygons = GEOSPolygonize_r(ctx, parts, 1);
  GEOSGeom_destroy_r(ctx, noded);
  return polygons;
}

// The faces' areas of lines that cross and overshoot, ascending.
inline std::vector<double> GeosFaceAreas(const std::vector<LinePoints>& lines) {
  GEOSContextHandle_t ctx = GEOS_init_r();
  std::vector<GEOSGeometry*> geoms = GeosLines(ctx, lines);
  std::vector<double> areas = GeosPolygonAreas(ctx, GeosNodeAndPolygonize(ctx, geoms));
  GEOS_finish_r(ctx);
  return areas;
}

} // namespace kuv::test
