// Stand groups and stands linked to the parcel groups of the village under their pieces: the
// groups found by the first piece in a group, the pieces outside every group, the units lying in
// two groups, and the closing messages of the two checks.
#include "cadastre/forest_parcel_connection.h"

#include "cadastre/parcel_groups.h"
#include "cadastre/tests/village_fixture.h"
#include "forest/forest_units.h"
#include "geometry/composite_geometries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

using cadtest::VillageTest;
using cadtest::VillageX;
using cadtest::VillageY;

// A square of the village, 20 m a side, with its south-west corner at (x, y).
TAreaElement* villageSquare(double x, double y) {
  auto* ring = new TAreaElement;
  for (auto [dx, dy] : {std::pair{0.0, 0.0}, {0.0, 20.0}, {20.0, 20.0}, {20.0, 0.0}})
    ring->AddXY(VillageX(x + dx), VillageY(y + dy));
  return ring;
}

class ForestParcelConnectionTest : public VillageTest {
protected:
  void SetUp() override {
    VillageTest::SetUp();
    // The village grouped by owner: every part counts.
    auto* parts = new TAreaCollection;
    data->AddElement(parts);
    for (int k = 0; k < model->Count(); ++k) {
      Tgis_KParcely* parcels = As<Tgis_Katastr>(model->At(k))->GetParcely();
      for (int i = 0; i < parcels->Count(); ++i)
        if (auto* part = FirstPart(As<Tgis_Parcela>(parcels->At(i)))) {
          part->FParZar = true;
          parts->AddElement(part);
        }
    }
    auto* areSkp = new TAreaCollection;
    auto* linSkp = new TPolyLineCollection;
    data->AddElement(areSkp);
    data->AddElement(linSkp);
    auto* groups = new TCreateSKPfromPAR;
    groups->SetARE_PAR(parts);
    groups->SetLIN_PAR(linPar);
    groups->SetARE_SKP(areSkp);
    groups->SetLIN_SKP(linSkp);
    groups->SetParcelModel(model);
    groups->FSimpleKatparMode = true;
    groups->DoIt();
    DestroyElement(groups);
    ui.Clear();
    det = new TAreaCollection;
    det->SetName("ARE_DET");
    data->AddElement(det);
  }
  Tgis_SkupinaParcel* GroupOf(int32_t area, int32_t number, int32_t sub = 0) {
    return FirstPart(Parcel(area, number, sub))->GetSkupinaParcel();
  }
  // A stand group of its own stand, drawn as the squares, in the layer.
  Tgis_PorostniSkupina* StandGroup(const std::string& stand,
                                   std::vector<std::pair<double, double>> at) {
    Tgis_Porost* porost = forest->CreatePorost(1, 1, 1, "a", stand);
    forest->SetActualPorost(porost);
    auto* unit = As<Tgis_PorostniSkupina>(forest->CreateSkupinaName("1"));
    for (auto [x, y] : at) unit->AddGeometry(villageSquare(x, y));
    det->AddAndUpdateRect(unit);
    return unit;
  }
  static std::vector<TElement*> Members(TEntity* list) {
    std::vector<TElement*> out;
    for (int i = 0; list && i < list->Count(); ++i) out.push_back(list->At(i));
    return out;
  }

  TAreaCollection* det = nullptr;
};

