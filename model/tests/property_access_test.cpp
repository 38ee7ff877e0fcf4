// Published properties as text: numbering, kinds, conversions, failures and copying.
#include "model/property_access.h"

#include "model/class_registry.h"
#include "model/elements.h"
#include "model/host_events.h"
#include "model/tests/test_support.h"
#include "model/worlds.h"
#include "platform/handles.h"

#include <stdexcept>

namespace kuv {
namespace {

enum class TColour : uint8_t { Red, Green, Blue };
// The position in this list is the ordinal of the TColour value, so both must keep the same order:
// writing "2" to Colour reads back as "clBlue". Registration takes the address of the list, which
// is why it lives at namespace scope.
const std::vector<std::string> colourNames = {"clRed", "clGreen", "clBlue"};

// Two event types and a handler of each.
using TClickEvent = void (*)(TObject* data, TObject* sender);
using TChooseEvent = bool (*)(TObject* data, std::string& choice);
// The body is empty because the tests only compare the address of this function and never call it.
void onClickThunk(TObject*, TObject*) {}
bool onChooseThunk(TObject*, std::string& choice) {
  choice = "chosen";
  return true;
}
// Tests compare handlers by the address of these objects, so a TMethod points at the object
// itself. The function passed in also fixes the event type the code may be stored into: void with
// a sender here, bool with a string reference for the one below.
TMethodCode onClickCode{"TAllKinds.OnClick", &onClickThunk};
TMethodCode onChooseCode{"TAllKinds.OnChoose", &onChooseThunk};

// One property of every kind the reflection knows.
class TAllKinds : public TNameElement {
  KUV_CLASS(TAllKinds)
public:
  int32_t FInt = 0;
  uint8_t FByte = 0;
  int64_t FInt64 = 0;
  bool FBool = false;
  // Starts as true so that copying false is observable: a copier that skipped zero values would
  // leave true in the new element.
  bool FTrueByDefault = true;
  TColour FColour = TColour::Red;
  uint32_t FSet = 0;
  uint8_t FChar = 0;
  char16_t FWChar = 0;
  double FFloat = 0;
  // All four share one C++ type. They differ only in the kind given at registration, which decides
  // whether they read back as text.
  std::string FShort, FAnsi, FWide, FUnicode;
  TElement* FRef = nullptr;
  TMethod FMethod;
  TMethod FChoose;
  // Receives what is written to WriteOnly, which has no getter. The tests look at the field
  // directly.
  int32_t FHidden = 0;

