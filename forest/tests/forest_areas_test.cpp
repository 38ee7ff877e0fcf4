// The thematic areas of a forest map: names and groups, typology areas, and
// user and felling areas moving between stand groups.
#include "forest/forest_areas.h"

#include "exchange/register_classes.h"
#include "forest/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/element_store_values.h"
#include "model/property_access.h"
#include "model/register_classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kuv {
namespace {

class ForestAreasTest : public ::testing::Test {
protected:
  // The classes must be known before elements are made by name or loaded from a store, as several
  // tests do. SetUp runs before every test, so the calls are repeated within one process.
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    RegisterForestClasses();
  }
};

// A square of side `side` metres with its lower left corner at (x, 0).
TAreaElement* forestAreasSquare(double x, double side) {
  // Only the four corners are given and the ring is left open; a side of 100 still measures 10000
  // square metres in the tests.
  auto* area = new TAreaElement;
  area->AddXY(x, 0);
  area->AddXY(x + side, 0);
  area->AddXY(x + side, side);
  area->AddXY(x, side);
  return area;
}

// The children of the element that are of the class.
std::vector<TElement*> forestAreasChildrenOf(TEntity* entity, const TClass* cls) {
  // Looks at direct children only, skips empty slots and keeps their order. Subclasses of cls
  // count too. The pointers stay owned by the entity.
  std::vector<TElement*> found;
  for (int i = 0; i < entity->Count(); ++i)
    if (entity->At(i) && entity->At(i)->InheritsFrom(cls)) found.push_back(entity->At(i));
  return found;
}

TEST_F(ForestAreasTest, NamesAndGroupsFollowTheirOwnValues) {
  struct Case {
    const char* cls;
    std::vector<std::pair<const char*, const char*>> writes; // property, value, in order
    const char* name;
    const char* group;
    const char* druh;
  };
  // A felling area's name joins its two numbers, 3 and 1 giving "TEZ 3:1". Its Group always reads
  // 135 here, and a written 7 shows up in Druh instead. For a user area Group and Druh are one
  // value, whichever was written. The second row checks that a negative number and one beyond 16
  // bits, 40000, come through whole.
  const std::vector<Case> cases = {
      {"TTEZPlocha", {{"Zpusob", "3"}, {"Nalehavost", "1"}, {"Group", "7"}}, "TEZ 3:1", "135", "7"},
      {"TTEZPlocha", {{"Zpusob", "-2"}, {"Nalehavost", "40000"}}, "TEZ -2:40000", "135", "0"},
      {"Tgis_UserAreaElement", {{"UserID", "7"}, {"Group", "12"}}, "7", "12", "12"},
      {"Tgis_UserAreaElement", {{"Druh", "5"}}, "0", "5", "5"},
      // The name of a user area comes from its number alone.
      {"Tgis_UserAreaElement", {{"UserID", "3"}, {"Name", "9"}}, "3", "0", "0"},
  };
  for (const Case& c : cases) {
    // Each area starts from its defaults, so a value the row does not write reads "0", as the user
    // area's name does in the fourth row.
    std::unique_ptr<TElement> area(CreateElementByClassName(c.cls));
    ASSERT_NE(area, nullptr) << c.cls;
    for (auto [prop, value] : c.writes) area->SetPropertyStringByName(prop, value);
    EXPECT_EQ(area->GetName(), c.name) << c.cls << " " << c.name;
    EXPECT_EQ(area->GetPropertyStringByName("Group"), c.group) << c.name;
    EXPECT_EQ(area->GetPropertyStringByName("Druh"), c.druh) << c.name;
  }
  TSRFPlocha hatched;
  // The written 110 has no effect on the group read back; a hatched area keeps 144.
  hatched.SetGroup(110);
  EXPECT_EQ(hatched.GetGroup(), 144);
  Tgis_LT typology;
  EXPECT_EQ(typology.GetGroup(), -1);
}

