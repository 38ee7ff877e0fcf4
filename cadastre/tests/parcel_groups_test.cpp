// Parcel groups rebuilt from the parts of the village of the cadastre exchange samples: the
// grouping keys, the numbering, the border lines and areas, the split of a group of separate
// areas, the geometry rebuilt alone, and the refusals that change nothing.
#include "cadastre/parcel_groups.h"

#include "cadastre/tests/village_fixture.h"
#include "exchange/dired_elements.h"
#include "geometry/composite_geometries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace kuv {
namespace {

using cadtest::VillageTest;

class ParcelGroupsTest : public VillageTest {
protected:
  void SetUp() override {
    VillageTest::SetUp();
    areSkp = new TAreaCollection;
    areSkp->SetName("ARE_SKP");
    linSkp = new TPolyLineCollection;
    linSkp->SetName("LIN_SKP");
    parts = new TAreaCollection;
    parts->SetName("ARE_PAR parts");
    data->AddElement(areSkp);
    data->AddElement(linSkp);
    data->AddElement(parts);
    for (int k = 0; k < model->Count(); ++k) {
      Tgis_KParcely* parcels = As<Tgis_Katastr>(model->At(k))->GetParcely();
      for (int i = 0; i < parcels->Count(); ++i) {
        auto* parcel = As<TEntity>(parcels->At(i));
        for (int c = 0; c < parcel->Count(); ++c)
          if (auto* part = As<Tgis_ParcelaCast>(parcel->At(c))) parts->AddElement(part);
      }
    }
  }
  TCreateSKPfromPAR* groupsTool() {
    auto* tool = new TCreateSKPfromPAR;
    tool->SetARE_PAR(parts);
    tool->SetLIN_PAR(linPar);
    tool->SetARE_SKP(areSkp);
    tool->SetLIN_SKP(linSkp);
    tool->SetParcelModel(model);
    tool->FSimpleKatparMode = true;
    tool->FResetParZar = true;
    tool->FComment = "Skupiny";
    return tool;
  }
  // "area/number comment m2" for every group in ARE_SKP.
  std::vector<std::string> groups() {
    std::vector<std::string> out;
    for (int i = 0; i < areSkp->Count(); ++i) {
      auto* g = As<Tgis_SkupinaParcel>(areSkp->At(i));
      auto* area = As<TAreaElement>(g->GetGeometry());
      char text[200];
      std::snprintf(text, sizeof text, "%d/%d %s %.0f", g->GetKatastr()->GetCislo(), g->GetCislo(),
                    g->FComment.c_str(), area ? area->GetArea() : -1.0);
      out.push_back(text);
    }
    return out;
  }

  TAreaCollection* areSkp = nullptr;
  TPolyLineCollection* linSkp = nullptr;
  TAreaCollection* parts = nullptr;
};

// Groups by owner and land kind on the village: parcels 1 and 3 share a key but lie apart, so
// the second area starts a group of its own.
TEST_F(ParcelGroupsTest, GroupsByKeyWithTheirBordersAndAreas) {
  TCreateSKPfromPAR* tool = groupsTool();
  tool->FSimpleKatparMode = false;
  tool->FByPropertyList = "Kultura";
  tool->DoIt();
  EXPECT_EQ(ui.Texts(), (std::vector<std::string>{
                            "Nebyly nalezeny žádné referenční plochy (Revíry)\r\nskupiny budou "
                            "tvořeny pouze na zákl. KATPAR_KOD a Katastru",
                            "Operace se podařila ..."}));
  EXPECT_EQ(groups(), (std::vector<std::string>{"600001/1 nl10v31 9600", "600001/2 nl2v31 5000",
                                                "600001/3 nl2v34 5000", "600001/4 nl13v34 400",
                                                "600002/1 nl10v31 10000", "600002/2 nl11v31 10000",
                                                "600001/5 nl10v31+ 10665"}));
  // Every parcel line borders two groups or lies on the edge: all 19 are group borders.
  EXPECT_EQ(linSkp->Count(), linPar->Count());
  EXPECT_EQ(As<TGeometryElement>(linSkp->At(0))->GetGeometry(),
            As<TGeometryElement>(linPar->At(0))->GetGeometry());
  Tgis_SkupinaParcel* split = FirstPart(Parcel(600001, 3))->GetSkupinaParcel();
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->GetCislo(), 5);
  EXPECT_EQ(FirstPart(Parcel(600001, 1))->GetSkupinaParcel()->GetCislo(), 1);
  DestroyElement(tool);

