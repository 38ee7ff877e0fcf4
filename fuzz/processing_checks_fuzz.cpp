// Fuzz target of the layer checks over imported geometry: the bytes make a line layer and an
// area layer (plain areas and areas of the lines), with coordinates that may repeat, lie
// 1e-12 apart, reach 1e300 or be NaN or infinite, and every check of the check framework, the
// approach, overlay, node-angle, area-boundary, lines-against-areas and missing-area checks runs
// over them, and so do the selections by areas and by a rectangle and the island areas; then the
// solvers, the clean-ups, the reconstruction and both overlays.
#include "fuzz/fuzz_support.h"

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/element_ref.h"
#include "processing/areas/area_reconstruction.h"
#include "processing/areas/duplicate_cleanup.h"
#include "processing/areas/island_areas.h"
#include "processing/areas/line_cleanup.h"
#include "processing/areas/overlay_areas.h"
#include "processing/areas/spatial_selection.h"
#include "processing/checks/approach_check.h"
#include "processing/checks/area_boundary_checks.h"
#include "processing/checks/area_presence_checks.h"
#include "processing/checks/check_framework.h"
#include "processing/checks/error_solvers.h"
#include "processing/checks/node_angle_check.h"
#include "processing/checks/overlay_check.h"
#include "processing/checks/short_line_solver.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <vector>

