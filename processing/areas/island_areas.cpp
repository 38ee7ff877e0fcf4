// Island areas built from the outer edges of the areas of one class.
#include "processing/areas/island_areas.h"

#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_extractor.h"
#include "model/class_registry.h"
#include "platform/application.h"

namespace kuv {

namespace {
// Whether the area lies on the right of the line's own direction: a ring
// taken clockwise (positive signed area) has its inside on its right.
bool insideOnRight(TPolyLineAreaElement* ring, TPolyLineElement* line) {
  for (int i = 0; i < ring->Count(); ++i)
    if (ring->At(i) == line) return (ring->GetArea() > 0) == ring->GetOrigin(i);
  return false;
}
} // namespace

KUV_IMPLEMENT_CLASS(TCreateIslandAreas, TTool, "t_IslandAreas") {
  using T = TCreateIslandAreas;
  b.String<&T::GetRefAreaClassName, &T::SetRefAreaClassName>("RefAreaClassName");
  b.Boolean<&T::GetClearHoles, &T::SetClearHoles>("ClearHoles");
}

void TCreateIslandAreas::SetRefAreaClassName(const std::string& value) {
  FRefAreaClassName = value;
  FRefAreaClass = GetRegisteredClass(value);
}

bool TCreateIslandAreas::TestLine(TPolyLineElement* aLine) {
  if (!aLine) return true;
  int found = 0;
  for (int i = 0; i < aLine->GetOwnersCount() && found < 2; ++i) {
    auto* ring = As<TPolyLineAreaElement>(aLine->GetOwnerEntity(i));
    if (!ring) continue;
    TAreaElement* area = ring->GetIsHole() ? ring->GetHoleOwnerArea() : ring;
    if (area && FRefAreaClass && area->FindClassInOwners(FRefAreaClass)) ++found;
  }
  return found != 1;
}

void TCreateIslandAreas::FreeInnerLines(TEntity* Lines) {
  if (!Lines || Lines->Count() == 0) return;
  SetMaxProgress(Lines->GetLastIndex());
  TElementRef<TEntity> held = Lines;
  for (int i = Lines->GetLastIndex(); i >= 0; --i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
    }
    if (!held || i >= held->Count()) continue;
    auto* line = As<TPolyLineElement>(held->At(i));
    if (line && TestLine(line)) held->FreeElement(line);
  }
}

bool TCreateIslandAreas::faceIsIsland(TPolyLineAreaElement* face) {
  for (int i = 0; i < face->Count(); ++i) {
    auto* line = As<TPolyLineElement>(face->At(i));
    if (!line) continue;
    for (int k = 0; k < line->GetOwnersCount(); ++k) {
      auto* ring = As<TPolyLineAreaElement>(line->GetOwnerEntity(k));
      if (!ring || ring == face) continue;
      const bool hole = ring->GetIsHole();
      TAreaElement* area = hole ? ring->GetHoleOwnerArea() : ring;
      if (!area || !area->FindClassInOwners(FRefAreaClass)) continue;
      // The reference area lies on the side of its ring, or of the hole's
      // other side; the face is an island when it lies on that side too.
      return (insideOnRight(ring, line) != hole) == insideOnRight(face, line);
    }
  }
  return false;
}

void TCreateIslandAreas::dropFacesOutsideIslands() {
  auto* faces = As<TEntity>(GetOutput());
  if (!faces || !FRefAreaClass) return;
  for (int i = faces->GetLastIndex(); i >= 0; --i) {
    auto* face = As<TPolyLineAreaElement>(faces->At(i));
    if (face && !faceIsIsland(face)) faces->FreeElement(face);
  }
}

void TCreateIslandAreas::SetIslandNumbers() {
  auto* faces = As<TEntity>(GetOutput());
  if (!faces) return;
  for (int i = 0; i < faces->Count(); ++i) faces->At(i)->SetName(std::to_string(i + 1));
}

void TCreateIslandAreas::DoIt() {
  TTool::DoIt();
  SetOutput(nullptr);
  auto* layer = As<TEntity>(GetInput());
  if (!layer || layer->Count() == 0 || !FRefAreaClass) return;
  auto* lines = new TPolyLineString;
  lines->SetName("Lines");
  AddElement(lines);
  TElementRef<TPolyLineString> heldLines = lines;
  StartProgress("Tvorba ostrovů", 0, 0);
  SetProgressText("Extrakce linií");
  ProcessMessages();
  {
    TLineExtractor extractor;
    extractor.SetInput(layer);
    extractor.SetOutput(heldLines.Get());
    extractor.SetNoDuplicates(true);
    extractor.DoIt();
  }
  if (!heldLines) return;
  SetProgressText("Eliminace vnitřních linií");
  ProcessMessages();
  FreeInnerLines(heldLines);
  if (!heldLines) return;
  SetProgressText("Plochy...");
  ProcessMessages();
  if (!heldLines) return;
  heldLines->ResetAndUpdate();
  {
    TAreasFromClearLines builder;
    builder.SetInput(heldLines.Get());
    builder.DoIt();
    SetOutput(builder.GetOutput());
    builder.SetOutput(nullptr);
  }
  // Faces enclosed by the kept lines outside the reference areas (the inside
  // of an island's hole, ground enclosed by islands) are no islands.
  dropFacesOutsideIslands();
  SetIslandNumbers();
  if (heldLines) FreeElement(heldLines.Get());
}

void RegisterIslandAreaClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreateIslandAreas::StaticClass());
}

} // namespace kuv
