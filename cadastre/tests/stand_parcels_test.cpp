// Stands and stand groups on the parcel groups: relinking as groups are assigned, the values
// read through the link, and the forest model builder linking (and, into an empty parcel
// model, filling) the parcel groups named by the areas' attributes.
#include "cadastre/cadastre_elements.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "exchange/register_classes.h"
#include "forest/create_forest_model.h"
#include "forest/forest_model.h"
#include "forest/forest_model_selector.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "forest/taxators.h"
#include "forest/tests/forest_build_support.h"
#include "forest/tests/forest_test_world.h"
#include "geometry/composite_geometries.h"
#include "geometry/coordinate_systems.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/messages.h"
#include "model/property_sets.h"
#include "model/register_classes.h"
#include "model/typed_values.h"
#include "model/worlds.h"
#include "platform/application.h"
#include "platform/regional_settings.h"
#include "platform/ui_service.h"
#include "script/register_classes.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Checks how stands and their stand groups are tied to parcel groups, first by direct assignment
// and then through TCreateForestModel. The stand carries the main link; a stand group stores a
// link only where it differs from its stand's, and otherwise reads through the stand. Cadastral
// values such as the area number or the owner are read along that link and are not stored with the
// stand. The builder tests feed attribute rows through in-memory layers into new forest models
// that share one parcel model, so what one build leaves there decides what the next one does.
class StandParcelsTest : public ::testing::Test {
protected:
  TForestTestWorld env;
  void SetUp() override {
    RegisterCadastreClasses();
    area = new Tgis_Katastr;
    area->SetCislo(690);
    area->FNazev = "Lhota";
    area->FORP = 3;
    area->FKraj_Nazev = "Vysočina";
    cadastre.AddElement(area);
    A = area->CreateSkupinaParcelCislo(11);
    B = area->CreateSkupinaParcelCislo(12);
    stand = As<Tgis_Porost>(model.CreatePorost(1, 1, 3, "a", "1"));
    first = As<Tgis_PorostniSkupina>(model.CreateSkupinaName("1"));
    // CreateSkupinaName builds under the model's current stand; setting it here makes sure that
    // both stand groups belong to the same stand, which the relinking tests rely on.
    model.SetActualPorost(stand);
    second = As<Tgis_PorostniSkupina>(model.CreateSkupinaName("2"));
  }
  // Who lists whom: the stands of a group and its own stand groups.
  static int listed(Tgis_SkupinaParcel* group, TElement* unit, bool own) {
    TEntity* list = own ? static_cast<TEntity*>(group->GetSkupiny())
                        : static_cast<TEntity*>(group->GetPorosty());
    // A list that does not exist counts as not listing the unit.
    return list ? (list->IndexOf(unit) >= 0 ? 1 : 0) : 0;
  }

  // Members are destroyed in reverse order, so the forest model goes while the parcel groups its
  // stands link to still exist.
  TOwnerEntity cadastre;
  Tgis_ForestModel model;
  Tgis_Katastr* area = nullptr;
  Tgis_SkupinaParcel* A = nullptr;
  Tgis_SkupinaParcel* B = nullptr;
  Tgis_Porost* stand = nullptr;
  Tgis_PorostniSkupina* first = nullptr;
  Tgis_PorostniSkupina* second = nullptr;
};

