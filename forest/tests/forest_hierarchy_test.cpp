// The forest hierarchy: codes derived through the owners, areas by level,
// stand categories, moving stand groups and walks over a broken hierarchy.
#include "forest/forest_units.h"

#include "forest/register_classes.h"
#include "geometry/composite_geometries.h"
#include "geometry/geometry_elements.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/element_store_values.h"
#include "model/messages.h"
#include "model/register_classes.h"
#include "platform/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kuv {
namespace {

// Each test starts with the model, geometry and forest classes registered and ends with an empty
// message queue, so neither missing registrations nor waiting reports depend on which test ran
// before.
class ForestHierarchyTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterForestClasses();
  }
  void TearDown() override { ClearMessageQueue(); }
};

// Counts the reports (message 8) that reach it from the units it holds.
class HierarchyReportCatcher : public TOwnerEntity {
public:
  int reports = 0;
  void HandleMessage(TNelpaMessage*& message, bool& handled) override {
    // The message arrives as a reference to a pointer that may be null, so it is tested first. A
    // counted report is marked handled and goes no further; other messages take the base class's
    // path.
    if (message && message->GetMessage() == 8) {
      ++reports;
      handled = true;
      return;
    }
    TOwnerEntity::HandleMessage(message, handled);
  }
};

// A square of side `size` at (x, y) with its official area and index.
TAreaElement* hierarchySquare(double x, double y, double size, double fixedArea = 0,
                              uint8_t index = 0) {
  // Corners run from (x, y) along the bottom, so vertices 1 and 2 are the right-hand side, which
  // the vertex-moving case relies on. Coordinates are metres and areas come out in hectares: side
  // 100 gives 1 ha.
  auto* area = new TAreaElement;
  area->AddXY(x, y);
  area->AddXY(x + size, y);
  area->AddXY(x + size, y + size);
  area->AddXY(x, y + size);
  // The tests choose official areas that differ from the measured ones, so a result shows which of
  // the two was read.
  area->SetFixedArea(fixedArea);
  area->SetFixedAreaIndex(index);
  return area;
}

// Unit 5 (state number 77) / district 3 / compartment 40000 / sub-compartment
// with an empty name / stand "a" / group "2b.1".
struct HierarchyChain {
  // The root of the tree and the one unit the struct deletes. The other pointers lead into the
  // tree below it, so they must not be used once their unit has been freed.
  Tgis_LHC* lhc = new Tgis_LHC;
  Tgis_LS* ls = nullptr;
  Tgis_Oddeleni* odd = nullptr;
  Tgis_Dilec* dilec = nullptr;
  Tgis_Porost* porost = nullptr;
  Tgis_PorostniSkupina* group = nullptr;

  HierarchyChain() {
    lhc->SetCislo(5);
    lhc->FLHC_TRM = 77;
    // The levels must be made from the top down, since each is created by the one above: by number
    // down to the compartment, by name below it.
    ls = As<Tgis_LS>(lhc->CreateItemCislo(3));
    // 40000 is above 32767, the largest signed 16-bit value, so a code narrowed to 16 bits shows
    // up as 40000 - 65536 = -25536.
    odd = As<Tgis_Oddeleni>(ls->CreateItemCislo(40000));
    dilec = As<Tgis_Dilec>(odd->CreateItemName(""));
    porost = As<Tgis_Porost>(dilec->CreateItemName("a"));
    group = As<Tgis_PorostniSkupina>(porost->CreateItemName("2b.1"));
  }
  ~HierarchyChain() { delete lhc; }
};

// The names are checked as plain strings, so renaming a class without its registration fails here
// with the name printed.
TEST_F(ForestHierarchyTest, ClassesRegisterByNameButNotTheAbstractBases) {
  for (const char* name :
       {"Tgis_UserCollection", "Tgis_TezbaCollection", "Tgis_ForestUnit", "Tgis_Etaz",
        "Tgis_PorostniSkupina", "Tgis_PorostniSkupinaCollection", "Tgis_Porost",
        "Tgis_PorostCollection", "Tgis_Dilec", "Tgis_DilecCollection", "Tgis_Oddeleni",
        "Tgis_OddeleniCollection", "Tgis_LS", "Tgis_LSCollection", "Tgis_LHC"})
    EXPECT_NE(GetRegisteredClass(name), nullptr) << name;
  // The common list type is the one name that must be absent; Tgis_ForestUnit, although the other
  // units share it, is expected to be registered.
  EXPECT_EQ(GetRegisteredClass("Tgis_ForestModelCollection"), nullptr);
}

