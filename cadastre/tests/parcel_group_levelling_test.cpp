// The group walk: the search for suspicious groups, and the levelling of a group's registered
// area over the stand groups linked to it (DET) or over the areas of a layer lying in it (ARES):
// the covered share, the rounding difference on the largest areas, and the sums that come out
// exactly.
#include "cadastre/parcel_group_checks.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "exchange/tests/cad_test_support.h"
#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kuv {
namespace {

// A rectangle with its reference point in the middle.
TAreaElement* box(double x, double y, double w, double h) {
  auto* ring = new TAreaElement;
  for (auto [px, py] : {std::pair{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}})
    ring->AddXY(px, py);
  ring->SetAbsRefX(x + w / 2);
  ring->SetAbsRefY(y + h / 2);
  return ring;
}

std::vector<std::string> names(TEntity* list) {
  std::vector<std::string> out;
  for (int i = 0; list && i < list->Count(); ++i) out.push_back(list->At(i)->GetName());
  return out;
}

TEntity* child(TEntity* list, const std::string& name) {
  for (int i = 0; list && i < list->Count(); ++i)
    if (list->At(i)->GetName() == name) return As<TEntity>(list->At(i));
  return nullptr;
}

bool holds(TEntity* list, TElement* e) { return list && list->IndexOf(e) >= 0; }

class GroupLevellingTest : public cadtest::CadImportTest {
protected:
  void SetUp() override {
    CadImportTest::SetUp();
    RegisterForestClasses();
    RegisterCadastreClasses();
    area = model.CreateKatastrCislo(1);
  }
  // A group of that number drawn as the box, with its registered area (ha).
  Tgis_SkupinaParcel* Group(int32_t number, TAreaElement* shape, double vymera) {
    Tgis_SkupinaParcel* g = area->CreateSkupinaParcelCislo(number);
    if (shape) g->AddGeometry(shape);
    g->SetVymera(vymera);
    g->FKVAL_P = 1;
    return g;
  }
  // A parcel of the group with one part drawn as the box.
  Tgis_Parcela* Parcel(Tgis_SkupinaParcel* g, int32_t number, double vymera, TAreaElement* shape) {
    Tgis_Parcela* p = area->CreateParcelaCislo(number, 0, 0, g);
    p->SetVymera(vymera);
    Tgis_ParcelaCast* part = p->CreateParCast();
    if (shape) part->AddGeometry(shape);
    return p;
  }
  // A stand group of a new stand, drawn as the boxes and linked to the group.
  Tgis_PorostniSkupina* StandGroup(Tgis_SkupinaParcel* g, const std::vector<TAreaElement*>& at) {
    Tgis_Porost* stand = forest.CreatePorost(1, 1, 1, "a", std::to_string(++stands));
    forest.SetActualPorost(stand);
    auto* unit = As<Tgis_PorostniSkupina>(forest.CreateSkupinaName("1"));
    for (TAreaElement* a : at) unit->AddGeometry(a);
    unit->SetSkupinaParcel(g);
    return unit;
  }
  static std::vector<TAreaElement*> Pieces(Tgis_PorostniSkupina* unit) {
    std::vector<TAreaElement*> out;
    if (auto* multi = As<TMultiAreaElement>(unit->GetGeometry())) {
      for (int i = 0; i < multi->Count(); ++i) out.push_back(As<TAreaElement>(multi->At(i)));
    } else {
      out.push_back(As<TAreaElement>(unit->GetGeometry()));
    }
    return out;
  }
  static double FixedSum(const std::vector<TAreaElement*>& areas) {
    double sum = 0;
    for (TAreaElement* a : areas) sum += a->GetFixedArea();
    return sum;
  }

