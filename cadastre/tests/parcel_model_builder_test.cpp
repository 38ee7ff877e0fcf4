// The parcel model built from layers: kinds by group number, parcel numbers in one text,
// register kinds as codes and texts, owners and managers, official areas summed, the area-code
// property exchanged, the lines copied, and the builds that stop early.
#include "cadastre/parcel_model_builder.h"

#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "forest/register_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/property_sets.h"
#include "model/register_classes.h"
#include "model/typed_values.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace kuv {
namespace {

using BuilderAttributes = std::map<std::string, std::string>;

// Each test sets the property names it needs, adds features under ARE, calls CreateModel and then
// reads the results from model, owners, managers and target. The source tree has two named
// branches, ARE with the areas and LIN with the lines. LIN is there even for tests that ignore
// lines, because a build that finds no line layer stops with error 1.
class ParcelModelBuilderTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterForestClasses();
    RegisterCadastreClasses();
    data = new TOwnerEntity;
    builder->SetData(data);
    auto* are = new TOwnerEntity;
    are->SetName("ARE");
    data->AddElement(are);
    areas = new TAreaCollection;
    are->AddElement(areas);
    auto* lin = new TOwnerEntity;
    lin->SetName("LIN");
    data->AddElement(lin);
    lines = new TPolyLineCollection;
    lin->AddElement(lines);
    builder->SetParcelModel(&model);
    builder->SetMajitele(&owners);
    builder->SetOLHs(&managers);
    builder->SetAreasLayer(&target);
    // A feature's group decides what it becomes: 3 a parcel part, 1 an area, 2 a parcel group. A
    // feature with another number, such as 9, is skipped.
    builder->FParcelaGroup = 3;
    builder->FKatastrGroup = 1;
    builder->FSkupinaParcelGroup = 2;
    builder->FKatastrPropertyName = "KU";
    builder->FSkupinaParcelPropertyName = "SKP";
    builder->FParcisPropertyName = "PAR";
    // PAR then carries both numbers in one text, so "125/3" gives parcel 125 with subnumber 3.
    builder->FParcisPodInOne = true;
    // The transfer list pairs the source property VYM with the element property Vymera. Without
    // this entry the parcels keep area 0 and the target layer stays empty.
    builder->GetTransferModel()->AddNameString("VYM", "Vymera");
  }
  // Emptying the model here happens while target, owners and managers still exist; they are
  // declared after model, so they would be destroyed before it.
  void TearDown() override { model.FreeAll(); }
  // An imported area feature (its group is its kind) with free attributes.
  TPropertyGeometryElement* feature(int32_t group, const BuilderAttributes& values) {
    auto* f = new TDiredAreaElement;
    f->SetGroup(group);
    auto* ring = new TAreaElement;
    // The count is read before the new feature is added, so the squares, 10 wide, stand 20 apart
    // and never touch: the first spans 0 to 10, the second 20 to 30.
    double x = areas->Count() * 20;
    for (auto [dx, dy] : {std::pair{0.0, 0.0}, {0.0, 10.0}, {10.0, 10.0}, {10.0, 0.0}})
      ring->AddXY(x + dx, dy);
    f->SetGeometry(ring);
    auto* set = new TDynamicProperties;
    for (const auto& [name, value] : values) set->SetPropertyStringByName(name, value);
    f->SetProperties(set);
    areas->AddElement(f);
    return f;
  }
  // Looks only in area 690, which the features here use as their area code. A missing area and a
  // missing parcel both give null, so a test that expects a parcel should check the result before
  // using it.
  Tgis_Parcela* parcel(int32_t parcis, int32_t parpod) {
    Tgis_Katastr* area = model.GetKatastrCislo(690);
    return area ? area->GetParcelaCislo(parcis, parpod, -1) : nullptr;
  }
  std::unique_ptr<TCreateParcelModel> builder = std::make_unique<TCreateParcelModel>();
  TOwnerEntity* data = nullptr;
  TAreaCollection* areas = nullptr;
  TPolyLineCollection* lines = nullptr;
  Tgis_ParcelModel model;
  Tgis_Majitele owners;
  TGis_OLHs managers;
  TAreaCollection target;
};

// The number before the slash and the one after it are read separately. Trailing letters and
// surrounding spaces are ignored, and a leading S makes the parcel number negative. Text that does
// not start as a number gives 0 and 0, and a subnumber too large for 32 bits gives 0 while the
// parcel number is kept.
TEST_F(ParcelModelBuilderTest, ParcelNumbersInOneText) {
  const struct {
    const char* text;
    int32_t parcis, parpod;
  } cases[] = {{"125/3", 125, 3},   {"125/3a", 125, 3},
               {"S125/3", -125, 3}, {"125", 125, 0},
               {" 7 / 12", 7, 12},  {"x/y", 0, 0},
               {"", 0, 0},          {"st.5", 0, 0},
               {"-4/1", -4, 1},     {"125/99999999999", 125, 0}};
  for (const auto& c : cases) {
    // Starting from -9 shows that both outputs are written even for empty or unreadable text; a
    // result left untouched would fail against the expected 0.
    int32_t parcis = -9, parpod = -9;
    SplitParcelNumberText(c.text, parcis, parpod);
    EXPECT_EQ(parcis, c.parcis) << c.text;
    EXPECT_EQ(parpod, c.parpod) << c.text;
  }
}

