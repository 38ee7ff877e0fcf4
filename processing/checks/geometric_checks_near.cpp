// The geometric checks that compare a feature with those checked before or with the lines of its
// map.
#include "processing/checks/geometric_checks_near.h"

#include "drawing/interpret.h"
#include "exchange/dired_elements.h"
#include "geometry/coordinates.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_joining.h"
#include "geometry/line_segments.h"
#include "geometry/plane_geometry.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "model/typed_values.h"
#include "platform/exceptions.h"
#include "processing/checks/geometric_measures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kuv {

namespace {

// The leaves of the tree that hold the element (an element may lie in several).
std::vector<TEntity*> leavesHolding(TElement* element, TQTree* tree) {
  std::vector<TEntity*> leaves;
  if (!element || !tree) return leaves;
  for (int i = 0; i < element->GetOwnersCount(); ++i) {
    auto* node = As<TQTree>(element->GetOwnerEntity(i));
    TQTree* root = node;
    while (root) {
      TQTree* pater = nullptr;
      int index = -1;
      root->GetPaterAndSelfIndex(pater, index);
      if (!pater) break;
      root = pater;
    }
    if (node && root == tree) leaves.push_back(node);
  }
  return leaves;
}

// Whether the trees can index the extent: finite, and within a range far
// beyond any map (the segment trees of the line comparison raise past it).
bool indexable(double xmin, double ymin, double xmax, double ymax) {
  constexpr double kReach = 1e9;
  for (double v : {xmin, ymin, xmax, ymax})
    if (!(std::fabs(v) <= kReach)) return false;
  return true;
}

// Inserts the geometry into the tree made on first use; true when it is
// stored. A geometry already stored is not stored twice. An extent the tree
// cannot take (not finite, too far out) leaves the geometry out of it.
template <class Tree> bool storeInTree(TElementRef<Tree>& tree, TGeometry* geometry) {
  if (!geometry) return false;
  if (!tree) tree.Set(new Tree);
  if (!leavesHolding(geometry, tree.Get()).empty()) return true;
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  geometry->GetExtent(xmin, ymin, xmax, ymax);
  if (!indexable(xmin, ymin, xmax, ymax)) return false;
  try {
    tree->SetNextRectEntity(geometry);
  } catch (const ENelpa&) {
    return false;
  }
  return true;
}

// Orphans (geometries whose features went since they were stored) are taken
// out of the tree over the rectangle before a search there.
void dropOrphansAround(TQTree* tree, double xmin, double ymin, double xmax, double ymax,
                       double margin) {
  DropOrphansOfTree(tree, xmin - margin, ymin - margin, xmax + margin, ymax + margin);
}

} // namespace

// --- lines onto lines ----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheckPolyLineOverlay, TCheckSpaceEntitySingleValue, "t_CheckSpace") {
  using T = TCheckPolyLineOverlay;
  b.Object<TQTreeTopLin, &T::GetQTree, nullptr>("QTree");
  b.Float<&T::GetTolerance, &T::SetTolerance>("Tolerance");
}

// The tree holds working copies of the lines: joining with the stored lines
// snaps and divides the segments it compares, and a check leaves the
// features' lines as they are. Each copy remembers its line (by reference:
// a line freed since it was stored reads nil, and its copy is dropped).
struct TCheckPolyLineOverlay::TStoredLines {
  struct TLineOf {
    TElementRef<TGeometry> line;
    uint64_t handle; // the line's, the key of copyOf
  };
  std::unordered_map<uint64_t, TPolyLineElement*> copyOf; // by the line's handle
  std::unordered_map<const TElement*, TLineOf> lineOf;
};

TCheckPolyLineOverlay::TCheckPolyLineOverlay() : FStored(std::make_unique<TStoredLines>()) {}

TCheckPolyLineOverlay::~TCheckPolyLineOverlay() { DestroyElement(FQTree.Get()); }

