// Forest unit geometry, the forest connection check and the stand-group selection by number.
#include "forest/unit_geometry.h"

#include "exchange/dired_elements.h"
#include "forest/forest_line_tests.h"
#include "forest/forest_model.h"
#include "forest/forest_model_selector.h"
#include "forest/forest_units.h"
#include "forest/stand_dialog.h"
#include "forest/tool_steps.h"
#include "geometry/areas_from_lines.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "platform/application.h"
#include "platform/ui_service.h"
#include "shell/ask_confirm.h"

#include <vector>

namespace kuv {

// --- TCreateLHCGeometry --------------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCreateLHCGeometry, TTool, "t_CreateHRK") {
  using T = TCreateLHCGeometry;
  // The four objects are marked as not stored, unlike the settings that follow.
  b.Object<TEntity, &T::GetLIN_DET, &T::SetLIN_DET>("LIN_DET").Stored(false);
  b.Object<TEntity, &T::GetARE_Unit, &T::SetARE_Unit>("ARE_Unit").Stored(false);
  b.Object<TEntity, &T::GetLIN_Unit, &T::SetLIN_Unit>("LIN_Unit").Stored(false);
  b.Object<Tgis_ForestModel, &T::GetForestModel, &T::SetForestModel>("ForestModel").Stored(false);
  b.String<&T::GetUnitClassName, &T::SetUnitClassName>("UnitClassName");
  b.String<&T::GetFrameClassName, &T::SetFrameClassName>("FrameClassName");
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.Integer<&T::GetUnitColor, &T::SetUnitColor>("UnitColor");
  b.Boolean<&T::GetFreeEmptyUnit, &T::SetFreeEmptyUnit>("FreeEmptyUnit");
  b.Boolean<&T::GetWithoutFinishPrompt, &T::SetWithoutFinishPrompt>("WithoutFinishPrompt");
  b.Boolean<&T::GetDontRemoveOldGeometry, &T::SetDontRemoveOldGeometry>("DontRemoveOldGeometry");
  b.Boolean<&T::GetKURespect, &T::SetKURespect>("KURespect");
}

// The reference is cast on each reading, so callers get null when it is unset or holds something
// other than a forest model.
Tgis_ForestModel* TCreateLHCGeometry::GetForestModel() const {
  return As<Tgis_ForestModel>(FForestModel.Get());
}
void TCreateLHCGeometry::SetForestModel(Tgis_ForestModel* value) { FForestModel = value; }

// Empties the two output layers unless the old geometry is to stay, then collects the units of
// FUnitClass into the area layer. FUnitClass has to be chosen before the call.
void TCreateLHCGeometry::ResetAll() {
  const std::string reset = "Rušení stávajících Jednotek PRL";
  TEntity* areas = FARE_Unit;
  SetProgressText(reset + " Plochy ...");
  if (!FDontRemoveOldGeometry && areas) areas->FreeAll();
  SetProgressText(reset + " Linie ...");
  if (!FDontRemoveOldGeometry)
    if (TEntity* lines = FLIN_Unit) lines->FreeAll();
  SetProgressText("Inicializace jednotek PRL: ");
  SetProgress(0);
  Tgis_ForestModel* model = GetForestModel();
  if (!model || !areas) return;
  // Down through the items of each unit; a unit of the unit class ends its branch.
  std::vector<Tgis_ForestUnit*> work;
  // Pushed from the back, so that the stack gives the units out in the order of the model.
  for (int i = model->Count() - 1; i >= 0; --i)
    if (auto* lhc = As<Tgis_LHC>(model->At(i))) work.push_back(lhc);
  while (!work.empty()) {
    Tgis_ForestUnit* unit = work.back();
    work.pop_back();
    // The class must match exactly; a unit of a derived class does not count as one and is
    // searched for items instead.
    if (unit->ClassType() == FUnitClass) {
      // DoIt adds the new faces with AddGeometry, so the old geometry has to go first or it would
      // stay beside them.
      if (!FDontRemoveOldGeometry && !unit->GetNoGeometry()) unit->SetGeometry(nullptr);
      unit->FBarva = FUnitColor;
      unit->FZnacka = 1;
      // With the old geometry kept, the layer was not emptied and may already hold the unit, so it
      // is looked for first.
      if (!FDontRemoveOldGeometry || areas->IndexOf(unit) < 0) areas->AddElement(unit);
      continue;
    }
    // Only items that can hold items themselves are followed further down.
    if (auto* holder = As<Tgis_ItemsForestUnit>(unit))
      if (Tgis_ForestModelCollection* items = holder->GetItems())
        for (int i = items->Count() - 1; i >= 0; --i)
          if (auto* item = As<Tgis_ItemsForestUnit>(items->At(i))) work.push_back(item);
  }
  if (auto* rect = As<TRectEntity>(areas)) rect->ResetAndUpdate();
}

