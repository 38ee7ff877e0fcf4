// Text annotations, their layers and their leader segments.
#include "mapsheets/annotations/text_annotations.h"

#include "geometry/composite_geometries.h"
#include "geometry/coordinates.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "model/class_registry.h"
#include "platform/locale_text.h"
#include "symbology/annotation_interpret.h"
#include "symbology/bgi_text.h"

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <vector>

namespace kuv {

namespace {

// Turns anchor geometries into label texts and keeps leader segments in step with the labels'
// boxes. A label holds no text of its own: it asks its layer which property to show and climbs
// from its first anchor through the owners to the feature that has it. Anchors, leaders, lost
// anchors and a linked label share one child list, in which a leader belongs to the anchor right
// behind it, so the order of the children carries meaning. After a change, LayoutAnnotation
// measures the text, UpdateAnnotationRect copies the result into the label, and CheckFousy then
// works from that rectangle.
const char* const unitName = "TextAnnotations";

// The search starts with the geometry itself, so a geometry that is already of the class is
// returned at once; derived classes count too. The geometry must not be null.
TElement* ownerOfClass(TElement* geometry, const TClass* cls) {
  return FindUpwards(geometry, [cls](TElement* e) { return e->InheritsFrom(cls); });
}

// Only an object of exactly the leader class is a leader.
bool isLeader(TElement* element) {
  // The exact class match is what allows the static_casts to TAnnotationAbscissa in RemoveElement
  // and CheckFousy.
  return element && element->ClassType() == &TAnnotationAbscissa::StaticClass();
}

// Whether the point lies within the distance of the outline of the area, of
// one of its holes or, for a multi-area, of one of its parts.
bool nearAreaOutline(TAreaElement* area, double x, double y, double distance) {
  // Rejects by the area's box, widened by the distance, before the walk along the edges. Parts and
  // holes come through here again with their own boxes.
  if (!area->IsOverRegion(x - distance, y - distance, x + distance, y + distance)) return false;
  if (As<TMultiAreaElement>(area)) {
    for (int i = 0; i < area->Count(); ++i)
      if (auto* part = As<TAreaElement>(area->At(i)); part && nearAreaOutline(part, x, y, distance))
        return true;
    return false;
  }
  const int n = area->GetCoordsCount();
  for (int i = 0; i < n; ++i) {
    // The last point is joined back to the first, so the closing edge is measured as well.
    const int j = i + 1 < n ? i + 1 : 0;
    const double x1 = area->GetX(i), y1 = area->GetY(i), x2 = area->GetX(j), y2 = area->GetY(j);
    bool onSegment = false;
    double fx = 0, fy = 0, d = 0;
    ProjectPointOnLine(x, y, x1, y1, x2, y2, onSegment, fx, fy, d);
    // When the foot of the perpendicular falls outside the edge, the nearer end point counts. For
    // the edge (0,0)-(10,0) and the point (11,1) the foot would be (11,0), so the distance is
    // taken to (10,0), about 1.41, which is within 2.
    if (!onSegment) d = std::min(PointDistance(x, y, x1, y1), PointDistance(x, y, x2, y2));
    if (d <= distance) return true;
  }
  if (TRectEntity* holes = area->GetHoles())
    for (int i = 0; i < holes->Count(); ++i)
      if (auto* hole = As<TAreaElement>(holes->At(i));
          hole && nearAreaOutline(hole, x, y, distance))
        return true;
  return false;
}

// Whether the text centre counts as lying at the anchor, so that the anchor
// needs no leader: on or within 2 units of it; for an area, inside it or
// within 2 units of its outline (its own hit test keeps the tolerance square
// inside its box, which turns away centres just outside the ring and just
// inside it near the box's edge).
bool centreIsAtAnchor(TGeometry* anchor, double cx, double cy) {
  const double tolerance = 2.0;
  if (anchor->IsHitByXY(cx, cy, tolerance)) return true;
  auto* area = As<TAreaElement>(anchor);
  return area && (area->IsHitByXY(cx, cy, 0) || nearAreaOutline(area, cx, cy, tolerance));
}

} // namespace

// --- TGeometryAnnotationCollection ------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TGeometryAnnotationCollection, TGeometryElementCollection, unitName) {
  using T = TGeometryAnnotationCollection;
  // Bound to the setter and not to the field, so that writing the name also looks up the class and
  // sets FError.
  b.String<&T::GetElementClassName, &T::SetElementClassName>("ElementClassName");
  b.FieldBoolean<&T::FGProperty>("GProperty");
  b.FieldString<&T::FPropertyName>("PropertyName");
  b.FieldString<&T::FAltPropertyName>("AltPropertyName");
  b.FieldInteger<&T::FStyle>("Style");
  b.FieldBoolean<&T::FNoGeometry>("NoGeometry");
  b.FieldBoolean<&T::FByText>("ByText");
  b.FieldInteger<&T::FError>("Error");
}

