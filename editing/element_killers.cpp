// The element killers.
#include "editing/element_killers.h"

#include "editing/tombstones.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/loading_scope.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "script/command_line.h"
#include "shell/ask_confirm.h"

namespace kuv {

KUV_IMPLEMENT_CLASS(TAllElementKiller, TTool, "t_GraphicEditors") {
  using T = TAllElementKiller;
  b.String<&T::GetGlobalPath, &T::SetGlobalPath>("GlobalPath");
  b.String<&T::GetElementClassName, &T::SetElementClassName>("ElementClassName");
  b.String<&T::GetConfirmText, &T::SetConfirmText>("ConfirmText");
}

std::string TAllElementKiller::GetElementClassName() const {
  return FElementClass ? FElementClass->Name() : std::string();
}

void TAllElementKiller::SetElementClassName(const std::string& value) {
  FElementClass = GetRegisteredClass(value);
  if (!FElementClass && !IsLoadUnderWay())
    PostTextMsg(tm_AddToProtocol, "ElementKiller - unknown class: " + value, nullptr);
}

void TAllElementKiller::SetGlobalPath(const std::string& value) {
  FGlobalPath = value;
  if (value.empty()) return;
  if (!FPEX) {
    auto* interpreter = new TCommandLine;
    interpreter->SetName("PEX");
    AddElement(interpreter);
    FPEX = interpreter;
  }
  FPEX->SetLine(value);
}

TEntity* TAllElementKiller::FindGlobalEntity() {
  TCommandLine* interpreter = FPEX;
  if (!interpreter) return nullptr;
  TCommandLineUse use(interpreter);
  interpreter->DoIt();
  return As<TEntity>(TextToObject(interpreter->GetResultLine()));
}

void TAllElementKiller::DoIt() {
  TEntity* entity = FindGlobalEntity();
  if (!entity) {
    UI().ShowMessage("Nemohu nalézt cestu: " + FGlobalPath);
    return;
  }
  if (!AskConfirm(FConfirmText)) return;
  // The question may have let messages run: the entity is looked up again.
  entity = FindGlobalEntity();
  int deleted = 0;
  if (entity && FElementClass)
    for (int i = entity->Count() - 1; i >= 0; --i) {
      if (i >= entity->Count()) continue;
      TElement* child = entity->At(i);
      if (!child || !child->ClassType()->InheritsFrom(FElementClass)) continue;
      AddDeletedUUID(entity, child);
      entity->FreeElementIndex(i);
      ++deleted;
    }
  if (deleted > 0) {
    if (auto* rect = As<TRectEntity>(entity)) rect->ResetAndUpdate();
    PostMsgToOwners(tm_BreakAndReview, nullptr, false);
    PostMsg(tm_ModelChanged, nullptr, nullptr, false);
  }
  UI().ShowMessage("Bylo odstraněno celkem " + std::to_string(deleted) + " elementů");
}

KUV_IMPLEMENT_CLASS(TSelectElementKiller, TGraphicEditor, "t_GraphicEditors") {}

void TSelectElementKiller::On_tm_ElementSelected(TNelpaMessage*& message, bool& handled) {
  TInterfaceTool* select = FSelectTool;
  if (!select || message->GetSender() != select) return;
  handled = true;
  TElementRef<TElement> picked = message->GetData();
  // The geometry of a feature goes with its feature: a feature without its
  // geometry would stay behind in the layer.
  if (auto* geometry = As<TGeometry>(picked.Get()))
    for (int i = 0; i < geometry->GetOwnersCount(); ++i)
      if (auto* feature = As<TGeometryElement>(geometry->GetOwnerEntity(i));
          feature && feature->GetGeometry() == geometry) {
        picked = feature;
        break;
      }
  if (TElement* element = picked) {
    // Where it was, for the redraw: the rectangle outlives the element.
    TRectEntity* where = nullptr;
    if (auto* rect = As<TRectEntity>(element)) {
      where = new TRectEntity;
      where->SetMinX(rect->GetMinX());
      where->SetMinY(rect->GetMinY());
      where->SetMaxX(rect->GetMaxX());
      where->SetMaxY(rect->GetMaxY());
    }
    AddDeletedUUIDToOwners(element);
    RemoveElementOwners(element);
    // Held as the killer's output; the element taken before goes now.
    setEdited(element);
    // The project has changed and the map no longer shows the element.
    PostMsg(tm_ModelChanged, nullptr, nullptr, false);
    if (where) PostMsgToOwners(tm_ReviewByElement, where, true);
  }
  SetInput(nullptr);
  // The next activation makes the select tool active again.
  FActiveSubTool = nullptr;
}

void RegisterElementKillerClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TAllElementKiller::StaticClass());
  RegisterElementClass(&TSelectElementKiller::StaticClass());
}

} // namespace kuv
