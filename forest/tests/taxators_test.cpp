// Persons and taxators: full names, the effective taxator up the hierarchy, the split of an
// assignment, and the taxator answers after a store round trip.
#include "forest/taxators.h"

#include "forest/forest_model.h"
#include "forest/forest_units.h"
#include "forest/register_classes.h"
#include "geometry/register_classes.h"
#include "model/class_registry.h"
#include "model/element_store.h"
#include "model/loading_scope.h"
#include "model/register_classes.h"
#include "model/worlds.h"
#include "model/xml_store.h"
#include "platform/application.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Compartment 1 with sub-compartments a and b, each with stands 1 and 2,
// each stand with groups 1 and 2; the taxators A and B sit in a taxator
// collection beside it, all under one root that the test frees.
struct TaxTree {
  // After the constructor these four pointers point into one tree, and root is the one to delete.
  // Code that swaps in another tree must renew all four together, as taxRoundTrip does.
  TOwnerEntity* root = new TOwnerEntity;
  Tgis_Oddeleni* odd = new Tgis_Oddeleni;
  Tgis_Taxator* A = new Tgis_Taxator;
  Tgis_Taxator* B = new Tgis_Taxator;

  TaxTree() {
    odd->SetCislo(1);
    // One compartment, two sub-compartments, four stands and eight groups make 15 units, the same
    // 15 that taxPaths lists. A change to these loops needs the same change there.
    for (const char* d : {"a", "b"}) {
      auto* dil = As<Tgis_ItemsForestUnit>(odd->CreateItemName(d));
      for (const char* p : {"1", "2"}) {
        auto* por = As<Tgis_ItemsForestUnit>(dil->CreateItemName(p));
        for (const char* s : {"1", "2"}) por->CreateItemName(s);
      }
    }
    // The swap flag is left at its default, so the first word becomes the first name: Anna, then
    // Ambrožová.
    A->SetFullName("Anna Ambrožová");
    A->FPIN = 11;
    B->SetFullName("Bedřich Beneš");
    B->FPIN = 22;
    auto* taxators = new Tgis_Taxator_Collection;
    // The order matters: after a reload taxRoundTrip takes element 0 as A and element 1 as B.
    taxators->AddElement(A);
    taxators->AddElement(B);
    root->AddElement(odd);
    root->AddElement(taxators);
  }
  ~TaxTree() { delete root; }
  // A copy would hold the same root, and the two destructors would delete it twice.
  TaxTree(const TaxTree&) = delete;
  TaxTree& operator=(const TaxTree&) = delete;

  // The unit at a path of names below the compartment ("a", "a/1", "a/1/2").
  Tgis_ForestUnit* at(const std::string& path) const {
    // An empty path skips the loop, so "" gives the compartment itself.
    Tgis_ForestUnit* unit = odd;
    size_t from = 0;
    // A name that is not found, or a step below a unit without items, ends the walk with nullptr.
    // Tests use that to show that a unit has left the hierarchy.
    while (unit && from < path.size()) {
      size_t slash = path.find('/', from);
      // Without a further slash, npos serves as the length and substr takes the rest. For "a/1"
      // the first pass reads "a" and sets from to 2; the second reads "1" and sets from to 3, the
      // path's size, which ends the loop.
      std::string name = path.substr(from, slash == std::string::npos ? slash : slash - from);
      auto* items = As<Tgis_ItemsForestUnit>(unit);
      unit = items ? items->GetItemName(name) : nullptr;
      from = slash == std::string::npos ? path.size() : slash + 1;
    }
    return unit;
  }
};

// Each parent comes before its children. The expected answers in the split test are written out in
// this order, so the two must change together.
const std::vector<std::string>& taxPaths() {
  static const std::vector<std::string> paths = {"",      "a",     "a/1",   "a/1/1", "a/1/2",
                                                 "a/2",   "a/2/1", "a/2/2", "b",     "b/1",
                                                 "b/1/1", "b/1/2", "b/2",   "b/2/1", "b/2/2"};
  return paths;
}