TEST_F(StandParcelsTest, GroupsRelinkAsTheirParcelGroupsAreAssigned) {
  // The steps run one after another on the same objects, so each expectation includes what the
  // earlier steps left behind. They cannot be reordered or run alone.
  struct Step {
    const char* name;
    bool toSecond;
    Tgis_SkupinaParcel* value;
    Tgis_SkupinaParcel* standGroup;
    Tgis_SkupinaParcel* firstReads;
    Tgis_SkupinaParcel* secondReads;
    bool ownSecondLink;
    bool multi;
  };
  // The first assignment finds the stand without a parcel group, so the stand takes A and the
  // second group reads A through it. B then differs from the stand's A, so the second group gets a
  // link of its own and the stand is marked. Assigning A again removes that link, but the mark
  // stays, even while both groups read A.
  const Step steps[] = {
      {"A to the first group", false, A, A, A, A, false, false},
      {"B to the second group", true, B, A, A, B, true, true},
      {"A to the second group again", true, A, A, A, A, false, true},
      {"A to the first group again", false, A, A, A, A, false, true},
      {"B to the second group again", true, B, A, A, B, true, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    (s.toSecond ? second : first)->SetSkupinaParcel(s.value);
    EXPECT_EQ(stand->GetSkupinaParcel(), s.standGroup);
    EXPECT_EQ(first->GetSkupinaParcel(), s.firstReads);
    EXPECT_EQ(second->GetSkupinaParcel(), s.secondReads);
    EXPECT_EQ(listed(B, second, true), s.ownSecondLink ? 1 : 0);
    // Even when the second group reads A it does so through the stand, so A must not list it.
    EXPECT_EQ(listed(A, second, true), 0);
    // The stand stays on A through all the steps; moving one of its groups to B does not move it.
    EXPECT_EQ(listed(A, stand, false), 1);
    EXPECT_EQ(first->GetPropertyStringByName("SK_PARC"), std::to_string(s.firstReads->GetCislo()));
    EXPECT_EQ(second->GetSK_PARC(), s.secondReads->GetCislo());
    EXPECT_EQ(stand->FMultiKatastr, s.multi);
  }
  // Nil drops the group's own link; the stand keeps its group.
  second->SetSkupinaParcel(nullptr);
  EXPECT_EQ(listed(B, second, true), 0);
  EXPECT_EQ(second->GetSkupinaParcel(), A);
  // The mark is stored with the stand.
  EXPECT_EQ(stand->GetPropertyStringByName("MultiKatastr"), "True");
}

TEST_F(StandParcelsTest, StandMovesBetweenParcelGroups) {
  stand->SetSkupinaParcel(A);
  stand->SetSkupinaParcel(A);
  // Assigning the same group twice must not list the stand twice.
  EXPECT_EQ(A->GetPorosty()->Count(), 1);
  // As a property the link is written as the handle of the parcel group in decimal text. It has
  // the full effect of the setter: the stand leaves A's list and joins B's.
  stand->SetPropertyStringByName("SkupinaParcel", std::to_string(B->Handle()));
  EXPECT_EQ(stand->GetSkupinaParcel(), B);
  EXPECT_EQ(A->GetPorosty()->Count(), 0);
  EXPECT_EQ(listed(B, stand, false), 1);
  // Anything but a parcel group is no parcel group to lie on.
  stand->SetSkupinaParcel(area);
  // The area is ignored and the old link survives, whereas the null below really clears it.
  EXPECT_EQ(stand->GetSkupinaParcel(), B);
  stand->SetSkupinaParcel(nullptr);
  EXPECT_EQ(stand->GetSkupinaParcel(), nullptr);
  EXPECT_EQ(B->GetPorosty()->Count(), 0);
  // A stand group without a stand links itself.
  Tgis_PorostniSkupina loose;
  loose.SetSkupinaParcel(B);
  EXPECT_EQ(loose.GetSkupinaParcel(), B);
  EXPECT_EQ(listed(B, &loose, true), 1);
  // The stand group is a local object while B belongs to the fixture, so it is taken off B's list
  // before it goes out of scope.
  B->RemoveSkupina(&loose);
}

TEST_F(StandParcelsTest, ValuesAreReadThroughTheParcelGroup) {
  auto* owner = new Tgis_Majitel;
  owner->SetCislo("4711");
  owner->FJmeno = "Jan";
  owner->FPrijmeni = "Novák";
  owner->FAdresa = "Lhota 5";
  TOwnerEntity owners;
  owners.AddElement(owner);
  area->SetMajitel(owner);
  auto* olh = new TGis_OLH;
  olh->FOLH_ID = "77";
  olh->FPrijmeni = "Lesní";
  owners.AddElement(olh);
  area->SetOLH(olh);
  // Does not fit a byte: 261 - 256 = 5, which is what stands and stand groups read back.
  A->FKATPAR_KOD = 261;
  // One assignment serves the whole stand: it has no parcel group yet, so it takes A, and the
  // second group reads the same values through it.
  first->SetSkupinaParcel(A);
  struct Value {
    const char* name;
    std::string withGroup, without;
  };
  // Names are joined with a space between first name and surname. The OLH record has only a
  // surname, so its name keeps the leading space.
  const Value values[] = {
      {"SK_PARC", "11", "0"},
      {"KU_KOD", "690", "0"},
      {"KATPAR_KOD", "5", "0"},
      {"KU_Nazev", "Lhota", ""},
      {"ORP", "3", "0"},
      {"Kraj_Nazev", "Vysočina", ""},
      {"VLASTNIK", "4711", "0"},
      {"MAJ_Name", "Jan Novák", ""},
      {"MAJ_Adresa", "Lhota 5", ""},
      {"OLH_ID", "77", ""},
      {"OLH_Name", " Lesní", ""},
      {"LV", "0", "0"},
  };
  for (const Value& v : values) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(first->GetPropertyStringByName(v.name), v.withGroup);
    EXPECT_EQ(second->GetPropertyStringByName(v.name), v.withGroup); // the stand's group
    // Writing a derived value changes nothing.
    first->SetPropertyStringByName(v.name, "99");
    EXPECT_EQ(first->GetPropertyStringByName(v.name), v.withGroup);
  }
  EXPECT_EQ(stand->GetKU_KOD(), 690);
  EXPECT_EQ(stand->GetKATPAR_KOD(), 5); // 261 taken as a byte
  EXPECT_EQ(stand->GetVLASTNIK(), "4711");
  EXPECT_EQ(stand->GetMajitel(), owner);
  EXPECT_EQ(first->GetOLH(), olh);
  // Without a parcel group.
  stand->SetSkupinaParcel(nullptr);
  // Clearing the stand's link is enough for the first group too, because its A equalled the
  // stand's and was never stored as a link of its own.
  for (const Value& v : values) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(first->GetPropertyStringByName(v.name), v.without);
  }
  EXPECT_EQ(first->GetVLASTNIK(), "0");
  EXPECT_EQ(first->GetMAJ_KOD(), "0");
  EXPECT_EQ(first->GetMAJ_Name(), "");
  EXPECT_EQ(stand->GetPropertyStringByName("VLASTNIK"), "0");
  EXPECT_EQ(stand->GetMajitel(), nullptr);
  // The owner and OLH records sit in a list local to this test, while the area lives on in the
  // fixture, so its links to them are cleared first.
  area->SetMajitel(nullptr);
  area->SetOLH(nullptr);
}

