// The parcel-group selector: hits through the group's own geometry or its parts, areas without
// groups, the group kept between runs, and the model found in "Data".
#include "cadastre/parcel_model.h"

#include "cadastre/register_classes.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// Builds a small cadastre in memory and runs a TParcelModelSelector over single points, checking
// which group, parcel, part and area it reports. The fixture holds one area of 100 by 100 with two
// groups, each with one parcel and one part. Because a selector keeps its last result between
// runs, the order of the runs inside a test matters. Shapes are squares given by their lower left
// corner and size, so a hit can be checked by comparing coordinates.
TAreaElement* selectorSquare(double x, double y, double size) {
  auto* ring = new TAreaElement;
  for (auto [dx, dy] : {std::pair{0.0, 0.0}, {size, 0.0}, {size, size}, {0.0, size}})
    ring->AddXY(x + dx, y + dy);
  return ring;
}

class ParcelSelectorTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterCadastreClasses();
    area = model.CreateKatastrCislo(1);
    area->AddGeometry(selectorSquare(0, 0, 100));
    // The Create calls on the model name no parent and build under what was made just before:
    // parcel 5 and its part land in group 1, parcel 6 and its part in group 2. Reordering them
    // would move the parts between groups.
    group = model.CreateSkupinaParcelCislo(1);
    model.CreateParcelaCislo(5, 0, 0);
    part = model.CreateParCast();
    part->AddGeometry(selectorSquare(10, 10, 10));
    other = model.CreateSkupinaParcelCislo(2);
    model.CreateParcelaCislo(6, 0, 0);
    otherPart = model.CreateParCast();
    otherPart->AddGeometry(selectorSquare(50, 50, 10));
    model.SetUpdateAll(true);
    selector.SetParcelModel(&model);
  }
  // Nothing is reset here, so the group, part and area found by one call are still set when the
  // next one starts.
  void at(double x, double y) {
    selector.SetX(x);
    selector.SetY(y);
    selector.DoIt();
  }
  Tgis_ParcelModel model;
  TParcelModelSelector selector;
  Tgis_Katastr* area = nullptr;
  Tgis_SkupinaParcel* group = nullptr;
  Tgis_SkupinaParcel* other = nullptr;
  Tgis_ParcelaCast* part = nullptr;
  Tgis_ParcelaCast* otherPart = nullptr;
};

TEST_F(ParcelSelectorTest, GroupsHitThroughTheirParts) {
  at(15, 15);
  EXPECT_EQ(selector.GetOutput(), group);
  EXPECT_EQ(selector.GetActualSkupinaParcel(), group);
  EXPECT_EQ(selector.GetActualParCast(), part);
  EXPECT_EQ(selector.GetActualParcela(), part->GetParcela());
  EXPECT_EQ(selector.GetActualKatastr(), area);
  at(55, 55);
  EXPECT_EQ(selector.GetOutput(), other);
  at(80, 80); // inside the area only
  EXPECT_EQ(selector.GetOutput(), nullptr);
  EXPECT_EQ(selector.GetActualKatastr(), area);
  at(500, 500);
  EXPECT_EQ(selector.GetActualKatastr(), nullptr);
}

TEST_F(ParcelSelectorTest, OwnGeometryDecidesUnlessSelectingByParcels) {
  // Its own geometry misses (15, 15) although its part lies there.
  group->AddGeometry(selectorSquare(30, 30, 5));
  model.SetUpdateAll(true);
  // The point lies in the part's square (10 to 20) but outside the group's own (30 to 35), and the
  // group's own geometry alone decides.
  at(15, 15);
  EXPECT_EQ(selector.GetOutput(), nullptr);
  at(31, 31);
  EXPECT_EQ(selector.GetOutput(), group);
  EXPECT_EQ(selector.GetActualParCast(), nullptr);
  selector.SetPropertyStringByName("SelectByParcely", "True");
  // Drops the group kept from (31, 31), so the hit at (15, 15) has to come from a fresh search.
  selector.SetActualSkupinaParcel(nullptr);
  at(15, 15);
  EXPECT_EQ(selector.GetOutput(), group);
  at(31, 31);
  EXPECT_EQ(selector.GetOutput(), nullptr);
  // A group without parcels and parts is never hit.
  Tgis_SkupinaParcel* empty = area->CreateSkupinaParcelCislo(3);
  empty->AddGeometry(selectorSquare(70, 70, 5));
  EXPECT_FALSE(selector.TestForXY(empty));
}

TEST_F(ParcelSelectorTest, PartsHeldByTheGroupDirectlyAndTheGroupKept) {
  Tgis_Parcela* shared = area->CreateParcelaCislo(9, 0, 0, group);
  Tgis_ParcelaCast* a = shared->CreateParCast();
  Tgis_ParcelaCast* b = shared->CreateParCast();
  a->AddGeometry(selectorSquare(30, 10, 5));
  b->AddGeometry(selectorSquare(70, 10, 5));
  // The part's own group now differs from that of its parcel, which was made under group 1; the
  // selector must report the part's.
  b->SetSkupinaParcel(other);
  model.SetUpdateAll(true);
  at(72, 12);
  EXPECT_EQ(selector.GetOutput(), other);
  EXPECT_EQ(selector.GetActualParCast(), b);
  EXPECT_EQ(selector.GetActualParcela(), shared);
  // A second run inside the same group answers without searching.
  selector.SetActualKatastr(nullptr);
  at(71, 11);
  EXPECT_EQ(selector.GetOutput(), other);
  // The area cleared above is still null, although a search at (71, 11) would have set it again.
  EXPECT_EQ(selector.GetActualKatastr(), nullptr);
}

TEST_F(ParcelSelectorTest, AreaWithoutGroupsGivesThePartOnly) {
  Tgis_Katastr* plain = model.CreateKatastrCislo(2);
  model.CreateParcelaCislo(1, 0, 0);
  Tgis_ParcelaCast* loose = model.CreateParCast();
  loose->AddGeometry(selectorSquare(200, 0, 10));
  model.SetUpdateAll(true);
  // Area 2 has no geometry of its own, so it can only be reached through its part, which spans 200
  // to 210.
  at(205, 5);
  EXPECT_EQ(selector.GetActualParCast(), loose);
  EXPECT_EQ(selector.GetActualParcela(), nullptr);
  EXPECT_EQ(selector.GetOutput(), nullptr);
  EXPECT_EQ(selector.GetActualKatastr(), plain);
}

TEST_F(ParcelSelectorTest, WithoutAModelNothingChanges) {
  TParcelModelSelector lonely; // no world "Data": no model
  EXPECT_EQ(lonely.GetParcelModel(), nullptr);
  // Set beforehand to show that a run without a model leaves the earlier result alone instead of
  // clearing it.
  lonely.SetActualKatastr(area);
  lonely.SetX(15);
  lonely.SetY(15);
  lonely.DoIt();
  EXPECT_EQ(lonely.GetActualKatastr(), area);
  EXPECT_EQ(lonely.GetOutput(), nullptr);
}

} // namespace
} // namespace kuv
