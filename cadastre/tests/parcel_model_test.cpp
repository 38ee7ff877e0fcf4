// The parcel model's navigator, the parcel and part values, and the frame selector.
#include "cadastre/parcel_model.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/register_classes.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

namespace kuv {
namespace {

// Checks the model as a navigator: it keeps a current area, group, parcel and part, and lookups,
// creations and property writes by name move them. Selecting another area or a parcel clears what
// was current below it, so the order of calls decides what a later call sees. The selector keeps
// current items of its own and finds the part under a point once the extents are computed. Each
// test starts with an empty model, after the element classes have been registered.
class ParcelModelTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterCadastreClasses();
  }
  Tgis_ParcelModel model;
};

TEST_F(ParcelModelTest, ChainMovesAndClearsBelow) {
  EXPECT_EQ(model.CreateParcelaCislo(1, 0, 0), nullptr); // no current area
  EXPECT_EQ(model.CreateParCast(), nullptr);
  // The setter only selects. Area 690 does not exist yet and is not made, and -1 reads as no
  // current area.
  model.SetKatastr_Cislo(690);
  EXPECT_EQ(model.GetKatastr_Cislo(), -1); // AutoCreate is off
  auto* area = As<Tgis_Katastr>(model.CreateKatastrCislo(690));
  ASSERT_NE(area, nullptr);
  auto* parcel = As<Tgis_Parcela>(model.CreateParcelaCislo(125, 3, 0));
  auto* first = As<Tgis_ParcelaCast>(model.CreateParCast());
  // This call adds a part each time, whereas the numbered Create calls first look for a match.
  auto* second = As<Tgis_ParcelaCast>(model.CreateParCast());
  EXPECT_EQ(model.GetActualParCast(), second);
  EXPECT_EQ(model.CreateParcelaCislo(125, 3, 0), parcel); // found again
  // Selecting a parcel clears the current part even if that parcel was current before. An area
  // differs: selecting 690 again further down keeps its parcel.
  EXPECT_EQ(model.GetActualParCast(), nullptr);
  EXPECT_EQ(model.GetParcelaCislo(125, 3, 5), nullptr); // another former area
  // A failed lookup does not leave the old parcel selected.
  EXPECT_EQ(model.GetActualParcela(), nullptr);
  EXPECT_EQ(model.GetParcelaCislo(125, 3, -1), parcel); // any former area
  EXPECT_EQ(model.CreateKatastrCislo(690), area);
  EXPECT_EQ(model.GetActualParcela(), parcel); // the same area keeps the chain
  model.CreateKatastrCislo(700);
  EXPECT_EQ(model.GetActualParcela(), nullptr);
  EXPECT_EQ(parcel->GetName(), "125/3");
  // Parts are numbered from 1 within their parcel, and the number follows the parcel name after a
  // dot.
  EXPECT_EQ(first->GetName(), "125/3.1");
  EXPECT_EQ(second->GetName(), "125/3.2");
  EXPECT_EQ(second->GetKU_KOD(), 690);
  Tgis_ParcelaCast loose;
  // Outside a parcel there is nothing to derive a name or an area code from, hence the question
  // mark and -1.
  EXPECT_EQ(loose.GetName(), "?");
  EXPECT_EQ(loose.GetKU_KOD(), -1);
}

