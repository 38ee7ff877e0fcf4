// Areas from lines: cleaning a line layer, building an area for every face of its network,
// assigning islands as holes, and placing the label points.
#include "geometry/areas_from_lines.h"

#include "geometry/geometry_elements.h"
#include "geometry/line_joining.h"
#include "geometry/quad_tree.h"
#include "geometry/topology_tools.h"
#include "model/class_registry.h"
#include "platform/application.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace kuv {

namespace {

// Runs a tool on the input and frees it; answers its output.
TElement* runTool(TTool* tool, TElement* input) {
  tool->SetInput(input);
  try {
    tool->DoIt();
  } catch (...) {
    delete tool;
    throw;
  }
  TElement* output = tool->GetOutput();
  delete tool;
  return output;
}

// The first vertex of an area's ring.
bool firstVertex(TAreaElement* area, double& x, double& y) {
  if (area->GetCoordsCount() < 1) return false;
  x = area->GetX(0);
  y = area->GetY(0);
  return true;
}

// The candidate takes the hole: it is no hole, covers the hole's rectangle,
// shares no line with it and holds its first vertex.
bool receivesHole(TAreaElement* candidate, TAreaElement* hole, double x, double y) {
  return !candidate->GetIsHole() &&
         candidate->RegionIsInside(hole->GetMinX(), hole->GetMinY(), hole->GetMaxX(),
                                   hole->GetMaxY()) &&
         hole->IsIsolatedFrom(candidate) && candidate->XYIsInside(x, y);
}

} // namespace

// --- TCreateAreasFromLinesTool -------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCreateAreasFromLinesTool, TSeqTechnology, "AreasFromLines") {}

TCreateAreasFromLinesTool::TCreateAreasFromLinesTool() {
  AddTool(new TClearLines);
  AddTool(new TAreasFromClearLines);
}

// --- TClearLines ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TClearLines, TTool, "AreasFromLines") {
  using T = TClearLines;
  b.Float<&T::GetSnapDistance, &T::SetSnapDistance>("SnapDistance");
  b.Boolean<&T::GetSelfTest, &T::SetSelfTest>("SelfTest");
  b.Object<TEntity, &T::GetFixedLines, &T::SetFixedLines>("FixedLines");
  b.Boolean<&T::GetOnlyEnds, &T::SetOnlyEnds>("OnlyEnds");
}

TEntity* TClearLines::GetFixedLines() const { return As<TEntity>(FFixedLines.Get()); }
void TClearLines::SetFixedLines(TEntity* value) { FFixedLines.Set(value); }

void TClearLines::DoIt() {
  TTool::DoIt();
  auto* input = As<TRectEntity>(GetInput());
  if (!input) return;
  auto* lines = new TRectEntity;
  TRectEntity* fixed = nullptr;
  TJoinLines* joiner = nullptr;
  auto collect = [](TEntity* from, TRectEntity* into, const std::string& name) {
    auto* finder = new THledacLinii;
    finder->SetName(name);
    finder->SetOutput(into);
    runTool(finder, from);
  };
  try {
    if (TEntity* fixedLines = GetFixedLines(); fixedLines && fixedLines->Count() > 0) {
      fixed = new TRectEntity;
      collect(fixedLines, fixed, "Extrakce Geom. linií FIX");
    }
    collect(input, lines, "Extrakce Geom. linií");
    joiner = new TJoinLines;
    joiner->SetFixedLines(fixed);
    joiner->SetSnapDistance(FSnapDistance > 0 ? FSnapDistance : 0.01);
    joiner->SetCompareOnlyDifferentSource(false);
    joiner->SetSelfTest(FSelfTest);
    joiner->SetOnlyEnds(FOnlyEnds);
    delete runTool(joiner, lines);
    joiner = nullptr;
  } catch (...) {
    delete joiner;
    delete fixed;
    delete lines;
    throw;
  }
  delete fixed;
  delete lines;
  SetOutput(input);
}