void TGeometryAnnotationCollection::SetElementClassName(const std::string& value) {
  FError = 0;
  FElementClassName = value;
  FElementClass = GetRegisteredClass(value);
  // Without a class, GetTextElement finds nothing and the labels' texts are empty, except in a
  // layer with FNoGeometry or FGProperty, which needs no class.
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
  // Read-only values worked out from the owners and children at each call, hence not stored.
  b.String<&T::GetText, nullptr>("Text").Stored(false);
  b.Boolean<&T::GetIsNumber, nullptr>("IsNumber").Stored(false);
  b.Boolean<&T::GetIsUpperCase, nullptr>("IsUpperCase").Stored(false);
  b.Boolean<&T::GetLinked, nullptr>("Linked").Stored(false);
  b.Boolean<&T::GetHasLink, nullptr>("HasLink").Stored(false);
  b.Boolean<&T::GetMishMash, nullptr>("MishMash").Stored(false);
  b.Boolean<&T::GetByText, nullptr>("ByText").Stored(false);
  b.Boolean<&T::GetMulti, nullptr>("Multi").Stored(false);
  // These two have a setter only: writing them acts on the children and owners and sets no field.
  b.Boolean<nullptr, &T::SetUnLink>("UnLink").Stored(false);
  b.Boolean<nullptr, &T::SetAnchor>("Anchor").Stored(false);
}

bool TGeometryTextAnnotation::GetIsNumber() {
  for (char c : GetText())
    if (c < '0' || c > '9') return false;
  return true;
}

// A text without letters, such as "12", equals its upper case and so counts as upper case.
bool TGeometryTextAnnotation::GetIsUpperCase() {
  const std::string text = GetText();
  return LocaleUpperCase(text) == text;
}

bool TGeometryTextAnnotation::GetLinked() {
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (As<TGeometryTextAnnotation>(GetOwnerEntity(i))) return true;
  return false;
}

bool TGeometryTextAnnotation::GetHasLink() { return GetLinkedLabel() != nullptr; }

bool TGeometryTextAnnotation::GetMulti() {
  // Leaders, lost anchors and a linked label are not geometries and do not count; the loop stops
  // at the second anchor because more would not change the answer.
  int anchors = 0;
  for (int i = 0; i < Count() && anchors < 2; ++i)
    if (As<TGeometry>(At(i))) ++anchors;
  return anchors > 1;
}

bool TGeometryTextAnnotation::GetByText() {
  TGeometryAnnotationCollection* layer = GetGACollection();
  return layer && layer->FByText;
}

// The first anchor with a feature sets the reference and the later ones are compared with it. Two
// different features both named "Praha" are a mix without FByText but not with it, and with it
// "Praha" and "PRAHA" still match.
bool TGeometryTextAnnotation::GetMishMash() {
  TGeometryAnnotationCollection* layer = GetGACollection();
  if (!layer || layer->FNoGeometry || !layer->GetElementClass()) return false;
  TElement* reference = nullptr;
  std::string referenceText;
  for (int i = 0; i < Count(); ++i) {
    if (!As<TGeometry>(At(i))) continue;
    TElement* feature = ownerOfClass(At(i), layer->GetElementClass());
    if (!feature) continue;
    if (!reference) {
      reference = feature;
      if (layer->FByText) referenceText = feature->GetPropertyStringByName(layer->FPropertyName);
    } else if (layer->FByText) {
      if (!LocaleSameText(feature->GetPropertyStringByName(layer->FPropertyName), referenceText))
        return true;
    } else if (feature != reference) {
      return true;
    }
  }
  return false;
}

