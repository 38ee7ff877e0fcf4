// The pick-up tools.
#include "editing/pick_up.h"

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"

namespace kuv {

// Finds the first element of a wanted kind under a model point by steering the walk of TRecursor.
// DoIt clears the earlier result and starts the walk; QGoInside then decides where it descends,
// QProcessBefore which elements are tested, and Process makes the hit test and sets Output. FFound
// ties these together: once it is set, the descendants' two questions answer false and Process
// returns at once, so the first hit stands. X, Y and Tolerance have to be set before DoIt.
KUV_IMPLEMENT_CLASS(TPickUpGeometry, TRecursor, "t_PickUpGeometry") {
  using T = TPickUpGeometry;
  b.Boolean<&T::GetFound, &T::SetFound>("Found");
  b.Float<&T::GetX, &T::SetX>("X");
  b.Float<&T::GetY, &T::SetY>("Y");
  b.Float<&T::GetTolerance, &T::SetTolerance>("Tolerance");
  b.Boolean<&T::GetMulti, &T::SetMulti>("Multi");
  b.Object<TGeometry, &T::GetMultiElement, &T::SetMultiElement>("MultiElement");
}

void TPickUpGeometry::DoIt() {
  // Has to be cleared before the walk: with a true left from the last run, the descendants would
  // refuse every element.
  FFound = false;
  FMultiElement = nullptr;
  FMulti = false;
  // A run that misses must not show the hit of an earlier run.
  SetOutput(nullptr);
  TRecursor::DoIt();
}

void TPickUpGeometry::Process(TElement* element) {
  if (FFound) return;
  auto* geometry = As<TGeometry>(element);
  if (!geometry) return;
  // A miss writes false again and the walk goes on; a hit cannot be overwritten, because of the
  // check at the top.
  FFound = geometry->IsHitByXY(FX, FY, FTolerance);
  if (FFound) SetOutput(element);
}

namespace {

bool isRectEntity(TElement* element) { return As<TRectEntity>(element) != nullptr; }

} // namespace

// --- points ------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPickUpPointElement, TPickUpGeometry, "t_PickUpGeometry") {}

// Point strings are not on the list of exclusions, unlike in the polyline and area pickers, so the
// points inside one can be reached.
bool TPickUpPointElement::QGoInside(TElement* element) {
  return !FFound && isRectEntity(element) && !As<TAreaString>(element) &&
         !As<TPolyLineString>(element) && !As<TPolyLineElement>(element) &&
         !As<TAreaElement>(element);
}

bool TPickUpPointElement::QProcessBefore(TElement* element) {
  return !FFound && As<TPointElement>(element) != nullptr;
}

// --- polylines ---------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPickUpPolyLineElement, TPickUpGeometry, "t_PickUpGeometry") {}

bool TPickUpPolyLineElement::QGoInside(TElement* element) {
  // A polyline is tested as a whole by Process, so there is no need to enter it. Polyline strings
  // are not excluded, since their members are what is sought.
  return !FFound && isRectEntity(element) && !As<TPolyLineElement>(element) &&
         !As<TAreaElement>(element) && !As<TAreaString>(element) && !As<TPointString>(element);
}

bool TPickUpPolyLineElement::QProcessBefore(TElement* element) {
  return !FFound && As<TPolyLineElement>(element) != nullptr;
}

// --- areas -------------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPickUpAreaElement, TPickUpGeometry, "t_PickUpGeometry") {}

bool TPickUpAreaElement::QGoInside(TElement* element) {
  return !FFound && isRectEntity(element) && !As<TAreaElement>(element) &&
         !As<TPolyLineElement>(element) && !As<TPolyLineString>(element) &&
         !As<TPointString>(element);
}

bool TPickUpAreaElement::QProcessBefore(TElement* element) {
  return !FFound && As<TAreaElement>(element) != nullptr;
}

// A multi-area is judged by its parts alone: if no part is hit, nothing is found, and the base
// test is not tried on the whole.
void TPickUpAreaElement::Process(TElement* element) {
  if (FFound) return;
  auto* multi = As<TMultiAreaElement>(element);
  if (!multi) {
    TPickUpGeometry::Process(element);
    return;
  }
  // The first part hit in index order wins. With three parts of which the second and third are
  // hit, the loop ends at i = 1; Output is that part and MultiElement the whole.
  for (int i = 0; i < multi->Count(); ++i) {
    auto* part = As<TGeometry>(multi->At(i));
    if (!part || !part->IsHitByXY(FX, FY, FTolerance)) continue;
    FFound = true;
    FMulti = true;
    FMultiElement = multi;
    SetOutput(part);
    return;
  }
}

// --- features ----------------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TPickUpGeometryElement, TPickUpGeometry, "t_PickUpGeometry") {
  using T = TPickUpGeometryElement;
  b.String<&T::GetElementClassName, &T::SetElementClassName>("ElementClassName");
}

std::string TPickUpGeometryElement::GetElementClassName() const {
  return FElementClass ? FElementClass->Name() : std::string();
}

void TPickUpGeometryElement::SetElementClassName(const std::string& value) {
  // An unknown name gives null, and QProcessBefore then falls back to testing features of whatever
  // class.
  FElementClass = GetRegisteredClass(value);
}

// Geometries are not entered, so the shape of a feature is not walked, while entities nested in
// other entities are still reached.
bool TPickUpGeometryElement::QGoInside(TElement* element) {
  return !FFound && As<TEntity>(element) != nullptr && !As<TGeometry>(element);
}

bool TPickUpGeometryElement::QProcessBefore(TElement* element) {
  if (FFound || !element) return false;
  // Compares the class itself, so an element of a class derived from the named one does not match.
  if (FElementClass) return element->ClassType() == FElementClass;
  return As<TGeometryElement>(element) != nullptr;
}

void TPickUpGeometryElement::Process(TElement* element) {
  if (FFound || !element) return;
  // A class given by name may be any rectangle entity; others have no hit test.
  auto* target = As<TRectEntity>(element);
  if (!target || !target->IsHitByXY(FX, FY, FTolerance)) return;
  FFound = true;
  SetOutput(element);
}

void RegisterPickUpClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TPickUpGeometry::StaticClass());
  RegisterElementClass(&TPickUpPointElement::StaticClass());
  RegisterElementClass(&TPickUpPolyLineElement::StaticClass());
  RegisterElementClass(&TPickUpAreaElement::StaticClass());
  RegisterElementClass(&TPickUpGeometryElement::StaticClass());
}

} // namespace kuv
