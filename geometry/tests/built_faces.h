// The areas that the topology tools build from a set of lines, for comparing them with the
// faces an independent implementation finds. Tests only.
#pragma once

#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kuv::test {

// The areas of the faces that TCreateAreasFromLinesTool builds from the lines, ascending.
inline std::vector<double>
BuiltFaceAreas(const std::vector<std::vector<std::pair<double, double>>>& lines) {
  auto* layer = new TPolyLineString;
  for (const auto& points : lines) {
    auto* line = new TPolyLineElement;
    for (auto [x, y] : points) line->AddXY(x, y);
    layer->AddAndUpdateRect(line);
  }
  auto* tool = new TCreateAreasFromLinesTool;
  tool->SetInput(layer);
  tool->DoIt();
  auto* list = As<TEntity>(tool->GetOutput());
  delete tool;
  std::vector<double> areas;
  if (list)
    for (TElement* e : list->Elements()) areas.push_back(static_cast<TAreaElement*>(e)->GetArea());
  delete list;
  delete layer;
  std::sort(areas.begin(), areas.end());
  return areas;
}

} // namespace kuv::test
