// A large forest model saved in both store formats and loaded again: the same tree, codes, areas
// and taxator answers.
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "forest/taxators.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/element_store_values.h"
#include "model/register_classes.h"
#include "model/xml_store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kuv {
namespace {

class ForestStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterForestClasses();
  }
};

// 2 districts x 10 compartments x 5 sub-compartments x 5 stands x 19 groups: 10,123 units of which
// 9,500 stand groups, each with a rectangle of its own size, and three taxators assigned at
// different levels.
TOwnerEntity* forestStoreModel() {
  auto* root = new TOwnerEntity;
  auto* model = new Tgis_ForestModel;
  root->AddElement(model);
  auto* taxators = new Tgis_Taxator_Collection;
  root->AddElement(taxators);
  std::vector<Tgis_Taxator*> tax;
  for (int i = 0; i < 3; ++i) {
    auto* t = new Tgis_Taxator;
    t->SetFullName("Taxátor " + std::to_string(i + 1));
    t->FPIN = 100 + i;
    taxators->AddElement(t);
    tax.push_back(t);
  }
  int n = 0;
  for (int ls = 1; ls <= 2; ++ls)
    for (int odd = 1; odd <= 10; ++odd)
      for (const char* dil : {"a", "b", "c", "d", "e"})
        for (int por = 1; por <= 5; ++por)
          for (int sk = 1; sk <= 19; ++sk, ++n) {
            Tgis_PorostniSkupina* group = model->CreateSkupina(7, ls, odd, dil, std::to_string(por),
                                                               std::to_string(sk) + "b");
            group->FVEK_ST = uint8_t(n % 17);
            group->FZnacka = n;
            auto* area = new TAreaElement;
            const double x = n * 100.0, w = 10 + n % 50, h = 20 + n % 7;
            area->AddXY(x, 0);
            area->AddXY(x + w, 0);
            area->AddXY(x + w, h);
            area->AddXY(x, h);
            group->SetGeometry(area);
          }
  AssignTaxator(model->CreateSkupina(7, 1, 1, "a", "1", "1b")->Get_Oddeleni(), tax[0]);
  AssignTaxator(model->CreateSkupina(7, 2, 3, "b", "1", "1b")->Get_Dilec(), tax[1]);
  // A group of its own under an assigned sub-compartment splits that assignment down to the
  // groups.
  AssignTaxator(model->CreateSkupina(7, 2, 3, "b", "4", "6b"), tax[2]);
  AssignTaxator(model->CreateSkupina(7, 1, 9, "e", "5", "1b")->Get_Porost(), tax[2]);
  return root;
}

// One line per element of the tree, depth first without recursion: class, name, and for forest
// units the codes, areas and taxator answers.
std::string forestStoreListing(TElement* root) {
  std::string all;
  std::vector<std::pair<TElement*, int>> stack{{root, 0}};
  char number[64];
  while (!stack.empty()) {
    auto [element, depth] = stack.back();
    stack.pop_back();
    all += std::string(size_t(depth), ' ') + element->ClassName() + " " + element->GetName();
    if (auto* unit = As<Tgis_ForestUnit>(element)) {
      std::snprintf(number, sizeof number, " %.6f", unit->GetPlocha());
      all += number + (" " + unit->GetTaxator() + ":" + unit->GetTaxPro() + ":" +
                       std::to_string(unit->GetTaxatorPIN()));
    }
    if (auto* group = As<Tgis_PorostniSkupina>(element))
      all += " " + std::to_string(group->GetLHC()) + "/" + std::to_string(group->GetLS_Kod()) +
             "/" + std::to_string(group->GetOddeleni()) + group->GetDilec() + group->GetPorost() +
             " " + std::to_string(group->FVEK_ST) + " " + std::to_string(group->GetKOD_SRF());
    if (auto* odd = As<Tgis_CisloForestUnit>(element))
      all += " #" + std::to_string(odd->GetCislo());
    all += "\n";
    if (auto* entity = As<TEntity>(element))
      for (int i = entity->Count() - 1; i >= 0; --i) stack.push_back({entity->At(i), depth + 1});
  }
  return all;
}

TEST_F(ForestStoreTest, LargeModelRoundTripsThroughBothStores) {
  TOwnerEntity* original = forestStoreModel();
  const std::string before = forestStoreListing(original);
  // Sanity of the listing itself: every group is there with its area and its taxator.
  // (The taxators list the units they hold a second time; the model alone has each once.)
  const std::string inModel = forestStoreListing(original->At(0));
  size_t groups = 0;
  for (size_t at = 0; (at = inModel.find("Tgis_PorostniSkupina ", at)) != std::string::npos; ++at)
    ++groups;
  EXPECT_EQ(groups, 9500u);
  EXPECT_NE(before.find("Taxátor 3:PSK:102"), std::string::npos);
  EXPECT_NE(before.find("Taxátor 2:PSK:101"), std::string::npos);
  EXPECT_NE(before.find("Taxátor 1:ODD:100"), std::string::npos);

  for (bool xml : {false, true}) {
    TStringSink sink;
    TElement* loaded = nullptr;
    if (xml) {
      TXmlStoreWriter writer;
      ASSERT_TRUE(writer.Write(original, sink));
      TXmlStoreReader reader;
      loaded = reader.Load(sink.Bytes, "forest.xml");
    } else {
      TElementStoreWriter writer;
      writer.Write(original, sink);
      TElementStoreReader reader;
      loaded = reader.Load(sink.Bytes, "forest.nel");
    }
    ASSERT_NE(loaded, nullptr) << xml;
    const std::string after = forestStoreListing(loaded);
    delete loaded;
    EXPECT_EQ(after.size(), before.size()) << xml;
    EXPECT_TRUE(after == before) << xml; // the listing runs to megabytes: no diff printed
  }
  delete original;
}

} // namespace
} // namespace kuv
