// Line selections by area borders and by layer names.
#include "processing/lines/line_selections.h"

#include "exchange/dired_elements.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "shell/script_controls.h"

#include <algorithm>
#include <vector>

namespace kuv {

// Finds lines through the owners of their geometry. The two area tools share AreaOfLineInLayer,
// which turns one owner of a line into the area it stands for in a layer, so a border drawn around
// a hole leads to the area that holds it. One tool walks a whole line layer this way and lists the
// lines that qualify, the other stops at the first area for a single line. The search by layer
// names climbs two levels instead, from the line to the features that own it and from those to
// their layers.
TAreaElement* AreaOfLineInLayer(TElement* owner, const TEntity* layer) {
  auto* area = As<TAreaElement>(owner);
  if (!area || !layer) return nullptr;
  if (area->GetIsHole()) area = area->GetHoleOwnerArea();
  // A hole without a holding area ends here with nil.
  if (!area) return nullptr;
  return area->FindClassWithOwnerInOwners(&TGeometryElement::StaticClass(), layer) ? area : nullptr;
}

// --- TSelectAreasBorders -------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSelectAreasBorders, TTool, "t_SelectLines") {
  using T = TSelectAreasBorders;
  b.Object<TEntity, &T::GetLines, &T::SetLines>("Lines").Stored(false);
  b.Object<TEntity, &T::GetAreas, &T::SetAreas>("Areas").Stored(false);
  b.Boolean<&T::GetOuter, &T::SetOuter>("Outer");
  b.String<&T::GetComment, &T::SetComment>("Comment");
}

void TSelectAreasBorders::SetOutput(TElement* element) { ExchangeFieldElement(FOutput, element); }

// An Output that is set but is no TEntity is left alone and gives nil, on which DoIt stops without
// listing anything.
TEntity* TSelectAreasBorders::GetResultLines() {
  if (!GetOutput()) SetOutput(new TOwnerEntity);
  return As<TEntity>(GetOutput());
}

void TSelectAreasBorders::DoIt() {
  TTool::DoIt();
  TEntity* lines = FLines;
  if (!lines || lines->Count() == 0) {
    UI().ShowMessage(FComment + ": Vrstva linií není nastavena nebo je prázdná!");
    return;
  }
  TEntity* areas = FAreas;
  if (!areas || areas->Count() == 0) {
    UI().ShowMessage(FComment + ": Vrstva ploch není nastavena nebo je prázdná!");
    return;
  }
  TEntity* result = GetResultLines();
  if (!result) return;
  // Message handling inside the loop can free a list. These references are tested again on each
  // turn, which the plain pointers above could not show.
  TElementRef<TEntity> heldLines = lines, heldAreas = areas, heldResult = result;
  StartProgress(FComment, 0, lines->GetLastIndex());
  int selected = 0;
  for (int i = 0; heldLines && heldAreas && heldResult && i < heldLines->Count(); ++i) {
    // Runs at i = 0, 50, 100 and so on. The handled messages may also have shortened the list, so
    // the index is checked once more before At(i) uses it.
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
      if (!heldLines || !heldAreas || !heldResult || i >= heldLines->Count()) break;
    }
    auto* feature = As<TDiredLineElement>(heldLines->At(i));
    TGeometry* line = feature ? feature->GetGeometry() : nullptr;
    if (!line) continue;
    TAreaElement* first = nullptr;
    bool second = false;
    // With Outer the owners are searched until a second, different area turns up. Owners standing
    // for areas P, P, Q set first to P, pass over the repeat and set second at Q, so the line is
    // left out; owners P, P alone keep it.
    for (int k = 0; k < line->GetOwnersCount() && !second; ++k) {
      TAreaElement* area = AreaOfLineInLayer(line->GetOwnerEntity(k), heldAreas);
      if (!area) continue;
      if (!first) {
        first = area;
        // Without Outer one area is enough, and further owners cannot change the result.
        if (!FOuter) break;
      } else if (area != first) {
        second = true;
      }
    }
    if (!first || second) continue;
    heldResult->AddElement(feature);
    SetProgressText(std::to_string(selected++) + "/" + std::to_string(heldLines->Count()));
  }
}