TEST_F(ForestHierarchyTest, CodesAreDerivedThroughTheOwners) {
  HierarchyChain c;
  ASSERT_NE(c.group, nullptr);
  struct Case {
    TElement* unit;
    const char* property;
    const char* expected;
  };
  // The compartment answers its own number in full (40000), while the units below it answer the
  // narrowed -25536. An empty sub-compartment name reads as one blank, and the pure group name
  // ends before the dot: "2b.1" gives "2b".
  const std::vector<Case> cases = {
      {c.ls, "LS_KOD", "3"},
      {c.ls, "REVIR", "3"},
      {c.ls, "LHC", "5"},
      {c.ls, "LHC_TRM", "77"},
      {c.odd, "ODD", "40000"},
      {c.odd, "LS_KOD", "3"},
      {c.odd, "LHC_TRM", "77"},
      {c.dilec, "Oddeleni", "-25536"},
      {c.dilec, "LS_Kod", "3"},
      {c.dilec, "LHC", "5"},
      {c.dilec, "Dilec", " "},
      {c.porost, "Oddeleni", "-25536"},
      {c.porost, "Dilec", " "},
      {c.porost, "POR", "a"},
      {c.porost, "LHC_TRM", "77"},
      {c.group, "Porost", "a"},
      {c.group, "Oddeleni", "-25536"},
      {c.group, "LS_Kod", "3"},
      {c.group, "LHC", "5"},
      {c.group, "PSK", "2b.1"},
      {c.group, "PureSkupina", "2b"},
      {c.group, "Group", "110"},
  };
  for (const Case& k : cases)
    EXPECT_EQ(k.unit->GetPropertyStringByName(k.property), k.expected)
        << k.unit->ClassName() << "." << k.property;
  // These compare pointers: the upward lookups must reach the very units of the chain, across
  // several levels, not units with equal codes.
  EXPECT_EQ(c.group->Get_LHC(), c.lhc);
  EXPECT_EQ(c.group->Get_Dilec(), c.dilec);
  EXPECT_EQ(c.porost->Get_LS(), c.ls);

  // Derived codes ignore writes; the stand's letter does not.
  c.dilec->SetPropertyStringByName("Oddeleni", "7");
  // The writes go to lower units and the checks read the owners, so a write handed up the tree
  // would be seen as a compartment 7 or a district 9.
  c.group->SetPropertyStringByName("LS_Kod", "9");
  c.porost->SetPropertyStringByName("POR", "b");
  EXPECT_EQ(c.odd->GetCislo(), 40000);
  EXPECT_EQ(c.ls->GetCislo(), 3);
  EXPECT_EQ(c.porost->GetName(), "b");
}

// Without a stand above it the group has nothing to derive codes from: the lookup gives null, a
// letter code one blank and a number code 0. Blanks around the group's own name are cut off.
TEST_F(ForestHierarchyTest, UnitsWithoutOwnersAnswerEmptyCodes) {
  Tgis_PorostniSkupina group;
  group.SetName(" 3 ");
  EXPECT_EQ(group.GetPureSkupina(), "3");
  EXPECT_EQ(group.Get_Porost(), nullptr);
  EXPECT_EQ(group.GetPropertyStringByName("Dilec"), " ");
  EXPECT_EQ(group.GetPropertyStringByName("LHC"), "0");
  // Categories belong to the stand, so with no stand to take the write the value is not kept and
  // reads back empty.
  group.SetPropertyStringByName("KATS", "10");
  EXPECT_EQ(group.GetPropertyStringByName("KATS"), "");
  Tgis_Etaz etaz;
  // A group number set on this type does not stick; it reads -1.
  etaz.SetGroup(5);
  EXPECT_EQ(etaz.GetGroup(), -1);
}

