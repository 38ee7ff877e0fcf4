// The areas of a line layer, as the layer tools build them.
#pragma once

#include "geometry/areas_from_lines.h"

namespace kuv {

// Builds the areas of the faces of the clean lines under the entity; the
// list (a TAreaString) is the caller's, nil when nothing was built.
inline TEntity* BuildAreasFromLines(TEntity* lines) {
  TAreasFromClearLines builder;
  builder.SetInput(lines);
  builder.DoIt();
  auto* areas = As<TEntity>(builder.GetOutput());
  builder.SetOutput(nullptr);
  return areas;
}

// Cleans the lines under the entity and builds their areas (the sequence of
// TCreateAreasFromLinesTool); the list is the caller's, nil when none.
inline TEntity* CleanAndBuildAreas(TEntity* lines) {
  auto* tool = new TCreateAreasFromLinesTool;
  tool->SetInput(lines);
  try {
    tool->DoIt();
  } catch (...) {
    DestroyElement(tool);
    throw;
  }
  auto* areas = As<TEntity>(tool->GetOutput());
  tool->SetOutput(nullptr);
  DestroyElement(tool);
  return areas;
}

} // namespace kuv