TEST_F(ForestAreasTest, TypologyAreaIsMeasuredInSquareMetres) {
  struct Case {
    const char* what;
    std::vector<TGeometry*> parts;
    double plocha;
  };
  // A closed line around a hectare is no area.
  auto* line = new TPolyLineElement;
  // The line goes round the same 100 m square and returns to its start, so only its class can make
  // the result 0.
  for (auto [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 100.0}, {0.0, 100.0}, {0.0, 0.0}})
    line->AddXY(x, y);
  // 100 by 100 less 10 by 10 leaves 9900. The inner square has to be marked as a hole and added to
  // the outer one, not to the typology area.
  TAreaElement* holed = forestAreasSquare(0, 100);
  TAreaElement* hole = forestAreasSquare(10, 10);
  hole->SetIsHole(true);
  holed->AddHole(hole);
  // For the gathered parts the areas add up: 10000 and 50 by 50, 2500, give 12500. With no
  // geometry the result is 0 and not an error.
  const std::vector<Case> cases = {
      {"no geometry", {}, 0},
      {"one hectare", {forestAreasSquare(0, 100)}, 10000},
      {"one hectare less a hole", {holed}, 9900},
      {"two parts gathered", {forestAreasSquare(0, 100), forestAreasSquare(200, 50)}, 12500},
      {"a line", {line}, 0},
  };
  for (const Case& c : cases) {
    Tgis_LT typology;
    // The parts are handed over to the typology area, so each belongs to one row only and none is
    // freed here.
    for (TGeometry* part : c.parts) typology.AddGeometry(part);
    // Plocha is worked out from the geometry, so the written 1 must leave no trace in either way
    // of reading it.
    typology.SetPropertyStringByName("Plocha", "1");
    EXPECT_DOUBLE_EQ(typology.GetPlocha(), c.plocha) << c.what;
    EXPECT_DOUBLE_EQ(std::stod(typology.GetPropertyStringByName("Plocha")), c.plocha) << c.what;
  }
  Tgis_LT typology;
  // Vymera, in contrast, is a stored number: it is kept as written even though this area has no
  // geometry.
  typology.SetPropertyStringByName("Vymera", "0.75");
  EXPECT_DOUBLE_EQ(typology.GetVymera(), 0.75);
}

TEST_F(ForestAreasTest, PltPrefixEndsBeforeTheFirstDash) {
  struct Case {
    const char* plt;
    const char* prefix;
  };
  // The cut is at the first dash, so "3B-1-2" gives "3B" and not "3B-1". Without a dash the whole
  // text is the prefix, and a dash at the start leaves it empty.
  for (const Case& c : std::vector<Case>{
           {"2A-1", "2A"}, {"2A", "2A"}, {"", ""}, {"-1", ""}, {"3B-1-2", "3B"}, {"2A-", "2A"}}) {
    Tgis_LT typology;
    typology.SetPropertyStringByName("PLT", c.plt);
    typology.SetPropertyStringByName("PLT_", "X"); // read only
    EXPECT_EQ(typology.GetPropertyStringByName("PLT_"), c.prefix) << c.plt;
    // The full code must be untouched as well: the "X" written to PLT_ may not find its way into
    // it.
    EXPECT_EQ(typology.FPLT, c.plt);
  }
}

// Two stand groups of one stand, each area class moved between them.
class ForestAreasMoveTest : public ForestAreasTest {
protected:
  // The base SetUp comes first so that the classes are registered before the stand makes its
  // groups.
  void SetUp() override {
    ForestAreasTest::SetUp();
    a = newGroup();
    b = newGroup();
  }
  // Names the group with the next number: "1" while the stand has no item list or an empty one,
  // then "2" and so on. The stand owns the group; the caller only borrows it.
  Tgis_PorostniSkupina* newGroup() {
    return As<Tgis_PorostniSkupina>(
        stand.CreateItemName(std::to_string(stand.GetItems() ? stand.GetItems()->Count() + 1 : 1)));
  }
  // Owns every group made by newGroup, so a and b must not be deleted. They are its first and
  // second items.
  Tgis_Porost stand;
  Tgis_PorostniSkupina* a = nullptr;
  Tgis_PorostniSkupina* b = nullptr;
};

