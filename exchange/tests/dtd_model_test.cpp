// Document models: the DTD text parser, attribute restrictions, unions and the model's lifetime.
#include "exchange/dtd_model.h"

#include "exchange/register_classes.h"
#include "model/messages.h"
#include "model/sorted_entities.h"
#include "model/tests/tool_test_support.h"
#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Exercises the DTD document model through its public calls, with text either loaded from a file
// in a per-test folder or placed straight into the model's lines. Parsed declarations are then
// looked up by name, and their child lists, attributes, reported messages and saved text are
// compared. The later tests build attributes, types and unions by hand and check how a value
// travels from an attribute through its type chain to a restriction, and what error text comes
// back. The fixture registers the exchange classes before a test body runs and removes the folder
// afterwards.
class DtdModelTest : public test::ToolTest {
protected:
  void SetUp() override {
    test::ToolTest::SetUp();
    RegisterExchangeClasses();
    dir = test::MakeTestFolder("kuv_dtd_");
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    test::ToolTest::TearDown();
  }

  std::filesystem::path dir;
};

// Keeps list order and duplicates. An element marked empty gives an empty vector without its list
// being asked for, so d must not be null but may have no children.
std::vector<std::string> childNames(TDTDModelElement* d) {
  std::vector<std::string> names;
  if (d->GetEmpty()) return names;
  TDTDElements* list = d->GetDTDElements();
  for (int i = 0; i < list->Count(); ++i) names.push_back(list->At(i)->GetName());
  return names;
}

TEST_F(DtdModelTest, DeclarationLinesOfADtdText) {
  const std::filesystem::path file = dir / "model.dtd";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the model opens it.
  std::ofstream(file) << "<!ELEMENT a (b, c*)>\n"
                         "<!ELEMENT b (#PCDATA)>\n"
                         "<!ATTLIST a href CDATA #IMPLIED>\n"
                         "<!ENTITY ent \"x\">\n"
                         "<!-- <!ELEMENT z (y)> -->\n"
                         "   <!ELEMENT d (e? , f+\n"
                         "<!ELEMENT g EMPTY>\n"
                         "plain text line\n";
  TDTDModel model;
  // Setting the name also loads and parses the file, so the error code and root can be read
  // straight away.
  model.SetTemplateDTDFileName(file.string());
  EXPECT_EQ(model.GetError(), 0);
  ASSERT_NE(model.GetRootElement(), nullptr);
  EXPECT_EQ(model.GetRootElement()->GetName(), "a");

  struct Expected {
    const char* name;
    std::vector<std::string> children;
  };
  // Occurrence marks are not part of a name: "c*" is expected as "c" and "e? " as "e". The entity
  // ent is found by the same lookup as elements and has no children.
  const Expected table[] = {
      {"a", {"b", "c"}},
      {"b", {"#PCDATA"}},
      // A list left open ends with its line.
      {"d", {"e", "f"}},
      {"g", {}},
      {"ent", {}},
  };
  for (const Expected& e : table) {
    TDTDModelElement* d = model.FindDTDElement(e.name);
    ASSERT_NE(d, nullptr) << e.name;
    EXPECT_EQ(childNames(d), e.children) << e.name;
  }
  // z and y occur only inside the comment line, so finding either would mean that commented
  // declarations are parsed.
  EXPECT_EQ(model.FindDTDElement("z"), nullptr);
  EXPECT_EQ(model.FindDTDElement("y"), nullptr);
  EXPECT_EQ(model.FindDTDElement("A"), model.FindDTDElement("a")); // without regard to case

  // Only the first attribute of an ATTLIST line is taken.
  Txs_Attributes* attributes = model.FindDTDElement("a")->GetAttributes();
  ASSERT_EQ(attributes->Count(), 1);
  EXPECT_EQ(attributes->At(0)->GetName(), "href");
  EXPECT_TRUE(model.FindDTDElement("b")->GetNoAttributes());

  // The list left open is reported with its file and line, and summed up once.
  ProcessMessages();
  EXPECT_EQ(test::DeliveredTexts(tm_AddToProtocol),
            std::vector<std::string>{"CHYBA v " + file.string() +
                                     ", řádek č.6: seznam elementů není uzavřen závorkou \")\""});
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text,
            "Při zpracování " + file.string() + " nastalo chyb: 1 (podrobnosti v protokolu)");

  // The text goes back out as it came, in lines ending with CR LF.
  model.SaveToFile((dir / "copy.dtd").string());
  // The first declaration is 20 characters, CR LF makes 22, and the next line's "<!" completes the
  // 24 bytes compared.
  EXPECT_EQ(test::FileBytes(dir / "copy.dtd").substr(0, 24), "<!ELEMENT a (b, c*)>\r\n<!");
}

