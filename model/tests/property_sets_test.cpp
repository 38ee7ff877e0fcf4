// Property sets (attributes created on assignment, copies) and instance property views.
#include "model/property_sets.h"

#include "model/class_registry.h"
#include "model/property_access.h"
#include "model/tests/test_support.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kuv {
namespace {

using PropertySets = test::ModelTest;

// A small forest stand with a property that shares its name with one of the view's.
class TStand : public TNameElement {
  KUV_CLASS(TStand)
public:
  double FArea = 0;
  // Holds 99 in makeStand, so a test can tell this value from the view's own PropCount, which is
  // the number of published properties.
  int32_t FPropCount = 0;
  bool FFelled = false;
  std::string FOwner;
};

KUV_IMPLEMENT_CLASS(TStand, TNameElement, "tests") {
  using T = TStand;
  b.FieldFloat<&T::FArea>("Area");
  b.FieldInteger<&T::FPropCount>("PropCount");
  b.FieldBoolean<&T::FFelled>("Felled");
  // Has to stay the last property declared: the tests that select the highest number, or list
  // everything, expect to end on Owner.
  b.FieldString<&T::FOwner>("Owner");
}

// A stand with every property holding something.
std::unique_ptr<TStand> makeStand() {
  auto stand = std::make_unique<TStand>();
  stand->SetName("Porost 12");
  stand->FArea = 2.5;
  stand->FPropCount = 99;
  stand->FFelled = true;
  stand->FOwner = "Obec Lhota";
  return stand;
}

// --- TDynamicProperties ------------------------------------------------------------------

TEST_F(PropertySets, IntegerAssignmentCreatesAttributeFoundInAnyCase) {
  TDynamicProperties set;
  set.SetPropertyLongIntByName("Pocet", 3);

  ASSERT_EQ(set.Count(), 1);
  // The pointer is kept over the second assignment below. Reading 4 through it shows that the same
  // element was changed in place, not replaced by a new one.
  auto* attribute = As<TIntegerElement>(set.At(0));
  ASSERT_NE(attribute, nullptr);
  EXPECT_EQ(attribute->GetName(), "Pocet");
  EXPECT_EQ(set.GetPropertyStringByName("pocet"), "3");
  EXPECT_TRUE(set.HasPropertyByName("POCET"));
  EXPECT_EQ(set.GetPropertyLongIntByName("PoCeT"), 3);
  // A name is matched as a whole, so a longer name that begins with an existing one is not found.
  EXPECT_FALSE(set.HasPropertyByName("Pocet2"));

  set.SetPropertyLongIntByName("POCET", 4);
  EXPECT_EQ(set.Count(), 1);
  EXPECT_EQ(attribute->GetAsInteger(), 4);
}

TEST_F(PropertySets, AttributeNamesMatchCzechLettersInAnyCase) {
  TDynamicProperties set;
  set.SetPropertyStringByName("Dřevina", "smrk");
  // Upper and lower case "ř" must be taken as the same letter, which a comparison that folds only
  // the ASCII letters would miss.
  EXPECT_EQ(set.GetPropertyStringByName("DŘEVINA"), "smrk");
  // Only case is ignored. A letter without its diacritic is a different letter, so this name finds
  // nothing.
  EXPECT_FALSE(set.HasPropertyByName("Drevina"));
}

// One row runs assign on an empty set. It must leave a single attribute called "A" of exactly
// expectedClass, whose text is expectedText.
struct FirstAssignmentCase {
  const char* what;
  std::function<void(TDynamicProperties&)> assign;
  const TClass* expectedClass;
  const char* expectedText;
};

TEST_F(PropertySets, FirstAssignmentCreatesValueOfTheAssignedKind) {
  // A 64-bit value is cut to its low 32 bits, read as signed: 0x100000005 leaves 5, and
  // 0x80000000, which is 2147483648, becomes -2147483648. The Boolean attribute reads back in
  // lower case, as "true".
  const FirstAssignmentCase cases[] = {
      {"text", [](TDynamicProperties& s) { s.SetPropertyStringByName("A", "Lesní"); },
       &TStringElement::StaticClass(), "Lesní"},
      {"32-bit integer", [](TDynamicProperties& s) { s.SetPropertyLongIntByName("A", -7); },
       &TIntegerElement::StaticClass(), "-7"},
      {"64-bit integer keeps its low half",
       [](TDynamicProperties& s) { s.SetPropertyIntByName("A", 0x100000005LL); },
       &TIntegerElement::StaticClass(), "5"},
      {"64-bit integer with the sign bit in the low half",
       [](TDynamicProperties& s) { s.SetPropertyIntByName("A", 0x80000000LL); },
       &TIntegerElement::StaticClass(), "-2147483648"},
      {"Boolean", [](TDynamicProperties& s) { s.SetPropertyBooleanByName("A", true); },
       &TBooleanElement::StaticClass(), "true"},
  };
  for (const auto& c : cases) {
    // A new set for each row, because only the first assignment to a name chooses the class of the
    // attribute.
    TDynamicProperties set;
    c.assign(set);
    ASSERT_EQ(set.Count(), 1) << c.what;
    // Compares the class itself, so an attribute of a derived class would not pass, as it would
    // with As.
    EXPECT_EQ(set.At(0)->ClassType(), c.expectedClass) << c.what;
    EXPECT_EQ(set.At(0)->GetName(), "A") << c.what;
    EXPECT_EQ(set.GetPropertyStringByName("a"), c.expectedText) << c.what;
  }
}

// One row makes attribute "A" with create and then gives it a value of another kind with assign.
// The class chosen by create must survive.
struct KeptClassCase {
  const char* what;
  std::function<void(TDynamicProperties&)> create;
  std::function<void(TDynamicProperties&)> assign;
  const TClass* expectedClass;
  const char* expectedText;
};

TEST_F(PropertySets, ExistingAttributeKeepsItsClassAndConvertsTheValue) {
  // The stored class decides how a value is converted. A Boolean put into a text attribute becomes
  // "TRUE", while a Boolean attribute reads as "true". An integer attribute accepts " 12" with its
  // leading space, but "sedm" is no number and leaves the old 7 standing.
  const KeptClassCase cases[] = {
      {"integer into text", [](auto& s) { s.SetPropertyStringByName("A", "x"); },
       [](auto& s) { s.SetPropertyLongIntByName("A", 5); }, &TStringElement::StaticClass(), "5"},
      {"Boolean into text", [](auto& s) { s.SetPropertyStringByName("A", "x"); },
       [](auto& s) { s.SetPropertyBooleanByName("A", true); }, &TStringElement::StaticClass(),
       "TRUE"},
      {"integer text into integer", [](auto& s) { s.SetPropertyLongIntByName("A", 7); },
       [](auto& s) { s.SetPropertyStringByName("A", " 12"); }, &TIntegerElement::StaticClass(),
       "12"},
      {"other text into integer", [](auto& s) { s.SetPropertyLongIntByName("A", 7); },
       [](auto& s) { s.SetPropertyStringByName("A", "sedm"); }, &TIntegerElement::StaticClass(),
       "7"},
      {"text into Boolean", [](auto& s) { s.SetPropertyBooleanByName("A", true); },
       [](auto& s) { s.SetPropertyStringByName("A", "FALSE"); }, &TBooleanElement::StaticClass(),
       "false"},
  };
  for (const auto& c : cases) {
    TDynamicProperties set;
    c.create(set);
    c.assign(set);
    ASSERT_EQ(set.Count(), 1) << c.what;
    EXPECT_EQ(set.At(0)->ClassType(), c.expectedClass) << c.what;
    EXPECT_EQ(set.GetPropertyStringByName("A"), c.expectedText) << c.what;
  }
}

TEST_F(PropertySets, ReadingAnAbsentNameGivesNothingAndCreatesNothing) {
  TDynamicProperties set;
  // An unrelated attribute makes the lookups below search a set that is not empty. The count at
  // the end must still be 1, since only assignment creates attributes.
  set.SetPropertyStringByName("Jiny", "1");
  EXPECT_FALSE(set.HasPropertyByName("A"));
  EXPECT_EQ(set.GetPropertyStringByName("A"), "");
  EXPECT_EQ(set.GetPropertyLongIntByName("A"), 0);
  EXPECT_EQ(set.GetPropertyIntByName("A"), 0);
  EXPECT_FALSE(set.GetPropertyBooleanByName("A"));
  EXPECT_EQ(set.Count(), 1);
}

TEST_F(PropertySets, AttributesAreReadThroughTheValueAccessors) {
  TDynamicProperties set;
  set.AddElement(TFloatElement::CreateAll("Plocha", 2.75));
  set.AddElement(TStringElement::CreateAll("Zakmeneni", "ano"));
  // The fraction is cut off, not rounded: 2.75 gives 2 through both integer accessors.
  EXPECT_EQ(set.GetPropertyLongIntByName("Plocha"), 2);
  EXPECT_EQ(set.GetPropertyIntByName("Plocha"), 2);
  // The text "ano" counts as true when it is read as a Boolean.
  EXPECT_TRUE(set.GetPropertyBooleanByName("Zakmeneni"));
}

TEST_F(PropertySets, TheSetsOwnPropertyNamesAreAttributesToo) {
  TDynamicProperties set;
  set.SetName("Atributy");
  // The set has a name of its own, yet this creates an attribute called "Name" and leaves GetName
  // alone. TInstanceProperties does the opposite and looks at its own properties first.
  set.SetPropertyStringByName("Name", "Porost");
  EXPECT_EQ(set.GetName(), "Atributy");
  EXPECT_EQ(set.GetPropertyStringByName("NAME"), "Porost");
  // A property published by the set's class is not reported unless an attribute of that name was
  // assigned.
  EXPECT_FALSE(set.HasPropertyByName("OwnersCount"));
}

TEST_F(PropertySets, ChildThatIsNoValueIsNeitherReadNorWrittenNorDoubled) {
  TDynamicProperties set;
  // An element that carries a name but is no value element. The lookup by name finds it, so the
  // name counts as present, but there is no value to read or write.
  auto* foreign = new TNameEntity;
  foreign->SetName("A");
  set.AddElement(foreign);

  EXPECT_TRUE(set.HasPropertyByName("A"));
  EXPECT_EQ(set.GetPropertyStringByName("A"), "");
  EXPECT_EQ(set.GetPropertyLongIntByName("A"), 0);
  EXPECT_FALSE(set.GetPropertyBooleanByName("A"));
  // Each of the four setters must find the name taken and do nothing. If they treated the
  // unsuitable child as absent, they would add a second "A" and the count would grow.
  set.SetPropertyStringByName("A", "x");
  set.SetPropertyLongIntByName("A", 1);
  set.SetPropertyIntByName("A", 1);
  set.SetPropertyBooleanByName("A", true);
  ASSERT_EQ(set.Count(), 1);
  EXPECT_EQ(set.At(0), foreign);
  EXPECT_EQ(foreign->GetName(), "A");
}

TEST_F(PropertySets, CopyOfAnEmptySetIsEmpty) {
  TDynamicProperties set;
  // MakeSelfCopy hands over a new object that the caller has to delete, here through the
  // unique_ptr.
  std::unique_ptr<TDynamicProperties> copy(set.MakeSelfCopy());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->ClassType(), &TDynamicProperties::StaticClass());
  EXPECT_EQ(copy->Count(), 0);
}