TEST_F(ForestHierarchyTest, NumberedUnitReadsItsNameStrictly) {
  struct Case {
    const char* text;
    int32_t cislo;
  };
  // One unit serves all rows, so their order matters: "12a" and the empty text are rejected whole
  // and leave the 12 of the first row. The name read back is the number as text.
  Tgis_Oddeleni odd;
  odd.SetCislo(4);
  for (const Case& c : std::vector<Case>{{"12", 12}, {"12a", 12}, {"", 12}, {"-3", -3}}) {
    odd.SetName(c.text);
    EXPECT_EQ(odd.GetCislo(), c.cislo) << c.text;
    EXPECT_EQ(odd.GetName(), std::to_string(c.cislo)) << c.text;
  }
  Tgis_LS ls;
  // Creating by number does not look for an existing unit, so duplicates are possible, and a
  // search then returns the one created first.
  auto* first = ls.CreateItemCislo(8);
  auto* second = ls.CreateItemCislo(8);
  EXPECT_NE(first, second);
  EXPECT_EQ(ls.GetItemCislo(8), first);
  EXPECT_EQ(ls.GetItems()->GetName(), "Oddeleni");
  // The list's name is fixed, and setting another has no effect.
  ls.GetItems()->SetName("X");
  EXPECT_EQ(ls.GetItems()->GetName(), "Oddeleni");
}

TEST_F(ForestHierarchyTest, CategoriesOfAStand) {
  struct Case {
    const char* kats;
    const char* property;
    const char* value;
    const char* expected;
  };
  // Writing KAT puts the value at the front and removes its later occurrence: "10,32,21" with 21
  // becomes "21,10,32". NextKAT adds at the end instead: "32" with 10 becomes "32,10". On an empty
  // list both give just the value.
  const std::vector<Case> cases = {
      {"10,32,21", "KAT", "21", "21,10,32"}, {"21,10,32", "KAT", "32", "32,21,10"},
      {"10,32", "KAT", "1", "10,32"},        {"10,32", "KAT", "2", "2,10"},
      {"10,32,21", "KAT", "32", "32,10,21"}, {"", "KAT", "10", "10"},
      {"10", "KAT", "32", "32,10"},          {"32", "NextKAT", "2", "32"},
      {"32", "NextKAT", "10", "32,10"},      {"", "NextKAT", "10", "10"},
  };
  for (const Case& c : cases) {
    // A new chain for each row keeps one row's categories out of the next.
    HierarchyChain chain;
    chain.porost->FKATS = c.kats;
    // Through the stand group, which hands it to its stand.
    chain.group->SetPropertyStringByName(c.property, c.value);
    EXPECT_EQ(chain.porost->FKATS, c.expected) << c.kats << " " << c.property << " " << c.value;
    EXPECT_EQ(chain.group->GetPropertyStringByName("KAT"), chain.porost->GetKAT());
  }
  Tgis_Porost stand;
  stand.FKATS = "10,32,21";
  // The stand's main category is the first entry of its list.
  EXPECT_EQ(stand.GetKAT(), "10");
  stand.SetNextZVL_STATUT("A");
  stand.SetNextZVL_STATUT("B");
  // The second "A" is already in the list and is not added again, so the order of first writing
  // stays.
  stand.SetNextZVL_STATUT("A");
  EXPECT_EQ(stand.FZVL_STATUT, "A,B");
}