// Every unit's answers as "path=name:code", one line per unit.
std::string taxAnswers(const TaxTree& t) {
  std::string all;
  for (const std::string& path : taxPaths()) {
    Tgis_ForestUnit* unit = t.at(path);
    // A unit without an effective taxator is written with "-", while its level code is asked for
    // separately. An unassigned sub-compartment a gives "a=-:?", and the compartment, whose path
    // is empty, gives "=-:ODD".
    Tgis_Taxator* eff = EffectiveTaxator(unit);
    all += path + "=" + (eff ? eff->GetName() : "-") + ":" + TaxatorLevelCode(unit) + "\n";
  }
  return all;
}

class TaxatorsTest : public ::testing::Test {
protected:
  // GoogleTest runs this before each test, so the three register functions are called repeatedly
  // in one process. Creating elements by class name relies on them having run.
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterForestClasses();
  }
};

TEST_F(TaxatorsTest, FullNameReadAndWrittenBothWays) {
  struct Case {
    const char* first;
    const char* second;
    bool swap;
    const char* full;
  };
  // The separating blank depends on the part that comes second. If that part is empty no blank is
  // added, giving "Jan", but an empty leading part leaves its blank in front, giving " Novák".
  for (const Case& c : std::vector<Case>{{"Jan", "Novák", true, "Novák Jan"},
                                         {"Jan", "Novák", false, "Jan Novák"},
                                         {"", "Novák", false, " Novák"},
                                         {"Jan", "", false, "Jan"},
                                         {"Jan", "", true, " Jan"}}) {
    TPersonElement person;
    person.FSwapName = c.swap;
    person.SetFirstName(c.first);
    person.SetSecondName(c.second);
    EXPECT_EQ(person.GetPropertyStringByName("FullName"), c.full) << c.full;
    EXPECT_EQ(person.GetName(), c.full);
  }

  struct Split {
    std::string text;
    bool swap;
    const char* first;
    const char* second;
  };
  // The first word goes to one part and all the rest to the other, with the swap flag choosing
  // which. "  Novák Jan Petr" with swap gives the second name Novák and the first name "Jan Petr".
  // Blanks and control characters around the text are dropped.
  for (const Split& c : std::vector<Split>{{"  Novák Jan Petr", true, "Jan Petr", "Novák"},
                                           {"Jan  Novák ", false, "Jan", "Novák"},
                                           {"\t\x01Jan", false, "Jan", ""},
                                           {std::string("Eva Nová\0", 9), false, "Eva", "Nová"},
                                           {"", false, "", ""}}) {
    TPersonElement person;
    // The flag must be set before SetName, because it decides which part receives the first word.
    person.FSwapName = c.swap;
    // Both parts start filled, so an empty expected part proves that SetName cleared it and did
    // not just leave it alone.
    person.SetFirstName("old");
    person.SetSecondName("old");
    person.SetName(c.text);
    EXPECT_EQ(person.GetFirstName(), c.first) << c.text;
    EXPECT_EQ(person.GetSecondName(), c.second) << c.text;
  }

  TPersonElement person;
  // The length 7 is given because a plain C string would end at the leading zero byte. Writing the
  // property trims zero bytes and blanks from both ends.
  person.SetPropertyStringByName("FirstName", std::string("\0 Jan \0", 7));
  EXPECT_EQ(person.GetFirstName(), "Jan");
}