// --- TAreasFromClearLines ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TAreasFromClearLines, TTool, "AreasFromLines") {}

void TAreasFromClearLines::ForgetChild(TElement* child) {
  if (child && child == FQTree) FQTree = nullptr;
  TTool::ForgetChild(child);
}

void TAreasFromClearLines::setQTree(TSpaceLineBegEndCell* tree) {
  TElement* field = FQTree;
  if (!field && !tree) return;
  if (field && !tree) {
    FreeElement(field);
    FQTree = nullptr;
    return;
  }
  ExchangeFieldElement(field, tree);
  FQTree = static_cast<TSpaceLineBegEndCell*>(field);
}

void TAreasFromClearLines::DoIt() {
  TTool::DoIt();
  auto* input = As<TRectEntity>(GetInput());
  if (!input) return;
  setQTree(nullptr);
  const bool progress = input->Count() > 100;
  if (progress) StartProgress("Tvorba ploch", 0, 7);
  int step = 0;
  auto next = [&](const std::string& text) {
    SetProgressText(text);
    return text;
  };
  auto done = [&] {
    if (progress) SetProgress(++step);
  };
  // The step tools are freed together once the areas stand: freeing one (it
  // has a handle) would make every branch look its line and node up again
  // in the handle table in the next step.
  std::vector<TTool*> used;
  auto freeUsed = [&] {
    for (TTool* tool : used) delete tool;
    used.clear();
  };
  auto run = [&](TTool* tool, TElement* on) {
    used.push_back(tool);
    tool->SetInput(on);
    tool->DoIt();
    return tool->GetOutput();
  };
  auto walk = [&](TTool* walker, TElement* on, const std::string& text) {
    walker->SetName(next(text));
    return run(walker, on);
  };
  TRectEntityQTree* areaTree = nullptr;
  try {
    setQTree(
        As<TSpaceLineBegEndCell>(walk(new TReadLinesIntoQTree, input, "Načítání linií do QTREE")));
    done();
    TSpaceLineBegEndCell* tree = FQTree;
    walk(new TPutNodesIntoQTree, tree, "Vytváření uzlů v QTREE");
    done();
    auto* connector = new TNodesConector;
    connector->SetJoinDifferentLines(false);
    connector->SetDeletePseudoNodes(false);
    connector->SetMaxCoordsCount(200);
    walk(connector, tree, "Zapojování uzlů v QTree");
    run(new TRemoveSingleLinesInQTree, tree);
    done();
    walk(new TDeleteDirectRelationsToLinesInQTree, tree, "Rušení QTree vazeb na linie");
    done();
    areaTree = As<TRectEntityQTree>(walk(new TCreateAreasForQTree, tree, "Tvorba ploch v QTree"));
    done();
    next("Tvorba Enkláv v QTree");
    auto* list = As<TEntity>(run(new TSubAreasLinear, areaTree));
    done();
    next("Tvorba popisových bodů ploch");
    if (TAreaLabelPlacer* placer = GetAreaLabelPlacer(); placer && list)
      placer->PlaceLabelPoints(list);
    SetOutput(list);
    done();
  } catch (...) {
    freeUsed();
    delete areaTree;
    if (progress) EndProgress();
    throw;
  }
  freeUsed();
  SetProgressText("OK.");
  delete areaTree;
  if (progress) EndProgress();
}

// --- holes ---------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSortAreasByAbsWholeArea, TSortElementsByFloat, "AreasFromLines") {}

int32_t TSortAreasByAbsWholeArea::CompareElements(TElement* E1, TElement* E2) {
  auto* a = As<TAreaElement>(E1);
  auto* b = As<TAreaElement>(E2);
  if (!a || !b) return -1;
  const double x = std::fabs(a->GetFixedArea()), y = std::fabs(b->GetFixedArea());
  if (x > y) return 1;
  if (x == y) return 0;
  return -1;
}

KUV_IMPLEMENT_CLASS(TSubAreasLinear, TTool, "AreasFromLines") {}