TEST_F(ForestAreasMoveTest, AreasMoveIntoTheCollectionOfTheirKind) {
  struct Case {
    const char* cls;
    const TClass* own;   // the collection that holds it
    const TClass* other; // the collection of the other kind
  };
  // The same steps run for both kinds with the roles of the collections swapped. Each round makes
  // two new groups, so no collection from the round before is there to be found.
  for (const Case& c :
       std::vector<Case>{{"Tgis_UserAreaElement", &Tgis_UserCollection::StaticClass(),
                          &Tgis_TezbaCollection::StaticClass()},
                         {"TTEZPlocha", &Tgis_TezbaCollection::StaticClass(),
                          &Tgis_UserCollection::StaticClass()}}) {
    auto* area = As<Tgis_UserAreaElement>(CreateElementByClassName(c.cls));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->Get_Skupina(), nullptr) << c.cls;
    Tgis_PorostniSkupina* from = newGroup();
    Tgis_PorostniSkupina* to = newGroup();

    // The group has no collection yet, so the move makes one of the area's own kind, named "USER"
    // or "TEZ", and none of the other kind.
    area->Set_Skupina(from);
    EXPECT_EQ(area->Get_Skupina(), from) << c.cls;
    auto fromOwn = forestAreasChildrenOf(from, c.own);
    ASSERT_EQ(fromOwn.size(), 1u) << c.cls;
    auto* fromCollection = static_cast<TEntity*>(fromOwn[0]);
    EXPECT_EQ(fromCollection->GetName(),
              c.own == &Tgis_UserCollection::StaticClass() ? "USER" : "TEZ");
    EXPECT_TRUE(forestAreasChildrenOf(from, c.other).empty()) << c.cls;

    // The present group again: nothing changes, not even the position.
    auto* sibling = As<Tgis_UserAreaElement>(CreateElementByClassName(c.cls));
    sibling->Set_Skupina(from);
    // Taking the area out and adding it again would put it behind the sibling, at position 1; that
    // it is still at 0 shows the call did nothing.
    area->Set_Skupina(from);
    ASSERT_EQ(fromCollection->Count(), 2) << c.cls;
    EXPECT_EQ(fromCollection->At(0), area) << c.cls;

    // Into the second group, which has no collection yet; the first one stays with the sibling.
    EXPECT_TRUE(SetPropObjectByName(area, "_Skupina", to));
    EXPECT_EQ(GetPropObjectByName(area, "_Skupina"), to) << c.cls;
    auto toOwn = forestAreasChildrenOf(to, c.own);
    ASSERT_EQ(toOwn.size(), 1u) << c.cls;
    EXPECT_EQ(static_cast<TEntity*>(toOwn[0])->At(0), area) << c.cls;
    ASSERT_EQ(forestAreasChildrenOf(from, c.own).size(), 1u) << c.cls;
    EXPECT_EQ(fromCollection->Count(), 1) << c.cls;
    EXPECT_EQ(fromCollection->At(0), sibling) << c.cls;

    // Into the first group again: its existing collection takes it, no second one is made.
    area->Set_Skupina(from);
    EXPECT_EQ(forestAreasChildrenOf(from, c.own).size(), 1u) << c.cls;
    EXPECT_EQ(fromCollection->Count(), 2) << c.cls;
    EXPECT_EQ(static_cast<TEntity*>(toOwn[0])->Count(), 0) << c.cls;

    // Nil takes it out of every group without freeing it.
    area->Set_Skupina(nullptr);
    EXPECT_EQ(area->Get_Skupina(), nullptr) << c.cls;
    EXPECT_EQ(fromCollection->Count(), 1) << c.cls;
    // With no group left the area has no owner, so the test has to free it. The sibling stays with
    // its group and goes with the stand.
    delete area;
  }
}

TEST_F(ForestAreasMoveTest, AFellingAreaBelongsOnlyThroughAFellingCollection) {
  // A felling area that a file put into a user collection has no group of
  // its own, and moving it puts it where felling areas belong.
  auto* users = new Tgis_UserCollection;
  // Built by hand, because Set_Skupina would never put a felling area into a user collection.
  a->AddElement(users);
  auto* felling = new TTEZPlocha;
  users->AddElement(felling);
  // The collection does lie in group a, but only a felling collection links a felling area to its
  // group.
  EXPECT_EQ(felling->Get_Skupina(), nullptr);
  felling->Set_Skupina(b);
  EXPECT_EQ(felling->Get_Skupina(), b);
  EXPECT_EQ(forestAreasChildrenOf(b, &Tgis_TezbaCollection::StaticClass()).size(), 1u);
  EXPECT_EQ(users->Count(), 1); // still holds it: not its own kind of collection
}

TEST_F(ForestAreasMoveTest, AnAreaIsNeverMovedBelowItself) {
  auto* outer = new Tgis_UserAreaElement;
  outer->Set_Skupina(a);
  auto* inner = new Tgis_UserAreaElement;
  inner->Set_Skupina(outer); // a user area is a stand group and may hold areas
  ASSERT_EQ(inner->Get_Skupina(), outer);

  // The targets are the area itself and an area below it. Either move would cut the branch off
  // from the stand and close it into a loop, so the call has to leave both owners as they were.
  // The casts give the list one common type.
  for (Tgis_PorostniSkupina* target :
       {static_cast<Tgis_PorostniSkupina*>(outer), static_cast<Tgis_PorostniSkupina*>(inner)}) {
    outer->Set_Skupina(target);
    EXPECT_EQ(outer->Get_Skupina(), a);
    EXPECT_EQ(inner->Get_Skupina(), outer);
  }
}

