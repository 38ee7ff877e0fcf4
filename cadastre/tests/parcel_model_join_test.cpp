// Whole cadastre models: the village three times over joined twice into an empty model, the
// join's filters, a selection duplicated into another model and into its own, the clean-up of
// empty units, and a model of parcels drawn as areas brought up to parts and forest managers.
#include "cadastre/parcel_model_join.h"

#include "cadastre/cadastre_elements.h"
#include "cadastre/iskn_builder.h"
#include "cadastre/owners.h"
#include "cadastre/parcel_model.h"
#include "cadastre/register_classes.h"
#include "cadastre/tests/village_fixture.h"
#include "forest/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/features.h"
#include "geometry/geometry_elements.h"
#include "model/property_sets.h"
#include "symbology/register_classes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Runs four operations over whole models, each set up through setters and started with DoIt(), and
// checks the resulting models together with the message texts collected in ui. One fixture reads
// generated village data into a project tree; the others build small models by hand, where the
// rings drawn by square() give the parts a geometry of known size. The upgrade test runs one
// object repeatedly, because a run takes the model at most one version further. Joined and
// duplicated parts share geometry and property sets with their source, so many checks compare
// addresses and not contents.
TAreaElement* square(double x, double y, double size) {
  auto* ring = new TAreaElement;
  // The corners run from (x, y) round the square without repeating the first one. The enclosed
  // area is size times size, so 100 for size 10, which is what GetPlocha() gives for each part in
  // the upgrade test.
  for (auto [dx, dy] : {std::pair{0.0, 0.0}, {0.0, size}, {size, size}, {size, 0.0}})
    ring->AddXY(x + dx, y + dy);
  // The reference point is the centre: square(20, 0, 10) puts it at (25, 5).
  ring->SetAbsRefX(x + size / 2);
  ring->SetAbsRefY(y + size / 2);
  return ring;
}

// Collects the parts in model order: area by area, then parcel by parcel, then child by child. The
// join test pairs the lists of two models by index, so it depends on this order. The pointers are
// good only as long as the model keeps its parts.
std::vector<Tgis_ParcelaCast*> partsOf(Tgis_ParcelModel* model) {
  std::vector<Tgis_ParcelaCast*> out;
  for (int k = 0; k < model->Count(); ++k) {
    auto* area = As<Tgis_Katastr>(model->At(k));
    // An entry that is no cadastral area gives null here. The inner loop tests this pointer before
    // it asks for a count, so such an entry is passed over.
    Tgis_KParcely* parcels = area ? area->GetParcely() : nullptr;
    for (int p = 0; parcels && p < parcels->Count(); ++p) {
      auto* parcel = As<TEntity>(parcels->At(p));
      // Children of another type are left out, so the result holds no null pointers.
      for (int c = 0; c < parcel->Count(); ++c)
        if (auto* part = As<Tgis_ParcelaCast>(parcel->At(c))) out.push_back(part);
    }
  }
  return out;
}

// Project tree for the join tests: one entity holds the target model and the owner list, and
// Villages() hangs its source model under the same entity. The join can therefore find the owner
// list by itself.
class ParcelModelJoinTest : public cadtest::CadImportTest {
protected:
  // The base set-up runs first because the tree is hung into world, which comes from the base
  // class. The classes are registered before the first element is made or read.
  void SetUp() override {
    CadImportTest::SetUp();
    RegisterForestClasses();
    RegisterSymbologyClasses(); // the label points of parts built from lines
    RegisterCadastreClasses();
    data = new TOwnerEntity;
    data->SetName("Data");
    world->GetObjectModel()->AddElement(data);
    target = new Tgis_ParcelModel;
    majitele = new Tgis_Majitele;
    data->AddElement(target);
    data->AddElement(majitele);
  }
  // The village three times side by side read into a model of its own.
  Tgis_ParcelModel* Villages() {
    auto* source = new Tgis_ParcelModel;
    auto* people = new Tgis_People;
    auto* arePar = new TAreaCollection;
    auto* linPar = new TPolyLineCollection;
    auto* linParSlu = new TPolyLineCollection;
    // Apart from the owner list, which SetUp() already put there, all containers that the reading
    // fills are hung under the project entity before the reading starts.
    for (TElement* e : std::initializer_list<TElement*>{source, people, arePar, linPar, linParSlu})
      data->AddElement(e);
    const std::string file = (folder / "villages.vfk").string();
    // The path is quoted inside the argument string, so a folder name with spaces stays one
    // argument. EXPECT is used because ASSERT returns without a value and cannot stand in a
    // function that returns a pointer.
    EXPECT_EQ(cadtest::WriteVfkSamples("--copies 3 '" + file + "'"), 0);
    cadtest::ReadVfk(file, source, majitele, people, arePar, linPar, linParSlu);
    // The write itself triggers the recomputation; the parcel model tests do the same with false.
    source->SetUpdateAll(true);
    // Messages of the reading are dropped here, so that the join test can demand an empty ui after
    // its own calls.
    ui.Clear();
    return source;
  }