void TSubAreasLinear::DoIt() {
  auto* list = new TAreaString;
  SetOutput(list);
  auto* under = As<TEntity>(GetInput());
  if (!under) return;
  CollectAreasOnce(under, list);
  const int count = list->Count();
  const bool progress = count > 100;
  if (progress) StartProgress("Holes", 0, count);
  SetProgressText("Whole areas");
  ProcessMessages();
  for (int i = 0; i < count; ++i) {
    static_cast<TAreaElement*>(list->At(i))->SetIsDone(false);
    if (i % 10 == 0) {
      if (progress) SetProgress(i);
      ProcessMessages();
    }
  }
  SetProgressText("Sort");
  auto* sort = new TSortAreasByAbsWholeArea;
  runTool(sort, list);
  SetProgressText("Process holes");
  for (int i = 0; i < count; ++i) {
    auto* hole = static_cast<TAreaElement*>(list->At(i));
    if (i % 10 == 0 && progress) SetProgress(i);
    if (hole->GetIsDone() || !hole->GetIsHole()) continue;
    hole->SetIsDone(true);
    double x, y;
    if (!firstVertex(hole, x, y)) continue;
    for (int k = i + 1; k < count; ++k) {
      auto* candidate = static_cast<TAreaElement*>(list->At(k));
      if (receivesHole(candidate, hole, x, y)) {
        candidate->AddHole(hole);
        break;
      }
    }
  }
  SetProgressText("Remove holes");
  for (int i = list->Count() - 1; i >= 0; --i) {
    auto* area = static_cast<TAreaElement*>(list->At(i));
    area->SetFixedArea(0);
    if (area->GetIsHole()) list->RemoveElementIndex(i);
  }
  if (progress) EndProgress();
}

KUV_IMPLEMENT_CLASS(TSubAreaMakerInQTree, TProchazecPlochGauge, "AreasFromLines") {
  using T = TSubAreaMakerInQTree;
  b.Object<TRectEntityQTree, &T::GetAreaQTree, &T::SetAreaQTree>("AreaQTree");
}

TRectEntityQTree* TSubAreaMakerInQTree::GetAreaQTree() const {
  return As<TRectEntityQTree>(FAreaQTree.Get());
}
void TSubAreaMakerInQTree::SetAreaQTree(TRectEntityQTree* value) { FAreaQTree.Set(value); }

void TSubAreaMakerInQTree::DoIt() {
  auto* tree = As<TRectEntityQTree>(GetInput());
  if (!tree) return;
  SetAreaQTree(tree);
  TProchazecPlochGauge::DoIt();
}

void TSubAreaMakerInQTree::Process(TElement* element) {
  auto* hole = static_cast<TAreaElement*>(element);
  GaugeSet(++FAreaCount);
  if (hole->GetIsDone() || !hole->GetIsHole()) return;
  TRectEntityQTree* tree = GetAreaQTree();
  double x, y;
  if (!tree || !firstVertex(hole, x, y)) return;
  const double holeArea = hole->GetFixedArea();
  TAreaElement* best = nullptr;
  TQTreeWalker walker;
  for (TElement* e = walker.GetFirstElementForRectangle(tree, x, y, x, y, 0); e;
       e = walker.GetNextElement()) {
    auto* candidate = As<TAreaElement>(e);
    if (candidate && candidate != hole && candidate->GetFixedArea() > holeArea &&
        receivesHole(candidate, hole, x, y) &&
        (!best || candidate->GetFixedArea() < best->GetFixedArea()))
      best = candidate;
    ProcessMessages();
  }
  if (best) best->AddHole(hole);
  hole->SetIsDone(true);
}

void RegisterAreasFromLinesClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreateAreasFromLinesTool::StaticClass());
  RegisterElementClass(&TClearLines::StaticClass());
  RegisterElementClass(&TAreasFromClearLines::StaticClass());
  RegisterElementClass(&TSubAreaMakerInQTree::StaticClass());
}

} // namespace kuv