TEST_F(ForestHierarchyTest, AreasByLevel) {
  HierarchyChain c;
  c.group->AddGeometry(hierarchySquare(0, 0, 100, 1.2, 2)); // 1 ha
  auto* second = As<Tgis_PorostniSkupina>(c.porost->CreateItemName("3"));
  second->AddGeometry(hierarchySquare(100, 0, 50, 0.3, 2));  // 0.25 ha
  // With two parts the group's figures are sums: 0.25 + 0.01 = 0.26 measured and 0.3 + 0.02 = 0.32
  // official. The index is the first part's, 2, and as the other part has 3 the indexes do not
  // count as the same.
  second->AddGeometry(hierarchySquare(200, 0, 10, 0.02, 3)); // 0.01 ha, second part
  auto* stand2 = As<Tgis_Porost>(c.dilec->CreateItemName("b"));
  stand2->AddGeometry(hierarchySquare(0, 200, 50, 0.4)); // own geometry 2500 m2
  // This 1 ha group with an official 9 is a decoy: its stand has a geometry of its own, so neither
  // figure may appear in any total above.
  As<Tgis_PorostniSkupina>(stand2->CreateItemName("1"))
      ->AddGeometry(hierarchySquare(0, 300, 100, 9));
  auto* empty = As<Tgis_PorostniSkupina>(c.porost->CreateItemName("4"));

  EXPECT_DOUBLE_EQ(c.group->GetPlocha(), 1.0);
  EXPECT_DOUBLE_EQ(second->GetPlocha(), 0.26);
  EXPECT_DOUBLE_EQ(second->GetVymera(), 0.32);
  EXPECT_EQ(second->GetKVAL_P(), 2);
  EXPECT_FALSE(second->GetSameKVAL_P());
  EXPECT_TRUE(c.group->GetSameKVAL_P());
  EXPECT_EQ(empty->GetPlocha(), 0);
  EXPECT_EQ(empty->GetVymera(), 0);
  EXPECT_EQ(empty->GetKVAL_P(), 0);
  // Without geometry there is no index to agree on, so the answer is false, not true by default.
  EXPECT_FALSE(empty->GetSameKVAL_P());

  // A stand sums its groups' Plocha only without a geometry of its own, and
  // its Vymera is its own geometry's only.
  EXPECT_DOUBLE_EQ(c.porost->GetPlocha(), 1.26);
  // The groups' official 1.2 and 0.32 are not carried up to the stand, unlike their measured
  // areas.
  EXPECT_EQ(c.porost->GetVymera(), 0);
  EXPECT_DOUBLE_EQ(stand2->GetPlocha(), 0.25);
  EXPECT_DOUBLE_EQ(stand2->GetVymera(), 0.4);

  // 1.26 from the groups of stand "a" plus 0.25 from stand "b" gives 1.51. The levels above have a
  // single child each, so the sum passes up unchanged and can be compared exactly.
  const double dilec = c.porost->GetPlocha() + stand2->GetPlocha();
  for (Tgis_ForestUnit* unit : std::vector<Tgis_ForestUnit*>{c.dilec, c.odd, c.ls, c.lhc}) {
    EXPECT_EQ(unit->GetPlocha(), dilec) << unit->ClassName();
    // Only stand "b" has an official area of its own, so 0 + 0.4 reaches every level above.
    EXPECT_DOUBLE_EQ(unit->GetVymera(), 0.4) << unit->ClassName();
    EXPECT_EQ(unit->GetPropertyStringByName("Plocha"), c.lhc->GetPropertyStringByName("Plocha"));
  }
  Tgis_LS bare;
  // A compartment with nothing below it must count as zero, not fail.
  bare.CreateItemCislo(1);
  EXPECT_EQ(bare.GetPlocha(), 0);

  // A written official area is kept by the group but not reported.
  c.group->SetPropertyStringByName("Vymera", "7");
  EXPECT_EQ(c.group->FVymera, 7);
  EXPECT_DOUBLE_EQ(c.group->GetVymera(), 1.2);
}

TEST_F(ForestHierarchyTest, MovingAGroupBetweenStands) {
  HierarchyChain c;
  auto* other = As<Tgis_Porost>(c.dilec->CreateItemName("b"));
  EXPECT_TRUE(other->GetNoItems());
  // The move has to do both halves: take the group out of the old stand's list and put it into the
  // new one's. Derived codes then follow the new owner.
  c.group->Set_Porost(other);
  EXPECT_EQ(c.group->Get_Porost(), other);
  EXPECT_TRUE(c.porost->GetNoItems());
  EXPECT_EQ(other->GetItems()->Count(), 1);
  EXPECT_EQ(c.group->GetPropertyStringByName("Porost"), "b");
  c.group->Set_Porost(other); // already there: nothing changes
  EXPECT_EQ(other->GetItems()->Count(), 1);
}