TEST_F(ParcelModelTest, PartValuesOfTheParcelAndFlagTexts) {
  model.CreateKatastrCislo(1);
  auto* parcel = As<Tgis_Parcela>(model.CreateParcelaCislo(-48, 2, 0));
  auto* part = As<Tgis_ParcelaCast>(model.CreateParCast());
  // These values belong to the parcel: written through the part, they land in the fields of its
  // parcel.
  part->SetPropertyStringByName("LV", "77");
  part->SetPropertyStringByName("Kultura", "10");
  EXPECT_EQ(parcel->FLV, 77);
  EXPECT_EQ(parcel->FKultura, 10);
  const struct {
    const char* text;
    bool flag;
  } cases[] = {{"ano", true}, {"", true}, {"NE", false}, {"A", true}, {"x", false}};
  for (const auto& c : cases) {
    // PUPFL goes through to the parcel, PUPFLc stays on the part. Both read ano and A as yes, NE
    // and x as no, and PUPFL comes back as ANO or NE whatever was written.
    part->SetPropertyStringByName("PUPFL_Text", c.text);
    part->SetPropertyStringByName("PUPFLc_Text", c.text);
    EXPECT_EQ(parcel->FPUPFL, c.flag) << c.text;
    EXPECT_EQ(part->FPUPFLc, c.flag) << c.text;
    EXPECT_EQ(part->GetPropertyStringByName("PUPFL_Text"), c.flag ? "ANO" : "NE");
  }
  // The text uses a decimal comma, so 1,5 becomes 1.5.
  parcel->SetPropertyStringByName("Vymera", "1,5");
  EXPECT_DOUBLE_EQ(parcel->FVymera, 1.5);
  parcel->SetName("12 / 4");
  EXPECT_EQ(parcel->GetName(), "12/4");
}

TEST_F(ParcelModelTest, SelectorFindsThePartUnderThePoint) {
  auto* area = As<Tgis_Katastr>(model.CreateKatastrCislo(1));
  model.CreateParcelaCislo(5, 0, 0);
  auto* part = As<Tgis_ParcelaCast>(model.CreateParCast());
  auto* ring = new TAreaElement;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}})
    ring->AddXY(x, y);
  part->AddGeometry(ring);
  model.SetUpdateAll(false); // any value recomputes
  double x1, y1, x2, y2;
  area->GetExtent(x1, y1, x2, y2);
  EXPECT_DOUBLE_EQ(x2, 10);
  TParcelModelSelector selector;
  selector.SetParcelModel(&model);
  selector.SetX(5);
  selector.SetY(5);
  selector.DoIt();
  EXPECT_EQ(selector.GetActualParCast(), part);
  EXPECT_EQ(selector.GetActualKatastr(), area);
  // Finding a part does not fill in the selector's parcel; only the part and the area are set.
  EXPECT_EQ(selector.GetActualParcela(), nullptr);
  selector.SetX(50);
  // 50 lies beyond the ring, which ends at 10, and the second run clears the part found by the
  // first.
  selector.DoIt();
  EXPECT_EQ(selector.GetActualParCast(), nullptr);
}

