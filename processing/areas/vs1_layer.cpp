// The VS 1 hatch layer.
#include "processing/areas/vs1_layer.h"

#include "forest/forest_areas.h"
#include "geometry/areas_from_lines.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/line_extractor.h"
#include "geometry/quad_tree.h"
#include "model/class_registry.h"
#include "platform/application.h"
#include "processing/areas/area_building.h"
#include "processing/checks/layer_quad_tree.h"
#include "processing/checks/tool_children.h"

#include <string>

namespace kuv {

// Builds a layer of hatch areas for the stands whose name carries the number 1. DoIt first
// collects those stands and the matching SRF hatches into lists, marking the ones that also carry
// a 2 by membership in a second list. The borders of both lists then go into one line collection,
// from which new areas are built. Each area's reference point is looked up in the trees over the
// lists, and the feature found decides the hatch put into Layer. The stand tree must exist before
// the SRF search, and both searches must end before the lines are gathered.
KUV_IMPLEMENT_CLASS(TCreate1VSLayer, TTool, "VS1Layer") {
  using T = TCreate1VSLayer;
  b.Object<TEntity, &T::GetLayer, &T::SetLayer>("Layer");
  b.Object<TEntity, &T::GetDETLayer, &T::SetDETLayer>("DETLayer");
  b.Object<TEntity, &T::GetSRFLayer, &T::SetSRFLayer>("SRFLayer");
  b.String<&T::GetComment, &T::SetComment>("Comment");
  b.Object<TResultTool, &T::GetTab1, &T::SetTab1>("Tab1");
  b.Object<TResultTool, &T::GetTab2, &T::SetTab2>("Tab2");
  b.Boolean<&T::GetOtherSRFYellow, &T::SetOtherSRFYellow>("OtherSRFYellow");
  b.Integer<&T::GetBaseValue, &T::SetBaseValue>("BaseValue");
}

void TCreate1VSLayer::SetTab1(TResultTool* value) { AdoptToolChild(this, FTab1, value); }
void TCreate1VSLayer::SetTab2(TResultTool* value) { AdoptToolChild(this, FTab2, value); }

TFindRectEntityInQTreeByXY* TCreate1VSLayer::GetQTFinder() {
  // One finder, made on first use as a child of the tool, serves the lookups in both trees.
  if (!FQTFinder) {
    auto* finder = new TFindRectEntityInQTreeByXY;
    AddElement(finder);
    FQTFinder = finder;
  }
  return FQTFinder;
}

// Reads one number from each part of the name between slashes. Returns true when some part gives 1
// and sets half when some part gives 2, so "1a/2" does both. The caller must pass half as false,
// since it is never cleared here.
bool TCreate1VSLayer::VS1(const std::string& name, bool& half) const {
  bool one = false;
  size_t start = 0;
  // An empty part, as after a closing slash or in an empty name, gives number 0 and matches
  // nothing.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    int32_t number = 0;
    bool letter = false;
    for (size_t i = start; i < end; ++i) {
      const char c = name[i];
      // A lowercase letter ends the number of its part, so "12a3" gives 12. Other characters are
      // skipped without ending it: "1 2" also gives 12.
      if (c >= 'a' && c <= 'z')
        letter = true;
      else if (c >= '0' && c <= '9' && !letter && number < 100000000)
        number = number * 10 + (c - '0');
    }
    // Numbers from the base upwards are counted from it: with base 100, "101/102" reads as 1 and
    // 2, while 50 stays 50.
    if (FBaseValue > 0 && number > 0 && number - FBaseValue >= 0) number -= FBaseValue;
    if (number == 1) one = true;
    if (number == 2) half = true;
    start = end + 1;
  }
  return one;
}

void TCreate1VSLayer::DoIt() {
  TTool::DoIt();
  TEntity* det = FDETLayer;
  // Without stands or a target layer the run ends silently, before any list is made.
  if (!det || det->Count() == 0 || !FLayer) return;
  StartProgress(FComment, 0, 0);
  SetProgressText("hledání 1 VS...");
  ProcessMessages();
  Prepare();
  Find1VS();
  PrepareQTree();
  if (TEntity* srf = FSRFLayer; srf && srf->Count() > 0) Find1VS_SRF();
  if (FL1_SRF && FL1_SRF->Count() > 0) PrepareSRFQTree();
  FindLines();
  MakeAreas();
}

void TCreate1VSLayer::Prepare() {
  // New lists are made for each run, so the membership tests later on refer to this run's finds.
  auto make = [this](TElementRef<TAreaCollection>& field, const char* name) {
    auto* list = new TAreaCollection;
    list->SetName(name);
    AddElement(list);
    field = list;
  };
  make(FL1, "VS 1");
  make(FL12, "VS 1/2");
  make(FL1_SRF, "VS 1 SRF");
  make(FL12_SRF, "VS 1/2 SRF");
}

void TCreate1VSLayer::Find1VS() {
  TElementRef<TEntity> det = FDETLayer.Get();
  if (!det || !FL1 || !FL12) return;
  SetProgress(0);
  SetMaxProgress(det->GetLastIndex());
  for (int i = 0; det && i < det->Count(); ++i) {
    if (!ProgressEvery50(this, det, i)) break;
    TElement* stand = det->At(i);
    bool half = false;
    // A name with a 2 but no 1 is dropped here, so "VS 1/2" holds only members of "VS 1".
    if (!VS1(stand->GetName(), half)) continue;
    FL1->AddAndUpdateRect(stand);
    if (half) FL12->AddAndUpdateRect(stand);
  }
}