TEST_F(TaxatorsTest, EffectiveTaxatorComesFromTheHighestAssignment) {
  struct Case {
    const char* assigned; // path assigned to A, then path assigned to B ("-" for none)
    const char* second;
    const char* unit;
    const char* taxator;
    const char* code;
  };
  // The code names the level where the assignment sits, not the level of the unit asked: a/2/1
  // under an assigned a answers DIL. Assignments are not seen from above, so a/1 knows nothing of
  // a/1/2. The compartment answers ODD even with no taxator.
  for (const Case& c : std::vector<Case>{
           {"", "-", "a/1/1", "Anna Ambrožová", "ODD"},
           {"", "-", "a", "Anna Ambrožová", "ODD"},
           {"a", "-", "a/2/1", "Anna Ambrožová", "DIL"},
           {"a", "-", "b/1/1", "-", "?"},
           {"a/1", "-", "a/1/2", "Anna Ambrožová", "POR"},
           {"a/1/2", "-", "a/1/2", "Anna Ambrožová", "PSK"},
           {"a/1/2", "-", "a/1", "-", "?"},
           {"-", "-", "", "-", "ODD"},
       }) {
    TaxTree t;
    // The empty path already means the compartment, so "-" is needed to say that nothing is
    // assigned.
    if (std::string(c.assigned) != "-") AssignTaxator(t.at(c.assigned), t.A);
    Tgis_ForestUnit* unit = t.at(c.unit);
    Tgis_Taxator* eff = EffectiveTaxator(unit);
    EXPECT_EQ(eff ? eff->GetName() : "-", c.taxator) << c.assigned << " " << c.unit;
    EXPECT_EQ(TaxatorLevelCode(unit), c.code) << c.assigned << " " << c.unit;
  }
}

TEST_F(TaxatorsTest, AssigningBelowAnAssignedAncestorSplitsIt) {
  struct Case {
    const char* upper; // assigned to A first
    const char* lower; // then assigned to B
    // the expected answers for every unit, in taxPaths order
    const char* answers;
  };
  const std::string a = "Anna Ambrožová", b = "Bedřich Beneš";
  // The ancestor loses its own assignment, and its taxator is handed down to the level of the
  // newly assigned unit throughout that ancestor, not just along the path. Splitting off group
  // a/1/2 therefore puts A on the groups under b as well, with code PSK, and leaves the stands
  // without a taxator.
  for (const Case& c : std::vector<Case>{
           // Compartment 1 to A, one group to B: A keeps every other group.
           {"", "a/1/2",
            "=-:ODD\na=-:?\na/1=-:?\na/1/1=A:PSK\na/1/2=B:PSK\na/2=-:?\na/2/1=A:PSK\n"
            "a/2/2=A:PSK\nb=-:?\nb/1=-:?\nb/1/1=A:PSK\nb/1/2=A:PSK\nb/2=-:?\nb/2/1=A:PSK\n"
            "b/2/2=A:PSK\n"},
           // Compartment 1 to A, one stand to B: A keeps every other stand.
           {"", "b/2",
            "=-:ODD\na=-:?\na/1=A:POR\na/1/1=A:POR\na/1/2=A:POR\na/2=A:POR\na/2/1=A:POR\n"
            "a/2/2=A:POR\nb=-:?\nb/1=A:POR\nb/1/1=A:POR\nb/1/2=A:POR\nb/2=B:POR\n"
            "b/2/1=B:POR\nb/2/2=B:POR\n"},
           // Sub-compartment a to A, one of its groups to B: the split stays in a.
           {"a", "a/2/1",
            "=-:ODD\na=-:?\na/1=-:?\na/1/1=A:PSK\na/1/2=A:PSK\na/2=-:?\na/2/1=B:PSK\n"
            "a/2/2=A:PSK\nb=-:?\nb/1=-:?\nb/1/1=-:?\nb/1/2=-:?\nb/2=-:?\nb/2/1=-:?\n"
            "b/2/2=-:?\n"},
       }) {
    TaxTree t;
    AssignTaxator(t.at(c.upper), t.A);
    AssignTaxator(t.at(c.lower), t.B);
    std::string expected = c.answers;
    // The loop ends because the full name put in does not contain "=A:" again. The equals sign and
    // colon keep the search from matching letters inside paths or codes.
    for (size_t i; (i = expected.find("=A:")) != std::string::npos;)
      expected.replace(i, 3, "=" + a + ":");
    for (size_t i; (i = expected.find("=B:")) != std::string::npos;)
      expected.replace(i, 3, "=" + b + ":");
    EXPECT_EQ(taxAnswers(t), expected) << c.upper << " then " << c.lower;
    // In the first two cases the split took the compartment's assignment away; in the third it had
    // none to begin with.
    EXPECT_EQ(OwnTaxator(t.odd), nullptr);
  }
}