TEST_F(ParcelModelTest, ParcelNumberTextsSelectAndRead) {
  model.CreateKatastrCislo(1);
  auto* p690 = model.CreateParcelaCislo(125, 3, 690);
  auto* p0 = model.CreateParcelaCislo(125, 3, 0);
  auto* plain = model.CreateParcelaCislo(125, 0, 5);
  auto* zero = model.CreateParcelaCislo(0, 3, 0);
  // The form is number/subnumber\former area. Without a readable former area any will do, so 125/3
  // and 125/3\z give p690, which was made first. An unreadable number or subnumber counts as 0:
  // x/3 finds 0/3, and 125/y\690 finds plain although its former area is 5. No 125/3 has former
  // area 7, so the last text selects nothing.
  const struct {
    const char* text;
    Tgis_Parcela* selected;
  } cases[] = {{"125/3\\690", p690}, {"125/3\\0", p0},    {"125/3", p690},
               {"125", plain},       {"x/3", zero},       {"125/y\\690", plain},
               {"125/3\\z", p690},   {" 125 / 3 ", p690}, {"125/3\\7", nullptr}};
  for (const auto& c : cases) {
    // Cleared before each case, so a selection left from the one before cannot pass for a match.
    model.SetActualParcela(nullptr);
    model.SetPropertyStringByName("Parcela_CisloPodlomeni", c.text);
    EXPECT_EQ(model.GetActualParcela(), c.selected) << c.text;
  }
  model.SetActualParcela(plain);
  // Unlike the parcel's name, this text writes out a subnumber of 0. The former area, here 5, is
  // left out.
  EXPECT_EQ(model.GetPropertyStringByName("Parcela_CisloPodlomeni"), "125/0");
  model.SetActualParcela(nullptr);
  EXPECT_EQ(model.GetParcela_CisloPodlomeni(), "");
  // With AutoCreate a missing parcel is made; the part text never creates.
  model.SetAutoCreate(true);
  // This splits into number -48, subnumber 2 and former area 7, and the new parcel takes all
  // three.
  model.SetPropertyStringByName("Parcela_CisloPodlomeni", "-48/2\\7");
  ASSERT_NE(model.GetActualParcela(), nullptr);
  EXPECT_EQ(model.GetParcela_CisloPodlomeni(), "-48/2");
  EXPECT_EQ(model.GetActualParcela()->GetKATUZE_KOD_PUV(), 7);
  model.SetPropertyStringByName("ParCastPK_CisloPodlomeni", "5/1");
  EXPECT_EQ(model.GetActualParCast(), nullptr);
  // Once part 5/1 exists, the text that found nothing above selects it, spaces included.
  model.CreateParCastPKCislo(5, 1);
  model.SetActualParCast(nullptr);
  model.SetPropertyStringByName("ParCastPK_CisloPodlomeni", " 5 / 1");
  ASSERT_NE(model.GetActualParCast(), nullptr);
  EXPECT_EQ(model.GetParCastPK_CisloPodlomeni(), "5/1");
}

TEST_F(ParcelModelTest, AreaAndGroupNumbersWithAndWithoutAutoCreate) {
  model.SetPropertyIntByName("Katastr_Cislo", 690);
  EXPECT_EQ(model.GetPropertyIntByName("Katastr_Cislo"), -1);
  // The write of 690 that left no current area above makes the area once this is on.
  model.SetPropertyStringByName("AutoCreate", "True");
  model.SetPropertyIntByName("Katastr_Cislo", 690);
  EXPECT_EQ(model.GetPropertyIntByName("Katastr_Cislo"), 690);
  model.SetPropertyIntByName("SkupinaParcel_Cislo", 4);
  Tgis_SkupinaParcel* group = model.GetActualSkupinaParcel();
  ASSERT_NE(group, nullptr);
  group->FComment = "Hora";
  EXPECT_EQ(model.GetSkupinaParcel_Comment(), "Hora");
  model.SetPropertyStringByName("SkupinaParcel_Comment", "nic"); // never creates
  // The failed search also drops the group that was selected.
  EXPECT_EQ(model.GetActualSkupinaParcel(), nullptr);
  EXPECT_EQ(model.GetSkupinaParcel_Cislo(), -1);
  // The comment is compared without regard to case: HORA finds Hora.
  model.SetPropertyStringByName("SkupinaParcel_Comment", "HORA");
  EXPECT_EQ(model.GetActualSkupinaParcel(), group);
  model.SetAutoCreate(false);
  model.SetSkupinaParcel_Cislo(9);
  EXPECT_EQ(model.GetActualSkupinaParcel(), nullptr);
}

