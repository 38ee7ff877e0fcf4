// Line transfer between layers that keeps the lines of reference areas.
#include "processing/lines/line_transfer.h"

#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/ui_service.h"

namespace kuv {

// Moves listed line features between two layers but leaves those whose geometry belongs to an area
// of the reference layer. The area check works only with both a reference layer and a registered
// class name set; otherwise no line is held back by it. DoIt goes through the list from its end,
// takes each moved feature out of the source and the list, and counts the entries it has to leave.
// It closes with a message when that count is above zero.
KUV_IMPLEMENT_CLASS(TSafeTransferLinesFromTo, TTool, "t_LineTransfer") {
  using T = TSafeTransferLinesFromTo;
  b.Object<TEntity, &T::GetSourceLayer, &T::SetSourceLayer>("SourceLayer").Stored(false);
  b.Object<TEntity, &T::GetDestinationLayer, &T::SetDestinationLayer>("DestinationLayer")
      .Stored(false);
  b.Object<TEntity, &T::GetRefAreasLayer, &T::SetRefAreasLayer>("RefAreasLayer").Stored(false);
  b.String<&T::GetRefAreaClassName, &T::SetRefAreaClassName>("RefAreaClassName");
}

// The class is looked up only here, so one registered later is not noticed until the name is set
// again.
void TSafeTransferLinesFromTo::SetRefAreaClassName(const std::string& value) {
  FRefAreaClassName = value;
  FRefAreaClass = GetRegisteredClass(value);
}

void TSafeTransferLinesFromTo::DoIt() {
  TTool::DoIt();
  FErrorCount = 0;
  if (!GetInput()) return UI().ShowMessage("Bohužel, Chybí vstupní entita linií");
  if (!FSourceLayer) return UI().ShowMessage("Bohužel, zdrojová vrstva linií nebyla nalezena");
  if (!FDestinationLayer) return UI().ShowMessage("Bohužel, cílová vrstva linií nebyla nalezena");
  auto* input = As<TEntity>(GetInput());
  if (!input) return;
  TElementRef<TEntity> held = input;
  const int last = input->GetLastIndex();
  if (input->Count() > 0)
    StartProgress("Přenos vybraných linií z " + FSourceLayer->GetName() + " do " +
                      FDestinationLayer->GetName(),
                  0, last);
  TEntity* refAreas = FRefAreasLayer;
  SetProgressText(refAreas ? "Referenční plochy: " + refAreas->GetName()
                           : std::string("Bez referenčních ploch"));
  ProcessMessages();
  // Going backwards, a removal shifts only entries already handled: with five entries, taking out
  // 4 leaves 3 to 0 in place, while the progress still rises from 0 to 4.
  for (int i = last; i >= 0; --i) {
    SetProgress(last - i);
    ProcessMessages();
    // Handled messages may have shortened the list, yet lower positions can still be valid, hence
    // continue and not break.
    if (!held || i >= held->Count()) continue;
    TElement* entry = held->At(i);
    auto* feature = As<TGeometryElement>(entry);
    TGeometry* geometry = feature ? feature->GetGeometry() : nullptr;
    if (!geometry) {
      ++FErrorCount;
      continue;
    }
    // Read again on each turn, since message handling may have changed the layer.
    refAreas = FRefAreasLayer;
    // A class that is not registered finds no reference area.
    if (refAreas && FRefAreaClass &&
        geometry->FindClassWithOwnerInOwners(FRefAreaClass, refAreas)) {
      ++FErrorCount;
      continue;
    }
    TEntity* source = FSourceLayer;
    TEntity* destination = FDestinationLayer;
    if (!source || !destination) {
      ++FErrorCount;
      continue;
    }
    // Shows whether the feature survives leaving the source. If not, the plain pointer is not used
    // again.
    TElementRef<TGeometryElement> moving = feature;
    source->RemoveElement(feature);
    if (!moving) continue;
    destination->AddElement(feature);
    held->RemoveElement(feature);
  }
  // An empty list never started a progress of its own.
  if (GetInProgress()) EndProgress();
  if (FErrorCount >= 1)
    UI().ShowMessage("Nebylo přeneseno " + std::to_string(FErrorCount) +
                     " linií jsou patrně součástí ploch.");
  // Sent even when no feature was moved.
  PostMsg(tm_ModelChanged, nullptr, nullptr, false);
}

void RegisterLineTransferClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TSafeTransferLinesFromTo::StaticClass());
}

} // namespace kuv