TQTreeTopLin* TCheckPolyLineOverlay::GetQTree() const { return FQTree.Get(); }

int32_t TCheckPolyLineOverlay::GetErrorNumber() { return 5020 + FState; }

std::string TCheckPolyLineOverlay::GetErrorMsg() {
  return GetError() > 0 ? " sour:" + GetPositionText() : std::string();
}

namespace {

TPolyLineElement* workingCopy(TPolyElement* line) {
  // The vertices are read before the copy grows: a chain of lines reads
  // them one after the other only while no list changes.
  std::vector<std::pair<double, double>> xy;
  const int n = line->GetCoordsCount();
  xy.reserve(static_cast<size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i)
    if (T2DCoordinate* c = line->GetCoordElement(i)) xy.emplace_back(c->GetX(), c->GetY());
  auto* copy = new TPolyLineElement;
  for (const auto& [x, y] : xy) copy->AddXY(x, y);
  return copy;
}

} // namespace

void TCheckPolyLineOverlay::forgetCopy(TElement* copy) {
  for (TEntity* leaf : leavesHolding(copy, FQTree.Get())) leaf->RemoveElement(copy);
  auto it = FStored->lineOf.find(copy);
  if (it != FStored->lineOf.end()) {
    FStored->copyOf.erase(it->second.handle);
    FStored->lineOf.erase(it);
  }
  if (copy->NoOwners()) DestroyElement(copy);
}

void TCheckPolyLineOverlay::storeCopy(TPolyLineElement* copy, TGeometry* line) {
  if (!storeInTree(FQTree, copy)) {
    DestroyElement(copy);
    return;
  }
  FStored->copyOf[line->Handle()] = copy;
  FStored->lineOf[copy] = {TElementRef<TGeometry>(line), line->Handle()};
}

void TCheckPolyLineOverlay::AddToQTree(TGeometry* geometry) {
  auto* line = As<TPolyElement>(geometry);
  if (!line || FStored->copyOf.count(line->Handle())) return;
  storeCopy(workingCopy(line), line);
}

int32_t TCheckPolyLineOverlay::compareWithStoredLines(TGeometry* geometry) {
  auto* line = As<TPolyLineElement>(geometry);
  TQTreeTopLin* tree = FQTree.Get();
  double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
  line->GetExtent(xmin, ymin, xmax, ymax);
  if (!indexable(xmin, ymin, xmax, ymax)) return 0;
  // A line met again (a second run over the layer) is compared with the
  // others as it is now, not with its earlier copy.
  if (auto it = FStored->copyOf.find(line->Handle()); it != FStored->copyOf.end())
    forgetCopy(it->second);
  // Copies of lines freed since they were stored are dropped where the
  // comparison looks.
  std::vector<TElement*> gone;
  TQTreeWalker walk;
  const double margin = 2 * FTolerance + 1e-6;
  for (TElement* e = walk.GetFirstElementForRectangle(tree, xmin - margin, ymin - margin,
                                                      xmax + margin, ymax + margin, 0);
       e; e = walk.GetNextElement()) {
    auto it = FStored->lineOf.find(e);
    if ((it == FStored->lineOf.end() || !it->second.line.Get()) &&
        std::find(gone.begin(), gone.end(), e) == gone.end())
      gone.push_back(e);
  }
  for (TElement* e : gone) forgetCopy(e);

  TPolyLineElement* probe = workingCopy(line);
  TLinComparator comparator;
  comparator.SetNoProgress(true);
  comparator.SetInput(probe);
  comparator.SetQTree(tree);
  comparator.SetSnapDistance(FTolerance);
  comparator.SetSelfTest(true);
  comparator.DoIt();
  auto* list = As<TLinesAbscEntity>(comparator.GetOutput());
  comparator.SetOutput(nullptr);
  int32_t state = 3;
  if (list && list->Count() > 0) {
    if (list->GetLine(0) != probe)
      state = 2;
    else
      state = list->IsChanged() ? 1 : 0;
  }
  DestroyElement(list);
  // The joined copy stands for the line among the stored ones.
  storeCopy(probe, line);
  return state;
}