TEST_F(ForestAreasMoveTest, StoredValuesSurviveTheElementStore) {
  auto* user = new Tgis_UserAreaElement;
  user->SetUserID(4);
  user->SetDruh(21);
  user->Set_Skupina(a);
  auto* felling = new TTEZPlocha;
  felling->FZpusob = 3;
  felling->FNalehavost = 1;
  // The user area goes to a and the felling area to b, so that each group can be checked on its
  // own after loading.
  felling->Set_Skupina(b);
  auto* typology = new Tgis_LT;
  typology->AddGeometry(forestAreasSquare(0, 100));
  typology->SetVymera(0.9876);
  typology->FLT = "3B1";
  typology->FSLT = "3B";
  typology->FLES_OBL = 30;
  typology->FLO_CAST = "b";
  typology->FUdrzba = 2;
  typology->FZmena = "z";
  typology->FTVL = "t";
  typology->FPLT = "2A-1";
  typology->FPLT_Nazev = "plato";
  typology->FCHS = 43;
  typology->FPCHS = "p";
  auto* point = new TTEZBod;
  point->FNalehavost = 2;
  auto* label = new TSRFBod;
  label->FVEK_ST = 7;
  auto* hatched = new TSRFPlocha;
  hatched->AddGeometry(forestAreasSquare(0, 10));
  // The second geometry turns the single area into a gathered one, which the store has to bring
  // back with both parts.
  hatched->AddGeometry(forestAreasSquare(20, 10));
  // Carries the elements that belong to no stand group. It lies on the stack, so the stand may
  // hold it only while writing.
  TOwnerEntity extra;
  // The order here fixes the positions 0 to 3 read after loading.
  for (TElement* e : std::vector<TElement*>{typology, point, label, hatched}) extra.AddElement(e);
  stand.AddElement(&extra);

  TElementStoreWriter writer;
  TStringSink sink;
  writer.Write(&stand, sink);
  // Must happen before the test ends: extra is destroyed before the stand, which would be left
  // holding a dead element. The bytes are already in the sink, so loading is not affected.
  stand.RemoveElement(&extra);
  TElementStoreReader reader;
  std::unique_ptr<TElement> loaded(reader.Load(sink.Bytes, "forest_areas.nel"));
  auto* stand2 = As<Tgis_Porost>(loaded.get());
  ASSERT_NE(stand2, nullptr);
  // Items come back in the order they were made, so position 0 is the counterpart of a and
  // position 1 that of b.
  auto* a2 = As<Tgis_PorostniSkupina>(stand2->GetItems()->At(0));
  auto* b2 = As<Tgis_PorostniSkupina>(stand2->GetItems()->At(1));
  auto users = forestAreasChildrenOf(a2, &Tgis_UserCollection::StaticClass());
  ASSERT_EQ(users.size(), 1u);
  auto* user2 = As<Tgis_UserAreaElement>(static_cast<TEntity*>(users[0])->At(0));
  ASSERT_NE(user2, nullptr);
  // The name is worked out from the stored number 4, and the group below from the 21 written as
  // Druh.
  EXPECT_EQ(user2->GetName(), "4");
  EXPECT_EQ(user2->GetGroup(), 21);
  EXPECT_EQ(user2->Get_Skupina(), a2);
  auto fellings = forestAreasChildrenOf(b2, &Tgis_TezbaCollection::StaticClass());
  ASSERT_EQ(fellings.size(), 1u);
  auto* felling2 = As<TTEZPlocha>(static_cast<TEntity*>(fellings[0])->At(0));
  ASSERT_NE(felling2, nullptr);
  EXPECT_EQ(felling2->GetName(), "TEZ 3:1");
  EXPECT_EQ(felling2->Get_Skupina(), b2);

  // extra was added to the stand last, after its own children, so its copy is the last child.
  auto* extra2 = As<TOwnerEntity>(stand2->At(stand2->Count() - 1));
  ASSERT_NE(extra2, nullptr);
  ASSERT_EQ(extra2->Count(), 4);
  auto* typology2 = As<Tgis_LT>(extra2->At(0));
  ASSERT_NE(typology2, nullptr);
  // The original is still alive in extra and serves as the measure. Plocha and PLT_ are worked out
  // on reading, so they also show that the geometry and the full code came back: 10000 and "2A".
  for (const char* prop : {"Plocha", "Vymera", "LT", "SLT", "LES_OBL", "LO_CAST", "Udrzba", "Zmena",
                           "TVL", "PLT", "PLT_", "PLT_Nazev", "CHS", "PCHS"})
    EXPECT_EQ(typology2->GetPropertyStringByName(prop), typology->GetPropertyStringByName(prop))
        << prop;
  EXPECT_EQ(extra2->At(1)->GetPropertyStringByName("Nalehavost"), "2");
  EXPECT_EQ(extra2->At(2)->GetPropertyStringByName("VEK_ST"), "7");
  auto* hatched2 = As<TSRFPlocha>(extra2->At(3));
  ASSERT_NE(hatched2, nullptr);
  auto* parts = As<TMultiAreaElement>(hatched2->GetGeometry());
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(parts->Count(), 2);
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

// An area answers for its stand group under five property names, each giving the name of the group
// that holds it, and finds its stand through the same chain of owners.
TEST_F(ForestAreasMoveTest, StandGroupValuesResolveThroughTheOwningGroup) {
  b->SetName("2a.1");
  auto* user = new Tgis_UserAreaElement;
  user->SetUserID(5);
  auto* felling = new TTEZPlocha;
  struct Case {
    const char* what;
    Tgis_UserAreaElement* area;
    const char* skupina;
    Tgis_Porost* porost;
  };
  // The five properties must agree with each other, and the stand is compared as an object and not
  // by name.
  auto check = [&](const Case& c) {
    for (const char* prop : {"Skupina", "PSK", "BZL", "OP", "JP"})
      EXPECT_EQ(c.area->GetPropertyStringByName(prop), c.skupina) << c.what << " " << prop;
    EXPECT_EQ(c.area->Get_Porost(), c.porost) << c.what;
  };
  // Outside any group the answer is an empty text and no stand.
  for (const Case& c : std::vector<Case>{{"user area alone", user, "", nullptr},
                                         {"felling area alone", felling, "", nullptr}})
    check(c);
  user->Set_Skupina(b);
  felling->Set_Skupina(b);
  // An area held by an area of the group: the stand is found all the same.
  auto* nested = new Tgis_UserAreaElement;
  // The nearest group counts: the nested area is held by the user area, whose own name is "5", so
  // it answers "5" and not "2a.1". The stand is still the one further up.
  nested->Set_Skupina(user);
  for (const Case& c : std::vector<Case>{{"user area", user, "2a.1", &stand},
                                         {"felling area", felling, "2a.1", &stand},
                                         {"area in an area", nested, "5", &stand}})
    check(c);
  // The property only reports. Writing 9 may rename neither the group nor the area, and the value
  // read stays that of the group.
  user->SetPropertyStringByName("Skupina", "9");
  EXPECT_EQ(b->GetName(), "2a.1");
  EXPECT_EQ(user->GetName(), "5");
  EXPECT_EQ(user->GetPropertyStringByName("Skupina"), "2a.1");
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

TEST_F(ForestAreasTest, EachKindMeasuresAHectareInItsOwnUnits) {
  struct Case {
    const char* cls;
    double plocha;
    double vymera; // after 0.5 was written, over a fixed area of 0.98
  };
  // The same 100 m square reads 10000 as a typology area, in square metres, and 1 as a user or
  // felling area, in hectares. A hatched area reports 0 for both values.
  for (const Case& c : std::vector<Case>{{"Tgis_LT", 10000, 0.5},
                                         {"Tgis_UserAreaElement", 1, 0.98},
                                         {"TTEZPlocha", 1, 0.98},
                                         {"TSRFPlocha", 0, 0}}) {
    auto* unit = As<Tgis_ForestUnit>(CreateElementByClassName(c.cls));
    ASSERT_NE(unit, nullptr) << c.cls;
    TAreaElement* hectare = forestAreasSquare(0, 100);
    // Deliberately different from the measured 1 ha, so that the official area can be told apart
    // from the measured one.
    hectare->SetFixedArea(0.98);
    unit->AddGeometry(hectare);
    EXPECT_DOUBLE_EQ(unit->GetPlocha(), c.plocha) << c.cls;
    // Only the typology area keeps a written official area of its own.
    unit->SetVymera(0.5);
    EXPECT_DOUBLE_EQ(unit->GetVymera(), c.vymera) << c.cls;
    // The unit was never put under an owner, so the test frees it itself.
    delete unit;
  }
}

} // namespace
} // namespace kuv