  Tgis_ParcelModel model;
  Tgis_ForestModel forest;
  Tgis_Katastr* area = nullptr;
  int stands = 0;
};

// Areas of a layer tiling 3724 m² of a group of 4000 m² registered at 0.4 ha: the covered share
// 0.3724 ha rounded to 0.37 ha is spread as 0.11, 0.12 and 0.13, and the 0.01 left by rounding,
// too small to share over the largest areas, lands on the largest.
TEST_F(GroupLevellingTest, AresSpreadTheCoveredShareWithTheRemainderOnTheLargest) {
  Tgis_SkupinaParcel* g = Group(1, box(0, 0, 100, 40), 0.4);
  Tgis_SkupinaParcel* bare = Group(2, box(500, 0, 10, 10), 0.01);
  Tgis_SkupinaParcel* zero = Group(0, box(600, 0, 10, 10), 0.01);
  model.SetUpdateAll(true);
  TAreaCollection ares;
  std::vector<TAreaElement*> tiles{box(0, 0, 28.75, 40), box(28.75, 0, 31.25, 40),
                                   box(60, 0, 33.1, 40)};
  TAreaElement* stray = box(300, 300, 10, 10);
  // A group whose one area has no area to share by: listed, never divided by zero.
  Tgis_SkupinaParcel* flatGroup = Group(3, box(0, 500, 40, 40), 0.16);
  auto* flat = new TAreaElement;
  for (double px : {5.0, 20.0, 35.0}) flat->AddXY(px, 520);
  flat->SetAbsRefX(20);
  flat->SetAbsRefY(520);
  flat->SetFixedArea(0.5);
  model.SetUpdateAll(true);
  for (TAreaElement* a : {tiles[0], tiles[1], tiles[2], stray, flat}) {
    auto* feature = new TGeometryElement;
    feature->SetGeometry(a);
    ares.AddAndUpdateRect(feature);
  }
  TVyrovnani_SKP_ARES tool;
  tool.SetInput(&model);
  tool.SetAres(&ares);
  tool.DoIt();
  EXPECT_NEAR(tiles[0]->GetFixedArea(), 0.11, 1e-7);
  EXPECT_NEAR(tiles[1]->GetFixedArea(), 0.12, 1e-7);
  EXPECT_NEAR(tiles[2]->GetFixedArea(), 0.14, 1e-7);
  EXPECT_NEAR(FixedSum(tiles), RoundToDigit(0.37, -2), 1e-12);
  EXPECT_EQ(tiles[0]->GetFixedAreaIndex(), 1);
  EXPECT_NEAR(g->GetVymera(), 0.4, 1e-7); // rounded to the single-precision 0.0001
  auto* oe = As<TEntity>(tool.GetOutput());
  ASSERT_NE(oe, nullptr);
  EXPECT_EQ(oe->GetName(), "SKP");
  EXPECT_TRUE(holds(child(oe, "Část SKP"), g));
  // A numbered group without areas is listed, group 0 is not.
  EXPECT_TRUE(holds(child(oe, "CHybí AREs"), bare));
  EXPECT_FALSE(holds(child(oe, "CHybí AREs"), zero));
  EXPECT_EQ(child(oe, "Neošetřené plochy")->Count(), 1);
  EXPECT_TRUE(holds(child(oe, "Neošetřené plochy"), stray));
  EXPECT_EQ(names(child(oe, "Plocha 0")), std::vector<std::string>{"3"});
  EXPECT_TRUE(holds(child(oe, "Plocha 0"), flatGroup));
  EXPECT_EQ(flat->GetFixedArea(), 0.0);
  EXPECT_EQ(child(oe, "Solved"), nullptr); // the working list is gone
  EXPECT_EQ(child(oe, "Post Error"), nullptr);
}

TEST_F(GroupLevellingTest, AresWithoutLayerLeaveAnEmptyList) {
  Group(1, box(0, 0, 100, 40), 0.4);
  TVyrovnani_SKP_ARES tool;
  tool.SetInput(&model);
  tool.DoIt();
  ASSERT_NE(tool.GetAres(), nullptr);
  EXPECT_EQ(tool.GetAres()->GetName(), "CHybí AREs");
  EXPECT_EQ(tool.GetAres()->Count(), 0);
}

// DET levelling adds up exactly to the levelled amount in every case: the whole registered
// area when the stand groups cover the group within 10 m², else the covered share.
TEST_F(GroupLevellingTest, DetLevellingAddsUpToTheLevelledAmount) {
  struct Case {
    const char* what;
    double width, height; // the group's box
    double vymera;
    std::vector<std::pair<double, double>> pieces; // widths and heights, side by side
    double levelled;
    bool part;
    std::vector<double> fixed; // expected fixed areas of the first pieces
  };
  std::vector<std::pair<double, double>> thirty(30, {10, 10});
  std::vector<std::pair<double, double>> seven(7, {14, 40});
  seven[0].first = 16;
  const std::vector<Case> cases{
      // 30 × 0.03 leaves 0.10 for the six largest, each taking its share of what is still left
      // (0.02, then 0.01 five times); the last 0.03 goes to the first.
      {"thirty", 300, 10, 1.0, thirty, 1.0, false, {0.08, 0.04, 0.04, 0.04, 0.04, 0.04, 0.03}},
      // 7 × 0.06 is 0.02 too much; shares of it round to 0, so the largest takes it all.
      {"seven", 100, 40, 0.4, seven, 0.4, false, {0.04, 0.06}},
      {"within 10 m2", 100, 30, 0.3, {{50, 30}, {49.9, 30}}, 0.3, false, {0.15, 0.15}},
      {"covered in part",
       100,
       40,
       0.4,
       {{28.75, 40}, {31.25, 40}, {33.1, 40}},
       0.37,
       true,
       {0.11, 0.12, 0.14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tgis_SkupinaParcel* g = Group(stands + 1, box(0, 1000.0 * stands, c.width, c.height), c.vymera);
    std::vector<TAreaElement*> boxes;
    double x = 0;
    for (auto [w, h] : c.pieces) {
      boxes.push_back(box(x, 1000.0 * stands, w, h));
      x += w;
    }
    Tgis_PorostniSkupina* unit = StandGroup(g, boxes);
    model.SetUpdateAll(true);
    TVyrovnani_SKP_DET tool;
    tool.SetInput(&model);
    tool.DoIt();
    const std::vector<TAreaElement*> pieces = Pieces(unit);
    ASSERT_EQ(pieces.size(), c.pieces.size());
    // Rounding works in steps of the single-precision 0.01: the sum is that many steps.
    EXPECT_NEAR(FixedSum(pieces), RoundToDigit(c.levelled, -2), 1e-12);
    for (size_t i = 0; i < c.fixed.size(); ++i)
      EXPECT_NEAR(pieces[i]->GetFixedArea(), c.fixed[i], 1e-7);
    EXPECT_EQ(holds(child(As<TEntity>(tool.GetOutput()), "Část SKP"), g), c.part);
  }
}

// Stand groups reach the group through their stand's link and through their own; each counts
// once. A group without stand groups is listed, and one whose pieces have no area to share by
// goes to "Plocha 0" with its pieces' fixed areas left as prepared, never divided by zero.
TEST_F(GroupLevellingTest, DetFindsItsStandGroupsAndNeverDividesByZero) {
  Tgis_SkupinaParcel* g = Group(1, box(0, 0, 100, 40), 0.4);
  Tgis_SkupinaParcel* elsewhere = Group(2, box(0, 100, 100, 40), 0.0);
  Tgis_PorostniSkupina* viaStand = StandGroup(g, {box(0, 0, 50, 40)});
  // A second stand group of the same stand lying on the group itself: linked on its own.
  Tgis_Porost* stand = viaStand->Get_Porost();
  stand->SetSkupinaParcel(elsewhere);
  viaStand->SetSkupinaParcel(g);
  forest.SetActualPorost(stand);
  auto* own = As<Tgis_PorostniSkupina>(forest.CreateSkupinaName("2"));
  own->AddGeometry(box(50, 0, 50, 40));
  own->SetSkupinaParcel(g);
  ASSERT_EQ(g->GetSkupiny()->Count(), 2);
  Tgis_SkupinaParcel* none = Group(3, box(0, 200, 10, 10), 0.2);
  auto* flat = new TAreaElement; // three points on a line: no area
  for (double px : {0.0, 5.0, 10.0}) flat->AddXY(px, 305);
  Tgis_SkupinaParcel* empty = Group(4, box(0, 300, 10, 10), 0.2);
  Tgis_PorostniSkupina* line = StandGroup(empty, {flat});
  model.SetUpdateAll(true);

  TVyrovnani_SKP_DET tool;
  tool.SetInput(&model);
  tool.FFillVymeraByPlocha = true;
  tool.DoIt();
  EXPECT_NEAR(Pieces(viaStand)[0]->GetFixedArea() + Pieces(own)[0]->GetFixedArea(),
              RoundToDigit(0.4, -2), 1e-12);
  EXPECT_NEAR(Pieces(own)[0]->GetFixedArea(), 0.2, 1e-7);
  auto* oe = As<TEntity>(tool.GetOutput());
  EXPECT_EQ(names(child(oe, "CHybí DET")), std::vector<std::string>{"3"});
  EXPECT_TRUE(holds(child(oe, "CHybí DET"), none));
  EXPECT_TRUE(holds(child(oe, "Plocha 0"), empty));
  EXPECT_EQ(Pieces(line)[0]->GetFixedArea(), 0.0);
  EXPECT_EQ(child(oe, "Část SKP"), nullptr);
}

// The search: groups with zero-area or divided parcels, drawn as several areas, or deviating
// from their drawn area; the registered area and quality code recomputed.
TEST_F(GroupLevellingTest, SearchFindsSuspiciousGroups) {
  Tgis_SkupinaParcel* divided = Group(1, box(0, 0, 100, 40), 0.4);
  Tgis_Parcela* two = Parcel(divided, 10, 0.4, box(0, 0, 50, 40));
  two->CreateParCast()->AddGeometry(box(50, 0, 50, 40));
  Tgis_SkupinaParcel* zeroParcel = Group(2, box(0, 100, 100, 40), 0.4);
  Parcel(zeroParcel, 11, 0, box(0, 100, 100, 40));
  Tgis_SkupinaParcel* deviating = Group(3, box(0, 200, 100, 40), 0.5);
  Parcel(deviating, 12, 0.5, box(0, 200, 100, 40));
  Tgis_SkupinaParcel* fine = Group(4, box(0, 300, 100, 40), 0.4);
  Parcel(fine, 13, 0.4, box(0, 300, 100, 40));
  model.SetUpdateAll(true);

  {
    // Both parcel tests on: only the one of zero parcels and own parts runs.
    TFindSKPInParcelModel tool;
    tool.SetInput(&model);
    tool.FByMultiParcela = true;
    tool.FByZeroParcela = true;
    tool.FByDeviation = true;
    tool.DoIt();
    auto* oe = As<TEntity>(tool.GetOutput());
    EXPECT_EQ(names(oe), (std::vector<std::string>{"Multi Parcela", "Deviation"}));
    EXPECT_EQ(names(child(oe, "Multi Parcela")), std::vector<std::string>{"2"});
    EXPECT_EQ(names(child(oe, "Deviation")), std::vector<std::string>{"3"});
    EXPECT_EQ(deviating->FKVAL_P, 1); // flagged only with the reset
  }
  {
    TFindSKPInParcelModel tool;
    tool.SetInput(&model);
    tool.FByZeroParcela = true;
    tool.FByMultiArea = true;
    tool.FByDeviation = true;
    tool.FReset_KVALP_Vymera = true;
    divided->AddGeometry(box(200, 0, 10, 10)); // now drawn as two areas
    model.SetUpdateAll(true);
    tool.DoIt();
    auto* oe = As<TEntity>(tool.GetOutput());
    EXPECT_EQ(names(child(oe, "Zero Parcela")), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(names(child(oe, "Multi")), std::vector<std::string>{"1"});
    // Flagged groups are not tested again: only group 3 deviates.
    EXPECT_EQ(names(child(oe, "Deviation")), std::vector<std::string>{"3"});
    EXPECT_EQ(divided->FKVAL_P, 4);
    EXPECT_EQ(divided->GetVymera(), 0);
    EXPECT_EQ(deviating->FKVAL_P, 4);
    EXPECT_DOUBLE_EQ(deviating->GetVymera(), 0.5); // recomputed from its parcel, kept
    EXPECT_EQ(fine->FKVAL_P, 1);
    EXPECT_DOUBLE_EQ(fine->GetVymera(), 0.4);
  }
}

TEST_F(GroupLevellingTest, ResetSumsPartsWithoutParcelAreasAndOwnPartsWithParZar) {
  Tgis_SkupinaParcel* g = Group(1, box(0, 0, 100, 40), 9);
  Tgis_Parcela* p = Parcel(g, 10, 0.4, box(0, 0, 50, 40));
  As<Tgis_ParcelaCast>(p->At(0))->SetVymera(0.25);
  // A part of another parcel that the group holds itself.
  Tgis_SkupinaParcel* other = Group(2, box(0, 100, 10, 10), 0);
  Tgis_Parcela* q = Parcel(other, 11, 0.3, box(50, 0, 50, 40));
  Tgis_ParcelaCast* ownPart = q->CreateParCast();
  ownPart->SetVymera(0.07);
  ownPart->SetSkupinaParcel(g);
  ASSERT_FALSE(g->GetNoParcast());
  for (bool parts : {false, true})
    for (bool parZar : {false, true}) {
      SCOPED_TRACE(std::to_string(parts) + std::to_string(parZar));
      ownPart->FParZar = parZar;
      TFindSKPInParcelModel tool;
      tool.SetInput(&model);
      tool.FReset_KVALP_Vymera = true;
      tool.FDontUsePARVYM = parts;
      tool.DoIt();
      EXPECT_NEAR(g->GetVymera(), (parts ? 0.25 : 0.4) + (parZar ? 0.07 : 0), 1e-12);
      EXPECT_EQ(g->FKVAL_P, 1);
    }
}

TEST_F(GroupLevellingTest, NoGroupsLeaveAnEmptyOutput) {
  TFindSKPInParcelModel tool;
  tool.SetInput(&model);
  tool.FByZeroParcela = tool.FByMultiArea = tool.FByDeviation = true;
  tool.DoIt();
  auto* oe = As<TEntity>(tool.GetOutput());
  ASSERT_NE(oe, nullptr);
  EXPECT_EQ(oe->GetName(), "SKP");
  EXPECT_EQ(oe->Count(), 0);
}

} // namespace
} // namespace kuv