  TOwnerEntity* data = nullptr;
  Tgis_ParcelModel* target = nullptr;
  Tgis_Majitele* majitele = nullptr;
};

// Joined twice, the villages give each part once, with their owners, and the clean-up then
// finds the one empty cadastral area that the reading left.
TEST_F(ParcelModelJoinTest, JoiningTwiceAddsEachPartOnceWithItsOwner) {
  Tgis_ParcelModel* source = Villages();
  const std::vector<Tgis_ParcelaCast*> sourceParts = partsOf(source);
  ASSERT_EQ(sourceParts.size(), 21u);
  // Guards the owner comparison in the loop: if the reading had set no owners, null would equal
  // null there and prove nothing.
  ASSERT_NE(sourceParts[0]->GetMajitel(), nullptr);
  TJoinParcelModel join;
  join.SetParcelModel(target);
  join.SetParcelModel1(source);
  join.DoIt();
  // The second run must recognise the parts of the first. If it added them again, the target would
  // hold 42 parts and not 21.
  join.DoIt();
  EXPECT_TRUE(ui.Texts().empty());
  // The test handed the join no owner list; DoIt() looked it up in the project tree.
  EXPECT_EQ(join.GetMajitele(), majitele);
  const std::vector<Tgis_ParcelaCast*> parts = partsOf(target);
  ASSERT_EQ(parts.size(), 21u);
  for (size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(sourceParts[i]->GetName());
    EXPECT_EQ(parts[i]->GetName(), sourceParts[i]->GetName());
    // This compares pointers: the joined part uses the very geometry object of its source part,
    // and the next check asks the same of the owner.
    EXPECT_EQ(parts[i]->GetGeometry(), sourceParts[i]->GetGeometry());
    EXPECT_EQ(parts[i]->GetMajitel(), sourceParts[i]->GetMajitel());
    EXPECT_EQ(parts[i]->GetVymera(), sourceParts[i]->GetVymera());
    EXPECT_EQ(parts[i]->GetKATUZE_KOD_PUV(), sourceParts[i]->GetKATUZE_KOD_PUV());
  }
  Tgis_Katastr* upper = target->GetKatastrCislo(600001);
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(upper->FNazev, "Horní Lhota");
  std::vector<int32_t> areas;
  for (int k = 0; k < target->Count(); ++k)
    areas.push_back(As<Tgis_Katastr>(target->At(k))->GetCislo());
  EXPECT_EQ(areas, (std::vector<int32_t>{600001, 600002, 1})); // 1: empty, left by the reading

  TSolveParcelModelMishMash clean;
  clean.SetParcelModel(target);
  clean.DoIt();
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{"V modelu Parcel bylo odstraněno 1 prázdných jednotek"});
  EXPECT_EQ(clean.GetEmptyUnits(), 1);
  // Of the areas 600001, 600002 and 1 only the last goes, and the part count below shows that no
  // part went with it.
  EXPECT_EQ(target->Count(), 2);
  EXPECT_EQ(partsOf(target).size(), 21u);
}