TEST_F(TaxatorsTest, AssigningAUnitClearsAssignmentsBelowIt) {
  // Before the last assignment, a/1/1 and a/2 belong to B and a/1/2 to A through the split. Each
  // run so meets units below a held by the taxator being assigned and units held by the other, and
  // both kinds must be cleared.
  for (bool sameTaxator : {false, true}) {
    TaxTree t;
    AssignTaxator(t.at("a"), t.A);
    AssignTaxator(t.at("a/1/1"), t.B);
    AssignTaxator(t.at("a/2"), t.B);
    AssignTaxator(t.at("a"), sameTaxator ? t.A : t.B);
    for (const char* path : {"a/1", "a/1/1", "a/1/2", "a/2", "a/2/1"})
      EXPECT_EQ(OwnTaxator(t.at(path)), nullptr) << path << " " << sameTaxator;
    EXPECT_EQ(OwnTaxator(t.at("a")), sameTaxator ? t.A : t.B);
  }
}

TEST_F(TaxatorsTest, UnitsPublishTheirTaxatorValues) {
  TaxTree t;
  // As a script does it: the taxator named by its handle text.
  t.at("a")->SetPropertyStringByName("_Taxator", ObjectToText(t.A));
  struct Case {
    const char* unit;
    const char* taxator;
    const char* pin;
    const char* code;
  };
  // Units below a show its taxator and PIN, and keep a's code DIL instead of their own level.
  // Without a taxator the texts are "-" and "0".
  for (const Case& c : std::vector<Case>{{"", "-", "0", "ODD"},
                                         {"a", "Anna Ambrožová", "11", "DIL"},
                                         {"a/1", "Anna Ambrožová", "11", "DIL"},
                                         {"a/1/1", "Anna Ambrožová", "11", "DIL"},
                                         {"b/1/1", "-", "0", "?"}}) {
    Tgis_ForestUnit* unit = t.at(c.unit);
    EXPECT_EQ(unit->GetPropertyStringByName("Taxator"), c.taxator) << c.unit;
    EXPECT_EQ(unit->GetPropertyStringByName("TaxatorPIN"), c.pin) << c.unit;
    EXPECT_EQ(unit->GetPropertyStringByName("TaxPro"), c.code) << c.unit;
  }
  // Reading gives the effective taxator, not the unit's own: a/2/2 has no assignment itself and
  // answers with the handle of A, taken from a.
  EXPECT_EQ(t.at("a/2/2")->GetPropertyStringByName("_Taxator"), ObjectToText(t.A));
  // The text "0" stands for no object, so writing it removes the assignment.
  t.at("a")->SetPropertyStringByName("_Taxator", "0");
  EXPECT_EQ(t.at("a/2/2")->GetPropertyStringByName("Taxator"), "-");
  // Shown, never stored: the units keep no copy of them.
  for (const char* name : {"_Taxator", "Taxator", "TaxatorPIN", "TaxPro"}) {
    int index = t.odd->ClassType()->PropIndex(name);
    // An unknown property gives a negative index, so the check must stop the test before Prop is
    // called with it.
    ASSERT_GE(index, 0) << name;
    EXPECT_EQ(t.odd->ClassType()->Prop(index).Stored, TStoredMode::Never) << name;
  }
}