namespace {

using namespace kuv;

// The coordinate a byte stands for: a grid of half metres, or one of the
// awkward values.
double coordinate(uint8_t b) {
  // Bytes 0 to 249 fall to the default: 57 gives (57 % 50) * 0.5 = 3.5. The grid spans 0 to 24.5
  // and five byte values share each point, so equal vertices come up easily.
  switch (b) {
  case 250:
    return 1e-12;
  case 251:
    return 1e300;
  case 252:
    return -1e300;
  case 253:
    return std::numeric_limits<double>::quiet_NaN();
  case 254:
    return std::numeric_limits<double>::infinity();
  case 255:
    // Distinct from the exact 5 that byte 10 gives, so the two bytes together make vertices 1e-12
    // apart; 250 does the same beside byte 0.
    return 5 + 1e-12;
  default:
    return (b % 50) * 0.5;
  }
}

class TInput {
public:
  TInput(const uint8_t* data, size_t size) : FData(data), FSize(size) {}
  bool More() const { return FPos < FSize; }
  // Past the end it returns 0 and stays there, so a record cut short is completed with zeros
  // instead of reading outside the buffer.
  uint8_t Next() { return FPos < FSize ? FData[FPos++] : 0; }

private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

template <class Check> void runLayerCheck(Check& check) {
  check.SetNoProgress(true);
  check.SetCreateErrorElements(true);
  check.SetFullCheck(true);
  // The same check object runs twice, so the second pass meets whatever the first left in it and
  // in the layers.
  check.DoIt();
  check.DoIt();
}

// A tool of the geometry library refuses coordinates it cannot place (an
// ENelpa); the run goes on with the next tool.
template <class Work> void guarded(Work work) {
  try {
    // Anything thrown that does not derive from std::exception still escapes.
    work();
  } catch (const std::exception&) {
  }
}

} // namespace

// Builds the two layers from the input, runs the checks and selections over them, and only then
// the tools that change the layers. A tool that edits lines or areas belongs in that later part,
// or the checks would no longer see the geometry as it was read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Prepare();
  THeadlessUserInterface ui;
  SetUserInterface(&ui);
  {
    TPolyLineCollection lines;
    TAreaCollection areas;
    // Plain pointers to line geometries already placed in the lines layer. They are used only
    // while records are read, before any tool can change or free a line.
    std::vector<TPolyLineElement*> made;
    TInput input(data, size);
    // A record is a kind byte, a count byte and then its data. The bytes 0, 2, 4, 6, 8, 10 make a
    // line from (2, 3) to (4, 5). The limit of 64 records bounds the work of the checks.
    for (int record = 0; record < 64 && input.More(); ++record) {
      const uint8_t kind = input.Next();
      // The count runs from 0 to 11, so empty geometries and single vertices occur too.
      const int count = input.Next() % 12;
      // Kind % 3 chooses a line (0), a plain area (1) or an area of lines (2). While no line
      // exists, kind 2 falls through and becomes a plain area, which also keeps the modulo by
      // made.size() below from dividing by zero.
      if (kind % 3 == 2 && !made.empty()) {
        // An area of lines made before, each forwards or backwards.
        auto* area = new TPolyLineAreaElement;
        for (int i = 0; i < count; ++i) {
          const uint8_t pick = input.Next();
          // The whole byte picks the line and its top bit the direction. With three lines made,
          // 130 picks made[1] with the flag set. The same line may be picked more than once.
          area->AddPolyLine(made[pick % made.size()], (pick & 0x80) != 0);
        }
        area->ResetAndUpdate();
        auto* feature = new TGeometryElement;
        feature->SetGeometry(area);
        areas.AddElement(feature);
        continue;
      }
      TPolyElement* geometry =
          kind % 3 == 0 ? static_cast<TPolyElement*>(new TPolyLineElement) : new TAreaElement;
      for (int i = 0; i < count; ++i) {
        // x is read in its own statement because the order in which call arguments are evaluated
        // is unspecified; two Next() calls in one call could swap x and y between compilers.
        const double x = coordinate(input.Next());
        geometry->AddXY(x, coordinate(input.Next()));
      }
      auto* feature = new TGeometryElement;
      feature->SetPropertyStringByName("Name", std::to_string(kind));
      feature->SetGeometry(geometry);
      if (auto* line = As<TPolyLineElement>(geometry)) {
        made.push_back(line);
        lines.AddElement(feature);
      } else {
        areas.AddElement(feature);
      }
    }

    {
      TCheckAndCreateErrorElements technology;
      technology.SetNoProgress(true);
      auto* props = new TCheckPropsTool;
      // A GIndex of 1 does not meet this condition but is the value the filter below names, so the
      // two tools divide on it.
      props->SetTestCondition("GIndex < 1");
      props->SetCheckGeometry(true);
      technology.AddTool(props);
      auto* filter = new TCheckPropsByFilter;
      filter->SetPropertyName("GIndex");
      filter->SetValuesString("1");
      technology.AddTool(filter);
      technology.SetInput(&lines);
      technology.DoIt();
      technology.SetInput(&areas);
      technology.DoIt();
    }
    for (bool old : {false, true}) {
      TCheck_LIN_Approaching approach;
      approach.SetLines(&lines);
      // Equal to the grid step, so neighbouring grid points lie exactly at the limit.
      approach.SetTolerance(0.5);
      approach.SetOld(old);
      approach.SetEnds(true);
      runLayerCheck(approach);
    }
    for (bool relations : {false, true}) {
      TCheck_ARE_Overlay overlay;
      overlay.SetAreas(&areas);
      overlay.SetRelations(relations);
      runLayerCheck(overlay);
    }
    {
      TCheck_LIN_NodeAngles angles;
      angles.SetLines(&lines);
      runLayerCheck(angles);
    }
    {
      TCheck_ARE_LIN_LostLines lost;
      TCheck_ARE_LIN_SameAre same;
      TCheck_ARE_LIN_TooManyAres many;
      // The other two checks convert to the type of the first, so runLayerCheck is instantiated
      // once for that base and reaches what they do differently through virtual calls.
      TCheck_ARE_LIN_LostLines* const lineChecks[] = {&lost, &same, &many};
      for (TCheck_ARE_LIN_LostLines* check : lineChecks) {
        check->SetLines(&lines);
        check->SetAreas(&areas);
        runLayerCheck(*check);
      }
      TCheck_ARE_LIN_OpenShape open;
      open.SetAreas(&areas);
      runLayerCheck(open);
    }
    for (bool strictly : {false, true}) {
      // Declared before the tool that holds it as output, so it is destroyed after the tool.
      TOwnerEntity selected;
      TSelectGeometryElementsByAreas byAreas;
      byAreas.SetNoProgress(true);
      byAreas.SetAreas(&areas);
      byAreas.SetStrictlyInside(strictly);
      byAreas.SetOutput(&selected);
      byAreas.SetInput(&lines);
      byAreas.DoIt();
      byAreas.SetInput(&areas);
      byAreas.DoIt();
    }
    {
      TOwnerEntity selected;
      TSelectGeometryElementsByRect byRect;
      byRect.SetOutput(&selected);
      byRect.SetInput(&lines);
      // With no areas the rectangle element is null, and the run covers that case too.
      byRect.SetRectElement(areas.Count() > 0 ? areas.At(0) : nullptr);
      byRect.DoIt();
      // Drops the element so that the limits set next describe the rectangle. Its top is y = 0,
      // where the grid begins, so grid points can only touch its edge.
      byRect.SetRectElement(nullptr);
      byRect.SetMinX(-10);
      byRect.SetMaxX(10);
      byRect.SetMaxY(0);
      byRect.SetInput(&areas);
      byRect.DoIt();
    }
    {
      TCreateIslandAreas islands;
      islands.SetRefAreaClassName("TGeometryElement");
      islands.SetInput(&areas);
      try {
        islands.DoIt();
      } catch (const std::exception&) {
      }
      // Reached after a caught exception as well, so an output left by an interrupted run is also
      // released.
      DestroyElement(islands.GetOutput());
    }
    for (bool inside : {false, true}) {
      TCheck_LIN_ARE check;
      check.SetLines(&lines);
      check.SetAreas(&areas);
      check.SetInside(inside);
      // An exception from the first DoIt skips the second. The approach, overlay and node-angle
      // checks above run unguarded, so a throw there ends the fuzz run as a failure.
      guarded([&] { runLayerCheck(check); });
    }
    for (bool compare : {false, true}) {
      TCHeckAreaExists check;
      check.SetLines(&lines);
      check.SetAreas(&areas);
      check.SetRefAreas(&areas);
      check.SetRefCompareOnly(compare);
      check.SetMaxArea(compare ? 0 : 10);
      guarded([&] { runLayerCheck(check); });
    }
    {
      TCreateOverlayAreas overlay;
      overlay.SetNoProgress(true);
      // The layer is overlaid with itself, so every boundary coincides with its own copy.
      overlay.SetA1_Areas(&areas);
      overlay.SetA1_Lines(&lines);
      overlay.SetA2_Areas(&areas);
      overlay.SetA2_Lines(&lines);
      overlay.SetCreateEmpty(true);
      guarded([&] { overlay.DoIt(); });
      TCreateOverlayAreas one;
      one.SetNoProgress(true);
      one.SetA1_Areas(&areas);
      one.SetA1_Lines(&lines);
      one.SetOneLayer(true);
      guarded([&] { one.DoIt(); });
      TIntegrateAreaLayers integration;
      integration.SetNoProgress(true);
      integration.SetAreas1(&areas);
      integration.SetAreas2(&areas);
      guarded([&] { integration.DoIt(); });
    }
    {
      // The solvers change the layers: each line is taken while it lives.
      std::vector<TElementRef<TElement>> snapshot;
      // Walking the layer by index while solvers remove lines would skip some or run past the end,
      // so the references are collected first.
      for (int i = 0; i < lines.Count(); ++i) snapshot.emplace_back(lines.At(i));
      TSolveShortLine shortLine;
      shortLine.SetNoProgress(true);
      shortLine.SetLines(&lines);
      TSolveCriticalLinePointDistances thinning;
      thinning.SetTolerance(0.5);
      TSolveZeroLine zero;
      int shortRuns = 0;
      for (const TElementRef<TElement>& held : snapshot) {
        auto* feature = As<TGeometryElement>(held.Get());
        if (!feature || !feature->GetGeometry()) continue;
        // Only the first eight features with a geometry go through the short-line solver; later
        // ones get just the other two.
        if (shortRuns++ < 8) {
          shortLine.SetInput(feature->GetGeometry());
          guarded([&] { shortLine.DoIt(); });
        }
        // The short-line solver may have freed this feature or taken its geometry. The reference
        // is tested first because feature is a raw pointer that may no longer be valid.
        if (!held || !feature->GetGeometry()) continue;
        thinning.SetInput(feature->GetGeometry());
        guarded([&] { thinning.DoIt(); });
        zero.SetInput(feature->GetGeometry());
        guarded([&] { zero.DoIt(); });
      }
    }
    {
      TClearNoValidLines invalid;
      invalid.SetNoProgress(true);
      invalid.SetWithoutPrompt(true);
      invalid.SetInput(&lines);
      guarded([&] { invalid.DoIt(); });
      TFindAreaPseudoBorders borders;
      borders.SetNoProgress(true);
      borders.SetRefAreasLayer(&areas);
      borders.SetRefAreaClassName("TGeometryElement");
      borders.SetInput(&lines);
      guarded([&] { borders.DoIt(); });
      DestroyElement(borders.GetOutput());
      TFreeDuplicateGeometryAreas duplicates;
      duplicates.SetNoProgress(true);
      duplicates.SetWithoutPrompt(true);
      duplicates.SetInput(&areas);
      guarded([&] { duplicates.DoIt(); });
      TFreeDuplicateGeometryLines lineDuplicates;
      lineDuplicates.SetNoProgress(true);
      lineDuplicates.SetWithoutPrompt(true);
      lineDuplicates.SetInput(&lines);
      guarded([&] { lineDuplicates.DoIt(); });
      TFreeNoGeometryElements noGeometry;
      noGeometry.SetInput(&areas);
      guarded([&] { noGeometry.DoIt(); });
    }
    {
      // Works on what the solvers and clean-ups left, not on the layers as they were read.
      TAreaLayerReconstruction reconstruction;
      reconstruction.SetNoProgress(true);
      reconstruction.SetLines(&lines);
      reconstruction.SetAreas(&areas);
      guarded([&] { reconstruction.DoIt(); });
    }
    // Areas go first because some are built from line geometries of the other layer, which must
    // still exist while those areas are freed.
    areas.FreeAll();
    lines.FreeAll();
  }
  // The interface is a local object, so the global setting must be cleared before it goes out of
  // scope.
  SetUserInterface(nullptr);
  return 0;
}