// The owner list is found in the project data whatever the case of its name.
TEST_F(ParcelModelJoinTest, TheOwnerListIsFoundUnderDataInAnyCase) {
  Tgis_ParcelModel* source = Villages();
  for (const char* name : {"DATA", "Data", "data"}) {
    SCOPED_TRACE(name);
    data->SetName(name);
    // A new join for each spelling, so a list found under one name cannot be carried over to the
    // next.
    TJoinParcelModel join;
    join.SetParcelModel(target);
    join.SetParcelModel1(source);
    join.FindMajitele();
    EXPECT_EQ(join.GetMajitele(), majitele);
  }
  // The owner list still hangs in the same entity, only under a name that does not match. The
  // search then gives null and does not fall back on a list elsewhere in the tree.
  data->SetName("Projekt");
  TJoinParcelModel join;
  join.SetParcelModel(target);
  join.FindMajitele();
  EXPECT_EQ(join.GetMajitele(), nullptr);
}

// Models built by hand, for tests that need exact numbers. Symbology classes are not registered
// here, since the parts get their rings straight from square() and are not built from lines.
class SmallModelsTest : public cadtest::CadImportTest {
protected:
  void SetUp() override {
    CadImportTest::SetUp();
    RegisterForestClasses();
    RegisterCadastreClasses();
  }
  // Area 1 with group 5 (linked to a stand) holding parcel 10 and group 0 holding parcel 11.
  void Fill(Tgis_ParcelModel& m, Tgis_Majitele* owners) {
    Tgis_Katastr* k = m.CreateKatastrCislo(1);
    k->FNazev = "Lhota";
    k->FCislo_ = 9;
    Tgis_SkupinaParcel* five = k->CreateSkupinaParcelCislo(5);
    five->SetVymera(0.3);
    five->FKVAL_P = 1;
    five->FComment = "Les";
    // This link is what makes the group count as forest for SetForestOnly(). A bare entity is
    // enough to stand for the stand.
    five->SetNextPorost(new TOwnerEntity);
    // The arguments are the number, the subnumber, the former cadastral area and the group, so
    // this parcel is named 10/2.
    Tgis_Parcela* p = k->CreateParcelaCislo(10, 2, 0, five);
    p->SetVymera(0.3);
    p->FLV = 12;
    Tgis_ParcelaCast* c = p->CreateParCast();
    c->AddGeometry(square(0, 0, 10));
    c->FParZar = true;
    c->FPKCIS = 44;
    // Joined and duplicated parts are expected to point to this same set, so a change made through
    // one of them shows in the others.
    auto* props = new TDynamicProperties;
    props->SetPropertyStringByName("X", "1");
    c->SetProperties(props);
    Tgis_Parcela* q = k->CreateParcelaCislo(11, 0, 0, k->CreateSkupinaParcelCislo(0));
    q->CreateParCast()->AddGeometry(square(20, 0, 10));
    // With null for owners the part of parcel 10 stays without an owner; the rest of the model is
    // the same.
    if (owners) {
      Tgis_Majitel* owner = owners->CreateMajitelCislo("1777");
      owner->FPrijmeni = "Dvořák";
      owner->FFixMaj = true;
      c->SetMajitel(owner);
    }
    m.SetUpdateAll(true);
  }
};