TEST_F(TaxatorsTest, TaxatorTakesForestUnitsOnlyAndEachOnce) {
  TaxTree t;
  auto* stranger = new TOwnerEntity;
  // The taxator refuses an element that is not a forest unit and does not take it over, which is
  // why the test still has to delete it.
  t.A->AddElement(stranger);
  EXPECT_EQ(t.A->Count(), 0);
  delete stranger;
  Tgis_ForestUnit* group = t.at("a/1/1");
  t.A->AddElement(group);
  // Adding the same unit again changes nothing, so neither the count nor the number of owners
  // grows.
  t.A->AddElement(group);
  EXPECT_EQ(t.A->Count(), 1);
  // The two owners are the item list of stand a/1 and the taxator.
  EXPECT_EQ(group->GetOwnersCount(), 2);
  // Releasing a unit never frees it.
  AssignTaxator(group, nullptr);
  EXPECT_EQ(t.A->Count(), 0);
  EXPECT_EQ(t.at("a/1/1"), group);
}

TEST_F(TaxatorsTest, FreeingATaxatorOrAUnitLeavesTheOtherWhole) {
  TaxTree t;
  AssignTaxator(t.at("a"), t.A);
  AssignTaxator(t.at("b/1/1"), t.B);
  // A unit lives while its taxator still holds it, out of the hierarchy.
  auto* stand = As<Tgis_ItemsForestUnit>(t.at("b/1"));
  // The pointer is taken before the removal, since the path no longer leads to the group
  // afterwards.
  Tgis_ForestUnit* group = t.at("b/1/1");
  stand->GetItems()->FreeElement(group);
  EXPECT_EQ(t.at("b/1/1"), nullptr);
  ASSERT_EQ(t.B->Count(), 1);
  EXPECT_EQ(t.B->At(0), group);
  // The assignment belongs to the group itself, so it still answers PSK with no parents to ask.
  EXPECT_EQ(group->GetTaxPro(), "PSK");
  // This releases the group's last owner, so the pointer must not be used after this line.
  t.B->FreeElement(group);
  EXPECT_EQ(t.B->Count(), 0);
  // A freed taxator frees none of its units.
  Tgis_ForestUnit* dilec = t.at("a");
  // The tree keeps no pointer to the collection, so it is looked up by class among the root's
  // elements. From here on t.A points to a freed taxator.
  As<TEntity>(t.root->FindElementClass(&Tgis_Taxator_Collection::StaticClass()))->FreeElement(t.A);
  EXPECT_EQ(t.at("a"), dilec);
  // Freeing the taxator also undid the link from the unit's side, so the unit reports no taxator
  // instead of reaching for a freed one.
  EXPECT_EQ(dilec->GetTaxator(), "-");
  EXPECT_EQ(t.at("a/2/2")->GetTaxPro(), "?");
}

TEST_F(TaxatorsTest, HandDownEndsWhenAUnitIsItsOwnDescendant) {
  TaxTree t;
  // Stand a/1 also listed among the groups of its own first group's stand.
  auto* stand = As<Tgis_ItemsForestUnit>(t.at("a/1"));
  // The stand becomes an item of itself, so a walk down that kept no track of where it had been
  // would not end.
  stand->GetItems()->AddElement(stand);
  auto* dil = As<Tgis_ItemsForestUnit>(t.at("a"));
  dil->GetItems()->AddElement(dil);
  // The queue is emptied so that the count below covers the messages of the next assignment alone.
  ClearMessageQueue();
  // Two units meet themselves; the walk says so once.
  AssignTaxator(t.at(""), t.A);
  EXPECT_EQ(PendingMessageCount(), 1u);
  ClearMessageQueue();
  // Splitting the compartment's assignment walks down through both loops. It must end and still
  // reach the ordinary groups, leaving A on a/1/2 and b/1/2.
  AssignTaxator(t.at("b/1/1"), t.B);
  EXPECT_EQ(OwnTaxator(t.at("a/1/2")), t.A);
  EXPECT_EQ(OwnTaxator(t.at("b/1/2")), t.A);
  EXPECT_EQ(OwnTaxator(t.at("b/1/1")), t.B);
  // Clearing the assignments below a goes through the same loops, so it has to end as well.
  AssignTaxator(t.at("a"), t.B);
  EXPECT_EQ(OwnTaxator(t.at("a/1/2")), nullptr);
  // Both loops are taken out again before the destructor deletes the root, so that it meets a
  // plain tree.
  stand->GetItems()->RemoveElement(stand);
  dil->GetItems()->RemoveElement(dil);
}