void TCreate1VSLayer::PrepareQTree() {
  if (!FL1) return;
  SetProgress(0);
  SetProgressText("Příprava QTree...");
  FL1QT = NewLayerQTree(FL1, "L1 QT");
  AddElement(FL1QT.Get());
}

int32_t TCreate1VSLayer::tabResult(TResultTool* tab, TElement* element) {
  // Callers take 0 as "no hatch", so a missing Tab1 leaves every feature without one.
  if (!tab) return 0;
  tab->SetInput(element);
  tab->DoIt();
  return tab->GetPropertyLongIntByName("result");
}

void TCreate1VSLayer::Find1VS_SRF() {
  TEntity* srf = FSRFLayer;
  if (!srf || !FL1_SRF || !FL12_SRF) return;
  for (int i = 0; i < srf->Count(); ++i) {
    auto* hatch = As<TRectEntity>(srf->At(i));
    if (!hatch || tabResult(FTab1, hatch) == 0) continue;
    TElement* stand = FindInQTreeAt(GetQTFinder(), FL1QT, hatch->GetX(), hatch->GetY());
    if (stand) {
      FL1_SRF->AddAndUpdateRect(hatch);
      // The hatch takes over the half mark from the stand it lies on; its own name is not read.
      if (stand->IsMyOwner(FL12)) FL12_SRF->AddAndUpdateRect(hatch);
    } else if (FOtherSRFYellow) {
      FL1_SRF->AddAndUpdateRect(hatch);
    }
  }
}

void TCreate1VSLayer::PrepareSRFQTree() {
  SetProgress(0);
  SetProgressText("Příprava QTree pro SRF...");
  FL1_SRFQT = NewLayerQTree(FL1_SRF, "L1_SRF QT");
  AddElement(FL1_SRFQT.Get());
}

void TCreate1VSLayer::FindLines() {
  SetProgressText("Hledání linií..");
  ProcessMessages();
  auto* lines = new TPolyLineCollection;
  lines->SetName("Lines");
  AddElement(lines);
  FLines = lines;
  // Stand and hatch borders go into one collection, so the areas built from it are divided by
  // both.
  CopyLinesInto(FL1, lines, false);
  CopyLinesInto(FL1_SRF, lines, false);
  lines->ResetAndUpdate();
}

TGeometryElement* TCreate1VSLayer::newHatch(TElement* source, bool half, TElement* area) {
  const int32_t v = tabResult(FTab1, source);
  if (v == 0) return nullptr;
  auto* hatch = new TSRFPlocha;
  hatch->FBarva = 14;
  hatch->FZnacka = v;
  // Tab2 is run on the new hatch, not on the source, so FBarva and FZnacka must be set before this
  // call; its result replaces the value from Tab1.
  if (half) hatch->FZnacka = tabResult(FTab2, hatch);
  hatch->SetGeometry(As<TGeometry>(area));
  FLayer->AddElement(hatch);
  return hatch;
}

void TCreate1VSLayer::MakeAreas() {
  TPolyLineCollection* lines = FLines;
  if (!lines || lines->Count() == 0 || !FLayer) return;
  SetProgressText("Sofistikovaná tvorba ploch...");
  ProcessMessages();
  {
    TEntity* areas = CleanAndBuildAreas(lines);
    if (areas) AddElement(areas);
    FAreas = areas;
  }
  // Messages are processed in the loop and may free the areas; the reference then reads nil and
  // ends it.
  TElementRef<TEntity> areas = FAreas.Get();
  if (!areas) return;
  SetProgressText("Sofistikovaná tvorba ploch ... FINÁLE");
  SetMaxProgress(areas->GetLastIndex());
  for (int i = 0; areas && i < areas->Count(); ++i) {
    SetProgress(i);
    ProcessMessages();
    if (!areas || i >= areas->Count() || !FLayer) break;
    auto* area = As<TAreaElement>(areas->At(i));
    if (!area) continue;
    const double x = area->GetX(), y = area->GetY();
    // SRF hatches come before stands. Once one covers the point the stand is not consulted, even
    // when newHatch makes nothing.
    if (TRectEntityQTree* srfTree = FL1_SRFQT) {
      if (TElement* hatch = FindInQTreeAt(GetQTFinder(), srfTree, x, y)) {
        newHatch(hatch, hatch->IsMyOwner(FL12_SRF), area);
        continue;
      }
    }
    TElement* stand = FindInQTreeAt(GetQTFinder(), FL1QT, x, y);
    if (!stand) continue;
    // Both conditions are needed to skip a stand: Znacka 1 with Barva 14 still gets its hatch, and
    // so does Znacka 2 with any Barva.
    if (stand->GetPropertyLongIntByName("Znacka") == 1 &&
        stand->GetPropertyLongIntByName("Barva") != 14)
      continue;
    newHatch(stand, stand->IsMyOwner(FL12), area);
  }
}

void RegisterVS1LayerClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(&TCreate1VSLayer::StaticClass());
}

} // namespace kuv