TEST_F(SmallModelsTest, JoinFiltersByForestAndNegatesGroupNumbers) {
  // In this order target is destroyed before source, whose geometry and property sets its parts
  // share.
  Tgis_ParcelModel source, target;
  Fill(source, nullptr);
  {
    // The block ends this join before the next one begins. The later run must therefore recognise
    // existing parts from the target model, not from anything remembered in the join object.
    TJoinParcelModel join;
    join.SetParcelModel(&target);
    join.SetParcelModel1(&source);
    join.SetForestOnly(true);
    // Group numbers change sign on the way into the target: 5 arrives as -5, and no group 5 is
    // made there. Group 0 has no opposite and stays 0.
    join.SetSKPOnly(true);
    join.DoIt();
  }
  Tgis_Katastr* k = target.GetKatastrCislo(1);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->FNazev, "Lhota");
  EXPECT_EQ(k->FCislo_, 9);
  // Parcel 11 lies in group 0, not linked to the forest: made, but empty.
  Tgis_Parcela* empty = k->GetParcelaCislo(11, 0, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->PartCount(), 0);
  Tgis_Parcela* p = k->GetParcelaCislo(10, 2, 0);
  ASSERT_EQ(p->PartCount(), 1);
  EXPECT_EQ(p->FLV, 12);
  auto* part = As<Tgis_ParcelaCast>(p->At(0));
  EXPECT_EQ(part->GetSkupinaParcel(), k->GetSkupinaParcelCislo(-5));
  EXPECT_EQ(k->GetSkupinaParcelCislo(5), nullptr);
  EXPECT_DOUBLE_EQ(k->GetSkupinaParcelCislo(-5)->GetVymera(), 0.3);
  EXPECT_EQ(part->FPKCIS, 44);
  EXPECT_TRUE(part->FParZar);
  EXPECT_EQ(part->GetProperties(),
            As<Tgis_ParcelaCast>(source.GetKatastrCislo(1)->GetParcelaCislo(10, 2, 0)->At(0))
                ->GetProperties());
  // Group 0 keeps its number when it comes along; the part already joined is updated.
  As<Tgis_ParcelaCast>(source.GetKatastrCislo(1)->GetParcelaCislo(10, 2, 0)->At(0))->FPKCIS = 45;
  TJoinParcelModel all;
  all.SetParcelModel(&target);
  all.SetParcelModel1(&source);
  // Set again so that parcel 10 leads to group -5, which the first join already made.
  all.SetSKPOnly(true);
  all.DoIt();
  // The parcel object that the forest filter left empty is found again and now receives its part.
  EXPECT_EQ(As<Tgis_ParcelaCast>(empty->At(0))->GetSkupinaParcel(), k->GetSkupinaParcelCislo(0));
  EXPECT_EQ(p->PartCount(), 1);
  // The value was 44 after the first join. It is read through the old pointer, so the part was
  // updated in place and not replaced by a new one.
  EXPECT_EQ(part->FPKCIS, 45);

  TJoinParcelModel missing;
  missing.SetParcelModel(&target);
  missing.DoIt();
  // The list holds this one text, so the two complete joins before it reported nothing.
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Chybí jeden z modelů Parcel pro spojení!"});
}

TEST_F(SmallModelsTest, DuplicatingASelectionCopiesWhatItHangsOn) {
  Tgis_ParcelModel source, target;
  Tgis_Majitele from, into;
  Fill(source, &from);
  Tgis_ParcelaCast* chosen =
      As<Tgis_ParcelaCast>(source.GetKatastrCislo(1)->GetParcelaCislo(10, 2, 0)->At(0));
  TAreaCollection select, layer;
  // Being selected does not take the part out of its parcel: the last check still finds it there.
  select.AddElement(chosen);
  TDuplicateParcelModelForSelect duplicate;
  duplicate.SetParcelModel(&target);
  duplicate.SetSelect(&select);
  // This list is not the one the source uses, so the copied part needs an owner of its own in it.
  duplicate.SetMajitele(&into);
  duplicate.SetPARAreas(&layer);
  duplicate.DoIt();
  // One selected part gives one new part in the layer; parcel 11 was not selected and stays
  // behind.
  ASSERT_EQ(layer.Count(), 1);
  auto* copy = As<Tgis_ParcelaCast>(layer.At(0));
  // Geometry and property set are shared with the original by pointer, while the parcel and the
  // owner of the copy are objects of their own.
  EXPECT_EQ(copy->GetGeometry(), chosen->GetGeometry());
  EXPECT_EQ(copy->GetProperties(), chosen->GetProperties());
  EXPECT_EQ(copy->FPKCIS, 44);
  EXPECT_EQ(copy->GetParcela()->GetName(), "10/2");
  EXPECT_EQ(copy->GetParcela()->FLV, 12);
  Tgis_SkupinaParcel* group = copy->GetSkupinaParcel();
  ASSERT_NE(group, nullptr);
  // Duplication keeps the sign of the group number; turning 5 into -5 belongs to the join option.
  EXPECT_EQ(group->GetCislo(), 5);
  EXPECT_EQ(group->FComment, "Les");
  EXPECT_EQ(target.GetKatastrCislo(1)->FNazev, "Lhota");
  // The owner is copied into the given list, with its values.
  ASSERT_NE(copy->GetMajitel(), nullptr);
  EXPECT_NE(copy->GetMajitel(), chosen->GetMajitel());
  EXPECT_EQ(copy->GetMajitel()->GetCislo(), "1777");
  EXPECT_EQ(copy->GetMajitel()->FPrijmeni, "Dvořák");
  EXPECT_TRUE(copy->GetMajitel()->FFixMaj);
  EXPECT_EQ(into.Count(), 1);
  // A second run makes a second part of the same parcel and the same owner.
  duplicate.DoIt();
  // A join would have matched the part already there and left the count at 1.
  EXPECT_EQ(copy->GetParcela()->PartCount(), 2);
  EXPECT_EQ(into.Count(), 1);
  EXPECT_TRUE(ui.Texts().empty());

  // Into its own model: refused at the first part.
  TDuplicateParcelModelForSelect self;
  self.SetParcelModel(&source);
  self.SetSelect(&select);
  self.DoIt();
  EXPECT_EQ(ui.Texts(),
            std::vector<std::string>{"Pokoušíte se duplikovat model parcel do sebe sama!"});
  // The refusal comes before a part is added, so the parcel is as it was.
  EXPECT_EQ(chosen->GetParcela()->PartCount(), 1);
}