bool TCheckPolyLineOverlay::CheckInput() {
  SetError(0);
  auto* line = As<TPolyLineElement>(inputGeometry());
  if (!line) return true;
  FState = FQTree ? compareWithStoredLines(line) : 0;
  bool passed = true;
  if (FState >= 1) {
    passed = false;
    fail(line->GetX(), line->GetY(), false);
  }
  AddToQTree(line);
  return passed;
}

// --- points near points --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheckPointPointDistance, TCheckSpaceEntitySingleValue, "t_CheckSpace") {
  using T = TCheckPointPointDistance;
  b.Object<TRectEntityQTree, &T::GetQTree, nullptr>("QTree");
  b.Float<&T::GetTolerance, &T::SetTolerance>("Tolerance");
}

TCheckPointPointDistance::~TCheckPointPointDistance() { DestroyElement(FQTree.Get()); }

TRectEntityQTree* TCheckPointPointDistance::GetQTree() const { return FQTree.Get(); }

int32_t TCheckPointPointDistance::GetErrorNumber() { return 6020 + FState; }

std::string TCheckPointPointDistance::GetErrorMsg() {
  return GetError() > 0 ? " sour:" + GetPositionText() : std::string();
}

void TCheckPointPointDistance::AddToQTree(TGeometry* geometry) { storeInTree(FQTree, geometry); }

bool TCheckPointPointDistance::findNearPoint(TGeometry* point) {
  const double x = point->GetX(), y = point->GetY();
  dropOrphansAround(FQTree.Get(), x, y, x, y, FTolerance);
  TQTreeWalker walk;
  for (TElement* e = walk.GetFirstElementForRectangle(FQTree.Get(), x, y, x, y, FTolerance); e;
       e = walk.GetNextElement()) {
    auto* other = As<TGeometry>(e);
    // The point itself, stored by an earlier run of the check, is no neighbour.
    if (!other || other == point) continue;
    FValue = PointDistance(x, y, other->GetX(), other->GetY());
    if (FValue < FTolerance) return true;
  }
  return false;
}

bool TCheckPointPointDistance::CheckInput() {
  SetError(0);
  auto* feature = As<TGeometryElement>(GetInput());
  TGeometry* point = feature ? feature->GetGeometry() : nullptr;
  if (!As<TPointElement>(point) && !As<TTextElement>(point)) return true;
  FState = FQTree && findNearPoint(point) ? 1 : 0;
  bool passed = true;
  if (FState == 1) {
    passed = false;
    fail(point->GetX(), point->GetY(), true);
  }
  AddToQTree(point);
  return passed;
}

// --- points on lines -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheckPointLineDistance, TCheckSpaceEntitySingleValue, "t_CheckSpace") {
  using T = TCheckPointLineDistance;
  b.Object<TQTreeTopLin, &T::GetQTree, nullptr>("QTree");
  b.Float<&T::GetTolerance, &T::SetTolerance>("Tolerance");
  b.Boolean<&T::GetInTolerance, &T::SetInTolerance>("InTolerance");
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines");
  b.String<&T::GetPropertyName, &T::SetPropertyName>("PropertyName");
  b.String<&T::GetValuesString, &T::SetValuesString>("ValuesString");
  b.Boolean<&T::GetExclude, &T::SetExclude>("Exclude");
}

TCheckPointLineDistance::~TCheckPointLineDistance() { DestroyElement(FQTree.Get()); }

TQTreeTopLin* TCheckPointLineDistance::GetQTree() const { return FQTree.Get(); }

int32_t TCheckPointLineDistance::GetErrorNumber() { return 6020 + FState; }

std::string TCheckPointLineDistance::GetErrorMsg() {
  return GetError() > 0 ? " sour:" + GetPositionText() : std::string();
}

