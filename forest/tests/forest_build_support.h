// What the tests of the forest builders share: the data of a builder made by hand, the
// attribute names of their stand maps, and the paths of the stand groups of a forest model.
#pragma once

#include "forest/create_forest_model.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/rect_entity.h"
#include "model/class_registry.h"
#include "model/property_sets.h"
#include "model/typed_values.h"
#include "platform/application.h"

#include <map>
#include <string>
#include <vector>

namespace kuv {

using TAttributes = std::map<std::string, std::string>;

// A feature of the class and group with the attributes in a set of its own.
inline TGeometryElement* newAttributedFeature(const char* cls, int32_t group,
                                              const TAttributes& attributes, TGeometry* geometry) {
  auto* feature = As<TPropertyGeometryElement>(CreateElementByClassName(cls));
  feature->SetGroup(group);
  feature->SetProperties(new TDynamicProperties);
  for (const auto& [name, value] : attributes)
    feature->GetProperties()->SetPropertyStringByName(name, value);
  feature->SetGeometry(geometry);
  return feature;
}

inline TAreaElement* squareArea(double x, double y, double side) {
  auto* area = new TAreaElement;
  area->AddXY(x, y);
  area->AddXY(x + side, y);
  area->AddXY(x + side, y + side);
  area->AddXY(x, y + side);
  return area;
}

// The collection of the builder's data layer aKind ("ARE", "LIN", "PNT"), made with the data
// layer on first use.
inline TEntity* dataCollection(TCreateModelFromLayer* tool, const char* aKind,
                               const char* aCollectionClass) {
  TEntity* data = tool->GetData();
  auto* named = As<TEntity>(data->FindElementName(aKind));
  if (!named) {
    named = new TRectEntity;
    named->SetName(aKind);
    data->AddElement(named);
    named->AddElement(CreateElementByClassName(aCollectionClass));
  }
  return As<TEntity>(named->At(0));
}

// The names of the members of the builder's error group; empty without the group.
inline std::vector<std::string> errorNames(TCreateModelFromLayer* tool, const char* aGroup) {
  std::vector<std::string> names;
  if (auto* group = As<TEntity>(tool->GetErrs()->FindElementName(aGroup)))
    for (int i = 0; i < group->Count(); ++i) names.push_back(group->At(i)->GetName());
  return names;
}

// "LHC/LS/ODD/DIL/POR/PSK" of every stand group, in the order of the model.
inline std::vector<std::string> forestGroupPaths(Tgis_ForestModel* model) {
  std::vector<std::string> result;
  auto items = [](Tgis_ItemsForestUnit* unit) {
    std::vector<TElement*> children;
    if (Tgis_ForestModelCollection* list = unit ? unit->GetItems() : nullptr)
      for (int i = 0; i < list->Count(); ++i) children.push_back(list->At(i));
    return children;
  };
  for (int i = 0; i < model->Count(); ++i) {
    auto* lhc = As<Tgis_LHC>(model->At(i));
    for (TElement* ls : items(lhc))
      for (TElement* odd : items(As<Tgis_LS>(ls)))
        for (TElement* dil : items(As<Tgis_Oddeleni>(odd)))
          for (TElement* por : items(As<Tgis_Dilec>(dil)))
            for (TElement* psk : items(As<Tgis_Porost>(por)))
              result.push_back(lhc->GetName() + "/" + ls->GetName() + "/" + odd->GetName() + "/" +
                               dil->GetName() + "/" + por->GetName() + "/" + psk->GetName());
  }
  return result;
}

// The stand group at the path, found without creating anything; nil when missing.
inline Tgis_PorostniSkupina* forestGroupAt(Tgis_ForestModel* model, int32_t lhc, int32_t ls,
                                           int32_t odd, const std::string& dil,
                                           const std::string& por, const std::string& psk) {
  if (!model->GetLHCCislo(lhc) || !model->GetLSCislo(ls) || !model->GetOddeleniCislo(odd) ||
      !model->GetDilecName(dil) || !model->GetPorostName(por))
    return nullptr;
  return model->GetSkupinaName(psk);
}

// The attribute names of the stand maps of the tests: LHC, LS, ODD, DIL, POR, PSK, and for the
// parcel group KU and SKP.
inline void nameStandMapAttributes(TCreateForestModel* tool) {
  tool->FLHCPropertyName = "LHC";
  tool->FLSPropertyName = "LS";
  tool->FOddeleniPropertyName = "ODD";
  tool->FDilecPropertyName = "DIL";
  tool->FPorostPropertyName = "POR";
  tool->FSkupinaPropertyName = "PSK";
  tool->FKatastrPropertyName = "KU";
  tool->FSkupinaParcelPropertyName = "SKP";
}

// Reads the border lines of a made stand map (lines.shp in the folder) into the layer, as the
// import scripts read them.
inline void readStandMapLines(const std::string& folder, TRectEntity* lines) {
  auto* reading = new TCreateModelFromLayer;
  auto* lineModel = new TStringListElement;
  lineModel->AddNameString("LIN", "lines.shp");
  reading->AddElement(lineModel);
  reading->SetDataModel(lineModel);
  reading->SetDirectory(folder);
  reading->SetLinesLayer(lines);
  reading->DoIt();
  DestroyElement(reading);
}

// The forest model of a made stand map (lines.shp and points.shp in the folder) built from its
// border lines and label points, as the import scripts build it: the lines go into `lines`, the
// stand groups' areas into `groups`.
inline void buildStandMapModel(const std::string& folder, Tgis_ForestModel* model,
                               TRectEntity* lines, TRectEntity* groups) {
  readStandMapLines(folder, lines);
  auto* builder = As<TCreateForestModel>(CreateElementByClassName("TCreateForestModel"));
  auto* dataModel = new TStringListElement;
  dataModel->AddNameString("PNT", "points.shp");
  builder->AddElement(dataModel);
  builder->SetDataModel(dataModel);
  builder->SetComment("Mapa");
  builder->SetDirectory(folder);
  builder->SetForestModel(model);
  builder->SetLinesLayer(lines);
  builder->SetAreasLayer(groups);
  builder->SetSkupinaGroup(-1);
  builder->SetPorostGroup(-2);
  nameStandMapAttributes(builder);
  builder->FCreateByLinesAndPoints = true;
  builder->DoIt();
  DestroyElement(builder);
  ProcessMessages();
}

} // namespace kuv