TGeometryTextAnnotation* TGeometryTextAnnotation::GetMaster() {
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (auto* master = As<TGeometryTextAnnotation>(GetOwnerEntity(i))) return master;
  return nullptr;
}

// The value is ignored, so writing false unlinks too. A label that has both a master and a linked
// label leaves only its master in one call.
void TGeometryTextAnnotation::SetUnLink(bool) {
  if (TGeometryTextAnnotation* master = GetMaster())
    master->RemoveElement(this);
  else if (TGeometryTextAnnotation* linked = GetLinkedLabel())
    RemoveElement(linked);
}

void TGeometryTextAnnotation::SetAnchor(bool value) {
  if (!value) return;
  for (int i = 0; i < Count();) {
    if (As<TGeometry>(At(i)))
      RemoveElement(At(i));
    else
      ++i;
  }
}

TGeometryAnnotationCollection* TGeometryTextAnnotation::GetGACollection() {
  for (int i = 0; i < GetOwnersCount(); ++i)
    if (auto* layer = As<TGeometryAnnotationCollection>(GetOwnerEntity(i))) return layer;
  return nullptr;
}

TElement* TGeometryTextAnnotation::GetTextElement() {
  TGeometryAnnotationCollection* layer = GetGACollection();
  if (!layer) return nullptr;
  // Here the first child counts whatever its type, so the order of the children decides what the
  // label names.
  if (layer->FNoGeometry) return Count() > 0 ? At(0) : nullptr;
  TElement* anchor = nullptr;
  for (int i = 0; i < Count() && !anchor; ++i)
    if (As<TGeometry>(At(i))) anchor = At(i);
  // Also returns the null of a label without anchors.
  if (!anchor || layer->FGProperty) return anchor;
  const TClass* cls = layer->GetElementClass();
  // Only the first anchor is tried: if no feature of the class owns it, the text stays empty even
  // when a later anchor has one.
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

TGeometryTextAnnotation::~TGeometryTextAnnotation() {
  FNoAnchor = true;
  FDestroying = true;
}

TGeometryTextAnnotation* TGeometryTextAnnotation::GetLinkedLabel() {
  for (int i = 0; i < Count(); ++i)
    if (auto* linked = As<TGeometryTextAnnotation>(At(i))) return linked;
  return nullptr;
}

void TGeometryTextAnnotation::RemoveElement(TElement* element) {
  // While the label is being destroyed, and for an element that is not a child, the index is -1
  // and the call goes straight to the base.
  const int i = FDestroying ? -1 : IndexOf(element);
  auto* geometry = i >= 0 ? As<TGeometry>(element) : nullptr;
  if (!geometry) {
    TGeometryAnnotation::RemoveElement(element);
    return;
  }
  TAnnotationLostAnchor* lost = nullptr;
  if (!FNoAnchor) {
    lost = new TAnnotationLostAnchor;
    // The position is read while the geometry is still a child, before the base call takes it out.
    lost->FX = geometry->GetAbsRefX();
    lost->FY = geometry->GetAbsRefY();
    if (i + 1 >= Count())
      AddElement(lost);
    else
      InsertElement(i + 1, lost);
  }
  TGeometryAnnotation::RemoveElement(element);
  if (i > 0 && isLeader(At(i - 1))) {
    auto* leader = static_cast<TAnnotationAbscissa*>(At(i - 1));
    if (lost) {
      // The leader's start replaces the reference point and has to be copied before the leader is
      // freed.
      lost->FX = leader->FX1;
      lost->FY = leader->FY1;
      lost->FFous = true;
    }
    FreeElement(leader);
  }
}

bool TGeometryTextAnnotation::CanFreeElement(TElement* element) {
  return As<TGeometry>(element) && !FDestroying;
}

int32_t TGeometryTextAnnotation::LayoutStyle() {
  // A style of 0 or below means that the label has none of its own.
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
  // The rectangle is built up from both points, so either end may be the left or the lower one.
  rect->UpdateByXY(FX1, FY1);
  rect->UpdateByXY(FX2, FY2);
}

// --- TAnnotationLostAnchor ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TAnnotationLostAnchor, TOwnerElement, unitName) {
  using T = TAnnotationLostAnchor;
  b.FieldFloat<&T::FX>("X");
  b.FieldFloat<&T::FY>("Y");
  b.FieldBoolean<&T::FFous>("Fous");
}