// --- TLineFindAreaForLayer -----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TLineFindAreaForLayer, TTool, "t_SelectLines") {
  using T = TLineFindAreaForLayer;
  b.Object<TEntity, &T::GetLayer, &T::SetLayer>("Layer").Stored(false);
}

std::string TLineFindAreaForLayer::NumberToPropertyName(int32_t number) {
  return number == 0 ? "Layer" : std::string();
}

void TLineFindAreaForLayer::DoIt() {
  TTool::DoIt();
  // Cleared before the checks, so a run without a line, a layer or a match leaves nil and not the
  // area found by an earlier run.
  SetOutput(nullptr);
  auto* line = As<TPolyLineElement>(GetInput());
  TEntity* layer = FLayer;
  if (!line || !layer) return;
  // When the line bounds several areas of the layer, the order of its owners decides which one is
  // returned.
  for (int k = 0; k < line->GetOwnersCount(); ++k)
    if (TAreaElement* area = AreaOfLineInLayer(line->GetOwnerEntity(k), layer)) {
      SetOutput(area);
      return;
    }
}

// --- TFindLinesForLayerName ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TFindLinesForLayerName, TTool, "t_SelectLines") {
  using T = TFindLinesForLayerName;
  b.String<&T::GetLayerName, &T::SetLayerName>("LayerName");
  b.String<&T::GetNotLayerName, &T::SetNotLayerName>("NotLayerName");
}

// Every number other than 0 gives NotLayerName.
std::string TFindLinesForLayerName::NumberToPropertyName(int32_t number) {
  return number == 0 ? "LayerName" : "NotLayerName";
}

namespace {
// Whether the feature lies directly in a layer of one of the names.
bool inNamedLayer(TElement* feature, const std::vector<std::string>& names) {
  for (int i = 0; i < feature->GetOwnersCount(); ++i)
    if (TEntity* layer = feature->GetOwnerEntity(i))
      if (std::find(names.begin(), names.end(), layer->GetName()) != names.end()) return true;
  return false;
}
} // namespace

void TFindLinesForLayerName::DoIt() {
  TTool::DoIt();
  auto* input = As<TEntity>(GetInput());
  if (!input || input->Count() == 0) return;
  if (!GetOutput()) SetOutput(new TPolyLineCollection);
  auto* output = As<TEntity>(GetOutput());
  if (!output) return;
  const std::vector<std::string> wanted = SplitCommaText(FLayerName);
  const std::vector<std::string> excluded = SplitCommaText(FNotLayerName);
  for (int i = 0; i < input->Count(); ++i) {
    auto* feature = As<TGeometryElement>(input->At(i));
    auto* line = feature ? As<TPolyLineElement>(feature->GetGeometry()) : nullptr;
    if (!line) continue;
    bool found = false, out = false;
    // The search goes on after a wanted layer is found, because a later owner may still lie in an
    // excluded one. With one owner in a wanted layer and the next in an excluded layer, found is
    // set first, then out, and the feature is not added.
    for (int k = 0; k < line->GetOwnersCount() && !out; ++k) {
      auto* owner = As<TGeometryElement>(line->GetOwnerEntity(k));
      if (!owner) continue;
      // With no wanted names found stays false, so nothing is added whatever the excluded names
      // are.
      if (!found && !wanted.empty()) found = inNamedLayer(owner, wanted);
      out = !excluded.empty() && inNamedLayer(owner, excluded);
    }
    if (found && !out) output->AddElement(feature);
  }
}

void RegisterLineSelectionClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSelectAreasBorders::StaticClass());
  RegisterElementClass(&TLineFindAreaForLayer::StaticClass());
  RegisterElementClass(&TFindLinesForLayerName::StaticClass());
}

} // namespace kuv
