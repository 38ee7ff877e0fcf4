// The area boundary checks.
#include "processing/checks/area_boundary_checks.h"

#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_extractor.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/ui_service.h"

#include <exception>
#include <string>

namespace kuv {

namespace {

// A new carrier feature, a child of the check and its Input.
TGeometryElement* newCarrier(TTool* check) {
  auto* carrier = new TGeometryElement;
  check->AddElement(carrier);
  check->SetInput(carrier);
  return carrier;
}

} // namespace

// A hole resolves to the area it is cut from, a plain area to itself, and an element that is no
// area to null, so callers can pass in whatever owner a line has.
TAreaElement* OwningArea(TElement* element) {
  auto* area = As<TAreaElement>(element);
  if (area && area->GetIsHole()) return area->GetHoleOwnerArea();
  return area;
}

// --- the line checks -----------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheck_ARE_LIN_LostLines, TCheckTool, "CheckAreaBoundaries") {
  using T = TCheck_ARE_LIN_LostLines;
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines").Stored(false);
  b.Object<TEntity, &T::GetAreas, &T::SetAreas>("Areas").Stored(false);
}

// The shared carrier takes the geometry before AddErrorElement runs, so the finding refers to this
// line. Without a carrier, or for an element that is no geometry, nothing is recorded.
void TCheck_ARE_LIN_LostLines::record(TElement* geometry) {
  TGeometryElement* carrier = FCarrier;
  auto* g = As<TGeometry>(geometry);
  if (!carrier || !g) return;
  carrier->SetGeometry(g);
  SetInput(carrier);
  AddErrorElement();
}

// A null result means the area does not count for these checks: it has no feature in Areas, or
// Areas is unset.
TElement* TCheck_ARE_LIN_LostLines::areaFeature(TElement* area) {
  TEntity* areas = FAreas;
  return area && areas ? area->FindClassWithOwnerInOwners(&TGeometryElement::StaticClass(), areas)
                       : nullptr;
}

// Runs the derived line checks too; they differ only in ProcessLine. Lines must be filled for them
// as well, although their ProcessLine does not read it.
void TCheck_ARE_LIN_LostLines::DoIt() {
  TTool::DoIt();
  TEntity* lines = FLines;
  if (!lines || lines->Count() == 0) {
    UI().ShowMessage(GetName() + ": vrstva Lines není definována nebo je prázdná!");
    return;
  }
  TEntity* areas = FAreas;
  if (!areas) {
    UI().ShowMessage(GetName() + ": Areas není definováno!");
    return;
  }
  FCarrier = newCarrier(this);
  StartProgress(GetName(), 0, 0);
  SetProgressText("hledání hranic ploch...");
  ProcessMessages();
  TEntity* boundary = nullptr;
  {
    TLineExtractor extractor;
    extractor.SetInput(areas);
    extractor.SetNoDuplicates(true);
    extractor.SetMaxLevel(5);
    extractor.DoIt();
    boundary = As<TEntity>(extractor.GetOutput());
    // The check becomes an owner while the extractor still exists, so the collected lines outlast
    // this block.
    if (boundary) AddElement(boundary);
  }
  if (!boundary) return;
  TElementRef<TEntity> collected = boundary;
  // The number of steps is known only once the boundaries are collected, hence the empty range
  // given at the start.
  SetMaxProgress(boundary->GetLastIndex());
  SetProgressText("Line Checking...");
  ProcessMessages();
  for (int i = 0; collected && i < collected->Count(); ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      // Handlers run by ProcessMessages may drop or shorten the collection, so both are tested
      // again before At(i).
      if (!collected || i >= collected->Count()) break;
    }
    ProcessLine(collected->At(i));
  }
}

// A line is lost when no feature of Lines owns it. Ownership decides, not coordinates: an equal
// line held as a separate object does not help.
void TCheck_ARE_LIN_LostLines::ProcessLine(TElement* line) {
  TEntity* lines = FLines;
  if (!line || !lines) return;
  if (!line->FindClassWithOwnerInOwners(&TGeometryElement::StaticClass(), lines)) record(line);
}

KUV_IMPLEMENT_CLASS(TCheck_ARE_LIN_SameAre, TCheck_ARE_LIN_LostLines, "CheckAreaBoundaries") {}

