// The areas of a line layer, as the layer tools build them.
#pragma once

#include "geometry/areas_from_lines.h"
#include "geometry/line_extractor.h"

namespace kuv {

// Appends copies (new vertices) of the polylines under the source, holes
// included, to the lines; with noDuplicates a line met again is copied once.
inline void CopyLinesInto(TEntity* source, TEntity* lines, bool noDuplicates) {
  if (!source || !lines) return;
  TLineExtractor extractor;
  extractor.SetCopyLines(true);
  extractor.SetNoDuplicates(noDuplicates);
  extractor.SetInput(source);
  extractor.SetOutput(lines);
  extractor.DoIt();
  extractor.SetOutput(nullptr);
}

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