// ---- the builder -----------------------------------------------------------------------

class StandParcelsBuildTest : public ::testing::Test {
protected:
  TForestTestWorld env;
  void SetUp() override {
    RegisterCadastreClasses();
    parcels = new Tgis_ParcelModel;
  }
  // The parcel model outlives every build of a test. Forest models have to be destroyed in the
  // test body, before the parcel groups their stands link to go here.
  void TearDown() override { DestroyElement(parcels); }
  // One build of the areas (stand group PSK of stand 1 of sub-compartment a, compartment 3,
  // on parcel group SKP of cadastral area KU) into a new forest model.
  Tgis_ForestModel* build(const std::vector<std::map<std::string, std::string>>& rows) {
    auto* tool = As<TCreateForestModel>(CreateElementByClassName("TCreateForestModel"));
    auto* model = new Tgis_ForestModel;
    tool->SetForestModel(model);
    tool->SetParcelModel(parcels);
    // Must equal the group number set on each feature below, or the areas would not be taken as
    // stand groups.
    tool->SetSkupinaGroup(110);
    nameStandMapAttributes(tool);
    TStringListElement* transfer = tool->GetTransferModel();
    // Each pair gives the attribute name used in the rows and the value the builder takes from it.
    transfer->AddNameString("PLOCHA", "FIXEDAREA");
    transfer->AddNameString("KVAL", "FIXEDAREAINDEX");
    transfer->AddNameString("KP", "KATPAR_KOD");
    auto* data = new TRectEntity;
    tool->SetData(data);
    // The order counts: the code below reaches the line layer as child 0 and the area layer as
    // child 1.
    for (auto [kind, cls] : {std::pair{"LIN", "TPolyLineCollection"}, {"ARE", "TAreaCollection"}}) {
      auto* layer = new TRectEntity;
      layer->SetName(kind);
      layer->AddElement(CreateElementByClassName(cls));
      data->AddElement(layer);
    }
    auto* line = As<TGeometryElement>(CreateElementByClassName("TDiredLineElement"));
    line->SetGeometry(new TPolyLineElement);
    As<TEntity>(As<TEntity>(data->At(0))->At(0))->AddElement(line);
    double x = 0;
    for (const auto& row : rows) {
      auto* feature = As<TPropertyGeometryElement>(CreateElementByClassName("TDiredAreaElement"));
      feature->SetGroup(110);
      feature->SetProperties(new TDynamicProperties);
      for (const auto& [name, value] : row)
        feature->GetProperties()->SetPropertyStringByName(name, value);
      auto* area = new TAreaElement;
      // Each row gets a 100 by 100 square next to the previous one, so the areas never overlap and
      // each adds exactly 10000 to the measured area of its parcel group.
      for (auto [dx, dy] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}, {0.0, 100.0}})
        area->AddXY(x + dx, dy);
      x += 100;
      feature->SetGeometry(area);
      As<TEntity>(As<TEntity>(data->At(1))->At(0))->AddElement(feature);
    }
    tool->CreateModel();
    EXPECT_EQ(tool->GetError(), 0);
    // Only the builder goes; the forest model passes to the caller, who must destroy it, and the
    // parcel model stays for the next build.
    DestroyElement(tool);
    return model;
  }
  // All rows share the stand key and differ in stand group, parcel group and official area. The
  // area is text with a decimal comma, as in "0,5".
  static std::map<std::string, std::string> row(const char* psk, const char* ku, const char* skp,
                                                const char* plocha) {
    return {{"LHC", "1"}, {"ODD", "3"}, {"DIL", "a"},       {"POR", "1"},  {"PSK", psk},
            {"KU", ku},   {"SKP", skp}, {"PLOCHA", plocha}, {"KVAL", "2"}, {"KP", "10"}};
  }

  Tgis_ParcelModel* parcels = nullptr;
};