TEST_F(TaxatorsTest, ParcelLinkListsKeepTheirNames) {
  struct Case {
    const char* cls;
    const char* name;
  };
  for (const Case& c : std::vector<Case>{{"TForest_ParcelConnectionEntity", "SKP_Porosty"},
                                         {"TForest_ParcelDetailConnectionEntity", "SKP_Skupiny"}}) {
    TElement* link = CreateElementByClassName(c.cls);
    ASSERT_NE(link, nullptr) << c.cls;
    // Renaming is tried through the setter and through the Name property, and the list keeps its
    // fixed name against both.
    link->SetName("other");
    link->SetPropertyStringByName("Name", "other");
    EXPECT_EQ(link->GetName(), c.name);
    delete link;
  }
  // This class can be made in code, as a later test does, but it cannot be found by its class
  // name.
  EXPECT_EQ(GetRegisteredClass("TPerson_Collection"), nullptr);
  EXPECT_NE(GetRegisteredClass("Tgis_Taxator_Collection"), nullptr);
}

// Saves the tree and loads it back; the loaded root replaces the tree's.
void taxRoundTrip(TaxTree& t, bool xml) {
  TStringSink sink;
  TElement* loaded = nullptr;
  if (xml) {
    TXmlStoreWriter writer;
    ASSERT_TRUE(writer.Write(t.root, sink));
    TXmlStoreReader reader;
    loaded = reader.Load(sink.Bytes, "taxators.xml");
  } else {
    TElementStoreWriter writer;
    writer.Write(t.root, sink);
    TElementStoreReader reader;
    loaded = reader.Load(sink.Bytes, "taxators.nel");
  }
  auto* root = As<TOwnerEntity>(loaded);
  // The check comes before the old tree is deleted: if loading fails, t still holds its old tree
  // and its destructor frees that.
  ASSERT_NE(root, nullptr);
  // Every pointer into the old tree is invalid from here, so callers must look up units again with
  // at().
  delete t.root;
  t.root = root;
  t.odd = As<Tgis_Oddeleni>(root->FindElementClass(&Tgis_Oddeleni::StaticClass()));
  ASSERT_NE(t.odd, nullptr);
  auto* taxators = As<TEntity>(root->FindElementClass(&Tgis_Taxator_Collection::StaticClass()));
  ASSERT_NE(taxators, nullptr);
  // The count is checked before At(0) and At(1) are read.
  ASSERT_EQ(taxators->Count(), 2);
  t.A = As<Tgis_Taxator>(taxators->At(0));
  t.B = As<Tgis_Taxator>(taxators->At(1));
  ASSERT_NE(t.A, nullptr);
  ASSERT_NE(t.B, nullptr);
}

TEST_F(TaxatorsTest, StoreRoundTripGivesTheSameTaxatorAnswers) {
  for (bool xml : {false, true}) {
    TaxTree t;
    // Set after the full name was split, so the stored parts stay as they were: the first name is
    // still Anna, and the flag changes just the order in which they are shown.
    t.A->FSwapName = true;
    t.A->FComment = "revír 3";
    AssignTaxator(t.at(""), t.A);
    // This splits the compartment's assignment before saving, so the stored tree holds A on seven
    // groups and B on one.
    AssignTaxator(t.at("b/1/2"), t.B);
    const std::string before = taxAnswers(t);
    taxRoundTrip(t, xml);
    // A failed ASSERT leaves the helper but not its caller. Without this check the test would go
    // on with null pointers or pointers into the deleted tree.
    if (HasFatalFailure()) return;
    EXPECT_EQ(t.A->GetFirstName(), "Anna") << xml;
    EXPECT_EQ(t.A->GetSecondName(), "Ambrožová") << xml;
    EXPECT_TRUE(t.A->FSwapName) << xml;
    EXPECT_EQ(t.A->FComment, "revír 3") << xml;
    EXPECT_EQ(t.A->FPIN, 11) << xml;
    // The swapped name reads surname first; the answers are otherwise the same.
    std::string expected = before;
    const std::string plain = "Anna Ambrožová";
    for (size_t i; (i = expected.find(plain)) != std::string::npos;)
      expected.replace(i, plain.size(), "Ambrožová Anna");
    EXPECT_EQ(taxAnswers(t), expected) << xml;
  }
}