// A part without geometry goes, then its parcel, then its group, and its owner left with
// nothing: four units. FreeEmptyItems changes nothing of that.
TEST_F(SmallModelsTest, CleanUpFreesEmptyUnitsBottomUp) {
  for (bool items : {false, true}) {
    SCOPED_TRACE(items);
    ui.Clear();
    Tgis_ParcelModel model;
    Tgis_Majitele owners;
    Fill(model, &owners);
    Tgis_Katastr* k = model.GetKatastrCislo(1);
    // Parcel 12 and group 6 exist for the bare part alone, and so does owner 1888 below. Once that
    // part goes, each of them is left with nothing and is removed in turn.
    Tgis_Parcela* lone = k->CreateParcelaCislo(12, 0, 0, k->CreateSkupinaParcelCislo(6));
    Tgis_ParcelaCast* bare = lone->CreateParCast();
    Tgis_Majitel* owner = owners.CreateMajitelCislo("1888");
    bare->SetMajitel(owner);
    // This reference turns null when its element is deleted. A plain pointer could not be asked
    // about that after the clean-up.
    TElementRef<Tgis_Majitel> ownerRef(owner);
    TAreaCollection layer;
    TSolveParcelModelMishMash clean;
    // No owner list is handed over, yet the owner of the bare part is freed as well.
    clean.SetParcelModel(&model);
    clean.SetPARAreas(&layer);
    clean.SetFreeEmptyItems(items);
    // The one setter also drives the flag for owners, in both directions.
    EXPECT_EQ(clean.GetFreeEmptyMajitel(), items);
    // Silent mode holds back the message about removed units; their number can still be read from
    // GetEmptyUnits().
    clean.SetSilentMode(true);
    clean.DoIt();
    EXPECT_TRUE(ui.Texts().empty());
    EXPECT_EQ(clean.GetEmptyUnits(), 4);
    EXPECT_EQ(k->GetParcelaCislo(12, 0, 0), nullptr);
    EXPECT_EQ(k->GetSkupinaParcelCislo(6), nullptr);
    EXPECT_EQ(ownerRef.Get(), nullptr);
    // The layer was empty before, so the clean-up itself put the parts of parcels 10 and 11 into
    // it.
    EXPECT_EQ(layer.Count(), 2); // the surviving parts
  }
  TSolveParcelModelMishMash none;
  none.DoIt();
  EXPECT_EQ(ui.Texts().back(), "Model Parcel chybí nebo není modelem Parcel!");
}

