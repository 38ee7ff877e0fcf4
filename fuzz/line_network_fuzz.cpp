// Fuzz target of the line-network tools and the checks: the input bytes build a moving and a
// fixed line layer (equal vertices, vertices 1e-12 apart, 1e300, NaN, empty lines), a layer of
// DireD line features and one of area features; every check, the relations, the node and spike
// finders, both joiners, the gravity synchronisation, the union of the areas the lines enclose
// and the generalisation run over them. Nothing may crash, hang or leak.
#include "fuzz/fuzz_support.h"

#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/technologies.h"
#include "model/worlds.h"
#include "network/break_line_connections.h"
#include "network/geometry_operations.h"
#include "network/pseudo_node_joining.h"
#include "network/singularities.h"
#include "network/spatial_analysis.h"
#include "processing/lines/generalize_lines.h"
#include "processing/lines/gravity_sync.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace kuv;

// Reads the input as a stream of bytes; 0 past its end.
struct TNetworkBytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t next() { return at < size ? data[at++] : 0; }
  // A coordinate: mostly small steps on a coarse grid (so ends meet), or one
  // of the awkward values.
  double coordinate() {
    static const double special[] = {0,
                                     1e-12,
                                     -1e-12,
                                     1e300,
                                     -1e300,
                                     std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity(),
                                     5e-5,
                                     1e6};
    const uint8_t b = next();
    if (b < sizeof special / sizeof special[0]) return special[b];
    return (static_cast<int>(b) - 128) * 2.5;
  }
};

// The layers an input builds: each record starts a line in one of them.
void buildLayers(TNetworkBytes& in, TEntity* moving, TEntity* fixed, TEntity* dired) {
  int lines = 0;
  while (in.more() && lines < 400) {
    const uint8_t head = in.next();
    const int vertices = head & 15;
    auto* line = new TPolyLineElement;
    double lastX = 0, lastY = 0;
    for (int i = 0; i < vertices; ++i) {
      double x = in.coordinate(), y = in.coordinate();
      if (in.next() & 1) { // a vertex at (or 1e-12 from) the one before
        x = lastX + (i & 1 ? 1e-12 : 0);
        y = lastY;
      }
      line->AddXY(x, y);
      lastX = x;
      lastY = y;
    }
    switch ((head >> 4) % 3) {
    case 0:
      moving->AddElement(line);
      break;
    case 1:
      fixed->AddElement(line);
      break;
    default: {
      auto* feature = As<TGeometryElement>(CreateElementByClassName("TDiredLineElement"));
      if (!feature) {
        delete line;
        break;
      }
      feature->SetGeometry(line);
      feature->SetPropertyIntByName("Druh", head >> 6);
      feature->SetPropertyIntByName("Symbol", (head >> 5) & 1);
      dired->AddElement(feature);
    }
    }
    ++lines;
  }
  for (TEntity* layer : {moving, fixed, dired})
    if (auto* rect = As<TRectEntity>(layer)) rect->ResetAndUpdate();
}

void relateSome(TEntity* a, TEntity* b, double tolerance) {
  TSpatialAnalysisTool relation;
  relation.SetTolerance(tolerance);
  relation.SetNotEnds(tolerance > 1);
  int pairs = 0;
  for (TElement* x : a->Elements())
    for (TElement* y : b->Elements()) {
      if (++pairs > 2000) return;
      relation.Relate(As<TGeometry>(x), As<TGeometry>(y));
      // The same vertices as an area.
      if (auto* poly = As<TPolyElement>(x)) {
        auto* area = new TAreaElement;
        for (int i = 0; i < poly->GetCoordsCount(); ++i) area->AddXY(poly->GetX(i), poly->GetY(i));
        relation.Relate(area, As<TGeometry>(y));
        relation.Relate(As<TGeometry>(y), area);
        relation.Relate(area, area);
        delete area;
      }
    }
}

// Area features over the vertices of the lines, and point features at their first vertices.
void buildFeatures(TEntity* lines, TEntity* features) {
  for (TElement* e : lines->Elements()) {
    auto* line = As<TPolyElement>(e);
    if (!line) continue;
    auto* area = new TAreaElement;
    for (int i = 0; i < line->GetCoordsCount(); ++i) area->AddXY(line->GetX(i), line->GetY(i));
    auto* feature = new TGeometryElement;
    feature->SetGeometry(area);
    features->AddElement(feature);
    if (line->GetCoordsCount() > 0) {
      auto* point = new TPointElement;
      point->SetMinX(line->GetX(0));
      point->SetMinY(line->GetY(0));
      auto* pointFeature = new TGeometryElement;
      pointFeature->SetGeometry(point);
      features->AddElement(pointFeature);
    }
  }
  if (auto* rect = As<TRectEntity>(features)) rect->ResetAndUpdate();
}