// Picks the lines that part one unit from another, closes them into faces and gives each face to
// the unit found at its reference point. Both questions come before ResetAll, so a refusal leaves
// the layers and the units as they were.
void TCreateLHCGeometry::DoIt() {
  TTool::DoIt();
  SetError(0);
  // A later check overwrites an earlier one: if both LIN_DET and the model are missing, the error
  // is 4 and the message names the model.
  if (!FLIN_DET) SetError(1);
  if (!FARE_Unit) SetError(2);
  if (!GetForestModel()) SetError(4);
  // The line layer is optional; without it only the copying of the border lines is left out.
  FNoLines = !FLIN_Unit;
  if (GetError() != 0) {
    const char* name = GetError() == 1 ? "LIN_DET" : GetError() == 2 ? "ARE_Unit" : "Model LHC";
    UI().ShowMessage(FComment + "\r\nPovinný parametr " + name + " chybí");
    return;
  }
  Tgis_ForestModel* model = GetForestModel();
  if (model->Count() == 0) {
    UI().ShowMessage(FComment + "\r\nModel LHC není modelem LHC nebo neobsahuje žádné objekty!");
    return;
  }
  // Asked only when there is something in the area layer that would be lost.
  if (FARE_Unit->Count() > 0 && !FDontRemoveOldGeometry &&
      !AskConfirm("Jednotky PRL už jakousi geometrii mají, ta bude zrušena a nahrazena novou. "
                  "Pokračovat?"))
    return;
  FUnitClass = FUnitClassName.empty() ? nullptr : GetRegisteredClass(FUnitClassName);
  if (!FUnitClass) {
    if (!AskConfirm("Chybí (nebo je špatně)třída Jednotky PRL[" + FUnitClassName +
                    "] a bude tudíž nahrazena Porostem (Tgis_Porost). Pokračovat?"))
      return;
    FUnitClass = &Tgis_Porost::StaticClass();
  }
  // The frame class falls back to its default without a question, unlike the unit class above.
  FFrameClass = FFrameClassName.empty() ? nullptr : GetRegisteredClass(FFrameClassName);
  if (!FFrameClass) FFrameClass = &Tgis_PorostniSkupina::StaticClass();
  StartProgress(FComment, 0, 0);
  // Comes after the choice of classes, since it compares each unit with FUnitClass.
  ResetAll();

  TEntity* detLines = FLIN_DET;
  SetProgressText("Přenos linií z DET...");
  SetMaxProgress(detLines->Count() - 1);
  SetProgress(0);
  // Collects the lines that serve as unit borders; both the line copy and the faces are made from
  // it.
  auto* borders = new TRectEntity;
  AddElement(borders);
  auto* test = new TForestBorderTestTool;
  AddElement(test);
  test->SetFrameClass(FUnitClass);
  test->SetRefFrameClass(FFrameClass);
  test->SetKURespect(FKURespect);
  for (int i = 0; i < detLines->Count(); ++i) {
    if (i % 50 == 0) {
      SetProgress(i);
      ProcessMessages();
    }
    auto* line = As<TDiredLineElement>(detLines->At(i));
    if (!line) continue;
    test->SetInput(line->GetGeometry());
    // Set anew for each line, so the verdict on the line before cannot carry over. A line whose
    // result comes out false is taken as a border.
    test->SetResult(true);
    test->DoIt();
    if (!test->GetResult()) borders->AddElement(line);
  }
  FreeElement(test);
  borders->ResetAndUpdate();
  SetProgress(0);
  SetMaxProgress(0);

  SetProgressText("kopie linií...");
  // The copying tool is made by its class name; if that gives no tool, the step is skipped and the
  // areas are still built.
  if (!FNoLines)
    if (auto* copy = As<TTool>(CreateElementByClassName("TCopyLinesFromTo")))
      RunToolOnce(copy, [&](TTool* tool) {
        tool->SetInput(borders);
        tool->SetOutput(FLIN_Unit.Get());
        tool->DoIt();
      });

  SetProgressText("Tvorba ploch Jednotek PRL ...");
  TEntity* built = nullptr;
  RunToolOnce(new TAreasFromClearLines, [&](TAreasFromClearLines* tool) {
    tool->SetInput(borders);
    tool->DoIt();
    built = As<TEntity>(tool->GetOutput());
    // The faces have to outlive the builder, which RunToolOnce destroys, so its output is detached
    // and they become a child of this tool.
    tool->SetOutput(nullptr);
  });
  if (built) AddElement(built);
  // ResetAll may have taken geometry from the units, so the model is updated before it is searched
  // by position.
  model->UpdateAllUnits();
  auto* selector = new TForestModelSelector;
  AddElement(selector);
  // A unit may have no geometry of its own at this point. The selector therefore looks for the
  // smaller frame at the point and reports the unit above it as the reference frame.
  selector->SetFrameClass(FFrameClass);
  selector->SetReferenceFrameClass(FUnitClass);
  selector->FindInput();
  if (built)
    for (int i = built->Count() - 1; i >= 0; --i) {
      // The faces are walked from the back, so one leaving the list would not shift those still to
      // come.
      auto* area = As<TPolyLineAreaElement>(built->At(i));
      if (!area) continue;
      // A repeated frame keeps the reference frame of its last walk.
      selector->SetX(area->GetAbsRefX());
      selector->SetY(area->GetAbsRefY());
      selector->DoIt();
      // The face is used only if a frame was hit and its reference frame is exactly of the unit
      // class. Faces are added, not set, so a unit lying in two pieces gets both.
      Tgis_ForestUnit* unit = selector->GetActualReferenceFrame();
      if (selector->GetOutput() && unit && unit->ClassType() == FUnitClass) unit->AddGeometry(area);
    }
  // The units have new geometry now, so the model is updated once more before others are told of
  // the change.
  model->UpdateAllUnits();
  if (built) FreeElement(built);
  FreeElement(selector);
  FreeElement(borders);
  if (!FWithoutFinishPrompt) UI().ShowMessage("Operace se podařila (patrně)...");
  PostMsg(tm_ModelChanged, nullptr, nullptr, false);
}