void TCheckPointLineDistance::AddToQTree(TGeometry* geometry) { storeInTree(FQTree, geometry); }

TIntegerPropertyFilter* TCheckPointLineDistance::GetFilter() {
  if (!FFilter) {
    auto* filter = new TIntegerPropertyFilter;
    AddElement(filter);
    FFilter.Set(filter);
  }
  return FFilter.Get();
}

std::string TCheckPointLineDistance::GetPropertyName() { return GetFilter()->GetPropertyName(); }
void TCheckPointLineDistance::SetPropertyName(const std::string& value) {
  GetFilter()->SetPropertyName(value);
}
std::string TCheckPointLineDistance::GetValuesString() { return GetFilter()->GetValuesString(); }
void TCheckPointLineDistance::SetValuesString(const std::string& value) {
  GetFilter()->SetValuesString(value);
}
bool TCheckPointLineDistance::GetExclude() { return GetFilter()->GetExclude(); }
void TCheckPointLineDistance::SetExclude(bool value) { GetFilter()->SetExclude(value); }

void TCheckPointLineDistance::addLinesToQTree(TElement* point) {
  auto addLinesOf = [this](TEntity* holder) {
    for (int i = 0; i < holder->Count(); ++i)
      if (auto* line = As<TDiredLineElement>(holder->At(i)))
        if (TGeometry* geometry = line->GetGeometry()) AddToQTree(geometry);
  };
  if (TEntity* lines = FLines.Get()) {
    addLinesOf(lines);
    return;
  }
  auto* points = point->FindOwner<TPointCollection>();
  auto* pointLayer = points ? points->FindOwner<TInterpretLayer>() : nullptr;
  auto* model = pointLayer ? pointLayer->FindOwner<TRectEntity>() : nullptr;
  if (!model) return;
  TInterpretLayer* lineLayer = nullptr;
  for (int i = 0; i < model->Count(); ++i) {
    auto* layer = As<TInterpretLayer>(model->At(i));
    if (!layer) continue;
    lineLayer = layer;
    if (layer->GetLayerType() == "LIN") break;
  }
  if (!lineLayer || lineLayer->NoElements()) return;
  for (int i = 0; i < lineLayer->Count(); ++i)
    if (auto* collection = As<TPolyLineCollection>(lineLayer->At(i))) addLinesOf(collection);
}

bool TCheckPointLineDistance::findNearLine(TGeometry* point) {
  const double x = point->GetX(), y = point->GetY();
  dropOrphansAround(FQTree.Get(), x, y, x, y, FTolerance);
  TQTreeWalker walk;
  for (TElement* e = walk.GetFirstElementForRectangle(FQTree.Get(), x, y, x, y, FTolerance); e;
       e = walk.GetNextElement())
    if (LineHitByPoint(As<TPolyElement>(e), x, y, FTolerance)) return true;
  return false;
}

bool TCheckPointLineDistance::CheckInput() {
  SetError(0);
  auto* feature = As<TDiredPointElement>(GetInput());
  TGeometry* point = feature ? feature->GetGeometry() : nullptr;
  if (!point) return true;
  if (FFilter && !FFilter->GetValues()->GetNoValue()) {
    FFilter->SetInput(feature);
    FFilter->DoIt();
    if (!FFilter->GetResult()) return true;
  }
  if (!FQTree) addLinesToQTree(feature);
  if (!FQTree) return true;
  const bool hit = findNearLine(point);
  FState = hit != FInTolerance ? 1 : 0;
  if (FState == 0) return true;
  fail(point->GetX(), point->GetY(), true);
  return false;
}

void RegisterGeometricNearCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCheckPolyLineOverlay::StaticClass());
  RegisterElementClass(&TCheckPointPointDistance::StaticClass());
  RegisterElementClass(&TCheckPointLineDistance::StaticClass());
}

} // namespace kuv
