// The class conditions that the selectors of the forest and cadastre tools use: each selects the
// elements of exactly its class (not of descendant classes), whatever the letter case.
#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"
#include "script/register_classes.h"
#include "script/selectors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

// The class names of what the selector takes from the tree.
std::vector<std::string> selectedClasses(TSelector* selector, TElement* tree, const char* cond) {
  selector->FCond = cond;
  selector->SetInput(tree);
  selector->DoIt();
  TOwnerEntity* selected = selector->GetSelectedElements();
  std::vector<std::string> names;
  for (int i = 0; i < selected->Count(); ++i) names.push_back(selected->At(i)->ClassName());
  DestroyElement(selected);
  return names;
}

TEST(ClassConditions, SelectTheirClassOnly) {
  RegisterModelClasses();
  RegisterScriptClasses();
  RegisterGeometryClasses();
  RegisterForestClasses();
  RegisterCadastreClasses();
  auto* tree = new TOwnerEntity;
  auto* forest = new Tgis_ForestModel;
  auto* parcels = new Tgis_ParcelModel;
  tree->AddElement(forest);
  tree->AddElement(parcels);
  forest->CreateSkupina(1, 1, 5, "A", "1", "1");
  forest->CreateSkupina(1, 1, 5, "A", "1", "2");
  forest->CreateSkupina(1, 1, 5, "B", "1", "1");
  parcels->CreateKatastrCislo(600001);
  parcels->CreateSkupinaParcelCislo(1);
  parcels->CreateParcelaCislo(10, 0, 0);
  parcels->CreateParCast();
  parcels->CreateParCast();
  struct Case {
    const char* cond;
    std::vector<std::string> classes;
  } const cases[] = {
      // Each part twice: below its parcel and in the part list of its group (the synchronisation
      // puts them into a list without duplicates).
      {"CLASS(TGis_ParcelaCast)",
       {"Tgis_ParcelaCast", "Tgis_ParcelaCast", "Tgis_ParcelaCast", "Tgis_ParcelaCast"}},
      {"CLASS(Tgis_PorostniSkupina)",
       {"Tgis_PorostniSkupina", "Tgis_PorostniSkupina", "Tgis_PorostniSkupina"}},
      {"CLASS(Tgis_Porost)", {"Tgis_Porost", "Tgis_Porost"}},
      {"CLASS(tgis_dilec)", {"Tgis_Dilec", "Tgis_Dilec"}},
      {"CLASS(Tgis_ForestUnit)", {}}, // an ancestor class selects nothing
  };
  for (const Case& c : cases) {
    auto* all = new TAllSelector;
    EXPECT_EQ(selectedClasses(all, tree, c.cond), c.classes) << c.cond;
    DestroyElement(all);
    auto* first = new TFirstSelector;
    EXPECT_EQ(selectedClasses(first, tree, c.cond), c.classes) << c.cond;
    DestroyElement(first);
  }
  DestroyElement(tree);
}

} // namespace
} // namespace kuv