// Adds a model from before parts existed, in which the parcels themselves carry geometry, area and
// attributes. GoogleTest builds a new fixture object for each test, so one test's upgrade does not
// reach the next.
class UpgradeTest : public SmallModelsTest {
protected:
  // An old model: area 3, group 1 with parcel 7 drawn as three areas and its attributes,
  // a parcel 8 without geometry, and a parcel 9 of no area, all in the area layer.
  void SetUp() override {
    SmallModelsTest::SetUp();
    Tgis_Katastr* k = model.CreateKatastrCislo(3);
    Tgis_SkupinaParcel* g = k->CreateSkupinaParcelCislo(1);
    seven = new Tgis_Parcela;
    seven->SetCislo(7);
    auto* multi = new TMultiAreaElement;
    // Squares of side 10 set 20 apart leave gaps of 10, so the three areas do not touch.
    for (double x : {0.0, 20.0, 40.0}) multi->AddElement(square(x, 0, 10));
    seven->SetGeometry(multi);
    seven->SetVymera(2.5);
    seven->FParZar = true;
    seven->FBarva = 3;
    auto* props = new TDynamicProperties;
    // The step to version 3 moves the two OLH values out of the set and into a manager. X has
    // nothing to do with managers and must stay on the part.
    props->SetPropertyStringByName("OLH_ID", "L7");
    props->SetPropertyStringByName("OLH_PR_TIT", "Ing.");
    props->SetPropertyStringByName("X", "1");
    seven->SetProperties(props);
    // The parcel is attached through its group only; after the upgrade the area must find it by
    // number too.
    g->SetNextParcela(seven);
    auto* eight = new Tgis_Parcela;
    eight->SetCislo(8);
    g->SetNextParcela(eight);
    nine = new Tgis_Parcela;
    nine->SetCislo(9);
    nine->AddGeometry(square(100, 0, 10));
    nine->SetVymera(0.01);
    auto* empty = new TDynamicProperties;
    empty->SetPropertyStringByName("OLH_ID", "");
    empty->SetPropertyStringByName("OLH_PR_TIT", "Bc.");
    nine->SetProperties(empty);
    for (Tgis_Parcela* p : {seven, eight, nine}) areas.AddElement(p);
    eightRef = eight;
  }
  // Gives name=value texts in the order of the set. An empty list can mean an empty set or no set
  // at all, since a null pointer ends the loop at once.
  static std::vector<std::string> attributes(Tgis_ParcelaCast* part) {
    std::vector<std::string> out;
    auto* set = As<TEntity>(part->GetProperties());
    for (int i = 0; set && i < set->Count(); ++i)
      out.push_back(set->At(i)->GetName() + "=" +
                    set->GetPropertyStringByName(set->At(i)->GetName()));
    return out;
  }

  Tgis_ParcelModel model;
  TAreaCollection areas;
  TGis_OLHs managers;
  Tgis_Parcela* seven = nullptr;
  Tgis_Parcela* nine = nullptr;
  TElementRef<Tgis_Parcela> eightRef;
};