// --- the leader check -------------------------------------------------------------------------

void CheckFousy(TGeometryTextAnnotation* A) {
  if (!A) return;
  // A label outside a layer is still checked; only FNoGeometry ends the work here.
  if (TGeometryAnnotationCollection* layer = A->GetGACollection())
    if (layer->FNoGeometry) return;
  // Leaders are inserted and freed on the way: the anchors are taken first.
  std::vector<TGeometry*> Q;
  for (int i = 0; i < A->Count(); ++i)
    if (auto* g = As<TGeometry>(A->At(i))) Q.push_back(g);
  TGeometryTextAnnotation* L = A->GetLinkedLabel();
  const bool linkShown = L && L->FVisible;
  const double cy = A->GetCenterY();
  double cx = A->GetCenterX();
  // With a visible linked label the leaders aim at the middle between the two centres: 100 for
  // this label and 60 for the linked one give 80. The height stays that of this label.
  if (linkShown) cx -= (cx - L->GetCenterX()) / 2;
  // Only the left edge is taken from the linked label; the other three come from this one.
  const double left = (linkShown ? L->GetMinX() : A->GetMinX()) - 5;
  const double bottom = A->GetMinY() - 5, right = A->GetMaxX() + 2, top = A->GetMaxY() + 2;
  const double edges[4][4] = {{left, bottom, right, bottom},
                              {right, bottom, right, top},
                              {left, top, right, top},
                              {left, bottom, left, top}};
  for (TGeometry* G : Q) {
    // Looked up anew for each anchor, because leaders inserted or freed for earlier anchors shift
    // the indexes.
    const int i = A->IndexOf(G);
    if (i < 0) continue;
    TAnnotationAbscissa* leader =
        i > 0 && isLeader(A->At(i - 1)) ? static_cast<TAnnotationAbscissa*>(A->At(i - 1)) : nullptr;
    // An existing leader keeps its start, even if that differs from the anchor's reference point.
    const double sx = leader ? leader->FX1 : G->GetAbsRefX();
    const double sy = leader ? leader->FY1 : G->GetAbsRefY();
    bool crossing = false;
    // With FNoFous, or with the centre at the anchor, crossing stays false, and so an existing
    // leader is freed below.
    if (!A->FNoFous && !centreIsAtAnchor(G, cx, cy))
      for (const auto& e : edges) {
        double x = 0, y = 0;
        bool parallel = false, onFirst = false, onSecond = false;
        LineIntersection(sx, sy, cx, cy, e[0], e[1], e[2], e[3], x, y, parallel, onFirst, onSecond);
        // The crossing must lie on both segments. For a text box (10,10)-(30,20) the widened box
        // is (5,5)-(32,22) and the centre (20,15). From a start at (0,15) the line crosses the
        // left edge at x = 5 and gets a leader; a start at (7,15) is already inside, crosses no
        // edge and gets none.
        if (onFirst && onSecond) {
          crossing = true;
          break;
        }
      }
    if (crossing) {
      if (!leader) {
        leader = new TAnnotationAbscissa;
        // Inserting at the anchor's own index puts the leader right before it, the only place
        // where this check and RemoveElement look for it.
        A->InsertElement(i, leader);
      }
      leader->FX1 = sx;
      leader->FY1 = sy;
      leader->FX2 = cx;
      leader->FY2 = cy;
      // Needed after the end points change, as the rectangle does not follow the fields by itself.
      leader->ResetAndUpdate();
    } else if (leader) {
      A->FreeElement(leader);
    }
  }
}

