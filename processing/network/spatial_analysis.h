// Spatial relations between geometries, as the selectors and the network tools ask for them.
#pragma once

#include "model/tools.h"

namespace kuv {

class TGeometry;

// A tool whose operations answer spatial questions about two geometries.
// It holds no state between calls; the caller creates and frees it.
class TSpatialAnalysisTool : public TTool {
  KUV_CLASS(TSpatialAnalysisTool)
public:
  // True when the two geometries meet or overlap: their lines or borders
  // cross or touch, or one lies inside the other (an area's holes are no
  // part of it). Lines, areas with holes, multi-part lines and areas take
  // part; any pair with a point, a text or nil answers false.
  bool Relate(TGeometry* a, TGeometry* b);
};

void RegisterSpatialAnalysisClasses();

} // namespace kuv