// --- TCheckForestConnection ----------------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TCheckForestConnection, TTool, "t_CreateHRK") {
  using T = TCheckForestConnection;
  b.Object<TEntity, &T::GetDetLayer, &T::SetDetLayer>("DetLayer");
  b.Object<Tgis_ForestModel, &T::GetForestModel, &T::SetForestModel>("ForestModel");
  b.Boolean<&T::GetFixPorost, &T::SetFixPorost>("FixPorost");
}

Tgis_ForestModel* TCheckForestConnection::GetForestModel() const {
  return As<Tgis_ForestModel>(FForestModel.Get());
}
void TCheckForestConnection::SetForestModel(Tgis_ForestModel* value) { FForestModel = value; }

// Looks up the stand under each group of the layer and connects the two. Groups with no stand
// under a part, or with parts in different stands, are collected in two lists under the output.
void TCheckForestConnection::DoIt() {
  TTool::DoIt();
  TEntity* layer = FDetLayer;
  if (!layer) {
    UI().ShowMessage("Není nastavena vrstva ploch DETailu");
    return;
  }
  auto* selector = new TForestModelSelector;
  AddElement(selector);
  selector->SetFrameClassName("Tgis_Porost");
  // A model that was set takes precedence. Otherwise the one the selector found is stored in the
  // property, where it remains after the run.
  if (Tgis_ForestModel* model = GetForestModel())
    selector->SetForestModel(model);
  else
    FForestModel = selector->GetForestModel();
  Tgis_ForestModel* model = GetForestModel();
  if (!model) {
    UI().ShowMessage("Nelze najít Model LHC");
    FreeElement(selector);
    return;
  }
  model->UpdateAllUnits();
  StartProgress("Kontrola propojení Lesa(DET) a Lesa(ZAK)", 0, layer->Count() - 1);
  auto* result = new TOwnerEntity;
  result->SetName("Chyby propojení DETailu na ZAK");
  AddElement(result);
  SetOutput(result);
  auto* missing = new TOwnerEntity;
  missing->SetName("Pod částí skupiny chybí porost");
  auto* multiple = new TOwnerEntity;
  multiple->SetName("Skupina ve více porostech");
  result->AddElement(missing);
  result->AddElement(multiple);
  // Lists the group and shows the running counts. A group of several parts comes here once for
  // each part without a stand, up to the point where its check ends.
  auto note = [&](TOwnerEntity* list, TElement* group) {
    list->AddElement(group);
    SetProgressText(std::to_string(missing->Count()) + " Porostů chybí a " +
                    std::to_string(multiple->Count()) + " Skupin ve více porostech");
    ProcessMessages();
  };
  auto standAt = [&](TGeometry* part) {
    // Without this a point that hits nothing could return the stand of the point before.
    selector->SetOutput(nullptr);
    selector->SetX(part->GetAbsRefX());
    selector->SetY(part->GetAbsRefY());
    selector->DoIt();
    return As<Tgis_Porost>(selector->GetOutput());
  };
  // Without FFixPorost the group simply goes to the stand found. With it, the found stand only
  // tells the place, and the group goes to the stand there that bears the group's own letter:
  // found in "B" but lettered "A", it joins "A".
  auto attach = [&](Tgis_PorostniSkupina* group, Tgis_Porost* stand) {
    if (!FFixPorost) {
      group->Set_Porost(stand);
      return;
    }
    // These four levels must be set before CreatePorostName, which is given nothing but the
    // letter. If it returns no stand, the group keeps the connection it had.
    model->SetActualLHC(stand->Get_LHC());
    model->SetActualLS(stand->Get_LS());
    model->SetActualOddeleni(stand->Get_Oddeleni());
    model->SetActualDilec(stand->Get_Dilec());
    const char letter = group->GetPorost();
    if (auto* own = As<Tgis_Porost>(model->CreatePorostName(std::string(1, letter))))
      group->Set_Porost(own);
  };
  // The count is read anew each round, because the layer may change while messages are processed.
  for (int i = 0; i < layer->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    auto* group = As<Tgis_PorostniSkupina>(layer->At(i));
    if (!group) continue;
    TGeometry* geometry = group->GetGeometry();
    if (!geometry) continue;
    if (auto* multi = As<TMultiAreaElement>(geometry)) {
      // The first stand found takes the group, and later parts are compared with it. Parts in A,
      // nowhere and B attach the group to A and note it once as missing and once as multiple.
      Tgis_Porost* first = nullptr;
      for (int k = 0; k < multi->Count(); ++k) {
        auto* part = As<TGeometry>(multi->At(k));
        if (!part) continue;
        Tgis_Porost* stand = standAt(part);
        if (!stand) {
          note(missing, group);
        } else if (!first) {
          first = stand;
          attach(group, stand);
        } else if (stand != first) {
          // One differing stand settles it, so the remaining parts are not looked at and the group
          // enters this list once.
          note(multiple, group);
          break;
        }
      }
    } else if (Tgis_Porost* stand = standAt(geometry)) {
      attach(group, stand);
    } else {
      note(missing, group);
    }
  }
  FreeElement(selector);
  UI().ShowMessage("Hotovo, " + std::to_string(layer->Count()) + " ploch aktualizováno, " +
                   std::to_string(missing->Count()) + " porostů nenalezeno, " +
                   std::to_string(multiple->Count()) + "por.sk ve více porostech");
}