TEST_F(ParcelModelBuilderTest, AreasGroupsParcelsOwnersAndOfficialAreas) {
  builder->FVlastnikPropertyName = "VL";
  builder->FOLHPropertyName = "OLH";
  builder->FOLH_PR_TITPropertyName = "TIT";
  feature(1, {{"KU", "690"}});
  feature(2, {{"KU", "690"}, {"SKP", "4"}});
  feature(3, {{"KU", "690"},
              {"SKP", "4"},
              {"PAR", "125/3"},
              {"VYM", "100"},
              {"VL", "1234"},
              {"OLH", "L1"},
              {"TIT", "Ing."}});
  // The second part of 125/3 repeats the area 100, which is taken as the parcel's total, so the
  // sum stays 100. Parcel 126 has parts of 100 and 50, which differ, so they add up to 150.
  feature(3, {{"KU", "690"}, {"SKP", "4"}, {"PAR", "125/3"}, {"VYM", "100"}, {"VL", "0"}});
  feature(3, {{"KU", "690"}, {"SKP", "5"}, {"PAR", "126"}, {"VYM", "100"}, {"OLH", "0"}});
  feature(3, {{"KU", "690"}, {"SKP", "5"}, {"PAR", "126"}, {"VYM", "50"}});
  feature(9, {{"KU", "690"}, {"PAR", "999"}}); // no kind: skipped
  builder->CreateModel();
  EXPECT_EQ(builder->GetError(), 0);
  Tgis_Katastr* area = model.GetKatastrCislo(690);
  ASSERT_NE(area, nullptr);
  EXPECT_FALSE(area->GetNoGeometry());
  Tgis_Parcela* p125 = parcel(125, 3);
  Tgis_Parcela* p126 = parcel(126, 0);
  ASSERT_NE(p125, nullptr);
  ASSERT_NE(p126, nullptr);
  EXPECT_EQ(parcel(999, 0), nullptr);
  EXPECT_EQ(p125->PartCount(), 2);
  EXPECT_DOUBLE_EQ(p125->GetVymera(), 100); // a part repeating the total adds nothing
  EXPECT_DOUBLE_EQ(p126->GetVymera(), 150);
  EXPECT_EQ(p125->GetSKUPAR_CIS(), 4);
  EXPECT_EQ(p126->GetSKUPAR_CIS(), 5);
  auto* first = As<Tgis_ParcelaCast>(p125->At(0));
  auto* second = As<Tgis_ParcelaCast>(p125->At(1));
  EXPECT_TRUE(first->FParZar);
  EXPECT_EQ(first->GetVlastnik(), "1234");
  EXPECT_EQ(second->GetMajitel(), nullptr); // "0" names nobody
  EXPECT_EQ(first->GetOLH_PR_TIT(), "Ing.");
  // Only "1234" counts as an owner and only "L1" as a manager; the "0" values create no entry in
  // either list.
  EXPECT_EQ(owners.Count(), 1);
  EXPECT_EQ(managers.Count(), 1);
  // Every built element lands once in the areas layer: the area, the group of
  // the group feature and the four parts.
  EXPECT_EQ(target.Count(), 6);
  EXPECT_EQ(builder->FStavebniParcelaValue, 1);
}

