// The consistency check of a parcel model and its part layer: every kind of finding from a
// small model of its own, the numbering of groups, the sum records with their tolerances, the
// messages about the layer, and a clean model that gives nothing.
#include "cadastre/cadastre_elements.h"
#include "cadastre/parcel_group_checks.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "exchange/tests/cad_test_support.h"
#include "forest/register_classes.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "geometry/plane_geometry.h"
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kuv {
namespace {

// The sides are in metres while registered areas are in hectares, so rect(50, 20) is 1000 m² and
// matches a registered area of 0.1. The four corners are given once, without repeating the first.
TAreaElement* rect(double w, double h) {
  auto* ring = new TAreaElement;
  for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, h}, {w, h}, {w, 0.0}}) ring->AddXY(x, y);
  return ring;
}

// Returns the names in list order, so a test can compare a whole list at once. A null list, for
// instance from a failed cast, gives an empty result.
std::vector<std::string> names(TEntity* list) {
  std::vector<std::string> out;
  for (int i = 0; list && i < list->Count(); ++i) out.push_back(list->At(i)->GetName());
  return out;
}

using TListGetter = TRectEntity* (TKontrola_SKP::*)();

// Every list of the check, fillable or not.
const std::vector<TListGetter>& allLists() {
  using T = TKontrola_SKP;
  // GetEr_SKPPart, GetEr_SKPDETKvalp and GetEr_SKP_DETCheckSum have no case in the table of
  // findings below; they appear here so that the clean model covers them too. A new list of the
  // check has to be added by hand.
  static const std::vector<TListGetter> lists{
      &T::GetEr_EmptyKU,        &T::GetEr_KUNoPAR,          &T::GetEr_KUNoSKP,
      &T::GetEr_KUNumbering,    &T::GetEr_MultiPARCheckSum, &T::GetEr_PARNoKU,
      &T::GetEr_PARNoSKP,       &T::GetEr_EmptySKP,         &T::GetEr_SKPNoPar,
      &T::GetEr_SKPNoDET,       &T::GetEr_SKPParzar,        &T::GetEr_SKP_PARCheckSum,
      &T::GetEr_SKPKvalp,       &T::GetEr_SKP0Parzar,       &T::GetEr_SKP0Geometry,
      &T::GetEr_SKP0DET,        &T::GetEr_SKPPart,          &T::GetEr_SKPDETKvalp,
      &T::GetEr_SKP_DETCheckSum};
  return lists;
}

// Each test builds its own model and part layer, hands both to a TKontrola_SKP, calls DoIt and
// reads the findings through the list getters.
class ParcelModelCheckTest : public cadtest::CadImportTest {
protected:
  void SetUp() override {
    CadImportTest::SetUp();
    RegisterForestClasses();
    RegisterCadastreClasses();
  }
  // A parcel of the area (in the group when given) with one part in the layer.
  static Tgis_ParcelaCast* Part(TEntity& layer, Tgis_Katastr* k, Tgis_SkupinaParcel* g,
                                int32_t number, double vymera, bool parZar) {
    // Parcel and part get the same area, so their sums agree until a test changes one of them. A
    // null group leaves the parcel directly under its area. The part is also put into the layer,
    // so the check meets the same object from both sides.
    Tgis_Parcela* p = k->CreateParcelaCislo(number, 0, 0, g);
    p->SetVymera(vymera);
    Tgis_ParcelaCast* part = p->CreateParCast();
    part->SetVymera(vymera);
    part->FParZar = parZar;
    layer.AddElement(part);
    return part;
  }
  // A plain TOwnerEntity is enough to stand for a linked stand. It also keeps a group without
  // parcels from counting as empty.
  static void LinkStand(Tgis_SkupinaParcel* g) { g->SetNextPorost(new TOwnerEntity); }
};