TEST_F(DtdModelTest, MissingTemplateSetsErrorAndLeavesModelEmpty) {
  TDTDModel model;
  model.SetTemplateDTDFileName((dir / "none.dtd").string());
  EXPECT_EQ(model.GetError(), 1);
  EXPECT_EQ(model.GetRootElement(), nullptr);
  EXPECT_TRUE(model.DTD().empty());
}

TEST_F(DtdModelTest, ElementsThatContainThemselvesAreFreedWithTheModel) {
  // a contains itself, b and a contain each other: the sanitizer build
  // reports a leak when the model does not free them.
  auto* model = new TDTDModel;
  // Lines put in directly are not parsed until ProcessDTD is called, unlike those loaded by file
  // name.
  model->DTD() = {"<!ELEMENT a (a, b)>", "<!ELEMENT b (a)>"};
  model->ProcessDTD();
  // The extra parentheses stop the preprocessor from splitting the macro's arguments at the comma
  // inside the braces.
  EXPECT_EQ(childNames(model->FindDTDElement("a")), (std::vector<std::string>{"a", "b"}));
  // Parsing again starts a new list and lets the old one go.
  model->ProcessDTD();
  EXPECT_EQ(childNames(model->FindDTDElement("b")), (std::vector<std::string>{"a"}));
  DestroyElement(model);
}

// An attribute with its own restriction, set up by the case.
struct RestrictionCase {
  const char* label;
  std::function<void(Txs_Restriction&)> setUp;
  std::string value;
  bool accepted;
  // Compared exactly, including the leading space that each failed rule puts before its text.
  std::string errors;
};

TEST_F(DtdModelTest, RestrictionsAcceptAndExplain) {
  const RestrictionCase table[] = {
      {"enumeration ignores case",
       [](Txs_Restriction& r) {
         // Enumeration values take effect once added; the pattern, bound and length rules below
         // are each switched on by a separate Use call.
         r.AddEnumeration("ANO");
         r.AddEnumeration("NE");
       },
       "ano", true, ""},
      {"value outside the enumeration", [](Txs_Restriction& r) { r.AddEnumeration("ANO"); }, "snad",
       false, " Enumeration! "},
      {"empty value in the enumeration", [](Txs_Restriction& r) { r.AddEnumeration(""); }, "", true,
       ""},
      {"pattern matches the whole value",
       [](Txs_Restriction& r) {
         // "1234" contains three digits in a row, so a search for a partial match would wrongly
         // accept it.
         r.SetPattern("\\d{3}");
         r.SetUsePattern(true);
       },
       "1234", false, " Pattern\\d{3}"},
      {"pattern alternative cannot escape the anchoring",
       [](Txs_Restriction& r) {
         r.SetPattern("a|b");
         r.SetUsePattern(true);
       },
       "xa", false, " Patterna|b"},
      {"pattern accepts",
       [](Txs_Restriction& r) {
         r.SetPattern("[A-Z]\\d{2}");
         r.SetUsePattern(true);
       },
       "K12", true, ""},
      {"empty group accepts the empty value",
       [](Txs_Restriction& r) {
         r.SetPattern("\\d+|()");
         r.SetUsePattern(true);
       },
       "", true, ""},
      {"pattern that does not compile rejects",
       [](Txs_Restriction& r) {
         // The unclosed group must end as an ordinary refusal with the pattern in the text, not as
         // an exception reaching the caller.
         r.SetPattern("(\\d");
         r.SetUsePattern(true);
       },
       "1", false, " Pattern(\\d"},
      {"lower bound with a decimal comma",
       [](Txs_Restriction& r) {
         // The bound is written with a comma and the value with a point, yet 1.2 is compared with
         // 1.5 as a number. The message repeats the bound as it was entered.
         r.SetminInclusive("1,5");
         r.SetUseminInclusive(true);
       },
       "1.2", false, " minInclusive=1,5"},
      {"upper bound",
       [](Txs_Restriction& r) {
         r.SetmaxInclusive("10");
         r.SetUsemaxInclusive(true);
       },
       "10,5", false, " maxInclusive=10"},
      {"length and maximum length fail in order",
       [](Txs_Restriction& r) {
         // Four characters break both rules, and the check goes on after the first failure so that
         // both reasons are reported.
         r.Set_Length(3);
         r.SetUse_Length(true);
         r.SetmaxLength(3);
         r.SetusemaxLength(true);
       },
       "abcd", false, " Length=3 maxLength=3"},
      {"lengths count characters",
       [](Txs_Restriction& r) {
         // The three letters take six bytes in UTF-8, so counting bytes would refuse this value.
         r.SetmaxLength(3);
         r.SetusemaxLength(true);
       },
       "čřž", true, ""},
      {"minimum length",
       [](Txs_Restriction& r) {
         r.SetminLength(2);
         r.SetuseminLength(true);
       },
       "a", false, " minLength=2"},
  };
  for (const RestrictionCase& c : table) {
    Txs_Attributes list;
    Txs_Attribute* a = list.AddAttribute("A", "");
    c.setUp(*a->GetRestriction());
    EXPECT_TRUE(a->GetIsRestriction()) << c.label;
    // The starting text proves that a check against a restriction replaces what the caller passed,
    // even when the value is accepted and the result is empty.
    std::string errors = "before";
    EXPECT_EQ(a->CheckRestriction(c.value, errors), c.accepted) << c.label;
    EXPECT_EQ(errors, c.errors) << c.label;
  }
}