TEST_F(TaxatorsTest, LoadingKeepsStoredAssignmentsAsTheyAre) {
  for (bool xml : {false, true}) {
    TaxTree t;
    {
      // A file may hold a group of its own under an assigned compartment:
      // reading it splits nothing.
      TLoadScope loading;
      // Both additions must stay inside this block, while the loading scope is alive. They go
      // straight to the taxators and not through AssignTaxator, which would split the
      // compartment's assignment.
      t.A->AddElement(t.odd);
      t.B->AddElement(t.at("a/1/1"));
    }
    EXPECT_EQ(OwnTaxator(t.odd), t.A);
    taxRoundTrip(t, xml);
    if (HasFatalFailure()) return;
    EXPECT_EQ(OwnTaxator(t.odd), t.A) << xml;
    EXPECT_EQ(OwnTaxator(t.at("a/1/1")), t.B) << xml;
    // Reloading hands nothing down: a/1/2 has no taxator of its own, although the compartment
    // above it is assigned.
    EXPECT_EQ(OwnTaxator(t.at("a/1/2")), nullptr) << xml;
    // The group's own taxator is B, yet the highest assignment wins, so it answers with the
    // compartment's A and code ODD.
    EXPECT_EQ(t.at("a/1/1")->GetTaxPro(), "ODD") << xml;
    EXPECT_EQ(EffectiveTaxator(t.at("a/1/1")), t.A) << xml;
  }
}

TEST_F(TaxatorsTest, ProjectTaxatorCollectionIsFoundUnderData) {
  // Each case fills a fresh object model and names the collection the finder must give
  // (by the name it got here), or "" for none.
  struct Case {
    const char* what;
    std::function<void(TObjectModel*)> fill;
    std::string expected;
  };
  auto collection = [](const char* name, TElement* extra = nullptr) {
    auto* taxators = new Tgis_Taxator_Collection;
    taxators->SetName(name);
    if (extra) taxators->AddElement(extra);
    return taxators;
  };
  // The entity takes the children it is given, and the caller adds the result to a model or to
  // another entity. The name is free, so this also builds the "Sub" level.
  auto data = [](const char* name, std::vector<TElement*> children) {
    auto* entity = new TOwnerEntity;
    entity->SetName(name);
    for (TElement* child : children) entity->AddElement(child);
    return entity;
  };
  // The elements are made when a fill runs, not when this list is built, so each world gets its
  // own. The fills refer to the two helpers above and must run while those are in scope.
  const std::vector<Case> cases = {
      {"empty object model", [](TObjectModel*) {}, ""},
      {"Data without taxators",
       [&](TObjectModel* m) { m->AddElement(data("Data", {new Tgis_ForestModel})); }, ""},
      {"Data holding them",
       [&](TObjectModel* m) {
         m->AddElement(data("Data", {new Tgis_ForestModel, collection("T1")}));
       },
       "T1"},
      {"Data named in capitals",
       [&](TObjectModel* m) { m->AddElement(data("DATA", {collection("T1")})); }, "T1"},
      {"a person list before them",
       [&](TObjectModel* m) {
         // A list of another class standing first must be passed over: the class decides, not the
         // position.
         auto* people = new TPerson_Collection;
         people->SetName("P");
         m->AddElement(data("Data", {people, collection("T1")}));
       },
       "T1"},
      {"two collections: the first",
       [&](TObjectModel* m) {
         m->AddElement(data("Data", {collection("T1"), collection("T2")}));
       },
       "T1"},
      {"first Data only",
       [&](TObjectModel* m) {
         // The search settles on the first element named Data and does not go on to the second,
         // even though the first holds no collection.
         m->AddElement(data("Data", {}));
         m->AddElement(data("Data", {collection("T2")}));
       },
       ""},
      {"beside Data, not in it",
       [&](TObjectModel* m) {
         m->AddElement(collection("T1"));
         m->AddElement(data("Data", {}));
       },
       ""},
      {"deeper than Data's children",
       [&](TObjectModel* m) { m->AddElement(data("Data", {data("Sub", {collection("T1")})})); },
       ""},
  };
  EXPECT_EQ(FindTaxatorCollection(nullptr), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TWorld world;
    c.fill(world.GetObjectModel());
    Tgis_Taxator_Collection* found = FindTaxatorCollection(&world);
    // No result is turned into an empty text. That is unambiguous because every collection in the
    // cases has a name.
    EXPECT_EQ(found ? found->GetName() : std::string(), c.expected);
  }
}