  TMethod GetMethod() const { return FMethod; }
  void SetMethod(const TMethod& m) { FMethod = m; }
  TMethod GetChoose() const { return FChoose; }
  void SetChoose(const TMethod& m) { FChoose = m; }
  // A constant that no test writes, so a write to ReadOnly that had any effect would show.
  int32_t GetReadOnly() const { return 42; }
  void SetWriteOnly(int32_t v) { FHidden = v; }
  // The throwing accessors cover an ordinal, a float and a reference separately, because a failed
  // read gives a different text for each.
  int32_t GetFailing() const { throw std::runtime_error("broken getter"); }
  void SetFailing(int32_t) { throw std::runtime_error("broken setter"); }
  double GetFailingFloat() const { throw std::runtime_error("broken getter"); }
  void SetFailingFloat(double) {}
  TElement* GetFailingRef() const { throw std::runtime_error("broken getter"); }
  void SetFailingRef(TElement*) {}
};

// Own properties are numbered after the inherited ones in the order of these calls, so Int must
// stay first for the numbering test to find it at index 6. The string is the name that lookups
// use, not the field name.
KUV_IMPLEMENT_CLASS(TAllKinds, TNameElement, "tests") {
  using T = TAllKinds;
  b.FieldInteger<&T::FInt>("Int");
  // The unsigned byte type sets the width of a write: 300 keeps its low 8 bits, 300 - 256 = 44.
  b.FieldInteger<&T::FByte>("Byte", TOrdType::otUByte);
  b.FieldInt64<&T::FInt64>("Big");
  b.FieldBoolean<&T::FBool>("Flag");
  b.FieldBoolean<&T::FTrueByDefault>("TrueByDefault");
  b.FieldEnumeration<&T::FColour>("Colour", &colourNames);
  b.FieldSet<&T::FSet>("Options", 4);
  b.FieldChar<&T::FChar>("Letter");
  b.FieldChar<&T::FWChar>("WideLetter", tkWChar);
  b.FieldFloat<&T::FFloat>("Ratio");
  b.FieldString<&T::FShort>("Short", tkString);
  b.FieldString<&T::FAnsi>("Ansi", tkLString);
  b.FieldString<&T::FWide>("Wide", tkWString);
  b.FieldString<&T::FUnicode>("Text");
  b.FieldObject<TElement, &T::FRef>("Ref");
  b.Method<TClickEvent, &T::GetMethod, &T::SetMethod>("OnClick");
  b.Method<TChooseEvent, &T::GetChoose, &T::SetChoose>("OnChoose");
  // A null accessor in the template arguments marks the missing direction: no setter here, no
  // getter on the next property.
  b.Integer<&T::GetReadOnly, nullptr>("ReadOnly");
  // Not being stored keeps the property out of element copies, so FHidden stays 0 in a copy even
  // when the source holds 9.
  b.Integer<nullptr, &T::SetWriteOnly>("WriteOnly").Stored(false);
  b.Integer<&T::GetFailing, &T::SetFailing>("Failing").Stored(false);
  b.Float<&T::GetFailingFloat, &T::SetFailingFloat>("FailingFloat").Stored(false);
  b.Object<TElement, &T::GetFailingRef, &T::SetFailingRef>("FailingRef").Stored(false);
}

using PropertyAccess = test::ModelTest;

TEST_F(PropertyAccess, ElementPropertiesAreNumberedInheritedFirst) {
  TAllKinds e;
  const char* expected[] = {"ID", "Name", "OwnersCount", "Size", "WholeSize", "_ClassName", "Int"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(GetPropNameByIndex(&e, i), expected[i]);
  // The count is one past the last valid index, so asking for it, like asking for -1, must give an
  // empty name instead of failing.
  int count = GetPropCount(&e);
  EXPECT_EQ(GetPropNameByIndex(&e, count), "");
  EXPECT_EQ(GetPropNameByIndex(&e, -1), "");
  EXPECT_EQ(GetPropIndexByName(&e, "name"), 1);
  EXPECT_EQ(GetPropIndexByName(&e, "NoSuch"), -1);
  EXPECT_EQ(GetPropIndexByName(nullptr, "Name"), -1);
}

TEST_F(PropertyAccess, NameReadsWithoutRegardToAsciiCase) {
  TAllKinds e;
  e.SetName("Smrk");
  EXPECT_EQ(GetPropStringByName(&e, "name"), "Smrk");
  EXPECT_EQ(GetPropStringByName(&e, "NAME"), "Smrk");
  EXPECT_EQ(GetPropStringByName(&e, "_classname"), "TAllKinds");
  // An empty name and a null element both read as empty text, so a caller can't tell them from a
  // property whose value is empty.
  EXPECT_EQ(GetPropStringByName(&e, ""), "");
  EXPECT_EQ(GetPropStringByName(nullptr, "Name"), "");
}

// Properties whose names are of every length the name index reads in words.
class TLookupNames : public TElement {
  KUV_CLASS(TLookupNames)
public:
  // One field backs all the properties below, since only their names matter to the lookup.
  int32_t F = 0;
};

KUV_IMPLEMENT_CLASS(TLookupNames, TElement, "tests") {
  using T = TLookupNames;
  // The lengths 1, 7, 8, 9, 16 and 17 lie on and around multiples of eight bytes, where a
  // comparison by words changes from whole words to a remainder. The last three names hold bytes
  // next to the letters in ASCII or outside it.
  for (const char* name : {"X", "Seven77", "EightAbc", "NineAbcde", "SixteenCharsLong",
                           "SeventeenCharsLon", "At@Sign", "Brace[x]", "\xC5\xA0um"})
    b.FieldInteger<&T::F>(name);
}

// A successful case names the spelling used at registration, which proves that the right property
// was found and not just some property.
struct PropertyLookupCase {
  const char* asked;
  const char* found; // nullptr: none
};

TEST_F(PropertyAccess, LookupByNameFoldsOnlyAsciiLettersAtEveryLength) {
  // Misses differ from a registered name in the last byte or by one missing byte, so a comparison
  // that stops early fails. '@' (0x40) and '`' (0x60), like '[' and '{', differ only in bit 0x20,
  // just as 'A' and 'a' do, so folding by that bit alone would match them wrongly. The UTF-8 bytes
  // C5 A0 and C5 A1 are the two cases of one letter and must stay distinct.
  const PropertyLookupCase cases[] = {
      {"x", "X"},
      {"SEVEN77", "Seven77"},
      {"eightabc", "EightAbc"},
      {"EightAbd", nullptr},
      {"nineABCDE", "NineAbcde"},
      {"NineAbcdf", nullptr},
      {"sixteencharslong", "SixteenCharsLong"},
      {"SixteenCharsLonh", nullptr},
      {"sIXTEENcHARSlON", nullptr},
      {"SEVENTEENCHARSLON", "SeventeenCharsLon"},
      {"SeventeenCharsLoN", "SeventeenCharsLon"},
      {"SeventeenCharsLoo", nullptr},
      {"at@sign", "At@Sign"},
      {"At`Sign", nullptr},
      {"brace[X]", "Brace[x]"},
      {"Brace{x}", nullptr},
      {"\xC5\xA0UM", "\xC5\xA0um"},
      {"\xC5\xA1um", nullptr},
  };
  TLookupNames e;
  for (const PropertyLookupCase& c : cases) {
    const int index = GetPropIndexByName(&e, c.asked);
    if (!c.found) {
      EXPECT_EQ(index, -1) << c.asked;
      continue;
    }
    ASSERT_GE(index, 0) << c.asked;
    EXPECT_EQ(GetPropNameByIndex(&e, index), c.found) << c.asked;
  }
}

struct WriteCase {
  const char* property;
  const char* text;
  const char* reads; // nullptr: as written
};

TEST_F(PropertyAccess, TextFormsOfEveryKind) {
  // Int accepts leading blanks and the hexadecimal prefixes 0x and $; $FFFFFFFF fills all 32 bits
  // and so reads as -1. Text that is no number becomes 0 without a message. Ratio accepts both
  // separators on writing but reads back with the comma.
  const WriteCase cases[] = {
      {"Flag", "1", "True"},
      {"Flag", "true", "True"},
      {"Flag", "TRUE", "True"},
      {"Flag", "True", "True"},
      {"Flag", "0", "False"},
      {"Flag", "false", "False"},
      {"Colour", "2", "clBlue"},
      {"Colour", "clgreen", "clGreen"},
      {"Options", "9", "9"},
      {"Options", "0", "0"},
      {"Ratio", "2.5", "2,5"},
      {"Ratio", "2,5", "2,5"},
      {"Ratio", "", "0"},
      {"Ratio", "1e20", "1E20"},
      {"Int", "abc", "0"},
      {"Int", " 12", "12"},
      {"Int", "0x1F", "31"},
      {"Int", "$FFFFFFFF", "-1"},
      {"Int", "-7", "-7"},
      {"Byte", "300", "44"},
      {"Big", "9223372036854775807", nullptr},
      {"Letter", "A", "A"},
      {"WideLetter", "č", "č"},
      {"Text", "Lesní úsek", nullptr},
      {"Short", "krátký", nullptr},
  };
  for (const auto& c : cases) {
    // A new element for each case keeps a value left by an earlier write from passing as the
    // result.
    TAllKinds e;
    EXPECT_TRUE(SetPropStringByName(&e, c.property, c.text)) << c.property;
    EXPECT_EQ(GetPropStringByName(&e, c.property), c.reads ? c.reads : c.text)
        << c.property << " <- '" << c.text << "'";
  }
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(PropertyAccess, SetHoldingMembersZeroAndThreeReadsNine) {
  TAllKinds e;
  // Member n is bit n: 1 + 8 = 9.
  e.FSet = (1u << 0) | (1u << 3);
  EXPECT_EQ(GetPropStringByName(&e, "Options"), "9");
  e.FSet = 0;
  SetPropStringByName(&e, "Options", "9");
  EXPECT_EQ(e.FSet, 9u);
}

TEST_F(PropertyAccess, SetWrittenWithTextThatIsNoNumberIsReportedAndKept) {
  TAllKinds e;
  e.FSet = 5;
  // True although nothing was stored: the result says that the property exists, and the failed
  // conversion is reported through the user interface instead.
  EXPECT_TRUE(SetPropStringByName(&e, "Options", "x"));
  EXPECT_EQ(e.FSet, 5u);
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_EQ(ui.Texts()[0], "Error filling property Options by string x");
}

TEST_F(PropertyAccess, UnknownEnumerationNameLeavesThePropertyAsItWas) {
  TAllKinds e;
  // Both values start away from zero, so a write that reset the property instead of leaving it
  // would be noticed.
  e.FColour = TColour::Green;
  e.FBool = true;
  SetPropStringByName(&e, "Colour", "clPurple");
  SetPropStringByName(&e, "Flag", "maybe");
  EXPECT_EQ(e.FColour, TColour::Green);
  EXPECT_TRUE(e.FBool);
}

TEST_F(PropertyAccess, FloatsReadWithTheRegionalSeparator) {
  TAllKinds e;
  // The setting governs reading only: "2,5" is still understood while the separator is a point.
  SetRegionalSettings(TRegionalSettings{'.', "en_US"});
  SetPropStringByName(&e, "Ratio", "2,5");
  EXPECT_EQ(e.FFloat, 2.5);
  EXPECT_EQ(GetPropStringByName(&e, "Ratio"), "2.5");
}

TEST_F(PropertyAccess, CharactersTakeTheFirstCodeUnit) {
  TAllKinds e;
  SetPropStringByName(&e, "Letter", "čaj"); // U+010D: the low 8 bits
  EXPECT_EQ(e.FChar, 0x0D);
  SetPropStringByName(&e, "WideLetter", "čaj");
  EXPECT_EQ(e.FWChar, u'č');
  // The field holds a character from the step before, so 0 shows that empty text clears it and is
  // not ignored.
  SetPropStringByName(&e, "WideLetter", "");
  EXPECT_EQ(e.FWChar, 0);
  SetPropStringByName(&e, "Letter", "");
  EXPECT_EQ(e.FChar, 0);
}

TEST_F(PropertyAccess, AnsiAndWideStringsAreWrittenButReadEmpty) {
  TAllKinds e;
  SetPropStringByName(&e, "Ansi", "a");
  EXPECT_EQ(e.FAnsi, "a");
  EXPECT_EQ(GetPropStringByName(&e, "Ansi"), "");
  // Set directly, so the empty result below comes from reading this kind and not from a failed
  // write.
  e.FWide = "w";
  EXPECT_EQ(GetPropStringByName(&e, "Wide"), "");
}

TEST_F(PropertyAccess, ReadOnlyAndWriteOnlyProperties) {
  TAllKinds e;
  // True because the name is known, though the value is dropped without a message; an unknown name
  // gives false.
  EXPECT_TRUE(SetPropStringByName(&e, "ReadOnly", "7"));
  EXPECT_EQ(GetPropStringByName(&e, "ReadOnly"), "42");
  EXPECT_FALSE(SetPropStringByName(&e, "NoSuch", "7"));
  EXPECT_EQ(GetPropStringByName(&e, "WriteOnly"), "");
  SetPropStringByName(&e, "WriteOnly", "5");
  EXPECT_EQ(e.FHidden, 5);
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(PropertyAccess, FailingAccessorsNeverReachTheCaller) {
  TAllKinds e;
  EXPECT_EQ(GetPropStringByName(&e, "Failing"), "Err Ord Value");
  EXPECT_EQ(GetPropStringByName(&e, "FailingFloat"), "Err Value");
  EXPECT_EQ(GetPropStringByName(&e, "FailingRef"), "");
  SetPropStringByName(&e, "Failing", "3");
  // One message in total: the three failed reads above reported nothing, and only the throwing
  // setter did.
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_EQ(ui.Texts()[0], "Error filling property Failing by string 3");
}

TEST_F(PropertyAccess, ReferencesAsTextAreHandles) {
  TAllKinds e;
  EXPECT_EQ(GetPropStringByName(&e, "Ref"), "0");
  TNameElement target;
  std::string text = ObjectToText(&target);
  SetPropStringByName(&e, "Ref", text);
  EXPECT_EQ(e.FRef, &target);
  EXPECT_EQ(GetPropStringByName(&e, "Ref"), text);

  // The handle text is taken while the object lives. After the delete it must no longer resolve,
  // or the property would hold a dangling pointer.
  auto* freed = new TNameElement;
  std::string freedText = ObjectToText(freed);
  delete freed;
  // Besides the dead handle, the list has a number too large for 64 bits and the plain address of
  // a live object, which must not pass for a handle.
  for (const std::string& bad :
       {freedText, std::string("12"), std::string("-5"), std::string("abc"),
        std::string("99999999999999999999"), std::string(""), std::string("0"),
        std::to_string(reinterpret_cast<uintptr_t>(&target))}) {
    // Set again before each write, so null proves that bad text clears the reference. An unknown
    // enumeration name, by contrast, leaves its property alone.
    e.FRef = &target;
    SetPropStringByName(&e, "Ref", bad);
    EXPECT_EQ(e.FRef, nullptr) << bad;
    EXPECT_EQ(TextToObject(bad), nullptr) << bad;
  }
}

TEST_F(PropertyAccess, ReferenceOfAnotherClassIsNotStored) {
  TAllKinds e;
  // The handle itself is valid, but its object is not a TElement, so the class check has to refuse
  // it. Storing it would make FRef point to an object of the wrong type.
  SetPropStringByName(&e, "Ref", ObjectToText(&TApplication::Instance()));
  EXPECT_EQ(e.FRef, nullptr);
  // Unlike the text route, this setter returns false when the object doesn't fit, when the
  // property is not a reference and when the name is unknown.
  EXPECT_FALSE(SetPropObjectByName(&e, "Ref", &TApplication::Instance()));
  TNameElement target;
  EXPECT_TRUE(SetPropObjectByName(&e, "Ref", &target));
  EXPECT_EQ(GetPropObjectByName(&e, "Ref"), &target);
  EXPECT_EQ(GetPropObjectByName(&e, "Int"), nullptr);
  EXPECT_FALSE(SetPropObjectByName(&e, "Int", &target));
  EXPECT_FALSE(SetPropObjectByName(&e, "NoSuch", &target));
}

TEST_F(PropertyAccess, MethodValuesAsTextNeverBecomeAddresses) {
  RegisterMethodCode(onClickCode);
  TAllKinds e, other;
  // The data object differs from the element written to, which shows that both halves of the
  // method survive the trip through text.
  SetPropStringByName(&e, "OnClick", MethodToText(TMethod{&onClickCode, &other}));
  EXPECT_EQ(e.FMethod.Code, &onClickCode);
  EXPECT_EQ(e.FMethod.Data, &other);
  EXPECT_EQ(TextToMethod(GetPropStringByName(&e, "OnClick")), e.FMethod);
  // The real address of the function is tried as the code part: text must lead only to registered
  // code, never to a jump to a number.
  auto address = std::to_string(reinterpret_cast<uintptr_t>(&onClickThunk));
  for (const std::string& bad : {address + ";0", std::string("99999;1"), std::string("abc"),
                                 std::string(";"), std::string("")}) {
    SetPropStringByName(&e, "OnClick", bad);
    EXPECT_TRUE(e.FMethod.IsEmpty()) << bad;
  }
}

TEST_F(PropertyAccess, MethodCodeGoesOnlyIntoEventsOfItsOwnType) {
  RegisterMethodCode(onClickCode);
  RegisterMethodCode(onChooseCode);
  TAllKinds e;
  // A matching handler goes in first, so the empty value after the next write shows that a
  // mismatch clears the event.
  SetPropStringByName(&e, "OnChoose", MethodToText(TMethod{&onChooseCode, &e}));
  EXPECT_EQ(e.FChoose.Code, &onChooseCode);
  // A click handler written into the choice event would be called with the
  // wrong arguments: it reads as no handler.
  SetPropStringByName(&e, "OnChoose", MethodToText(TMethod{&onClickCode, &e}));
  EXPECT_TRUE(e.FChoose.IsEmpty());
  SetPropStringByName(&e, "OnClick", MethodToText(TMethod{&onChooseCode, &e}));
  EXPECT_TRUE(e.FMethod.IsEmpty());

  // The same through an instance view, and when the function is taken.
  TNelpaInstance view;
  view.SetInstance(&e);
  TPropValue value;
  value.Method = TMethod{&onClickCode, &e};
  view.SetPropertyValue(view.PropertyIndex("OnChoose"), value);
  EXPECT_TRUE(e.FChoose.IsEmpty());
  // Taking the function checks its type again, so a mismatch gives null instead of a pointer
  // called with the wrong signature.
  EXPECT_EQ(MethodFunction<TChooseEvent>(TMethod{&onClickCode, &e}), nullptr);
  EXPECT_EQ(MethodFunction<TClickEvent>(TMethod{&onClickCode, &e}), &onClickThunk);
}

TEST_F(PropertyAccess, CopyTakesEveryStoredKindAndLeavesIdAtMinusOne) {
  // Values are chosen away from the defaults, so a property left out of the copy shows up: 200
  // needs the unsigned byte, INT64_MIN the full 64 bits, and FTrueByDefault is false.
  TAllKinds source;
  TNameElement target;
  RegisterMethodCode(onClickCode);
  source.SetName("Source");
  source.SetID(17);
  source.FInt = -5;
  source.FByte = 200;
  source.FInt64 = INT64_MIN;
  source.FBool = true;
  source.FTrueByDefault = false;
  source.FColour = TColour::Blue;
  source.FSet = 6;
  source.FChar = 'x';
  source.FWChar = u'ř';
  source.FFloat = -0.125;
  source.FShort = "s";
  source.FAnsi = "a";
  source.FWide = "w";
  source.FUnicode = "ú";
  source.FRef = &target;
  source.FMethod = TMethod{&onClickCode, &target};
  source.FHidden = 9;

  // The caller owns the copy. It is declared after target and so destroyed before it, while its
  // reference is still valid.
  std::unique_ptr<TElement> made(CreateElementCopy(&source));
  auto* copy = As<TAllKinds>(made.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetID(), -1);
  EXPECT_EQ(copy->GetName(), "Source");
  EXPECT_EQ(copy->FInt, -5);
  EXPECT_EQ(copy->FByte, 200);
  EXPECT_EQ(copy->FInt64, INT64_MIN);
  EXPECT_TRUE(copy->FBool);
  EXPECT_FALSE(copy->FTrueByDefault);
  EXPECT_EQ(copy->FColour, TColour::Blue);
  EXPECT_EQ(copy->FSet, 6u);
  EXPECT_EQ(copy->FChar, 'x');
  EXPECT_EQ(copy->FWChar, u'ř');
  EXPECT_EQ(copy->FFloat, -0.125);
  EXPECT_EQ(copy->FShort, "s");
  EXPECT_EQ(copy->FAnsi, "a");
  EXPECT_EQ(copy->FWide, "w");
  EXPECT_EQ(copy->FUnicode, "ú");
  // The reference is copied as a pointer, not cloned, and the count on the next line shows that it
  // doesn't make the copy an owner of the target.
  EXPECT_EQ(copy->FRef, &target);
  EXPECT_EQ(target.GetOwnersCount(), 0);
  EXPECT_EQ(copy->FMethod, source.FMethod);
  EXPECT_EQ(copy->FHidden, 0); // write-only and not stored
  EXPECT_EQ(CreateElementCopy(nullptr), nullptr);
}

TEST_F(PropertyAccess, CopyOfUnnamedElementStaysUnnamed) {
  TAllKinds source;
  std::unique_ptr<TElement> copy(CreateElementCopy(&source));
  // Copying must not turn a missing name into one that counts as set.
  EXPECT_FALSE(copy->StoreName());
}

TEST_F(PropertyAccess, ElementTypedAccessors) {
  TAllKinds e;
  e.SetPropertyLongIntByName("Int", 12);
  EXPECT_EQ(e.FInt, 12);
  EXPECT_EQ(e.GetPropertyLongIntByName("Int"), 12);
  // The largest 64-bit value separates a range check from truncation: its low 32 bits alone would
  // read as -1, while the 32-bit accessor gives 0.
  e.SetPropertyIntByName("Big", INT64_MAX);
  EXPECT_EQ(e.GetPropertyIntByName("Big"), INT64_MAX);
  EXPECT_EQ(e.GetPropertyLongIntByName("Big"), 0); // does not fit 32 bits
  // A property of an unsuitable kind reads as 0, and an unknown name further down reads as false;
  // neither throws.
  EXPECT_EQ(e.GetPropertyLongIntByName("Name"), 0);
  e.SetPropertyBooleanByName("Flag", true);
  EXPECT_TRUE(e.FBool);
  EXPECT_TRUE(e.GetPropertyBooleanByName("Flag"));
  EXPECT_FALSE(e.GetPropertyBooleanByName("NoSuch"));
  EXPECT_TRUE(e.HasPropertyByName("flag"));
  // Only the whole name matches, so one extra letter is a miss.
  EXPECT_FALSE(e.HasPropertyByName("flags"));
}

} // namespace
} // namespace kuv