void LayoutAnnotation(TGeometryTextAnnotation* A, TBGIFont& font, TBGIText& info) {
  LayoutAnnotationText(font, info, A->LayoutStyle(), A->GetAbsRefX(), A->GetAbsRefY(), A->FAngle,
                       A->GetText(), true);
}

// Expects info as LayoutAnnotation left it for this same label. CheckFousy reads the label's
// rectangle, so it has to run after this.
void UpdateAnnotationRect(TGeometryTextAnnotation* A, TBGIText& info) {
  TRectangle* box = info.GetRect();
  A->SetMinX(box->GetMinX());
  A->SetMinY(box->GetMinY());
  A->SetMaxX(box->GetMaxX());
  A->SetMaxY(box->GetMaxY());
  TCoordinate* start = info.GetVychoziBod();
  A->SetAbsRefX(start->GetX());
  A->SetAbsRefY(start->GetY());
}

// Works with its own stack instead of recursion. start must not be null, since it is handed to
// accept unchecked.
TElement* FindUpwards(TElement* start, const std::function<bool(TElement*)>& accept) {
  std::vector<TElement*> stack{start};
  std::unordered_set<TElement*> seen;
  while (!stack.empty()) {
    TElement* e = stack.back();
    stack.pop_back();
    // An element reached through several owners can be on the stack more than once; only its first
    // visit counts.
    if (!seen.insert(e).second) continue;
    if (accept(e)) return e;
    // Pushed in reverse so that the first owner is popped first: with owners P and Q, P and
    // everything above it are searched before Q.
    for (int i = e->GetOwnersCount() - 1; i >= 0; --i)
      if (TEntity* owner = e->GetOwnerEntity(i)) stack.push_back(owner);
  }
  return nullptr;
}

// Looks at direct owners only; an owner further up is not found.
bool IsOwnedBy(TElement* element, const TEntity* owner) {
  for (int i = 0; i < element->GetOwnersCount(); ++i)
    if (element->GetOwnerEntity(i) == owner) return true;
  return false;
}

int32_t LeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // 64 bits leave room for the digit that passes the limit: the value is checked after each digit,
  // so it never exceeds ten times INT32_MAX plus 9.
  int64_t number = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    number = number * 10 + (text[i] - '0');
    if (number > INT32_MAX) return INT32_MAX;
  }
  // "  12a" gives 12; "a12" and "-5" give 0, because the run of digits ends before it starts.
  return static_cast<int32_t>(number);
}

// --- TLinkTextElement ---------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TLinkTextElement, TOwnerEntity, unitName) {
  using T = TLinkTextElement;
  b.FieldString<&T::FPropertyName>("PropertyName");
  b.FieldInteger<&T::FStyle>("Style");
  b.String<&T::GetText, nullptr>("Text").Stored(false);
  b.Boolean<&T::GetNoLink, nullptr>("NoLink").Stored(false);
}

std::string TLinkTextElement::GetText() {
  if (Count() == 0) return {};
  // Only the first child is asked; further children have no influence on the text.
  return At(0)->GetPropertyStringByName(FPropertyName.empty() ? "Name" : FPropertyName);
}

void RegisterTextAnnotationClasses() {
  // Repeated calls do nothing, so each class is registered once. A class added to this unit has to
  // be added to the list below as well.
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TGeometryAnnotationCollection::StaticClass(), &TGeometryAnnotation::StaticClass(),
        &TGeometryTextAnnotation::StaticClass(), &TAnnotationAbscissa::StaticClass(),
        &TAnnotationLostAnchor::StaticClass(), &TLinkTextElement::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