TEST_F(TaxatorsTest, TaxatorIsFoundOrMadeByItsFullName) {
  // The elements are made with new and handed to this collection, so the test deletes none of them
  // itself.
  Tgis_Taxator_Collection taxators;
  auto* anna = new Tgis_Taxator;
  anna->SetFullName("Anna Ambrožová");
  auto* novak = new Tgis_Taxator;
  // Set before the full name, so that Novák is read as the second name and the name is shown
  // surname first.
  novak->FSwapName = true;
  novak->SetFullName("Novák Jan");
  auto* person = new TPersonElement; // not a taxator: never an answer
  person->SetFullName("Petr Malý");
  taxators.AddElement(person);
  taxators.AddElement(anna);
  taxators.AddElement(novak);
  struct Case {
    std::string name;
    Tgis_Taxator* found;
  };
  // The whole full name must match in the order the taxator shows it, so "Jan Novák" does not find
  // the swapped "Novák Jan". Letter case, accented letters included, and surplus blanks make no
  // difference.
  for (const Case& c : std::vector<Case>{{"Anna Ambrožová", anna},
                                         {"ANNA AMBROŽOVÁ", anna},
                                         {"  Anna   Ambrožová  ", anna},
                                         {"Novák Jan", novak},
                                         {"Jan Novák", nullptr},
                                         {"Anna", nullptr},
                                         {"Petr Malý", nullptr},
                                         {"", nullptr},
                                         {"   ", nullptr}}) {
    SCOPED_TRACE("\"" + c.name + "\"");
    EXPECT_EQ(taxators.FindTaxator(c.name), c.found);
  }

  // Found ones are not made again; names of blanks make none; a new name is added once.
  EXPECT_EQ(taxators.FindOrCreateTaxator(" novák jan"), novak);
  EXPECT_EQ(taxators.FindOrCreateTaxator("  "), nullptr);
  // Still the person and the two taxators: neither call above added anything.
  EXPECT_EQ(taxators.Count(), 3);
  // The person of that name does not count as a match, so a new taxator is made, and the double
  // blank shrinks to one in its name.
  Tgis_Taxator* petr = taxators.FindOrCreateTaxator("Petr  Malý");
  ASSERT_NE(petr, nullptr);
  EXPECT_NE(petr, As<Tgis_Taxator>(person));
  EXPECT_EQ(petr->GetFullName(), "Petr Malý");
  // The new taxator goes to the end, at index 3 after the three earlier elements.
  EXPECT_EQ(taxators.IndexOf(petr), 3);
  EXPECT_EQ(taxators.FindOrCreateTaxator("Petr Malý"), petr);
  EXPECT_EQ(taxators.Count(), 4);
}

} // namespace
} // namespace kuv