// Finds a line used twice by one area, as when a hole touches the outer ring. With owners A and H,
// a hole of A, both resolve to A and the line is recorded, once at most.
void TCheck_ARE_LIN_SameAre::ProcessLine(TElement* line) {
  if (!line) return;
  const int n = line->GetOwnersCount();
  if (n < 2) return;
  for (int i = 0; i + 1 < n; ++i) {
    TAreaElement* a = OwningArea(line->GetOwnerEntity(i));
    if (!a || !areaFeature(a)) continue;
    for (int k = i + 1; k < n; ++k) {
      TEntity* other = line->GetOwnerEntity(k);
      if (!As<TAreaElement>(other) || OwningArea(other) != a) continue;
      record(line);
      return;
    }
  }
}

KUV_IMPLEMENT_CLASS(TCheck_ARE_LIN_TooManyAres, TCheck_ARE_LIN_LostLines, "CheckAreaBoundaries") {}

// Here a hole counts as an owner of its own and is not merged with its area. The third counted
// owner records the line and ends the search, so four owners still give one finding.
void TCheck_ARE_LIN_TooManyAres::ProcessLine(TElement* line) {
  if (!line) return;
  const int n = line->GetOwnersCount();
  // A quick exit only: n also includes owners that are not areas.
  if (n < 3) return;
  int counted = 0;
  for (int i = 0; i < n; ++i) {
    TEntity* owner = line->GetOwnerEntity(i);
    if (!As<TAreaElement>(owner) || !areaFeature(owner)) continue;
    if (++counted == 3) {
      record(line);
      return;
    }
  }
}

// --- the open-shape check ------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheck_ARE_LIN_OpenShape, TCheckSpaceEntity, "CheckAreaBoundaries") {
  using T = TCheck_ARE_LIN_OpenShape;
  b.Object<TEntity, &T::GetAreas, &T::SetAreas>("Areas").Stored(false);
}

// Needs no extracted lines: it walks the features of Areas directly and tests each part of a
// multi-area separately.
void TCheck_ARE_LIN_OpenShape::DoIt() {
  TTool::DoIt();
  TEntity* areas = FAreas;
  if (!areas) {
    UI().ShowMessage(GetName() + ": Areas není definováno!");
    return;
  }
  FCarrier = newCarrier(this);
  StartProgress(GetName(), 0, areas->GetLastIndex());
  SetProgressText("hledání neuzavřených hranic ploch...");
  ProcessMessages();
  TElementRef<TEntity> layer = areas;
  for (int i = 0; layer && i < layer->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    if (!layer || i >= layer->Count()) break;
    try {
      auto* feature = As<TGeometryElement>(layer->At(i));
      TGeometry* geometry = feature ? feature->GetGeometry() : nullptr;
      if (auto* multi = As<TMultiAreaElement>(geometry)) {
        for (int p = 0; p < multi->Count(); ++p) ProcessArea(multi->At(p));
      } else if (As<TAreaElement>(geometry)) {
        ProcessArea(geometry);
      }
    } catch (const std::exception&) {
      // A failing feature is reported by its index and the loop goes on with the next one.
      UI().ShowMessage("Exception at index " + std::to_string(i));
    }
  }
}

void TCheck_ARE_LIN_OpenShape::ProcessArea(TElement* area) {
  auto* chain = As<TPolyLineAreaElement>(area);
  if (!chain) return;
  const int count = chain->Count();
  for (int i = 0; i < count; ++i) {
    auto* line = As<TPolyElement>(chain->At(i));
    // The last line is followed by the first; a single line is compared with itself, its end
    // against its own start.
    const int j = i + 1 < count ? i + 1 : 0;
    auto* next = As<TPolyElement>(chain->At(j));
    if (!line || !next || line->GetCoordsCount() == 0 || next->GetCoordsCount() == 0) continue;
    double ex, ey, sx, sy;
    // Oriented indexes count from the end when the line is taken backwards.
    line->GetOrientedCoord(line->GetCoordsCount() - 1, chain->GetOrigin(i), ex, ey);
    next->GetOrientedCoord(0, chain->GetOrigin(j), sx, sy);
    // The match is exact, with no tolerance: an end at (10, 0) and a next start at (10, 0.001)
    // count as a gap.
    if (ex == sx && ey == sy) continue;
    TGeometryElement* carrier = FCarrier;
    if (!carrier) return;
    carrier->SetGeometry(chain);
    SetInput(carrier);
    // The finding is placed at the end of the line before the gap. The loop continues, so two gaps
    // give two findings.
    FX = ex;
    FY = ey;
    AddErrorElement();
  }
}

void RegisterAreaBoundaryCheckClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls :
       {&TCheck_ARE_LIN_LostLines::StaticClass(), &TCheck_ARE_LIN_SameAre::StaticClass(),
        &TCheck_ARE_LIN_TooManyAres::StaticClass(), &TCheck_ARE_LIN_OpenShape::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