TEST_F(ParcelModelTest, FindingAParcelSetsItsGroupCreatingKeepsTheCurrentOne) {
  model.CreateKatastrCislo(1);
  Tgis_SkupinaParcel* g1 = model.CreateSkupinaParcelCislo(1);
  Tgis_Parcela* inG1 = model.CreateParcelaCislo(5, 0, 0); // joins the current group
  EXPECT_EQ(inG1->GetSkupinaParcel(), g1);
  Tgis_SkupinaParcel* g2 = model.CreateSkupinaParcelCislo(2);
  // The parcel exists, so the create call only selects it and does not move it into group 2.
  EXPECT_EQ(model.CreateParcelaCislo(5, 0, 0), inG1);
  EXPECT_EQ(model.GetActualSkupinaParcel(), g2); // still the group selected before
  EXPECT_EQ(inG1->GetSkupinaParcel(), g1);
  model.SetActualSkupinaParcel(nullptr);
  // The Get call, unlike the Create call above, switches the current group to the one the parcel
  // belongs to.
  EXPECT_EQ(model.GetParcelaCislo(5, 0, -1), inG1);
  EXPECT_EQ(model.GetActualSkupinaParcel(), g1);
  EXPECT_EQ(model.GetParcelaCislo(6, 0, -1), nullptr);
  // A lookup that finds nothing clears the group too.
  EXPECT_EQ(model.GetActualSkupinaParcel(), nullptr);
  model.FreeAll();
  EXPECT_EQ(model.Count(), 0);
  // Freeing the elements must also reset the current items, which would otherwise point to deleted
  // objects.
  EXPECT_EQ(model.GetActualKatastr(), nullptr);
}

TEST_F(ParcelModelTest, SortUpdateAllAndDisconnect) {
  model.CreateKatastrCislo(700);
  auto* area = model.CreateKatastrCislo(690);
  Tgis_SkupinaParcel* g5 = model.CreateSkupinaParcelCislo(5);
  model.CreateSkupinaParcelCislo(-1);
  model.SetActualSkupinaParcel(g5);
  for (auto [cis, pod] : {std::pair{3, 1}, {-5, 0}, {3, 0}}) {
    // Area and group are selected again in each pass, because a new parcel joins whichever group
    // is current.
    model.CreateKatastrCislo(690);
    model.SetActualSkupinaParcel(g5);
    model.CreateParcelaCislo(cis, pod, 0);
    auto* part = model.CreateParCast();
    auto* ring = new TAreaElement;
    // Each triangle is shifted by ten times the parcel number: parcel -5 starts at x = -50 and the
    // parcels numbered 3 end at 31, the limits checked below.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 1.0}, {1.0, 1.0}}) ring->AddXY(x + cis * 10, y);
    part->AddGeometry(ring);
  }
  model.SetPropertyStringByName("Sort", "False"); // any value sorts
  EXPECT_EQ(model.At(0)->GetName(), "690");
  auto names = [](TEntity* list) {
    std::string all;
    for (int i = 0; i < list->Count(); ++i) all += list->At(i)->GetName() + " ";
    return all;
  };
  // The order goes by signed number, then by subnumber. The area and the group have parcel lists
  // of their own, and one call sorts both.
  EXPECT_EQ(names(area->GetParcely()), "-5 3 3/1 ");
  EXPECT_EQ(names(g5->GetParcely()), "-5 3 3/1 ");
  EXPECT_EQ(names(area->GetSkupinyParcel()), "-1 5 ");
  EXPECT_EQ(area->GetParcelaCislo(3, 1, 0), g5->GetParcelaCislo(3, 1, 0));

  model.SetPropertyStringByName("UpdateAll", "False"); // any value recomputes
  double x1, y1, x2, y2;
  area->GetExtent(x1, y1, x2, y2);
  EXPECT_DOUBLE_EQ(x1, -50);
  EXPECT_DOUBLE_EQ(x2, 31);
  g5->GetExtent(x1, y1, x2, y2);
  EXPECT_DOUBLE_EQ(x2, 31);

  TOwnerEntity forest;
  auto* stand = new TOwnerEntity;
  forest.AddElement(stand);
  g5->SetNextPorost(stand);
  // Here the value counts, unlike with Sort and UpdateAll: False leaves the link to the stand, and
  // only True cuts it.
  model.SetPropertyStringByName("Disconnect", "False");
  EXPECT_TRUE(g5->GetForestConnected());
  model.SetPropertyStringByName("Disconnect", "True");
  EXPECT_FALSE(g5->GetForestConnected());
}

} // namespace
} // namespace kuv