TEST_F(PropertySets, CopyHoldsOwnCopiesOfTheAttributesInOrder) {
  TDynamicProperties set;
  set.SetPropertyStringByName("Drevina", "smrk");
  set.SetPropertyLongIntByName("Vek", 80);
  set.SetPropertyBooleanByName("Tezba", true);
  set.AddElement(TFloatElement::CreateAll("Plocha", 2.5));

  std::unique_ptr<TDynamicProperties> copy(set.MakeSelfCopy());
  ASSERT_EQ(copy->Count(), set.Count());
  // Each attribute of the copy is a separate element with the same position, class, name and text
  // as its source.
  for (int i = 0; i < set.Count(); ++i) {
    EXPECT_NE(copy->At(i), set.At(i)) << i;
    EXPECT_EQ(copy->At(i)->ClassType(), set.At(i)->ClassType()) << i;
    EXPECT_EQ(copy->At(i)->GetName(), set.At(i)->GetName()) << i;
    EXPECT_EQ(copy->GetPropertyStringByName(copy->At(i)->GetName()),
              set.GetPropertyStringByName(set.At(i)->GetName()))
        << i;
    // The copied attribute must name the copy as its owner.
    EXPECT_TRUE(copy->At(i)->IsMyOwner(copy.get())) << i;
  }

  // Two changes and one addition made in the copy must not show in the source, which would happen
  // if the two shared elements.
  copy->SetPropertyStringByName("Drevina", "buk");
  copy->SetPropertyLongIntByName("Vek", 81);
  copy->SetPropertyStringByName("Nove", "1");
  EXPECT_EQ(set.GetPropertyStringByName("Drevina"), "smrk");
  EXPECT_EQ(set.GetPropertyLongIntByName("Vek"), 80);
  EXPECT_FALSE(set.HasPropertyByName("Nove"));
}