TEST_F(ForestHierarchyTest, GroupShowsTheStandsValuesWhereItHasNone) {
  HierarchyChain c;
  c.porost->FKAT_Poznamka = "note";
  // POR is the stand's own property; the group has none of that name.
  EXPECT_EQ(c.group->GetPropertyStringByName("POR"), "a");
  EXPECT_EQ(c.group->GetPropertyStringByName("KAT_Poznamka"), "note");
  // The group's own mark is what KOD_SRF shows, so this value comes from the group and not from
  // the stand.
  c.group->FZnacka = 12;
  EXPECT_EQ(c.group->GetPropertyStringByName("KOD_SRF"), "12");
}

TEST_F(ForestHierarchyTest, FirstFreeUserNumber) {
  struct Case {
    std::vector<const char*> names;
    int32_t expected;
  };
  // The answer is the smallest number from 1 up that no name uses, whatever the order: 1, 2, 4
  // leave 3, and 3, 2, 1 lead to 4. A name that is no number, such as "x", takes none.
  for (const Case& c : std::vector<Case>{{{"1", "2", "4"}, 3},
                                         {{}, 1},
                                         {{"2"}, 1},
                                         {{"1", "01", "x"}, 2},
                                         {{"3", "2", "1"}, 4}}) {
    Tgis_UserCollection users;
    for (const char* name : c.names) {
      auto* area = new Tgis_Etaz;
      area->SetName(name);
      users.AddElement(area);
    }
    EXPECT_EQ(users.FindUserID(), c.expected) << c.names.size();
  }
}

TEST_F(ForestHierarchyTest, WalksEndWhenAUnitLiesBelowItself) {
  HierarchyReportCatcher catcher; // outlives the chain, which leaves it on its end
  HierarchyChain c;
  catcher.AddElement(c.lhc);
  c.group->AddGeometry(hierarchySquare(0, 0, 100));
  // Read before the ring is closed, as the value the later walks must still give.
  const double plocha = c.lhc->GetPlocha();
  // The compartment's sub-compartments now also hold the unit above it.
  c.odd->GetItems()->AddElement(c.lhc);
  EXPECT_EQ(c.lhc->GetPlocha(), plocha);
  // Reports wait in the queue until this call, so the count can only be checked after it. The walk
  // from the compartment below comes later and is not part of the count.
  ProcessMessages();
  EXPECT_EQ(catcher.reports, 1); // one walk, one report
  EXPECT_EQ(c.odd->GetPlocha(), plocha);
  // The extent update must also come to an end in the ring and still bring the group's right edge,
  // 100, up to the units above.
  c.lhc->SetUpdateAll(true);
  EXPECT_EQ(c.lhc->GetMaxX(), 100);
  EXPECT_EQ(c.ls->GetMaxX(), 100);
  // The ring is opened again before the chain is destroyed; otherwise deleting the unit would meet
  // the same unit once more below itself.
  c.odd->GetItems()->RemoveElement(c.lhc);
}

