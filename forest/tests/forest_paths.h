// The paths of the stand groups of a forest model, for tests that compare whole hierarchies,
// and the attribute names of the stand maps the tests build.
#pragma once

#include "forest/create_forest_model.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"

#include <string>
#include <vector>

namespace kuv {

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

} // namespace kuv