TEST_F(PropertySets, OnlyTheDynamicSetIsCreatedByClassName) {
  // The class name may be given without its leading T.
  std::unique_ptr<TElement> created(CreateElementByClassName("DynamicProperties"));
  EXPECT_NE(As<TDynamicProperties>(created.get()), nullptr);
  for (const char* name : {"TProperties", "TProperty", "TInstanceProperties"})
    EXPECT_EQ(GetRegisteredClass(name), nullptr) << name;
}

// --- TProperty ---------------------------------------------------------------------------

TEST_F(PropertySets, UnboundPropertyReadsNothingAndIgnoresWrites) {
  auto stand = makeStand();
  // Only the description of the property is taken here. It belongs to the class, so the same
  // pointer can serve any stand.
  const TPropInfo* area = &TStand::StaticClass().Prop(TStand::StaticClass().PropIndex("Area"));
  TProperty bare;
  TProperty withoutInfo(stand.get(), nullptr, 0);
  TProperty withoutInstance(nullptr, area, 0);
  // Both an object and a property description are needed. With either one missing, reads give
  // empty values and writes are dropped.
  for (TProperty* p : {&bare, &withoutInfo, &withoutInstance}) {
    EXPECT_FALSE(p->GetIsStored());
    EXPECT_EQ(p->GetPropString(), "");
    EXPECT_EQ(p->GetPropLongInt(), 0);
    // "7" would be a valid number for Area, so the unchanged 2.5 below proves that the write was
    // ignored and not merely rejected as bad text.
    p->SetPropString("7");
  }
  EXPECT_EQ(bare.GetTypeKind(), tkUnknown);
  EXPECT_EQ(withoutInfo.GetTypeKind(), tkUnknown);
  // The kind comes from the description alone, so it is known even without an object.
  EXPECT_EQ(withoutInstance.GetTypeKind(), tkFloat);
  EXPECT_EQ(stand->FArea, 2.5);
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(PropertySets, BoundPropertyReadsAndWritesTheObject) {
  auto stand = makeStand();
  const TClass& cls = TStand::StaticClass();
  // Looks the number up once and uses it for both the description and the index, so the two always
  // agree.
  auto bind = [&](const char* name) {
    int index = cls.PropIndex(name);
    return TProperty(stand.get(), &cls.Prop(index), index);
  };

  TProperty area = bind("Area");
  // Numbers are written out with a decimal comma, but text with a decimal point is accepted too,
  // as the next assignment shows.
  EXPECT_EQ(area.GetPropString(), "2,5");
  area.SetPropString("3.75");
  EXPECT_EQ(stand->FArea, 3.75);
  // A float property is not converted to an integer: the value is 3.75 and the result 0. The value
  // attributes of TDynamicProperties do convert, giving 2 for 2.75.
  EXPECT_EQ(area.GetPropLongInt(), 0);
  EXPECT_TRUE(area.GetIsStored());

  TProperty felled = bind("Felled");
  // Booleans are published with the enumeration kind, and true reads as the integer 1.
  EXPECT_EQ(felled.GetTypeKind(), tkEnumeration);
  EXPECT_EQ(felled.GetPropLongInt(), 1);
  TProperty count = bind("PropCount");
  EXPECT_EQ(count.GetPropLongInt(), 99);

  TProperty id = bind("ID");
  // ID can be read like the others but is marked as not stored. It is -1 here, as the stand was
  // never added to an entity that numbers its children.
  EXPECT_FALSE(id.GetIsStored());
  EXPECT_EQ(id.GetPropLongInt(), -1);
}

TEST_F(PropertySets, PropertyBindsItsObjectThroughItsPublishedInstance) {
  auto stand = makeStand();
  const TClass& cls = TStand::StaticClass();
  // Starts with a description but no object. The object arrives as text made by ObjectToText, the
  // form in which a property of class kind is set by name.
  TProperty owner(nullptr, &cls.Prop(cls.PropIndex("Owner")), 0);
  EXPECT_TRUE(SetPropStringByName(&owner, "Instance", ObjectToText(stand.get())));
  EXPECT_EQ(owner.GetInstance(), stand.get());
  EXPECT_EQ(GetPropStringByName(&owner, "PropString"), "Obec Lhota");
  EXPECT_EQ(GetPropStringByName(&owner, "TypeKind"), "tkUString");
}

// One row gives the kind of a published property and whether it has a getter and a setter.
struct PublishedCase {
  const TClass* cls;
  const char* property;
  TTypeKind kind;
  bool readable;
  bool writable;
};

TEST_F(PropertySets, PublishedPropertiesAreReadOrWriteAsDeclared) {
  const TClass* p = &TProperty::StaticClass();
  const TClass* v = &TInstanceProperties::StaticClass();
  // Instance differs between the two classes: TProperty lets it only be written, the view also
  // lets it be read. IsList is written only, because setting it is a command that fills or empties
  // the view.
  const PublishedCase cases[] = {
      {p, "Instance", tkClass, false, true},       {p, "PropIndex", tkInteger, true, true},
      {p, "IsStored", tkEnumeration, true, false}, {p, "TypeKind", tkEnumeration, true, false},
      {p, "PropString", tkUString, true, true},    {p, "PropLongInt", tkInteger, true, false},
      {v, "Instance", tkClass, true, true},        {v, "InstClassName", tkUString, true, false},
      {v, "PropCount", tkInteger, true, false},    {v, "PropName", tkUString, true, true},
      {v, "PropIndex", tkInteger, true, true},     {v, "ActualProperty", tkClass, true, false},
      {v, "PropString", tkUString, true, true},    {v, "PropKind", tkEnumeration, true, false},
      {v, "IsList", tkEnumeration, false, true},
  };
  for (const auto& c : cases) {
    int index = c.cls->PropIndex(c.property);
    // Must stop the test here, since a negative index for an unknown name cannot be passed on to
    // Prop.
    ASSERT_GE(index, 0) << c.cls->Name() << "." << c.property;
    const TPropInfo& info = c.cls->Prop(index);
    EXPECT_EQ(info.Kind, c.kind) << c.cls->Name() << "." << c.property;
    EXPECT_EQ(info.HasGetter(), c.readable) << c.cls->Name() << "." << c.property;
    EXPECT_EQ(info.HasSetter(), c.writable) << c.cls->Name() << "." << c.property;
  }
  // The dynamic set publishes nothing beyond what TOwnerEntity does; its attributes are children,
  // not published properties.
  EXPECT_EQ(TDynamicProperties::StaticClass().PropCount(), TOwnerEntity::StaticClass().PropCount());
}

// --- TInstanceProperties -----------------------------------------------------------------

TEST_F(PropertySets, EmptyViewHasNothingToSelect) {
  TInstanceProperties view;
  EXPECT_EQ(view.GetInstance(), nullptr);
  EXPECT_EQ(view.GetInstClassName(), "Unknown class");
  EXPECT_EQ(view.GetPropCount(), 0);
  // Without an object there are no properties, so even number 0 is out of range and the index
  // stays at -1, the mark for no selection.
  view.SetPropIndex(0);
  view.SetPropName("Name");
  view.SetPropString("x");
  EXPECT_EQ(view.GetPropIndex(), -1);
  EXPECT_EQ(view.GetPropName(), "");
  EXPECT_EQ(view.GetPropString(), "");
  EXPECT_EQ(view.GetPropKind(), tkUnknown);
  EXPECT_EQ(view.GetActualProperty(), nullptr);
}

TEST_F(PropertySets, SettingTheInstanceNamesTheViewAndSelectsNothing) {
  auto stand = makeStand();
  TInstanceProperties view;
  // Gives the view a name made of the object's class name and "_Instance". No property is selected
  // until a number or a name is set.
  view.SetInstance(stand.get());

  EXPECT_EQ(view.GetName(), "TStand_Instance");
  EXPECT_EQ(view.GetInstClassName(), "TStand");
  EXPECT_EQ(view.GetPropCount(), GetPropCount(stand.get()));
  EXPECT_EQ(view.GetPropIndex(), -1);
  EXPECT_EQ(view.GetPropName(), "");

  // Properties are numbered from 0 with the inherited ones first: ID is 0 and Name is 1.
  view.SetPropIndex(1);
  EXPECT_EQ(view.GetPropName(), "Name");
  EXPECT_EQ(view.GetPropString(), "Porost 12");
  EXPECT_EQ(view.GetPropKind(), tkUString);
  ASSERT_NE(view.GetActualProperty(), nullptr);
  EXPECT_EQ(view.GetActualProperty()->GetPropIndex(), 1);
  EXPECT_EQ(view.GetActualProperty()->GetInstance(), stand.get());

  // Goes through the selected property straight to the object; the view holds no copy of the
  // value.
  view.SetPropString("Porost 13");
  EXPECT_EQ(stand->GetName(), "Porost 13");
}

TEST_F(PropertySets, NumberOutsideThePropertiesKeepsTheSelection) {
  auto stand = makeStand();
  TInstanceProperties view;
  view.SetInstance(stand.get());
  view.SetPropIndex(1);
  // The pointer is compared below, so a number that is refused must leave the very same TProperty
  // in place, not build an equal one.
  TProperty* selected = view.GetActualProperty();
  // The count itself is the first number past the end, because the last valid one is the count
  // less 1.
  const int32_t outside[] = {view.GetPropCount(), view.GetPropCount() + 1, -1, -5, INT32_MIN};
  for (int32_t n : outside) {
    view.SetPropIndex(n);
    EXPECT_EQ(view.GetActualProperty(), selected) << n;
    EXPECT_EQ(view.GetPropIndex(), 1) << n;
  }
  view.SetPropIndex(view.GetPropCount() - 1);
  EXPECT_EQ(view.GetPropName(), "Owner");
}

TEST_F(PropertySets, SelectingByNameIgnoresCaseAndKeepsSelectionForUnknownName) {
  auto stand = makeStand();
  TInstanceProperties view;
  view.SetInstance(stand.get());
  view.SetPropName("aREA");
  EXPECT_EQ(view.GetPropName(), "Area");
  EXPECT_EQ(view.GetPropIndex(), TStand::StaticClass().PropIndex("Area"));
  EXPECT_EQ(view.GetPropKind(), tkFloat);
  // An unknown name does not clear the selection, so Area remains chosen.
  view.SetPropName("Vymera");
  EXPECT_EQ(view.GetPropName(), "Area");
}

TEST_F(PropertySets, ListingGivesOneItemPerPropertyInNumberingOrder) {
  auto stand = makeStand();
  TInstanceProperties view;
  view.SetInstance(stand.get());
  // An item left from before the listing. The count below would be one too high if it were not
  // removed.
  view.AddNameString("Stare", "1");

  view.SetIsList(true);
  ASSERT_EQ(view.Count(), GetPropCount(stand.get()));
  for (int i = 0; i < view.Count(); ++i) {
    EXPECT_EQ(view.GetNameAtIndex(i), GetPropNameByIndex(stand.get(), i)) << i;
    // Reading WholeSize stamps the ID as a visit marker, so the ID listed
    // before it is no longer the ID read now.
    if (view.GetNameAtIndex(i) != "ID") {
      EXPECT_EQ(view.GetString(i), GetPropStringByIndex(stand.get(), i)) << i;
    }
  }
  // ID has number 0, and its text is the one taken when the listing was made.
  EXPECT_EQ(view.GetString(0), "-1");
  EXPECT_EQ(view.GetStringByName("Name"), "Porost 12");
  EXPECT_EQ(view.GetStringByName("Area"), "2,5");
  // The text of a published Boolean is "True", unlike the "true" of a Boolean attribute.
  EXPECT_EQ(view.GetStringByName("Felled"), "True");
  // Listing moves the selection through the properties and leaves it on the last one, so a
  // selection made earlier is lost.
  EXPECT_EQ(view.GetPropIndex(), view.GetPropCount() - 1);

  // Listing again replaces the items and does not append to them. Setting False only empties the
  // view.
  view.SetIsList(true);
  EXPECT_EQ(view.Count(), GetPropCount(stand.get()));
  view.SetIsList(false);
  EXPECT_EQ(view.Count(), 0);
}

TEST_F(PropertySets, ListingWithoutAnObjectOnlyEmptiesTheView) {
  TInstanceProperties view;
  view.AddNameString("Stare", "1");
  view.SetIsList(true);
  EXPECT_EQ(view.Count(), 0);
}

TEST_F(PropertySets, ViewsOwnPropertiesComeBeforeTheObjectsByName) {
  auto stand = makeStand();
  TInstanceProperties view;
  view.SetInstance(stand.get());
  // Name is selected first so that the next read can be shown not to move the selection.
  view.SetPropIndex(1);

  // Both the view and the stand have a PropCount. The view's wins, so the result is its property
  // count and not the stand's 99.
  EXPECT_EQ(view.GetPropertyStringByName("PropCount"), std::to_string(view.GetPropCount()));
  EXPECT_EQ(view.GetPropIndex(), 1);
  EXPECT_EQ(view.GetPropertyStringByName("Name"), "TStand_Instance");

  // The view has no such property, so the object is searched, and the property found there becomes
  // the selected one.
  EXPECT_EQ(view.GetPropertyStringByName("owner"), "Obec Lhota");
  EXPECT_EQ(view.GetPropName(), "Owner");
  // Neither the view nor the object knows this name: the result is empty and the selection stays.
  EXPECT_EQ(view.GetPropertyStringByName("Vymera"), "");
  EXPECT_EQ(view.GetPropName(), "Owner");

  view.SetPropertyStringByName("Area", "4,5");
  EXPECT_EQ(stand->FArea, 4.5);
  EXPECT_EQ(view.GetPropName(), "Area");
  // Renames the view, not the stand, by the same order of search.
  view.SetPropertyStringByName("Name", "Pohled");
  EXPECT_EQ(view.GetName(), "Pohled");
  EXPECT_EQ(stand->GetName(), "Porost 12");
  // Unlike the dynamic set, the view creates nothing for an unknown name.
  view.SetPropertyStringByName("Vymera", "1");
  EXPECT_EQ(view.GetPropName(), "Area");
  EXPECT_FALSE(view.HasPropertyByName("Vymera"));
  EXPECT_EQ(view.Count(), 0);
}

TEST_F(PropertySets, ScriptDrivesTheViewThroughItsProperties) {
  auto stand = makeStand();
  TInstanceProperties view;
  view.SetPropertyStringByName("Instance", ObjectToText(stand.get()));
  EXPECT_EQ(view.GetInstance(), stand.get());
  // The name has to come before the text, because PropString writes to whichever property is
  // selected at that moment.
  view.SetPropertyStringByName("PropName", "Owner");
  view.SetPropertyStringByName("PropString", "Lesy");
  EXPECT_EQ(stand->FOwner, "Lesy");
  EXPECT_EQ(view.GetPropertyStringByName("PropKind"), "tkUString");
  EXPECT_EQ(view.GetPropertyStringByName("ActualProperty"), ObjectToText(view.GetActualProperty()));
  view.SetPropertyStringByName("IsList", "True");
  EXPECT_EQ(view.GetStringByName("Owner"), "Lesy");
}

TEST_F(PropertySets, NewInstanceDropsTheSelectionOfTheOldOne) {
  auto first = makeStand();
  auto second = std::make_unique<TNameEntity>();
  second->SetName("Druhy");
  TInstanceProperties view;
  view.SetInstance(first.get());
  view.SetPropIndex(1);

  view.SetInstance(second.get());
  EXPECT_EQ(view.GetName(), "TNameEntity_Instance");
  EXPECT_EQ(view.GetPropIndex(), -1);
  // The old selection pointed at the first object. With it dropped, this write reaches neither
  // object.
  view.SetPropString("x");
  EXPECT_EQ(first->GetName(), "Porost 12");
  EXPECT_EQ(second->GetName(), "Druhy");
  view.SetPropName("Name");
  EXPECT_EQ(view.GetPropString(), "Druhy");
}

TEST_F(PropertySets, NilInstanceLeavesAViewOfNothing) {
  auto stand = makeStand();
  TInstanceProperties view;
  view.SetInstance(stand.get());
  view.SetPropIndex(1);

  // The view is detached before the stand is destroyed, so that none of the reads below can reach
  // the deleted object.
  view.SetInstance(nullptr);
  stand.reset();
  EXPECT_EQ(view.GetInstance(), nullptr);
  EXPECT_EQ(view.GetInstClassName(), "Unknown class");
  EXPECT_EQ(view.GetPropCount(), 0);
  EXPECT_EQ(view.GetPropIndex(), -1);
  EXPECT_EQ(view.GetPropString(), "");
  view.SetPropIndex(0);
  EXPECT_EQ(view.GetActualProperty(), nullptr);
  EXPECT_EQ(view.GetPropertyStringByName("Area"), "");
  // Clearing the instance leaves the view's name as the last object set it.
  EXPECT_EQ(view.GetName(), "TStand_Instance");
}

} // namespace
} // namespace kuv
