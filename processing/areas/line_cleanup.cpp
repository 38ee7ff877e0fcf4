// The line-layer clean-up tools.
#include "processing/areas/line_cleanup.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "processing/checks/area_boundary_checks.h"

#include <cmath>
#include <string>

namespace kuv {

// Tidies line layers and finds borders that separate nothing. One tool walks its input backwards
// and destroys features without geometry and degenerate lines, counting them for its result. The
// other leaves its input as it is and collects the line features that have the same reference
// feature on two sides.
KUV_IMPLEMENT_CLASS(TGeometryCheckTool, TTool, "LineCleanup") {
  using T = TGeometryCheckTool;
  b.Object<TEntity, &T::GetLayer, &T::SetLayer>("Layer");
}

KUV_IMPLEMENT_CLASS(TClearNoValidLines, TResultTool, "LineCleanup") {
  using T = TClearNoValidLines;
  b.Boolean<&T::GetWithoutPrompt, &T::SetWithoutPrompt>("WithoutPrompt");
}

KUV_IMPLEMENT_CLASS(TFindAreaPseudoBorders, TTool, "LineCleanup") {
  using T = TFindAreaPseudoBorders;
  b.Object<TEntity, &T::GetRefAreasLayer, &T::SetRefAreasLayer>("RefAreasLayer");
  b.String<&T::GetRefAreaClassName, &T::SetRefAreaClassName>("RefAreaClassName");
}

namespace {

// Fewer than 2 vertices, 2 that coincide, or more with no length at all.
bool degenerate(TPolyLineElement* line) {
  const int n = line->GetCoordsCount();
  if (n < 2) return true;
  // Two vertices are compared per axis with a margin of 1e-8, so a gap of 5e-9 in both X and Y is
  // degenerate. Longer lines must have a length of exactly 0, so a closed ring with real extent
  // stays.
  if (n == 2)
    return std::fabs(line->GetX(0) - line->GetX(1)) <= 1e-8 &&
           std::fabs(line->GetY(0) - line->GetY(1)) <= 1e-8;
  return line->GetLength() == 0;
}

} // namespace

std::string TClearNoValidLines::NumberToPropertyName(int32_t number) {
  if (number == 0) return "WithoutPrompt";
  return TResultTool::NumberToPropertyName(number);
}

void TClearNoValidLines::DoIt() {
  TTool::DoIt();
  FErrorCount = 0;
  TElementRef<TEntity> input = As<TEntity>(GetInput());
  if (!input) return;
  const int last = input->GetLastIndex();
  if (input->Count() > 100) StartProgress(GetName(), 0, last);
  // Going from the last index down keeps the positions still to be visited valid while elements
  // are destroyed.
  for (int i = last; i >= 0; --i) {
    if (i % 50 == 0) {
      SetProgress(last - i);
      SetProgressText(std::to_string(last - i) + "/" + std::to_string(FErrorCount));
      ProcessMessages();
    }
    if (!input) break;
    if (i >= input->Count()) continue;
    TElement* element = input->At(i);
    auto* feature = As<TGeometryElement>(element);
    // The layer may hold features or bare lines; a bare line is tested directly and has no feature
    // to destroy with it.
    TPolyLineElement* line = nullptr;
    if (feature) {
      TGeometry* geometry = feature->GetGeometry();
      if (!geometry) {
        DestroyElement(feature);
        ++FErrorCount;
        continue;
      }
      line = As<TPolyLineElement>(geometry);
    } else {
      line = As<TPolyLineElement>(element);
    }
    if (!line || !degenerate(line)) continue;
    DestroyElement(line);
    // The feature would be left without its line, so it goes too; the pair counts as one error.
    if (feature) DestroyElement(feature);
    ++FErrorCount;
  }
  FResult = std::to_string(FErrorCount);
  if (!FWithoutPrompt)
    UI().ShowMessage("Bylo odstraněno " + std::to_string(FErrorCount) + " chybných liní!");
}

void TFindAreaPseudoBorders::SetRefAreaClassName(const std::string& value) {
  FRefAreaClassName = value;
  // An unregistered name gives nil, and DoIt then skips every feature.
  FRefAreaClass = GetRegisteredClass(value);
}

void TFindAreaPseudoBorders::DoIt() {
  TTool::DoIt();
  // Set before the input is tested, so callers get an empty list even without input.
  auto* output = new TOwnerEntity;
  SetOutput(output);
  TElementRef<TEntity> input = As<TEntity>(GetInput());
  if (!input) return;
  StartProgress("Hledání pseudohranic ploch", 0, input->GetLastIndex());
  for (int i = 0; input && i < input->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    if (!input || i >= input->Count()) break;
    auto* feature = As<TGeometryElement>(input->At(i));
    TGeometry* line = feature ? feature->GetGeometry() : nullptr;
    TEntity* layer = FRefAreasLayer;
    if (!line || !layer || !FRefAreaClass) continue;
    // Owners are compared with the first reference feature found. Areas in A and A make the line a
    // pseudo border, areas in A and B do not; owners without a reference feature are passed over.
    TElement* first = nullptr;
    for (int k = 0; k < line->GetOwnersCount(); ++k) {
      TAreaElement* area = OwningArea(line->GetOwnerEntity(k));
      TElement* reference = area ? area->FindClassWithOwnerInOwners(FRefAreaClass, layer) : nullptr;
      if (!reference) continue;
      if (!first) {
        first = reference;
      } else if (reference == first) {
        output->AddElement(feature);
        // Stopping at the first match keeps the feature from being added again for a further
        // owner.
        break;
      }
    }
  }
}

void RegisterLineCleanupClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const TClass* cls : {&TGeometryCheckTool::StaticClass(), &TClearNoValidLines::StaticClass(),
                            &TFindAreaPseudoBorders::StaticClass()})
    RegisterElementClass(cls);
}

} // namespace kuv
