// The class registry: order, lookup, creation by name and property records.
#include "model/class_registry.h"

#include "model/property_access.h"
#include "model/tamrel.h"
#include "model/tests/test_support.h"
#include "model/tools.h"
#include "model/worlds.h"
#include "platform/exceptions.h"
#include "platform/locale_text.h"

#include <vector>

namespace kuv {
namespace {

using ClassRegistry = test::ModelTest;

// A tool that records the inputs it ran with, and how many of it live.
class TRunProbe : public TTool {
  KUV_CLASS(TRunProbe)
public:
  // Constructor and destructor keep the count together, so a probe that is created and not freed
  // shows as a nonzero value, also after DoIt has thrown.
  TRunProbe() { ++alive; }
  ~TRunProbe() override { --alive; }
  void DoIt() override {
    TTool::DoIt();
    // The input is recorded before the throw below, so a failing run counts as a run too. The
    // pointers are only compared later and own nothing.
    inputs.push_back(GetInput());
    if (GetInput() && GetInput()->GetName() == "fail") throw ENelpa("probe failed");
  }
  // Both records are static because RunToolByClassName creates and frees the probe itself, and a
  // test never holds an instance to ask.
  static inline int alive = 0;
  static inline std::vector<TElement*> inputs;
};

KUV_IMPLEMENT_CLASS(TRunProbe, TTool, "tests") {}

TEST_F(ClassRegistry, EntriesAreInAscendingNameOrder) {
  TNelpaClasses* registry = NelpaClasses();
  ASSERT_NE(registry, nullptr);
  // Without a lower bound on the count, the loop would pass on an empty registry having compared
  // nothing.
  ASSERT_GT(registry->Count(), 10);
  // Each entry is compared with the one before it, hence the start at 1. Equal names are allowed,
  // since a registry takes the same class twice.
  for (int i = 1; i < registry->Count(); ++i)
    EXPECT_LE(AsciiCompareText(registry->Entry(i - 1)->NameRef(), registry->Entry(i)->NameRef()), 0)
        << i;
}

TEST_F(ClassRegistry, LookupIgnoresCaseAndCreationRetriesWithT) {
  EXPECT_EQ(GetRegisteredClass("tnameentity"), &TNameEntity::StaticClass());
  EXPECT_EQ(GetRegisteredClass("NameEntity"), nullptr);
  // Plain lookup does not add the "T", as the nullptr above shows; creation tries "NameEntity"
  // first and then finds "TNameEntity".
  std::unique_ptr<TElement> e(CreateElementByClassName("NameEntity"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ClassType(), &TNameEntity::StaticClass());
  EXPECT_EQ(e->GetID(), -1);
  std::unique_ptr<TElement> m(CreateElementByClassName("TTamrel_MapRegElement"));
  EXPECT_NE(As<TTamrel_MapRegElement>(m.get()), nullptr);
  // The failed first try with "NameEntity" must stay silent when the retry succeeds.
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(ClassRegistry, UnknownClassIsReportedAndGivesNil) {
  // The message carries the name of the retry, "TNothing", whereas FindRegisteredClass throws with
  // the name just as it was asked for.
  EXPECT_EQ(CreateElementByClassName("Nothing"), nullptr);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].kind, TShownText::Error);
  EXPECT_EQ(ui.Shown[0].text, "Neregistrovaný element: TNothing");
  EXPECT_THROW(FindRegisteredClass("Nothing"), EClassNotFound);
  // EXPECT_THROW checks only the type, so the call is repeated to read the text. If nothing were
  // thrown here the block would pass, but the check above would already have failed.
  try {
    FindRegisteredClass("Nothing");
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Nelpa nenašel třídu Nothing");
  }
  EXPECT_EQ(FindRegisteredClass("telement"), &TElement::StaticClass());
}

TEST_F(ClassRegistry, UnregisteredClassesCannotBeCreatedByName) {
  for (const char* name : {"TAliases", "TAliasElement", "TWorkPlace", "TNelpaInstance"})
    EXPECT_EQ(GetRegisteredClass(name), nullptr) << name;
}

TEST_F(ClassRegistry, RunToolByClassNameRunsTheToolOnTheElementAndFreesIt) {
  // The flag outlives the test body, so repeating the test in one process does not enter the class
  // a second time.
  static bool registered = false;
  if (!registered) RegisterElementClass(&TRunProbe::StaticClass());
  registered = true;
  // The record is static and keeps the inputs of earlier runs until it is cleared.
  TRunProbe::inputs.clear();
  TNameElement element, failing;
  failing.SetName("fail");
  EXPECT_TRUE(RunToolByClassName("RunProbe", &element)); // retried with "T"
  ASSERT_EQ(TRunProbe::inputs.size(), 1u);
  EXPECT_EQ(TRunProbe::inputs[0], &element);
  EXPECT_EQ(TRunProbe::alive, 0);
  // The exception reaches the caller, and the probe must be freed on that path as well, which the
  // count of 0 confirms.
  EXPECT_THROW(RunToolByClassName("TRunProbe", &failing), ENelpa);
  EXPECT_EQ(TRunProbe::alive, 0);

  // Nothing created, or no tool: nothing runs.
  EXPECT_FALSE(RunToolByClassName("Nothing", &element));
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text, "Neregistrovaný element: TNothing");
  EXPECT_FALSE(RunToolByClassName("TNameEntity", &element));
  // Still two inputs, one from the good run and one from the failing run: neither the unknown
  // class nor the class that is no tool added a third.
  EXPECT_EQ(TRunProbe::inputs.size(), 2u);
}

TEST_F(ClassRegistry, InsertionPlacesAndDuplicateNames) {
  // A registry of its own keeps the shared one unchanged and lets the IDs start at 0.
  TNelpaClasses registry;
  registry.AddClass(&TNameEntity::StaticClass());
  registry.AddClass(&TWorld::StaticClass());       // after every entry: appended
  registry.AddClass(&TElement::StaticClass());     // before every entry: at 0
  registry.AddClass(&TOwnerEntity::StaticClass()); // in the middle
  registry.AddClass(&TNameEntity::StaticClass());  // twice: just after the first
  registry.AddClass(&TElement::StaticClass());     // twice, at the front
  std::vector<std::string> names;
  std::vector<int> ids;
  for (int i = 0; i < registry.Count(); ++i) {
    names.push_back(registry.Entry(i)->NameRef());
    ids.push_back(registry.Entry(i)->GetID());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"TElement", "TElement", "TNameEntity", "TNameEntity",
                                             "TOwnerEntity", "TWorld"}));
  // IDs follow the order of adding, not the position: TNameEntity got 0, TWorld 1, TElement 2,
  // TOwnerEntity 3, the second TNameEntity 4 and the second TElement 5. Read in name order this
  // gives 2, 5, 0, 4, 3, 1.
  EXPECT_EQ(ids, (std::vector<int>{2, 5, 0, 4, 3, 1}));
  // The entry at 1 is the second TElement, the last one added.
  EXPECT_EQ(registry.ActualClass(), registry.Entry(1));
  EXPECT_EQ(registry.GetClass("TWORLD"), &TWorld::StaticClass());
  // A name has to match as a whole; "towner" is merely the beginning of "TOwnerEntity".
  EXPECT_EQ(registry.GetNelpaClassByName("towner"), nullptr);
  EXPECT_EQ(registry.GetNelpaClassByName("townerentity")->GetElementClass(),
            &TOwnerEntity::StaticClass());
}