// Areas and finds read a first time, then the tree or a geometry changed:
// the second reading sees the change (and, under the sanitizers, nothing
// freed is read).
TEST_F(ForestHierarchyTest, AreasAndFindsFollowChangesAfterAFirstReading) {
  struct Case {
    const char* what;
    // Changes the chain, whose stand "a" holds group "2b.1" (1 ha) and
    // group "2" (0.25 ha).
    void (*change)(HierarchyChain& c, Tgis_PorostniSkupina* second);
    // The two totals are kept apart because a change may affect one only: a group moved to a
    // sister stand leaves the first stand but stays in the unit.
    double stand;      // Plocha of stand "a" afterwards
    double unit;       // Plocha of the unit afterwards
    const char* found; // the group then found by name "2" in stand "a" ("" for none)
  };
  const std::vector<Case> cases = {
      {"nothing", [](HierarchyChain&, Tgis_PorostniSkupina*) {}, 1.25, 1.25, "2"},
      {"a group's geometry replaced",
       [](HierarchyChain&, Tgis_PorostniSkupina* second) {
         // 10 m by 10 m is 0.01 ha, so the total falls from 1.25 to 1.01.
         second->SetGeometry(hierarchySquare(0, 0, 10));
       },
       1.01, 1.01, "2"},
      {"a group's geometry freed",
       [](HierarchyChain& c, Tgis_PorostniSkupina*) { c.group->SetGeometry(nullptr); }, 0.25, 0.25,
       "2"},
      {"a group freed",
       [](HierarchyChain& c, Tgis_PorostniSkupina* second) {
         c.porost->GetItems()->FreeElement(second);
       },
       1.0, 1.0, ""},
      {"two vertices moved",
       [](HierarchyChain&, Tgis_PorostniSkupina* second) {
         auto* area = As<TAreaElement>(second->GetGeometry());
         // The square grows from 50 m to 100 m wide, 0.5 ha, for a total of 1.5. The change is
         // made on the geometry alone, with no call to the group or its stand, so a remembered
         // area must still notice it.
         area->SetX(1, 200); // 50 m wider
         area->SetX(2, 200);
       },
       1.5, 1.5, "2"},
      {"groups swapped",
       [](HierarchyChain& c, Tgis_PorostniSkupina*) {
         c.porost->GetItems()->ExchangeElementsIndex(0, 1);
       },
       1.25, 1.25, "2"},
      {"a group moved to another stand",
       [](HierarchyChain& c, Tgis_PorostniSkupina* second) {
         // Stand "a" drops to 1.0 and no longer finds "2", while the unit keeps 1.25, since the
         // group now counts through stand "b".
         second->Set_Porost(As<Tgis_Porost>(c.dilec->CreateItemName("b")));
       },
       1.0, 1.25, ""},
      {"the stand given a geometry of its own",
       [](HierarchyChain& c, Tgis_PorostniSkupina*) {
         // 20 m by 20 m is 0.04 ha. The stand's own geometry replaces the sum of its groups, here
         // and above, but the groups can still be found by name.
         c.porost->AddGeometry(hierarchySquare(0, 0, 20));
       },
       0.04, 0.04, "2"},
      {"the stand's groups freed with their list",
       [](HierarchyChain& c, Tgis_PorostniSkupina*) { c.porost->SetItems(nullptr); }, 0.0, 0.0, ""},
      {"another list of groups put first",
       [](HierarchyChain& c, Tgis_PorostniSkupina*) {
         auto* list = new Tgis_PorostniSkupinaCollection;
         auto* group = new Tgis_PorostniSkupina;
         group->SetName("2");
         group->AddGeometry(hierarchySquare(0, 0, 30));
         list->AddElement(group);
         // The list at the front is the one the stand counts and searches, so only its 30 m
         // square, 0.09 ha, remains in the total. The older list is still there but is passed
         // over.
         c.porost->InsertElement(0, list);
       },
       0.09, 0.09, "2"},
  };
  for (const Case& test : cases) {
    HierarchyChain c;
    c.group->AddGeometry(hierarchySquare(0, 0, 100));
    auto* second = As<Tgis_PorostniSkupina>(c.porost->CreateItemName("2"));
    second->AddGeometry(hierarchySquare(100, 0, 50));
    // This first reading is the point of the test: it fills whatever the units remember, and
    // without it the checks after the change would prove nothing about stale values.
    ASSERT_DOUBLE_EQ(c.lhc->GetPlocha(), 1.25);
    ASSERT_EQ(c.porost->GetItemName("2"), second);

    test.change(c, second);
    EXPECT_NEAR(c.porost->GetPlocha(), test.stand, 1e-12) << test.what;
    EXPECT_NEAR(c.lhc->GetPlocha(), test.unit, 1e-12) << test.what;
    // The group is searched for anew and compared by name, because some changes have freed the one
    // `second` points to.
    Tgis_ForestUnit* found = c.porost->GetItemName("2");
    EXPECT_EQ(found ? found->GetName() : "", test.found) << test.what;
    if (found) {
      // The found group must also know its stand, even when it came in with a list inserted from
      // outside.
      EXPECT_EQ(found->Get_Porost(), c.porost) << test.what;
    }
  }
}