TEST_F(UpgradeTest, PartsThenForestManagersThenNothing) {
  TUpgradeParcelModel upgrade;
  upgrade.SetParcelModel(&model);
  upgrade.SetAreas(&areas);
  upgrade.DoIt();
  EXPECT_EQ(model.GetVersion(), 2);
  EXPECT_EQ(eightRef.Get(), nullptr); // no geometry: gone
  ASSERT_EQ(seven->PartCount(), 3);
  // Geometry and attributes have moved down to the parts, so the parcel no longer holds either.
  EXPECT_EQ(seven->GetGeometry(), nullptr);
  EXPECT_EQ(seven->GetProperties(), nullptr);
  EXPECT_EQ(model.GetKatastrCislo(3)->GetParcelaCislo(7, 0, 0), seven);
  // The layer began with three parcels. Its four entries now match the four parts: three of parcel
  // 7 and one of parcel 9.
  ASSERT_EQ(areas.Count(), 4);
  for (int i = 0; i < 3; ++i) {
    auto* part = As<Tgis_ParcelaCast>(seven->At(i));
    ASSERT_NE(part, nullptr);
    EXPECT_GE(areas.IndexOf(part), 0);
    EXPECT_EQ(part->GetVymera(), 0); // three parts: none takes the parcel's area
    EXPECT_TRUE(part->FParZar);
    EXPECT_EQ(part->FBarva, 3);
    // This is measured from the part's own ring, 10 by 10, while GetVymera() gives a recorded
    // value, here 0.
    EXPECT_DOUBLE_EQ(part->GetPlocha(), 100);
    EXPECT_EQ(attributes(part), (std::vector<std::string>{"OLH_ID=L7", "OLH_PR_TIT=Ing.", "X=1"}));
  }
  // Of no area: put into area 0; its one part takes its area.
  ASSERT_NE(model.GetKatastrCislo(0), nullptr);
  EXPECT_EQ(model.GetKatastrCislo(0)->GetParcelaCislo(9, 0, 0), nine);
  ASSERT_EQ(nine->PartCount(), 1);
  EXPECT_DOUBLE_EQ(As<Tgis_ParcelaCast>(nine->At(0))->GetVymera(), 0.01);

  // Without the manager list the next step is refused.
  upgrade.DoIt();
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{
                            "Upgrade parcely: Hrubá chyba - není nastavena entita OLHs !!!!"});
  // A refused step leaves the version alone, so the same object can be run again once the list is
  // set.
  EXPECT_EQ(model.GetVersion(), 2);

  // With L1 already present, a count of 2 after the run shows that L7 was made once for all three
  // parts and that L1 was kept.
  managers.CreateOLH_ID("L1");
  upgrade.SetOLHs(&managers);
  upgrade.DoIt();
  EXPECT_EQ(model.GetVersion(), 3);
  ASSERT_EQ(managers.Count(), 2);
  TGis_OLH* l7 = managers.GetOLH_ID("L7");
  ASSERT_NE(l7, nullptr);
  EXPECT_EQ(l7->FOLH_PR_TIT, "Ing.");
  for (int i = 0; i < 3; ++i) {
    auto* part = As<Tgis_ParcelaCast>(seven->At(i));
    EXPECT_EQ(part->GetOLH(), l7);
    EXPECT_EQ(attributes(part), std::vector<std::string>{"X=1"});
  }
  auto* ninth = As<Tgis_ParcelaCast>(nine->At(0));
  // Parcel 9 gets no manager, but its manager attributes are removed all the same.
  EXPECT_EQ(ninth->GetOLH(), nullptr);
  EXPECT_TRUE(attributes(ninth).empty());

  // At 3 nothing more happens.
  As<Tgis_ParcelaCast>(seven->At(0))->SetOLH(nullptr);
  upgrade.DoIt();
  EXPECT_EQ(model.GetVersion(), 3);
  EXPECT_EQ(As<Tgis_ParcelaCast>(seven->At(0))->GetOLH(), nullptr);
  EXPECT_FALSE(upgrade.GetInProgress());

  TUpgradeParcelModel bare;
  bare.DoIt();
  // One message covers a missing model and a missing layer. The earlier refusal is still in ui, so
  // only the last text is compared.
  EXPECT_EQ(ui.Texts().back(),
            "Upgrade parcely: Hrubá chyba - není nastaven Parcel model nebo vrstva ploch !!!!");
}

// A layer already holding parts only marks the model.
TEST_F(UpgradeTest, ALayerOfPartsOnlyMarksTheVersion) {
  TAreaCollection parts;
  // This layer replaces the fixture's own, and its one entry is a part already. The upgrade goes
  // by what the layer holds, not by the parcels in the model.
  parts.AddElement(model.GetKatastrCislo(3)->CreateParcelaCislo(1, 0, 0)->CreateParCast());
  TUpgradeParcelModel upgrade;
  upgrade.SetParcelModel(&model);
  upgrade.SetAreas(&parts);
  upgrade.DoIt();
  EXPECT_EQ(model.GetVersion(), 2);
  // Parcel 7 still carries its own geometry: nothing was converted, although the version now reads
  // 2.
  EXPECT_NE(seven->GetGeometry(), nullptr);
}

} // namespace
} // namespace kuv