// The same builder runs twice, first with numeric kinds and then with texts. Code 4 makes the
// parcel number negative and sets FPK, 7 sets FPK on the parcel and FGP on its part, and 2 sets
// neither flag.
TEST_F(ParcelModelBuilderTest, RegisterKindsAsCodesAndAsTexts) {
  builder->FPARSKUKNPropertyName = "KIND";
  feature(3, {{"KU", "690"}, {"PAR", "125/2"}, {"KIND", "4"}});
  feature(3, {{"KU", "690"}, {"PAR", "130"}, {"KIND", "7"}});
  feature(3, {{"KU", "690"}, {"PAR", "140"}, {"KIND", "2"}});
  builder->CreateModel();
  // The source text was "125/2"; code 4 alone turned the number into -125, so the parcel has to be
  // looked up by the negative number.
  Tgis_Parcela* building = parcel(-125, 2);
  ASSERT_NE(building, nullptr);
  EXPECT_TRUE(building->FPK);
  auto* part = As<Tgis_ParcelaCast>(building->At(0));
  EXPECT_EQ(part->FPKCIS, -125);
  EXPECT_EQ(part->FPKPOD, 2);
  Tgis_Parcela* gp = parcel(130, 0);
  ASSERT_NE(gp, nullptr);
  EXPECT_TRUE(gp->FPK);
  EXPECT_TRUE(As<Tgis_ParcelaCast>(gp->At(0))->FGP);
  EXPECT_FALSE(parcel(140, 0)->FPK);

  // Both the model and the source features are emptied, so the second build sees only the three
  // new features. The builder keeps its other settings, including the KIND property name.
  model.FreeAll();
  areas->FreeAll();
  builder->SetPropertyStringByName("PARSKUKNasText", "True");
  EXPECT_EQ(builder->FPKText, "PK");
  EXPECT_EQ(builder->FGPText, "GP");
  feature(3, {{"KU", "690"}, {"PAR", "1"}, {"KIND", "gp"}});
  feature(3, {{"KU", "690"}, {"PAR", "2"}, {"KIND", "pk"}});
  feature(3, {{"KU", "690"}, {"PAR", "3"}, {"KIND", "kn"}});
  builder->CreateModel();
  // The features write the kinds in lower case while the builder holds "PK" and "GP", so the
  // comparison ignores case. "gp" sets both flags, "pk" only the first.
  const struct {
    int32_t number;
    bool pk, gp;
  } texts[] = {{1, true, true}, {2, true, false}, {3, false, false}};
  for (const auto& t : texts) {
    Tgis_Parcela* p = parcel(t.number, 0);
    ASSERT_NE(p, nullptr) << t.number;
    EXPECT_EQ(p->FPK, t.pk) << t.number;
    EXPECT_EQ(As<Tgis_ParcelaCast>(p->At(0))->FGP, t.gp) << t.number;
  }
}

TEST_F(ParcelModelBuilderTest, AreaCodeFromTheOtherPropertyWhenTheFirstReadsZero) {
  builder->FKatastrPropertyName1 = "KU2";
  feature(3, {{"KU", "0"}, {"KU2", "690"}, {"PAR", "1"}});
  // This feature has a usable code 5 in KU, yet it must land in 690: the exchange caused by the
  // first feature stays in force for those after it.
  feature(3, {{"KU", "5"}, {"KU2", "690"}, {"PAR", "2"}});
  builder->CreateModel();
  EXPECT_EQ(builder->FKatastrPropertyName, "KU2");
  EXPECT_EQ(builder->FKatastrPropertyName1, "KU");
  EXPECT_NE(parcel(2, 0), nullptr);
  EXPECT_EQ(model.GetKatastrCislo(5), nullptr);
}

TEST_F(ParcelModelBuilderTest, WithoutTransferListTheElementsStayOutOfTheLayer) {
  // An empty transfer list does not stop the build. The parcel and its geometry are still made,
  // but VYM is not carried over and no element reaches the target layer.
  builder->GetTransferModel()->FreeAll();
  feature(3, {{"KU", "690"}, {"PAR", "1"}, {"VYM", "5"}});
  builder->CreateModel();
  ASSERT_NE(parcel(1, 0), nullptr);
  EXPECT_FALSE(As<Tgis_ParcelaCast>(parcel(1, 0)->At(0))->GetNoGeometry());
  EXPECT_DOUBLE_EQ(parcel(1, 0)->GetVymera(), 0);
  EXPECT_EQ(target.Count(), 0);
}

TEST_F(ParcelModelBuilderTest, LinesCopiedOrTheBuildStops) {
  TPolyLineCollection copied;
  builder->SetLinesLayer(&copied);
  auto* line = new TGeometryElement;
  auto* poly = new TPolyLineElement;
  poly->AddXY(0, 0);
  poly->AddXY(5, 5);
  line->SetGeometry(poly);
  lines->AddElement(line);
  feature(3, {{"KU", "690"}, {"PAR", "1"}});
  builder->CreateModel();
  EXPECT_EQ(builder->GetError(), 0);
  EXPECT_EQ(copied.Count(), 1);

  // As DireD lines carrying the source geometry.
  TPolyLineCollection dired;
  builder->SetLinesLayer(&dired);
  builder->FChangeLinesToDired = true;
  builder->CreateModel();
  ASSERT_EQ(dired.Count(), 1);
  EXPECT_NE(dired.At(0), line);
  // The pointers are compared, so the DireD line is a new element around the very same geometry
  // object, not around a copy.
  EXPECT_EQ(As<TGeometryElement>(dired.At(0))->GetGeometry(), poly);

  // Without a line layer nothing is built.
  model.FreeAll();
  // LIN itself stays in the tree and loses only its content, which includes the collection that
  // lines points to, so the rest of the test does not touch lines.
  As<TEntity>(data->FindElementName("LIN"))->FreeAll();
  builder->CreateModel();
  EXPECT_EQ(builder->GetError(), 1);
  EXPECT_EQ(model.Count(), 0);
  // With this switch the missing line layer is no longer an error. The area feature added earlier
  // is still in the source, so the build yields one area, and the error code goes back to 0.
  builder->FFindLinesInAreas = true;
  builder->CreateModel();
  EXPECT_EQ(builder->GetError(), 0);
  EXPECT_EQ(model.Count(), 1);
  copied.FreeAll();
  dired.FreeAll();
}

} // namespace
} // namespace kuv