TEST_F(ForestHierarchyTest, UpdateAllKeepsAUnitWithItsOwnGeometry) {
  HierarchyChain c;
  c.group->AddGeometry(hierarchySquare(0, 0, 100));
  c.lhc->SetUpdateAll(true);
  EXPECT_EQ(c.lhc->GetMaxX(), 100);
  // The compartment now has a geometry of its own, so an update from it stops there. The group
  // below has grown to x = 1010, yet the sub-compartment keeps the 100 of the first update.
  c.odd->AddGeometry(hierarchySquare(500, 500, 10));
  c.group->AddGeometry(hierarchySquare(1000, 0, 10));
  c.odd->SetUpdateAll(true);
  EXPECT_EQ(c.dilec->GetMaxX(), 100); // not visited
}

TEST_F(ForestHierarchyTest, StoredValuesComeBackAndCodesAreDerivedAgain) {
  HierarchyChain c;
  c.lhc->FNazev = "Bor";
  c.ls->FNazev = "Sever";
  // A separate stored field that differs from the district's number 3, so mixing the two up would
  // show.
  c.ls->FLS = 12;
  c.porost->FKATS = "10,32";
  c.porost->FZVL_STATUT = "A";
  c.porost->FKVAL_P = 4;
  c.group->FVEK_ST = 7;
  c.group->FLVS = 3;
  c.group->FZnacka = 21;
  c.group->AddGeometry(hierarchySquare(0, 0, 100, 1.1, 2));
  TStringSink sink;
  TElementStoreWriter writer;
  // Written to memory, not to a file; the original tree stays alive for the comparison of areas at
  // the end.
  writer.Write(c.lhc, sink);
  TElementStoreReader reader;
  auto* lhc = As<Tgis_LHC>(reader.Load(sink.Bytes, "les.nel"));
  ASSERT_NE(lhc, nullptr);
  // Each level is looked up in the loaded tree and asserted before use, since the next lookup goes
  // through it.
  auto* ls = As<Tgis_LS>(lhc->GetItemCislo(3));
  ASSERT_NE(ls, nullptr);
  auto* odd = As<Tgis_Oddeleni>(ls->GetItemCislo(40000));
  ASSERT_NE(odd, nullptr);
  // Taken by position, as this sub-compartment was made with an empty name.
  auto* dilec = As<Tgis_Dilec>(odd->GetItems()->GetForestUnit(0));
  ASSERT_NE(dilec, nullptr);
  auto* porost = As<Tgis_Porost>(dilec->GetItemName("a"));
  ASSERT_NE(porost, nullptr);
  auto* group = As<Tgis_PorostniSkupina>(porost->GetItemName("2b.1"));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(lhc->GetCislo(), 5);
  EXPECT_EQ(lhc->FLHC_TRM, 77);
  EXPECT_EQ(lhc->FNazev, "Bor");
  EXPECT_EQ(ls->GetPropertyStringByName("REV_NAZ"), "Sever");
  EXPECT_EQ(ls->FLS, 12);
  EXPECT_EQ(dilec->GetDilec(), ' ');
  EXPECT_EQ(porost->FKATS, "10,32");
  EXPECT_EQ(porost->FZVL_STATUT, "A");
  EXPECT_EQ(porost->FKVAL_P, 4);
  EXPECT_EQ(group->FVEK_ST, 7);
  EXPECT_EQ(group->FLVS, 3);
  EXPECT_EQ(group->GetKOD_SRF(), 21);
  // The narrowed code and the unit are found through the loaded owners, which shows that the links
  // upwards were rebuilt and lead to the new root, not to the original.
  EXPECT_EQ(group->GetOddeleni(), -25536);
  EXPECT_EQ(group->Get_LHC(), lhc);
  // The index and official area were set on the geometry, so they prove that it was stored with
  // both.
  EXPECT_EQ(group->GetKVAL_P(), 2);
  EXPECT_DOUBLE_EQ(group->GetVymera(), 1.1);
  EXPECT_EQ(lhc->GetPlocha(), c.lhc->GetPlocha());
  // The loaded tree is the caller's to free; the original goes with its chain.
  delete lhc;
}

} // namespace
} // namespace kuv