  // The geometry rebuilt alone asks first; refused, nothing changes.
  TCreateSKPGeometry geometry;
  geometry.SetLIN_PAR(linPar);
  geometry.SetARE_SKP(areSkp);
  geometry.SetLIN_SKP(linSkp);
  geometry.SetParcelModel(model);
  geometry.FComment = "Geometrie";
  ui.Clear();
  const std::vector<std::string> before = groups();
  geometry.DoIt();
  ASSERT_EQ(ui.ConfirmCaptions.size(), 1u);
  EXPECT_EQ(ui.Shown.back().text, "Skupiny parcel už jakousi geometrii mají, ta bude zrušena a "
                                  "nahrazena novou. Pokračovat?");
  EXPECT_EQ(groups(), before);
  EXPECT_EQ(linSkp->Count(), linPar->Count());
  // Confirmed: the same groups get the same areas again.
  ui.ConfirmAnswers.push_back(crAno);
  geometry.DoIt();
  EXPECT_EQ(ui.Texts().back(), "Operace se podařila (patrně)...");
  std::vector<std::string> after = groups();
  std::sort(after.begin(), after.end());
  std::vector<std::string> sortedBefore = before;
  std::sort(sortedBefore.begin(), sortedBefore.end());
  EXPECT_EQ(after, sortedBefore);
  EXPECT_EQ(linSkp->Count(), linPar->Count());
}

TEST_F(ParcelGroupsTest, SimpleModeKeepsSeparateAreasInOneGroupAndNPZGoesToZero) {
  TCreateSKPfromPAR* tool = groupsTool();
  tool->FResetParZar = false;
  for (int i = 0; i < parts->Count(); ++i) As<Tgis_ParcelaCast>(parts->At(i))->FParZar = true;
  FirstPart(Parcel(600001, -5))->FParZar = false;
  tool->DoIt();
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Operace se podařila ..."}); // no warning
  Tgis_SkupinaParcel* zero = FirstPart(Parcel(600001, -5))->GetSkupinaParcel();
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->GetCislo(), 0);
  EXPECT_EQ(zero->FComment, "NPZ");
  // Owner 31 of area 600001 holds parcels 1, 2/1 and 3: one area of 25 265 m2.
  Tgis_SkupinaParcel* g31 = FirstPart(Parcel(600001, 1))->GetSkupinaParcel();
  EXPECT_EQ(g31->FComment, "nlv31");
  EXPECT_EQ(g31->GetCislo(), 1);
  EXPECT_EQ(FirstPart(Parcel(600001, 3))->GetSkupinaParcel(), g31);
  // Equal keys in two cadastral areas make two groups.
  EXPECT_NE(FirstPart(Parcel(600002, 2))->GetSkupinaParcel(), g31);
  DestroyElement(tool);
}

