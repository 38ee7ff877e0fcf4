// The GEOS side of the layer clean-up and overlay benchmarks: an STRtree walk over polygons in
// index order, each polygon not yet marked being the reference and marking the candidates of its
// extent (grown by 1) that a test with the prepared reference accepts.
#pragma once

#include <geos_c.h>

#include <cstdint>
#include <set>
#include <vector>

namespace kuv::bench {

// Marks answers whether the candidate j lies on the prepared reference; the
// indexes marked are answered.
template <class Marks>
std::set<int> GeosPreparedTreeWalk(GEOSContextHandle_t context,
                                   const std::vector<GEOSGeometry*>& polygons, Marks marks) {
  const int count = static_cast<int>(polygons.size());
  GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
  for (int i = 0; i < count; ++i)
    GEOSSTRtree_insert_r(context, tree, polygons[static_cast<size_t>(i)],
                         reinterpret_cast<void*>(static_cast<intptr_t>(i)));
  std::vector<char> marked(polygons.size(), 0);
  std::vector<int> hits;
  std::set<int> found;
  auto collect = [](void* item, void* data) {
    static_cast<std::vector<int>*>(data)->push_back(
        static_cast<int>(reinterpret_cast<intptr_t>(item)));
  };
  for (int i = 0; i < count; ++i) {
    if (marked[static_cast<size_t>(i)]) continue;
    GEOSGeometry* polygon = polygons[static_cast<size_t>(i)];
    double minX, minY, maxX, maxY;
    GEOSGeom_getXMin_r(context, polygon, &minX);
    GEOSGeom_getYMin_r(context, polygon, &minY);
    GEOSGeom_getXMax_r(context, polygon, &maxX);
    GEOSGeom_getYMax_r(context, polygon, &maxY);
    GEOSGeometry* box = GEOSGeom_createRectangle_r(context, minX - 1, minY - 1, maxX + 1, maxY + 1);
    hits.clear();
    GEOSSTRtree_query_r(context, tree, box, collect, &hits);
    GEOSGeom_destroy_r(context, box);
    const GEOSPreparedGeometry* prepared = nullptr;
    for (int j : hits) {
      if (j == i || marked[static_cast<size_t>(j)]) continue;
      if (!prepared) prepared = GEOSPrepare_r(context, polygon);
      if (!marks(prepared, j)) continue;
      marked[static_cast<size_t>(j)] = 1;
      found.insert(j);
    }
    if (prepared) GEOSPreparedGeom_destroy_r(context, prepared);
  }
  GEOSSTRtree_destroy_r(context, tree);
  return found;
}

} // namespace kuv::bench