TEST_F(ClassRegistry, EntryDescribesItsClass) {
  TNelpaClass* entry = NelpaClasses()->GetNelpaClassByName("TStringEntity");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetPropertyStringByName("ElementClassName"), "TStringEntity");
  EXPECT_EQ(entry->GetPropertyStringByName("AncestorClassName"), "TOwnerEntity");
  EXPECT_EQ(entry->GetPropertyStringByName("Unit_Name"), "Elements");
  // The count is taken from the class, so adding an inherited property does not break the test as
  // long as "Value" stays last.
  int count = TStringEntity::StaticClass().PropCount();
  EXPECT_EQ(entry->GetPropertyLongIntByName("PropCount"), count);
  ASSERT_EQ(entry->Count(), count);
  EXPECT_EQ(entry->At(count - 1)->GetName(), "Value");
  EXPECT_EQ(entry->At(count - 1)->GetPropertyStringByName("TypeKind"), "tkUString");
  EXPECT_EQ(entry->At(0)->GetPropertyStringByName("PropIndex"), "0");

  EXPECT_EQ(entry->PropertyIndex("value"), count - 1);
  EXPECT_EQ(entry->PropertyIndex("nothing"), -1);
  int id = entry->PropertyIndex("ID");
  int wholeCount = entry->PropertyIndex("WholeCount");
  int next = entry->PropertyIndex("NextElement");
  EXPECT_FALSE(entry->GetPropertyStored(id));
  EXPECT_FALSE(entry->GetPropertyStored(wholeCount));
  EXPECT_TRUE(entry->GetPropertyStored(entry->PropertyIndex("Value")));
  EXPECT_TRUE(entry->GetPropertyIsReadOnly(wholeCount));
  EXPECT_TRUE(entry->GetPropertyIsWriteOnly(next));
  // This holds when either direction is missing: "NextElement" can only be written, while "ID" can
  // be both read and written.
  EXPECT_TRUE(entry->GetPropertyIsReadOrWriteOnly(next));
  EXPECT_FALSE(entry->GetPropertyIsReadOrWriteOnly(id));
  EXPECT_EQ(entry->GetPropertyClass(next), &TElement::StaticClass());
  EXPECT_EQ(entry->GetPropertyTypeKind(next), tkClass);
  EXPECT_TRUE(entry->IsClassName("tstringentity"));

  TNelpaClass* element = NelpaClasses()->GetNelpaClassByName("TElement");
  EXPECT_EQ(element->GetAncestorClassName(), "TPersistent");
}