TEST_F(ForestParcelConnectionTest, StandGroupsLinkToTheGroupUnderTheirFirstPiece) {
  Tgis_SkupinaParcel* g1 = GroupOf(600001, 1);
  Tgis_SkupinaParcel* g22 = GroupOf(600001, 2, 2);
  Tgis_SkupinaParcel* lower = GroupOf(600002, 2);
  ASSERT_TRUE(g1 && g22 && lower);
  ASSERT_NE(g1, g22);
  ASSERT_EQ(GroupOf(600001, 3), g1); // one owner's group
  // In parcel 1 and in parcel 2/2: two groups.
  Tgis_PorostniSkupina* twoGroups = StandGroup("1", {{10, 10}, {120, 60}});
  // In parcel 3, then east of the village.
  Tgis_PorostniSkupina* outside = StandGroup("2", {{220, 20}, {400, 20}});
  Tgis_PorostniSkupina* lowerOne = StandGroup("3", {{120, -60}});
  Tgis_PorostniSkupina* inParcel21 = StandGroup("4", {{120, 10}});
  ASSERT_TRUE(As<TMultiAreaElement>(twoGroups->GetGeometry()));
  ASSERT_FALSE(As<TMultiAreaElement>(lowerOne->GetGeometry()));
  det->AddElement(new TOwnerEntity); // neither stand group nor stand: counted, skipped

  TCheckForestParcelDetailConnection check;
  check.SetDetLayer(det);
  check.DoIt();
  EXPECT_EQ(check.GetParcelModel(), model); // found in "Data"
  EXPECT_EQ(check.GetError(), 2);
  auto* errors = As<TEntity>(check.GetOutput());
  ASSERT_NE(errors, nullptr);
  EXPECT_EQ(errors->GetName(), "Chyby propojení DETailu na parcely");
  ASSERT_EQ(errors->Count(), 2);
  EXPECT_EQ(errors->At(0)->GetName(), "Pod částí skupiny chybí parcela");
  EXPECT_EQ(errors->At(1)->GetName(), "Skupina ve více SKP");
  EXPECT_EQ(Members(As<TEntity>(errors->At(0))), std::vector<TElement*>{outside});
  EXPECT_EQ(Members(As<TEntity>(errors->At(1))), std::vector<TElement*>{twoGroups});
  EXPECT_EQ(twoGroups->GetSkupinaParcel(), g1);
  EXPECT_EQ(outside->GetSkupinaParcel(), g1);
  EXPECT_EQ(lowerOne->GetSkupinaParcel(), lower);
  EXPECT_EQ(inParcel21->GetSkupinaParcel(), GroupOf(600001, 2, 1));
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Hotovo, 5 ploch aktualizováno, 1 skupin parcel "
                                                 "nenalezeno, 1por.sk ve více SKP"});

  // Silent: no message; a second run makes new lists.
  ui.Clear();
  check.SetSilentMode(true);
  check.DoIt();
  EXPECT_TRUE(ui.Texts().empty());
  EXPECT_EQ(check.GetError(), 2);
  EXPECT_NE(check.GetOutput(), errors);
}

TEST_F(ForestParcelConnectionTest, StandsOutsideEveryGroupLoseTheirLink) {
  auto* zak = new TAreaCollection;
  data->AddElement(zak);
  Tgis_Porost* inside = forest->CreatePorost(1, 1, 2, "b", "1");
  inside->AddGeometry(villageSquare(10, 10));
  Tgis_Porost* away = forest->CreatePorost(1, 1, 2, "b", "2");
  away->AddGeometry(villageSquare(500, 500));
  away->SetSkupinaParcel(GroupOf(600001, 1));
  // Its first piece outside every group: the group of the second one.
  Tgis_Porost* late = forest->CreatePorost(1, 1, 2, "b", "3");
  late->AddGeometry(villageSquare(600, 600));
  late->AddGeometry(villageSquare(120, -60));
  zak->AddAndUpdateRect(inside);
  zak->AddAndUpdateRect(away);
  zak->AddAndUpdateRect(late);

  TCHeckForestParcelZAKConnection check;
  check.SetError(7);
  check.SetSilentMode(true);
  check.DoIt(); // no layer
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Není nastavena vrstva ploch ZAKu"});
  ui.Clear();
  check.SetZAKLayer(zak);
  check.SetParcelModel(model);
  check.DoIt();
  EXPECT_EQ(inside->GetSkupinaParcel(), GroupOf(600001, 1));
  EXPECT_EQ(away->GetSkupinaParcel(), nullptr);
  auto* errors = As<TEntity>(check.GetOutput());
  ASSERT_NE(errors, nullptr);
  EXPECT_EQ(errors->GetName(), "Chyby propojení ZAKu na parcely");
  EXPECT_EQ(errors->At(0)->GetName(), "Pod částí porostu chybí parcela");
  EXPECT_EQ(errors->At(1)->GetName(), "Porost ve více SKP");
  EXPECT_EQ(late->GetSkupinaParcel(), GroupOf(600002, 2));
  EXPECT_EQ(Members(As<TEntity>(errors->At(0))), (std::vector<TElement*>{away, late}));
  // The stand check always speaks and leaves Error alone.
  EXPECT_EQ(check.GetError(), 7);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Hotovo, 3 ploch aktualizováno, 2 skupin parcel "
                                                 "nenalezeno, 0por. ve více SKP"});
}

TEST_F(ForestParcelConnectionTest, WithoutLayerOrModelNothingHappens) {
  TCheckForestParcelDetailConnection check;
  check.SetError(5);
  check.DoIt();
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Není nastavena vrstva ploch DETailu"});
  EXPECT_EQ(check.GetError(), 0);
  ui.Clear();
  data->SetName("Elsewhere"); // no "Data" to find the model in
  check.SetDetLayer(det);
  check.DoIt();
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Nelze najít Model parcel"});
  EXPECT_EQ(check.GetOutput(), nullptr);
  data->SetName("Data");
}

} // namespace
} // namespace kuv
