// Text annotations, their layers and their leader segments.
#include "mapsheets/text_annotations.h"

#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"

#include <unordered_set>
#include <vector>

namespace kuv {

namespace {

// Gives geometries text labels whose content is read live from an element property. An annotation
// holds its geometry as a child and finds its layer among its owners; the layer says which class
// of element to describe and which property to print. GetText asks GetTextElement for the element,
// which may be the geometry itself or something found by climbing its owners. Style follows the
// same route, with the layer's value as the fallback. The classes become creatable by name once
// RegisterTextAnnotationClasses has run.
const char* const unitName = "TextAnnotations";

// The first element of the class met from the geometry up through its
// owners, depth first in owner order (the geometry itself first). Shared
// geometries make the owner graph a lattice: each element is visited once.
TElement* ownerOfClass(TElement* geometry, const TClass* cls) {
  std::vector<TElement*> stack{geometry};
  std::unordered_set<TElement*> seen;
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    if (!seen.insert(e).second) continue;
    if (e->InheritsFrom(cls)) return e;
    // Pushed from last to first because the stack reverses them: with owners A and B, B goes on
    // first and A is popped next, so A's whole branch is searched before B.
    for (int i = e->GetOwnersCount() - 1; i >= 0; --i)
      if (TEntity* owner = e->GetOwnerEntity(i)) stack.push_back(owner);
  }
  return nullptr;
}

} // namespace

// --- TGeometryAnnotationCollection ------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeometryAnnotationCollection, TGeometryElementCollection, unitName) {
  using T = TGeometryAnnotationCollection;
  b.String<&T::GetElementClassName, &T::SetElementClassName>("ElementClassName");
  b.FieldBoolean<&T::FGProperty>("GProperty");
  b.FieldString<&T::FPropertyName>("PropertyName");
  b.FieldString<&T::FAltPropertyName>("AltPropertyName");
  b.FieldInteger<&T::FStyle>("Style");
  b.FieldBoolean<&T::FNoGeometry>("NoGeometry");
  b.FieldBoolean<&T::FByText>("ByText");
  b.FieldInteger<&T::FError>("Error");
}

// The name is kept even when no such class is registered. FElementClass is then null and FError is
// 1, and GetTextElement finds no element unless NoGeometry or GProperty is set.
void TGeometryAnnotationCollection::SetElementClassName(const std::string& value) {
  FError = 0;
  FElementClassName = value;
  FElementClass = GetRegisteredClass(value);
  if (!FElementClass) FError = 1;
}

// --- TGeometryAnnotation, TGeometryTextAnnotation ---------------------------------------------

KUV_IMPLEMENT_CLASS(TGeometryAnnotation, TRectEntity, unitName) {}

KUV_IMPLEMENT_CLASS(TGeometryTextAnnotation, TGeometryAnnotation, unitName) {
  using T = TGeometryTextAnnotation;
  b.FieldBoolean<&T::FVisible>("Visible");
  b.FieldInteger<&T::FStyle>("Style");
  b.FieldBoolean<&T::FNoFous>("NoFous");
  b.FieldBoolean<&T::FNoAnchor>("NoAnchor");
  b.FieldFloat<&T::FAngle>("Angle");
  b.FieldBoolean<&T::FAltText>("AltText");
  // Computed at each reading, so it has no setter and is not stored.
  b.String<&T::GetText, nullptr>("Text").Stored(false);
}

TGeometryAnnotationCollection* TGeometryTextAnnotation::GetGACollection() {
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (auto* layer = As<TGeometryAnnotationCollection>(GetOwnerEntity(i))) return layer;
  return nullptr;
}

// Needs an owning layer. With NoGeometry the first child is the element, whatever its class.
// Otherwise the first geometry child is the anchor, returned directly under GProperty or used as
// the start of the climb to the layer's element class.
TElement* TGeometryTextAnnotation::GetTextElement() {
  TGeometryAnnotationCollection* layer = GetGACollection();
  if (!layer) return nullptr;
  if (layer->FNoGeometry) return Count() > 0 ? At(0) : nullptr;
  TElement* anchor = nullptr;
  for (int i = 0; i < Count() && !anchor; ++i)
    if (As<TGeometry>(At(i))) anchor = At(i);
  if (!anchor || layer->FGProperty) return anchor;
  const TClass* cls = layer->GetElementClass();
  return cls ? ownerOfClass(anchor, cls) : nullptr;
}

std::string TGeometryTextAnnotation::GetText() {
  TGeometryAnnotationCollection* layer = GetGACollection();
  TElement* element = GetTextElement();
  if (!layer || !element) return {};
  const std::string& name = FAltText ? layer->FAltPropertyName : layer->FPropertyName;
  if (name.empty()) return "???";
  return element->GetPropertyStringByName(name);
}

// A style of 0 or less means the annotation has none of its own and takes the layer's; without a
// layer the result is 0.
int32_t TGeometryTextAnnotation::LayoutStyle() {
  if (FStyle >= 1) return FStyle;
  TGeometryAnnotationCollection* layer = GetGACollection();
  return layer ? layer->FStyle : 0;
}

// --- TAnnotationAbscissa ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TAnnotationAbscissa, TRectEntity, unitName) {
  using T = TAnnotationAbscissa;
  b.FieldFloat<&T::FX1>("X1");
  b.FieldFloat<&T::FY1>("Y1");
  b.FieldFloat<&T::FX2>("X2");
  b.FieldFloat<&T::FY2>("Y2");
}

void TAnnotationAbscissa::Update() {
  TRectangle* rect = GetRect();
  rect->UpdateByXY(FX1, FY1);
  rect->UpdateByXY(FX2, FY2);
}

void RegisterTextAnnotationClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TGeometryAnnotationCollection::StaticClass(), &TGeometryAnnotation::StaticClass(),
        &TGeometryTextAnnotation::StaticClass(), &TAnnotationAbscissa::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