TEST_F(ClassRegistry, InstanceEvaluatesStoredForItsElement) {
  TNameElement named, unnamed;
  named.SetName("x");
  TNelpaInstance a, b;
  a.SetInstance(&named);
  b.SetInstance(&unnamed);
  // Both elements are of the same class, so an index looked up through one instance is valid for
  // the other.
  int name = a.PropertyIndex("Name");
  // The answer depends on the element and not on the class alone: the name "x" is to be stored, an
  // empty one is not.
  EXPECT_TRUE(a.GetPropertyStored(name));
  EXPECT_FALSE(b.GetPropertyStored(name));
  TPropValue value;
  a.GetPropertyValue(name, value);
  EXPECT_EQ(value.Text, "x");
  // Only the text is replaced; whatever else the read filled in goes back with it to the other
  // element.
  value.Text = "y";
  b.SetPropertyValue(name, value);
  EXPECT_EQ(unnamed.GetName(), "y");
}

TEST_F(ClassRegistry, EveryRegisteredClassCanBeCreatedCopiedAndFreed) {
  TNelpaClasses* registry = NelpaClasses();
  for (int i = 0; i < registry->Count(); ++i) {
    const TClass* cls = registry->Entry(i)->GetElementClass();
    if (cls == &TNelpaClasses::StaticClass()) continue; // one registry per run
    std::unique_ptr<TElement> e(CreateElementByClassName(cls->Name()));
    ASSERT_NE(e, nullptr) << cls->Name();
    EXPECT_EQ(e->ClassType(), cls);
    // The values are discarded, as the point is that reading must not fail on a freshly created
    // element, even for properties that can only be written.
    for (int p = 0; p < cls->PropCount(); ++p) (void)GetPropStringByIndex(e.get(), p);
    std::unique_ptr<TElement> copy(CreateElementCopy(e.get()));
    EXPECT_EQ(copy->ClassType(), cls);
  }
}

} // namespace
} // namespace kuv