TEST_F(DtdModelTest, AttributeWithTypeSharesTheTypeRestriction) {
  TDTDModel model;
  Txs_AttributeType* type = model.AddSimleType("KOD_T");
  EXPECT_EQ(model.AddSimleType("kod_t"), type);
  type->GetRestriction()->AddEnumeration("X");
  Txs_Attributes list;
  Txs_Attribute* a = list.AddAttribute("KOD", "");
  a->Setxs_AType(type);
  // With a type assigned, the attribute hands out the type's own restriction object, so a change
  // made through either is seen by both.
  EXPECT_EQ(a->GetRestriction(), type->GetRestriction());
  std::string errors;
  EXPECT_TRUE(a->CheckRestriction("x", errors));
  EXPECT_FALSE(a->CheckRestriction("y", errors));
  EXPECT_EQ(errors, " Enumeration! ");
  // Without type or restriction every value passes and the text stays.
  Txs_Attribute* free = list.AddAttribute("FREE", "");
  errors = "kept";
  EXPECT_TRUE(free->CheckRestriction("anything", errors));
  EXPECT_EQ(errors, "kept");
}

TEST_F(DtdModelTest, UnionAcceptsAnyMemberAndJoinsTheReasons) {
  Txs_Attributes list;
  Txs_Attribute* a = list.AddAttribute("DATUM", "");
  auto* u = new Txs_Union;
  a->Setxs_AType(u);
  std::string errors = "kept";
  EXPECT_FALSE(u->CheckRestriction("x", errors)); // no members: refused, no text
  EXPECT_EQ(errors, "");
  EXPECT_EQ(u->GetRestriction(), nullptr);

  for (const char* pattern : {"\\d{4}", "[A-Z]+"}) {
    auto* member = new Txs_AttributeType;
    // Each call adds a member instead of replacing the one before, which is why both patterns take
    // part in the checks below.
    u->Setxs_AType(member);
    u->GetRestriction()->SetPattern(pattern); // the last member's
    u->GetRestriction()->SetUsePattern(true);
  }
  EXPECT_EQ(u->GetName(), "union");
  EXPECT_TRUE(a->GetIsRestriction());
  errors = "kept";
  EXPECT_TRUE(a->CheckRestriction("2024", errors));
  // The first member refuses "ABC" before the second accepts it; that refusal must not show in the
  // caller's text.
  EXPECT_TRUE(a->CheckRestriction("ABC", errors));
  EXPECT_EQ(errors, "kept");
  EXPECT_FALSE(a->CheckRestriction("2024ABC", errors));
  // The joining word is " or", and the space after it is the one that starts the second member's
  // reason.
  EXPECT_EQ(errors, " Pattern\\d{4} or Pattern[A-Z]+");
}

TEST_F(DtdModelTest, TypeLoopsAreRefused) {
  auto* named = new Txs_AttributeType;
  auto* u = new Txs_Union;
  named->Setxs_AType(u);
  u->Setxs_AType(named); // would loop
  // The refused member was not added, so the union is still empty and index 0 gives null.
  EXPECT_EQ(u->Getxs_ATypes(0), nullptr);
  named->Setxs_AType(named);
  // Refusing the self-reference also leaves the earlier type in place.
  EXPECT_EQ(named->Getxs_AType(), u);
  std::string errors;
  // The chain ends in a union without members, which refuses every value.
  EXPECT_FALSE(named->CheckRestriction("x", errors));
  DestroyElement(named);
}

TEST_F(DtdModelTest, LongTypeChainsEndTheCheck) {
  Txs_Attributes list;
  Txs_Attribute* a = list.AddAttribute("A", "");
  Txs_Attribute* at = a;
  // Each new type becomes the type of the previous one, giving a chain 200 deep with the only
  // restriction at its far end.
  for (int i = 0; i < 200; ++i) {
    auto* t = new Txs_AttributeType;
    at->Setxs_AType(t);
    at = t;
  }
  at->GetRestriction()->AddEnumeration("X");
  std::string errors;
  // "X" is in the enumeration, so only the nesting limit can cause this refusal.
  EXPECT_FALSE(a->CheckRestriction("X", errors));
  EXPECT_EQ(errors, " Type nesting too deep");
}

} // namespace
} // namespace kuv