TEST_F(ParcelGroupsTest, RefusedRunsChangeNothing) {
  // A first run fills the group layers.
  TCreateSKPfromPAR* tool = groupsTool();
  tool->DoIt();
  DestroyElement(tool);
  const int groupCount = areSkp->Count(), lineCount = linSkp->Count();
  ASSERT_GT(groupCount, 0);
  auto* emptyModel = new Tgis_ParcelModel;
  data->AddElement(emptyModel);
  auto* wrongLayer = new TAreaCollection;
  wrongLayer->AddElement(new TGeometryElement);
  data->AddElement(wrongLayer);
  struct Case {
    const char* what;
    std::function<void(TCreateSKPfromPAR*)> change;
    const char* message;
  } const cases[] = {
      {"all four missing",
       [](TCreateSKPfromPAR* t) {
         t->SetARE_PAR(nullptr);
         t->SetARE_SKP(nullptr);
         t->SetLIN_SKP(nullptr);
         t->SetParcelModel(nullptr);
       },
       "Skupiny\r\nPovinný parametr Model parcel chybí"},
      {"the part layer missing", [](TCreateSKPfromPAR* t) { t->SetARE_PAR(nullptr); },
       "Skupiny\r\nPovinný parametr ARE_PAR chybí"},
      {"a model without areas", [&](TCreateSKPfromPAR* t) { t->SetParcelModel(emptyModel); },
       "Skupiny\r\nModel parcel není modelem parcel nebo neobsahuje žádné katastry!"},
      {"a part layer of other features", [&](TCreateSKPfromPAR* t) { t->SetARE_PAR(wrongLayer); },
       "Skupiny\r\núdajná vrstva parcel neobsahuje parcely(resp.části parcel), ale objekty typu "
       "TGeometryElement"},
  };
  for (const Case& c : cases) {
    ui.Clear();
    tool = groupsTool();
    c.change(tool);
    tool->DoIt();
    EXPECT_EQ(ui.Texts(), std::vector<std::string>{c.message}) << c.what;
    EXPECT_EQ(areSkp->Count(), groupCount) << c.what;
    EXPECT_EQ(linSkp->Count(), lineCount) << c.what;
    DestroyElement(tool);
  }
  // The geometry tool: missing parameters and an empty model.
  TCreateSKPGeometry geometry;
  geometry.FComment = "Geometrie";
  ui.Clear();
  geometry.DoIt();
  EXPECT_EQ(geometry.GetError(), 4);
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{"Geometrie\r\nPovinný parametr Model parcel chybí"});
  geometry.SetLIN_PAR(linPar);
  geometry.SetARE_SKP(areSkp);
  geometry.SetLIN_SKP(linSkp);
  geometry.SetParcelModel(emptyModel);
  ui.Clear();
  geometry.DoIt();
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{
                "Geometrie\r\nModel parcel není modelem parcel nebo neobsahuje žádné katastry!"});
  EXPECT_EQ(areSkp->Count(), groupCount);
  EXPECT_EQ(linSkp->Count(), lineCount);
}

TEST_F(ParcelGroupsTest, GeometryAloneWithEmptyGroupsAndParZar) {
  // An empty group, and parcel -5 without ParZar.
  Tgis_Katastr* k = model->GetKatastrCislo(600001);
  k->CreateSkupinaParcelCislo(9);
  FirstPart(Parcel(600001, -5))->FParZar = false;
  for (bool freeEmpty : {false, true}) {
    TCreateSKPGeometry geometry;
    geometry.SetLIN_PAR(linPar);
    geometry.SetARE_SKP(areSkp);
    geometry.SetLIN_SKP(linSkp);
    geometry.SetParcelModel(model);
    geometry.FFreeEmptySKP = freeEmpty;
    geometry.FUseParZar = true;
    ui.ConfirmAnswers.push_back(crAno);
    geometry.DoIt();
    EXPECT_EQ(k->GetSkupinaParcelCislo(9) != nullptr, !freeEmpty);
  }
  EXPECT_EQ(ui.ConfirmCaptions.size(), 1u); // LIN_SKP was empty at the first run
  Tgis_SkupinaParcel* zero = FirstPart(Parcel(600001, -5))->GetSkupinaParcel();
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->GetCislo(), 0);
  EXPECT_TRUE(zero->GetNoGeometry()); // its area took no group
  // The enclave's ring now borders group 1 on one side only; the lines inside group 1 do not.
  auto inLinSkp = [&](TElement* line) {
    for (int i = 0; i < linSkp->Count(); ++i)
      if (As<TGeometryElement>(linSkp->At(i))->GetGeometry() == line) return true;
    return false;
  };
  EXPECT_TRUE(inLinSkp(FirstPart(Parcel(600001, -5))->GetGeometry()->At(0)));
  EXPECT_FALSE(inLinSkp(BoundaryLine(100, 0, 100, 50)));
  EXPECT_TRUE(inLinSkp(BoundaryLine(0, 0, 100, 0))); // between the two cadastral areas
}

} // namespace
} // namespace kuv