TEST_F(StandParcelsBuildTest, AnEmptyParcelModelIsFilledAndAFullOneOnlyLinked) {
  // Rows 1 and 2 share parcel group 700/1, giving 0.5 + 0.25 = 0.75, and row 3 lies on 700/2. Row
  // 4 has cadastral area 0 and row 5 a group that is no number, so neither names a parcel group.
  const std::vector<std::map<std::string, std::string>> rows{
      row("1", "700", "1", "0,5"), row("2", "700", "1", "0,25"), row("3", "700", "2", "1"),
      row("4", "0", "2", "1"), row("5", "701", "x", "1")};
  Tgis_ForestModel* model = build(rows);
  ASSERT_EQ(parcels->Count(), 1); // 701 came without a group number
  Tgis_SkupinaParcel* one = parcels->GetKatastrCislo(700)->GetSkupinaParcelCislo(1);
  Tgis_SkupinaParcel* two = parcels->GetKatastrCislo(700)->GetSkupinaParcelCislo(2);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(two, nullptr);
  EXPECT_DOUBLE_EQ(one->GetVymera(), 0.75);
  // Row 4 also carries group number 2, but with cadastral area 0 its official area must not be
  // added here; the sum would otherwise be 2.
  EXPECT_DOUBLE_EQ(two->GetVymera(), 1);
  EXPECT_EQ(one->FKVAL_P, 2);
  EXPECT_EQ(one->FKATPAR_KOD, 10);
  EXPECT_NEAR(one->GetPlocha(), 20000, 1e-6); // two areas of 100 x 100
  EXPECT_NEAR(two->GetPlocha(), 10000, 1e-6);
  // The builder already made this stand, so the call with the same key returns the existing one
  // and serves as a lookup.
  Tgis_Porost* stand = model->CreatePorost(1, 1, 3, "a", "1");
  EXPECT_EQ(stand->GetSkupinaParcel(), one);
  // Row 1 put the stand on 700/1 and row 3 put a later group on 700/2, which sets the mark.
  EXPECT_TRUE(stand->FMultiKatastr);
  auto skupina = [&](const char* name) {
    // Stand groups are looked up by name within the current stand, so it is set before each
    // lookup.
    model->SetActualPorost(stand);
    return model->GetSkupinaName(name);
  };
  EXPECT_EQ(skupina("3")->GetSkupinaParcel(), two);
  EXPECT_EQ(skupina("3")->GetKU_KOD(), 700);
  EXPECT_EQ(skupina("4")->GetSkupinaParcel(), one); // no link of its own
  EXPECT_EQ(two->GetSkupiny()->Count(), 1);
  // A second build into a new forest model only links.
  Tgis_ForestModel* again = build(rows);
  // The parcel model is no longer empty, so the same rows add nothing; a second filling would give
  // 1.5.
  EXPECT_DOUBLE_EQ(one->GetVymera(), 0.75);
  EXPECT_NEAR(one->GetPlocha(), 20000, 1e-6);
  Tgis_Porost* stand2 = again->CreatePorost(1, 1, 3, "a", "1");
  EXPECT_EQ(stand2->GetSkupinaParcel(), one);
  // One stand from each forest model: links from separate builds add up in the shared parcel
  // group.
  EXPECT_EQ(one->GetPorosty()->Count(), 2);
  DestroyElement(model);
  DestroyElement(again);
}

TEST_F(StandParcelsBuildTest, SelectorsAreMadeOnFirstUseAndOwnedByTheBuilder) {
  auto* tool = As<TCreateForestModel>(CreateElementByClassName("TCreateForestModel"));
  TForestModelSelector* forest = tool->GetFMSelector();
  ASSERT_NE(forest, nullptr);
  EXPECT_EQ(tool->GetFMSelector(), forest);
  TElement* parcel = tool->GetPMSelector();
  // The getter returns a plain TElement, so the cast is what proves the kind of selector.
  ASSERT_NE(As<TParcelModelSelector>(parcel), nullptr);
  EXPECT_EQ(tool->GetPMSelector(), parcel);
  // Both selectors are children of the builder, so destroying the builder is the only cleanup this
  // test does.
  EXPECT_GE(tool->IndexOf(forest), 0);
  EXPECT_GE(tool->IndexOf(parcel), 0);
  DestroyElement(tool);
}

} // namespace
} // namespace kuv
