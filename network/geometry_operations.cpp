// The geometry operation tools: the union of line-bounded areas.
#include "network/geometry_operations.h"

#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"

#include <unordered_set>
#include <vector>

namespace kuv {

namespace {

// The boundary lines of the area, then those of each of its holes.
std::vector<TPolyLineElement*> unionBoundaryLines(TAreaElement* area) {
  std::vector<TPolyLineElement*> lines;
  auto collect = [&lines](TAreaElement* ring) {
    for (int i = 0; i < ring->Count(); ++i)
      if (auto* line = As<TPolyLineElement>(ring->At(i))) lines.push_back(line);
  };
  collect(area);
  if (TRectEntity* holes = area->GetHoles())
    for (int i = 0; i < holes->Count(); ++i)
      if (auto* hole = As<TAreaElement>(holes->At(i))) collect(hole);
  return lines;
}
} // namespace

// --- TGeometryTool -------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeometryTool, TTool, "t_GeometryOperations") {
  using T = TGeometryTool;
  b.Object<TGeometry, &T::GetGeometry1, &T::SetGeometry1>("Geometry1").Stored(false);
  b.Object<TGeometry, &T::GetGeometry2, &T::SetGeometry2>("Geometry2").Stored(false);
}

TGeometry* TGeometryTool::GetGeometry1() const { return FGeometry1; }
void TGeometryTool::SetGeometry1(TGeometry* value) { FGeometry1 = value; }
TGeometry* TGeometryTool::GetGeometry2() const { return FGeometry2; }
void TGeometryTool::SetGeometry2(TGeometry* value) { FGeometry2 = value; }

std::string TGeometryTool::NumberToPropertyName(int32_t number) {
  switch (number) {
  case 1:
    return "Geometry1";
  case 2:
    return "Geometry2";
  default:
    return {};
  }
}

// Fails with 1 whatever the operands are, so a derived operation has to override it to accept any.
bool TGeometryTool::CHeckParameters() {
  SetError(1);
  return false;
}

// The new output is set before the old one is freed, so ForgetChild no longer takes the old
// element for the output and leaves the new one in place. Setting the same element again returns
// early, as it would otherwise free the result it is meant to keep.
void TGeometryTool::SetOutput(TElement* element) {
  TElement* previous = GetOutput();
  if (previous == element) return;
  TTool::SetOutput(element);
  if (previous && previous->IsMyOwner(this)) FreeElement(previous);
  if (element && !element->IsMyOwner(this)) AddElement(element);
}

void TGeometryTool::ForgetChild(TElement* child) {
  TTool::ForgetChild(child);
  // Goes to the base setter, since the override would try to free a child that is already leaving.
  if (child && child == GetOutput()) TTool::SetOutput(nullptr);
}

// --- TGeometryUnion ------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeometryUnion, TGeometryTool, "t_GeometryOperations") {}

// Checks in a fixed order: missing operand, unsuitable class, differing classes. The first
// operand's class is compared exactly, so a class derived from TPolyLineAreaElement gives 1; a
// TAreaElement paired with a TPolyLineAreaElement passes that test and gives 3.
bool TGeometryUnion::CHeckParameters() {
  TGeometry* g1 = FGeometry1;
  TGeometry* g2 = FGeometry2;
  if (!g1 || !g2) {
    SetError(2);
    return false;
  }
  const TClass* c1 = g1->ClassType();
  if (!As<TAreaElement>(g1) || !As<TAreaElement>(g2) ||
      (c1 != &TAreaElement::StaticClass() && c1 != &TPolyLineAreaElement::StaticClass())) {
    SetError(1);
    return false;
  }
  if (c1 != g2->ClassType()) {
    SetError(3);
    return false;
  }
  SetError(0);
  return true;
}

void TGeometryUnion::DoIt() {
  TTool::DoIt();
  // The previous result goes before the operands are checked, so a failed run leaves no Output.
  SetOutput(nullptr);
  if (!CHeckParameters()) return;
  TGeometry* g1 = FGeometry1;
  if (g1->ClassType() == &TAreaElement::StaticClass()) {
    SetError(6); // plain areas are not united
    return;
  }
  PolyLineAreaUnion(As<TPolyLineAreaElement>(g1), As<TPolyLineAreaElement>(FGeometry2.Get()));
}

// Cancels lines met twice and rebuilds areas from the rest. With boundaries a, b, c and c, d, e,
// line c moves from inKept to shared, kept stays a, b, c, d, e, and the builder gets a, b, d, e.
// Lines are matched by pointer, so two separate lines with equal coordinates do not count as
// shared.
void TGeometryUnion::PolyLineAreaUnion(TPolyLineAreaElement* area1, TPolyLineAreaElement* area2) {
  std::vector<TPolyLineElement*> kept;
  std::unordered_set<TPolyLineElement*> inKept, shared;
  for (TPolyLineAreaElement* area : {area1, area2})
    for (TPolyLineElement* line : unionBoundaryLines(area)) {
      if (inKept.count(line)) {
        inKept.erase(line);
        shared.insert(line);
      } else if (!shared.count(line)) {
        inKept.insert(line);
        kept.push_back(line);
      }
    }
  if (shared.empty()) {
    SetError(4);
    return;
  }
  const double x = area1->GetX(), y = area1->GetY();
  auto* lines = new TRectEntity;
  // The list is destroyed through this reference, which reads nil if the list has gone in the
  // meantime.
  TElementRef<TRectEntity> heldLines = lines;
  TElementRef<TEntity> built;
  try {
    for (TPolyLineElement* line : kept)
      if (inKept.count(line)) lines->AddElement(line);
    lines->ResetAndUpdate();
    TAreasFromClearLines builder;
    builder.SetInput(lines);
    builder.DoIt();
    built = As<TEntity>(builder.GetOutput());
    // Detaches the result from the builder, whose scope ends here while the areas are still
    // needed.
    builder.SetOutput(nullptr);
  } catch (...) {
    DestroyElement(heldLines.Get());
    throw;
  }
  SetError(0);
  if (TEntity* areas = built) {
    for (int i = 0; i < areas->Count(); ++i) {
      auto* area = As<TPolyLineAreaElement>(areas->At(i));
      // The first area hit by Geometry1's reference point wins. It becomes Output before the list
      // of areas is destroyed, so the tool is already its owner by then.
      if (area && area->IsHitByXY(x, y, 0)) {
        SetOutput(area);
        break;
      }
    }
    DestroyElement(areas);
  }
  DestroyElement(heldLines.Get());
}

// --- difference and intersection -----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeometryDifference, TGeometryTool, "t_GeometryOperations") {}

// Reports 6 for any operands and drops an earlier result.
void TGeometryDifference::DoIt() {
  TTool::DoIt();
  SetError(6);
  SetOutput(nullptr);
}

KUV_IMPLEMENT_CLASS(TGeometryIntersection, TGeometryTool, "t_GeometryOperations") {}

void TGeometryIntersection::DoIt() {
  TTool::DoIt();
  SetError(6);
  SetOutput(nullptr);
}

void RegisterGeometryOperationClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TGeometryTool::StaticClass());
  RegisterElementClass(&TGeometryUnion::StaticClass());
  RegisterElementClass(&TGeometryDifference::StaticClass());
  RegisterElementClass(&TGeometryIntersection::StaticClass());
}

} // namespace kuv
