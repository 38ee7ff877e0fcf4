// Areas from lines: cleaning a line layer, building an area for every face of its network,
// assigning islands as holes, and placing the label points.
#include "geometry/areas_from_lines.h"

#include "geometry/geometry_elements.h"
#include "geometry/line_joining.h"
#include "geometry/quad_tree.h"
#include "geometry/topology_tools.h"
#include "model/class_registry.h"
#include "platform/application.h"

#include <algorithm>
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

// The areas of a list that are no holes, filed by the cells of a grid over
// their rectangles, so that the areas whose rectangle may hold a point are
// found without reading the others. An area whose rectangle spans many cells,
// or is not finite, stands on a list of its own that every point reads. The
// cell of a coordinate grows with it, so a rectangle holding a point is filed
// in the point's cell. The rectangles are read once: they must not change
// while the grid is asked.
class TAreaCover {
public:
  explicit TAreaCover(TEntity* list) {
    struct TBox {
      int index, column0, row0, column1, row1;
      double minX, minY, maxX, maxY;
    };
    std::vector<TBox> boxes;
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (int k = 0; k < list->Count(); ++k) {
      auto* area = static_cast<TAreaElement*>(list->At(k));
      if (area->GetIsHole()) continue;
      TBox b{k, 0, 0, 0, 0, 0, 0, 0, 0};
      area->GetExtent(b.minX, b.minY, b.maxX, b.maxY);
      if (!(std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) &&
            std::isfinite(b.maxY) && b.minX <= b.maxX && b.minY <= b.maxY)) {
        FWide.push_back(k);
        continue;
      }
      boxes.push_back(b);
      x0 = std::min(x0, b.minX), y0 = std::min(y0, b.minY);
      x1 = std::max(x1, b.maxX), y1 = std::max(y1, b.maxY);
    }
    if (!boxes.empty()) {
      FSide = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(boxes.size()))), 1, 2048);
      FX0 = x0, FY0 = y0;
      FCellX = x1 > x0 ? (x1 - x0) / FSide : 1;
      FCellY = y1 > y0 ? (y1 - y0) / FSide : 1;
    }
    // The cells' entries in one array, each cell's from FStart[cell] on.
    FStart.assign(static_cast<size_t>(FSide) * static_cast<size_t>(FSide) + 1, 0);
    for (TBox& b : boxes) {
      b.column0 = slot(b.minX, FX0, FCellX), b.column1 = slot(b.maxX, FX0, FCellX);
      b.row0 = slot(b.minY, FY0, FCellY), b.row1 = slot(b.maxY, FY0, FCellY);
      if ((b.column1 - b.column0 + 1) * (b.row1 - b.row0 + 1) > kMostCells) {
        FWide.push_back(b.index);
        b.index = -1;
        continue;
      }
      forCells(b, [&](size_t c) { ++FStart[c + 1]; });
    }
    for (size_t c = 1; c < FStart.size(); ++c) FStart[c] += FStart[c - 1];
    FFiled.resize(FStart.back());
    std::vector<size_t> next(FStart.begin(), FStart.end() - 1);
    for (const TBox& b : boxes)
      if (b.index >= 0) forCells(b, [&](size_t c) { FFiled[next[c]++] = b.index; });
    std::sort(FWide.begin(), FWide.end());
  }

  // Calls found(k) for the areas that may hold the point, from index `from`
  // on in the order of the list, until it answers true. (The areas were
  // filed in list order, so each cell's are in order.)
  template <class Found> void Walk(double x, double y, int from, Found found) const {
    const int* near = FFiled.data();
    const int* nearEnd = near;
    if (FSide > 0 && std::isfinite(x) && std::isfinite(y)) {
      const size_t c = static_cast<size_t>(slot(y, FY0, FCellY)) * static_cast<size_t>(FSide) +
                       static_cast<size_t>(slot(x, FX0, FCellX));
      near += FStart[c];
      nearEnd = FFiled.data() + FStart[c + 1];
    }
    const int* a = std::lower_bound(near, nearEnd, from);
    auto b = std::lower_bound(FWide.begin(), FWide.end(), from);
    while (a != nearEnd || b != FWide.end()) {
      const bool fromNear = b == FWide.end() || (a != nearEnd && *a < *b);
      if (found(fromNear ? *a++ : *b++)) return;
    }
  }

private:
  static constexpr int kMostCells = 64;

  // The cell of a coordinate, counted from the origin in cells of the size.
  int slot(double v, double origin, double size) const {
    const double at = (v - origin) / size;
    if (!(at > 0)) return 0;
    return at >= FSide ? FSide - 1 : static_cast<int>(at);
  }
  template <class TBox, class Each> void forCells(const TBox& b, Each each) const {
    for (int r = b.row0; r <= b.row1; ++r)
      for (int c = b.column0; c <= b.column1; ++c)
        each(static_cast<size_t>(r) * static_cast<size_t>(FSide) + static_cast<size_t>(c));
  }

  int FSide = 0;
  double FX0 = 0, FY0 = 0, FCellX = 1, FCellY = 1;
  std::vector<size_t> FStart; // cell c's entries: FFiled[FStart[c] .. FStart[c + 1])
  std::vector<int> FFiled;
  std::vector<int> FWide; // areas read for every point
};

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
    joiner->SetInputIsScratch(true);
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
  // Each hole goes to the first area after it in the list that takes it;
  // an area that takes it covers the hole's rectangle, so only the areas
  // whose rectangle holds the rectangle's corner are asked.
  const TAreaCover cover(list);
  for (int i = 0; i < count; ++i) {
    auto* hole = static_cast<TAreaElement*>(list->At(i));
    if (i % 10 == 0 && progress) SetProgress(i);
    if (hole->GetIsDone() || !hole->GetIsHole()) continue;
    hole->SetIsDone(true);
    double x, y;
    if (!firstVertex(hole, x, y)) continue;
    cover.Walk(hole->GetMinX(), hole->GetMinY(), i + 1, [&](int k) {
      auto* candidate = static_cast<TAreaElement*>(list->At(k));
      if (!receivesHole(candidate, hole, x, y)) return false;
      candidate->AddHole(hole);
      return true;
    });
  }
  SetProgressText("Remove holes");
  // The holes leave the list in one pass, the areas kept moving up in their order: taken out
  // one by one, each hole would move every entry behind it in a list of a million.
  const int listed = list->Count();
  int kept = 0;
  for (int i = 0; i < listed; ++i) {
    auto* area = static_cast<TAreaElement*>(list->At(i));
    area->SetFixedArea(0);
    if (area->GetIsHole()) {
      area->RemoveOwner(list);
      continue;
    }
    if (kept != i) list->Put(kept, area);
    ++kept;
  }
  // The entries left behind the kept ones are cleared first, so that their removal lets go of
  // no owner (each of those areas is listed further up).
  for (int i = listed - 1; i >= kept; --i) {
    list->Put(i, nullptr);
    list->RemoveElementIndex(i);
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