// Each fillable list from a model made to produce it.
TEST_F(ParcelModelCheckTest, EveryFindingFromAModelOfItsOwn) {
  using T = TKontrola_SKP;
  using TBuild = std::function<TElement*(Tgis_ParcelModel&, TEntity&)>;
  struct Case {
    const char* list;
    TListGetter getter;
    TBuild build; // answers the element expected in the list
  };
  const std::vector<Case> cases{
      {"Prázdné KU!", &T::GetEr_EmptyKU,
       [](Tgis_ParcelModel& m, TEntity&) -> TElement* { return m.CreateKatastrCislo(1); }},
      {"KU bez PARcel!", &T::GetEr_KUNoPAR,
       [](Tgis_ParcelModel& m, TEntity&) -> TElement* {
         // The group keeps the area from being entirely empty, which would be the finding of the
         // case above.
         Tgis_Katastr* k = m.CreateKatastrCislo(1);
         k->CreateSkupinaParcelCislo(1);
         return k;
       }},
      {"KU bez SKP!", &T::GetEr_KUNoSKP,
       [](Tgis_ParcelModel& m, TEntity& layer) -> TElement* {
         // The area has no group at all, so the area is reported. In the "PAR bez SKP!" case a
         // group exists but the parcel is outside it, and there the part is reported.
         Tgis_Katastr* k = m.CreateKatastrCislo(1);
         Part(layer, k, nullptr, 5, 0.1, true);
         return k;
       }},
      {"Číslování SKP!", &T::GetEr_KUNumbering,
       [](Tgis_ParcelModel& m, TEntity& layer) -> TElement* {
         // A single group numbered 2 is enough, because numbering has to begin at 0 or 1.
         Tgis_Katastr* k = m.CreateKatastrCislo(1);
         Part(layer, k, k->CreateSkupinaParcelCislo(2), 5, 0.1, true);
         return k;
       }},
      {"MultiPAR SUM!", &T::GetEr_MultiPARCheckSum,
       [](Tgis_ParcelModel& m, TEntity& layer) -> TElement* {
         Tgis_Katastr* k = m.CreateKatastrCislo(1);
         Tgis_ParcelaCast* part = Part(layer, k, k->CreateSkupinaParcelCislo(1), 5, 0.1, true);
         // The parcel now says 0.2 ha while its only part has 0.1, far beyond the tolerance of
         // 0.00009.
         part->GetParcela()->SetVymera(0.2);
         return part; // held by the sum record
       }},
      {"PAR bez KU!", &T::GetEr_PARNoKU,
       [](Tgis_ParcelModel&, TEntity& layer) -> TElement* {
         auto* part = new Tgis_ParcelaCast; // of no parcel, so of no area
         layer.AddElement(part);
         return part;
       }},
      {"PAR bez SKP!", &T::GetEr_PARNoSKP,
       [](Tgis_ParcelModel& m, TEntity& layer) -> TElement* {
         Tgis_Katastr* k = m.CreateKatastrCislo(1);
         k->CreateSkupinaParcelCislo(1);
         return Part(layer, k, nullptr, 5, 0.1, true);
       }},
      {"Prázdná SKP!", &T::GetEr_EmptySKP,
       [](Tgis_ParcelModel& m, TEntity&) -> TElement* {
         return m.CreateKatastrCislo(1)->CreateSkupinaParcelCislo(1);
       }},
      {"SKP neobsahuje PARcely!", &T::GetEr_SKPNoPar,
       [](Tgis_ParcelModel& m, TEntity&) -> TElement* {
         // Without the stand this would be the empty group of the case above; with it, only the
         // parcels are missing.
         Tgis_SkupinaParcel* g = m.CreateKatastrCislo(1)->CreateSkupinaParcelCislo(1);
         LinkStand(g);
         return g;
       }},
      {"SKP nemá DET!", &T::GetEr_SKPNoDET,
       [](Tgis_ParcelModel& m, TEntity& layer) -> TElement* {
         Tgis_Katastr* k = m.CreateKatastrCislo(1);
         Tgis_SkupinaParcel* g = k->CreateSkupinaParcelCislo(1);
         Part(layer, k, g, 5, 0.1, true);
         return g;
       }},
      {"SKP obsahuje PARZAR NE!", &T::GetEr_SKPParzar,
       [](Tgis_ParcelModel& m, TEntity& layer) -> TElement* {
         Tgis_Katastr* k = m.CreateKatastrCislo(1);
         Tgis_SkupinaParcel* g = k->CreateSkupinaParcelCislo(1);
         Part(layer, k, g, 5, 0.1, true);
         // One part without ParZar is enough to report a group with a number other than 0, even
         // beside a part that has it.
         Part(layer, k, g, 6, 0.1, false);
         return g;
       }},
      {"SKP:PAR SUM!", &T::GetEr_SKP_PARCheckSum,
       [](Tgis_ParcelModel& m, TEntity& layer) -> TElement* {
         Tgis_Katastr* k = m.CreateKatastrCislo(1);
         Tgis_SkupinaParcel* g = k->CreateSkupinaParcelCislo(1);
         // The registered areas agree at 0.1 ha, so only the drawn ones can fail: 50 × 20 = 1000
         // m² for the group against 25 × 20 = 500 m² for its part.
         g->SetVymera(0.1);
         g->AddGeometry(rect(50, 20));
         Part(layer, k, g, 5, 0.1, true)->AddGeometry(rect(25, 20));
         return g;
       }},
      {"SKP Chybná KVAL_P!", &T::GetEr_SKPKvalp,
       [](Tgis_ParcelModel& m, TEntity& layer) -> TElement* {
         Tgis_Katastr* k = m.CreateKatastrCislo(1);
         Tgis_SkupinaParcel* g = k->CreateSkupinaParcelCislo(1);
         g->FKVAL_P = 1;
         Part(layer, k, g, 5, 0, true);
         return g;
       }},
      {"SKP0 obsahuje PARZAR ANO!", &T::GetEr_SKP0Parzar,
       [](Tgis_ParcelModel& m, TEntity& layer) -> TElement* {
         // Group 0 turns the rules round: its parts must not have ParZar, and it must have neither
         // geometry nor stands.
         Tgis_Katastr* k = m.CreateKatastrCislo(1);
         Tgis_SkupinaParcel* g = k->CreateSkupinaParcelCislo(0);
         Part(layer, k, g, 5, 0.1, true);
         return g;
       }},
      {"SKP0 má Geometrii!", &T::GetEr_SKP0Geometry,
       [](Tgis_ParcelModel& m, TEntity& layer) -> TElement* {
         Tgis_Katastr* k = m.CreateKatastrCislo(1);
         Tgis_SkupinaParcel* g = k->CreateSkupinaParcelCislo(0);
         g->AddGeometry(rect(10, 10));
         // The part has no ParZar, as group 0 requires, so the geometry is what breaks the rule
         // here.
         Part(layer, k, g, 5, 0.1, false);
         return g;
       }},
      {"SKP0 má DET!", &T::GetEr_SKP0DET,
       [](Tgis_ParcelModel& m, TEntity& layer) -> TElement* {
         Tgis_Katastr* k = m.CreateKatastrCislo(1);
         Tgis_SkupinaParcel* g = k->CreateSkupinaParcelCislo(0);
         Part(layer, k, g, 5, 0.1, false);
         LinkStand(g);
         return g;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    Tgis_ParcelModel model;
    TAreaCollection layer;
    TKontrola_SKP tool;
    TElement* expected = c.build(model, layer);
    // Tests that compare areas make this call after the last change to the model and before DoIt;
    // keep that order.
    model.SetUpdateAll(true);
    tool.SetInput(&model);
    tool.SetARE_PAR(&layer);
    tool.DoIt();
    TRectEntity* list = (tool.*c.getter)();
    EXPECT_EQ(list->GetName(), c.list);
    // Only the list under test is examined, and it may hold more than one record. A model this
    // small can break other rules as well, and those findings are ignored.
    ASSERT_GE(list->Count(), 1);
    // The condition below also compares the class name because As accepts descendants too, and a
    // finding of a derived class is the element itself, not a record wrapped around it.
    TElement* found = list->At(0);
    // Sum records hold what they are about.
    if (As<TRectEntity>(found) && found->ClassName() == "TRectEntity")
      found = As<TEntity>(found)->At(0);
    EXPECT_EQ(found, expected);
    // The list sits under the output named "SKP".
    EXPECT_EQ(tool.GetOutput()->GetName(), "SKP");
    EXPECT_GE(As<TEntity>(tool.GetOutput())->IndexOf(list), 0);
  }
}

TEST_F(ParcelModelCheckTest, GroupsAreNumberedConsecutivelyFromZeroOrOne) {
  // {1, 2, 4} and {0, 2} have a gap and {2} starts too high, so each fails. {3, 1, 2} passes,
  // which shows that the order in which groups are created does not matter.
  const std::vector<std::pair<std::vector<int32_t>, bool>> cases{
      {{1, 2, 4}, false}, {{0, 1, 2}, true}, {{1, 2, 3}, true},
      {{2}, false},       {{3, 1, 2}, true}, {{0, 2}, false}};
  for (const auto& [numbers, pass] : cases) {
    Tgis_ParcelModel model;
    TAreaCollection layer;
    Tgis_Katastr* k = model.CreateKatastrCislo(1);
    // Parcel numbers 100 + n keep the parcels of different groups apart, and ParZar is left off
    // only for group 0, as its rule demands.
    for (int32_t n : numbers) Part(layer, k, k->CreateSkupinaParcelCislo(n), 100 + n, 0.1, n != 0);
    TKontrola_SKP tool;
    tool.SetInput(&model);
    tool.SetARE_PAR(&layer);
    tool.DoIt();
    EXPECT_EQ(tool.GetEr_KUNumbering()->Count(), pass ? 0 : 1) << numbers.size() << numbers[0];
  }
}

// A parcel's registered area against the sum of its parts' within 0.00009 ha; a group's drawn
// area against its parcels' within 1 m², its registered area within 0.0001 ha.
TEST_F(ParcelModelCheckTest, SumRecordsNameTheNumbersTheyCompare) {
  Tgis_ParcelModel model;
  TAreaCollection layer;
  Tgis_Katastr* k = model.CreateKatastrCislo(1);
  Tgis_SkupinaParcel* g = k->CreateSkupinaParcelCislo(1);
  Tgis_ParcelaCast* close = Part(layer, k, g, 5, 1.0, true);
  // 1.00005 against parts of 1.0 differs by 0.00005, inside the tolerance of 0.00009, so parcel 5
  // gives no record.
  close->GetParcela()->SetVymera(1.00005);
  Tgis_ParcelaCast* apart = Part(layer, k, g, 6, 1.0, true);
  // The difference of 0.0001 is just over 0.00009, so parcel 6 is recorded.
  apart->GetParcela()->SetVymera(1.0001);
  // This part gets no area and is not put into the layer. It adds nothing to the sum, yet it must
  // appear in the record as 6.2, because the record lists the parcel's own parts.
  Tgis_ParcelaCast* second = apart->GetParcela()->CreateParCast();
  second->FParZar = true;
  // The parcels register 1.00005 + 1.0001 = 2.00015 ha, so the group is 0.00005 off, within its
  // 0.0001.
  g->SetVymera(2.0002);
  g->AddGeometry(rect(50, 20));
  close->AddGeometry(rect(25, 20));
  // The parts draw 500 + 500.5 = 1000.5 m² against the group's 1000, still within 1 m².
  apart->AddGeometry(rect(25, 20.02)); // 0.5 m² more than half
  model.SetUpdateAll(true);
  TKontrola_SKP tool;
  tool.SetInput(&model);
  tool.SetARE_PAR(&layer);
  tool.DoIt();
  TRectEntity* parcels = tool.GetEr_MultiPARCheckSum();
  ASSERT_EQ(parcels->Count(), 1);
  EXPECT_EQ(parcels->At(0)->GetName(), "6 V:1,0001 Sum:1");
  EXPECT_EQ(names(As<TEntity>(parcels->At(0))), (std::vector<std::string>{"6.1", "6.2"}));
  // The drawn areas agree within 1 m²; the registered area is 0.00005 ha off: no record.
  EXPECT_EQ(tool.GetEr_SKP_PARCheckSum()->Count(), 0);

  // Now 2.0003 - 2.00015 = 0.00015 ha, which exceeds 0.0001.
  g->SetVymera(2.0003);
  // The new ring replaces the old one: 25 × 21 = 525 m², so the parts draw 1025 m² against 1000.
  apart->SetGeometry(rect(25, 21));
  model.SetUpdateAll(true);
  // A second tool is used so that the findings of the first run cannot mix with the new ones.
  TKontrola_SKP again;
  again.SetInput(&model);
  again.SetARE_PAR(&layer);
  again.DoIt();
  // The expected numbers go through the same kind of rounding instead of being typed in, since
  // 2.00015 lies halfway between two four-decimal values and its binary form decides which way it
  // goes.
  auto text = [](double v, int8_t digit) { return FloatToStrGeneral(RoundToDigit(v, digit)); };
  EXPECT_EQ(names(again.GetEr_SKP_PARCheckSum()),
            (std::vector<std::string>{"1 P:" + text(1000, -2) + " SUMp:" + text(1025, -2),
                                      "1 V:" + text(2.0003, -4) + " SUMv:" + text(2.00015, -4)}));
  EXPECT_EQ(As<TEntity>(again.GetEr_SKP_PARCheckSum()->At(1))->At(0), g);
}

TEST_F(ParcelModelCheckTest, LayerProblemsNameTheListAndTheModelIsCheckedAllTheSame) {
  struct Case {
    const char* name;
    std::function<void(TAreaCollection&)> fill;
    bool set;
  };
  const std::vector<Case> cases{
      {"ARE_PAR není nastavena!", [](TAreaCollection&) {}, false},
      {"ARE_PAR je prázdná!", [](TAreaCollection&) {}, true},
      {"ARE_PAR neobsahuje parcely, ale TOwnerEntity !",
       [](TAreaCollection& layer) {
         // The stray element stands between two parts that belong to no parcel. The first part is
         // recorded before the check meets the stray one, and the last is never reached, hence the
         // expected count of 1.
         layer.AddElement(new Tgis_ParcelaCast);
         layer.AddElement(new TOwnerEntity);
         layer.AddElement(new Tgis_ParcelaCast);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tgis_ParcelModel model;
    // An area with nothing in it is a certain finding of the model check, so it shows that a
    // problem with the layer does not stop that check.
    Tgis_Katastr* empty = model.CreateKatastrCislo(7);
    TAreaCollection layer;
    c.fill(layer);
    TKontrola_SKP tool;
    tool.SetInput(&model);
    // The first case leaves the layer unset, which is reported differently from a layer that is
    // set but empty.
    if (c.set) tool.SetARE_PAR(&layer);
    tool.DoIt();
    auto* oe = As<TEntity>(tool.GetOutput());
    // The message is the name of a list under the output, not an element inside one, so it is
    // looked up by name.
    auto* named = As<TEntity>(oe->FindElementName(c.name));
    ASSERT_NE(named, nullptr);
    // Only the part before the stray element was examined.
    EXPECT_EQ(named->Count(), layer.Count() > 0 ? 1 : 0);
    EXPECT_EQ(tool.GetEr_EmptyKU()->IndexOf(empty), 0);
    // A fresh list answers under the old name.
    EXPECT_NE(tool.GetEr_PARNoKU(), named);
    EXPECT_EQ(tool.GetEr_PARNoKU()->GetName(), "PAR bez KU!");
  }
}

// Group 0 holding only parts without ParZar, no geometry and no stands is as it should be; a
// clean model leaves every list empty, the three lists nothing fills among them.
TEST_F(ParcelModelCheckTest, ACleanModelGivesNoFinding) {
  Tgis_ParcelModel model;
  TAreaCollection layer;
  Tgis_Katastr* k = model.CreateKatastrCislo(1);
  Tgis_SkupinaParcel* zero = k->CreateSkupinaParcelCislo(0);
  // Group 0 needs no stand, while group 1 below would be reported without one.
  Part(layer, k, zero, 4, 0.2, false);
  Tgis_SkupinaParcel* one = k->CreateSkupinaParcelCislo(1);
  // All figures of group 1 agree: 0.1 ha registered for group, parcel and part, and 1000 m² drawn
  // for both group and part.
  one->SetVymera(0.1);
  one->AddGeometry(rect(50, 20));
  Part(layer, k, one, 5, 0.1, true)->AddGeometry(rect(50, 20));
  LinkStand(one);
  model.SetUpdateAll(true);
  TKontrola_SKP tool;
  tool.SetInput(&model);
  tool.SetARE_PAR(&layer);
  tool.DoIt();
  for (TListGetter getter : allLists()) {
    TRectEntity* list = (tool.*getter)();
    EXPECT_EQ(list->Count(), 0) << list->GetName();
  }
}

} // namespace
} // namespace kuv