// --- TSelectPorostniSkupinaNumber ----------------------------------------------------------------

KUV_IMPLEMENT_CLASS(TSelectPorostniSkupinaNumber, TTool, "t_CreateHRK") {
  using T = TSelectPorostniSkupinaNumber;
  b.Integer<&T::GetMin, &T::SetMin>("Min");
  b.Integer<&T::GetMax, &T::SetMax>("Max");
}

// Numbers 0 and 1 stand for the two limits; other numbers are left to the base class.
std::string TSelectPorostniSkupinaNumber::NumberToPropertyName(int32_t number) {
  if (number == 0) return "Min";
  if (number == 1) return "Max";
  return TTool::NumberToPropertyName(number);
}

// Adds the groups whose number lies within the limits to the output.
void TSelectPorostniSkupinaNumber::DoIt() {
  TTool::DoIt();
  auto* input = As<TEntity>(GetInput());
  if (!input) return;
  // A collection is made only when no output is set. A given one is added to and keeps what it
  // already holds.
  if (!GetOutput()) SetOutput(new TAreaCollection);
  auto* output = As<TEntity>(GetOutput());
  if (!output) return;
  for (TElement* e : input->Elements()) {
    auto* group = As<Tgis_PorostniSkupina>(e);
    if (!group || group->GetNoGeometry()) continue;
    const int32_t n = StandGroupNumber(group->GetSkupina());
    // Both limits are included: 3 and 5 select 3, 4 and 5. A Min above Max selects nothing.
    if (n >= FMin && n <= FMax) output->AddElement(group);
  }
  // The output may be an entity of another kind, for which there is nothing to bring up to date
  // here.
  if (auto* rect = As<TRectEntity>(output)) rect->ResetAndUpdate();
}

// The flag lets only the first call register the three classes.
void RegisterUnitGeometryClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreateLHCGeometry::StaticClass());
  RegisterElementClass(&TCheckForestConnection::StaticClass());
  RegisterElementClass(&TSelectPorostniSkupinaNumber::StaticClass());
}

} // namespace kuv