// Every check: those of one feature through the check technology over the
// features, and those of whole layers by their layer properties.
void runChecks(TEntity* features, TEntity* lines, TEntity* refLines, double tolerance) {
  const std::string value = std::to_string(tolerance);
  auto settings = [&](TElement* check) {
    for (const char* name : {"Tolerance", "MinValue"})
      if (check->HasPropertyByName(name)) check->SetPropertyStringByName(name, value);
    if (check->HasPropertyByName("MaxValue")) check->SetPropertyStringByName("MaxValue", "3");
  };
  auto* technology = As<TTechnology>(CreateElementByClassName("TCheckAndCreateErrorElements"));
  if (!technology) return;
  for (const char* name :
       {"TCheckPolyAngle", "TCheckPolyDistance", "TCheckAreaPointInside", "TCheckPolyLineOverlay",
        "TCheckPointPointDistance", "TCheckPointLineDistance"}) {
    auto* check = As<TTool>(CreateElementByClassName(name));
    if (!check) continue;
    settings(check);
    SetPropObjectByName(check, "Lines", lines);
    technology->AddTool(check);
  }
  technology->SetInput(features);
  try {
    technology->DoIt();
    technology->DoIt(); // known and new errors met again
  } catch (const std::exception&) {
  }
  delete technology;
  for (const char* name :
       {"TCheck_LIN_Approaching", "TCheck_LIN_NodeAngles", "TCheck_ARE_Overlay"}) {
    auto* check = As<TTool>(CreateElementByClassName(name));
    if (!check) continue;
    settings(check);
    SetPropObjectByName(check, "Lines", lines);
    SetPropObjectByName(check, "RefLines", refLines);
    SetPropObjectByName(check, "Areas", features);
    check->SetPropertyStringByName("Relations", tolerance > 4 ? "1" : "0");
    check->SetInput(lines);
    try {
      check->DoIt();
    } catch (const std::exception&) {
    }
    delete check;
  }
}

// The areas that the lines enclose, united pair by pair (the first few of them).
void uniteSome(TEntity* lines) {
  auto* network = new TRectEntity;
  for (TElement* e : lines->Elements()) network->AddElement(e);
  network->ResetAndUpdate();
  TEntity* areas = nullptr;
  {
    TAreasFromClearLines builder;
    builder.SetInput(network);
    try {
      builder.DoIt();
    } catch (const std::exception&) {
    }
    areas = As<TEntity>(builder.GetOutput());
    builder.SetOutput(nullptr);
  }
  for (int i = 0; areas && i < areas->Count() && i < 12; ++i)
    for (int k = 0; k < areas->Count() && k < 12; ++k) {
      TGeometryUnion tool;
      tool.SetGeometry1(As<TGeometry>(areas->At(i)));
      tool.SetGeometry2(As<TGeometry>(areas->At(k)));
      try {
        tool.DoIt();
      } catch (const std::exception&) {
      }
    }
  delete areas;
  delete network;
}

template <class T> void runTool(T* tool, TElement* input) {
  tool->SetInput(input);
  try {
    tool->DoIt();
  } catch (const std::exception&) {
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kuv::fuzz::Prepare();
  auto* world = new TWorld;
  SetWorld(world);
  world->AttachToApplication();
  TNetworkBytes in{data, size};
  const double gravity = in.next() / 16.0;
  auto* moving = new TGeometryElementCollection;
  auto* fixed = new TGeometryElementCollection;
  auto* dired = new TGeometryElementCollection;
  buildLayers(in, moving, fixed, dired);

  relateSome(moving, fixed, gravity);
  uniteSome(fixed);
  auto* features = new TGeometryElementCollection;
  buildFeatures(moving, features);
  runChecks(features, moving, fixed, gravity);
  delete features;

  auto* nodes = new TFindBreakLineConnections;
  nodes->SetAllNodes(true);
  runTool(nodes, moving);
  delete nodes->GetOutput();
  delete nodes;

  auto* spikes = new TFindSingularities;
  runTool(spikes, fixed);
  delete spikes->GetOutput();
  delete spikes;

  auto* generalize = new TGeneralizeLines;
  generalize->SetTolerance(gravity - 1);
  runTool(generalize, dired);
  runTool(generalize, moving);
  delete generalize;

  auto* sync = new TSynchronizeLinesByGravity;
  sync->SetFixedLines(fixed);
  sync->SetGravity(gravity);
  sync->SetGIndexSetting(true);
  runTool(sync, moving);
  delete sync;
  ProcessMessages();

  auto* join = new TJoinSimpleLines;
  runTool(join, moving);
  delete join;

  auto* joinDired = new TJoinDiredLines;
  joinDired->SetRefLines(fixed);
  runTool(joinDired, dired);
  runTool(joinDired, dired); // a second run over the same layer
  delete joinDired;

  delete dired;
  delete fixed;
  delete moving;
  kuv::fuzz::Forget();
  SetWorld(nullptr);
  delete world;
  return 0;
}
