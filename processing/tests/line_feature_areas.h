// DireD line features of a layer and the areas built from their lines, for the tests of the
// tools that follow lines to the areas they bound.
#pragma once

#include "exchange/dired_elements.h"
#include "geometry/areas_from_lines.h"
#include "geometry/geometry_elements.h"

#include <utility>
#include <vector>

namespace kuv::test {

// Adds a DireD line feature to the layer for each vertex list (appended to
// `features` in order) and answers the list of the areas their lines enclose
// (the caller's).
inline TEntity* LineFeatureAreas(const std::vector<std::vector<std::pair<double, double>>>& lines,
                                 TEntity* layer, std::vector<TDiredLineElement*>& features) {
  auto* network = new TRectEntity;
  for (const auto& points : lines) {
    auto* line = new TPolyLineElement;
    for (auto [x, y] : points) line->AddXY(x, y);
    auto* feature = new TDiredLineElement;
    feature->SetGeometry(line);
    layer->AddElement(feature);
    features.push_back(feature);
    network->AddAndUpdateRect(line);
  }
  TAreasFromClearLines builder;
  builder.SetInput(network);
  builder.DoIt();
  auto* areas = As<TEntity>(builder.GetOutput());
  builder.SetOutput(nullptr);
  DestroyElement(network);
  return areas;
}

} // namespace kuv::test
