// The XML schema loader: declarations, types and restrictions from a schema and its includes.
#include "exchange/xsd_load.h"

#include "exchange/dtd_model.h"
#include "exchange/register_classes.h"
#include "exchange/xml_documents.h"
#include "model/messages.h"
#include "model/tests/tool_test_support.h"
#include "platform/exceptions.h"
#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Runs the schema loader TXSDLoad over schema files that the fixture writes to disk for each test.
// The main schema includes good files, a cycle back to itself and three includes that must be
// refused. The first test follows one load all the way: the element tree, the list of documents
// read, attribute checks and the messages sent. The other two cover the choice of the root element
// and a main schema that does not exist. A loader gets its file name and properties first, then
// DoIt, and only then is its output looked at.
const char* const kXsdMain = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:include schemaLocation="types.xsd"/>
  <xs:include schemaLocation="sub/units.xsd"/>
  <xs:include schemaLocation="../outside.xsd"/>
  <xs:include schemaLocation="http://example.com/remote.xsd"/>
  <xs:include schemaLocation="gone.xsd"/>
  <xs:element name="DATAISLH">
    <xs:complexType>
      <xs:sequence>
        <xs:element ref="LHC"/>
        <xs:element name="HLAVICKA" type="HLAVICKA_T"/>
      </xs:sequence>
      <xs:attribute name="VERZE" type="VERZE_T"/>
    </xs:complexType>
  </xs:element>
  <element name="NOPREFIX"/>
</xs:schema>
)";

// Includes the main schema back: a cycle.
const char* const kXsdTypes = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:include schemaLocation="main.xsd"/>
  <xs:simpleType name="VERZE_T">
    <xs:restriction base="xs:string">
      <xs:enumeration value="ANO"/>
      <xs:enumeration value="NE"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="KOD_T">
    <xs:restriction base="xs:string"><xs:pattern value="\d{3}"/></xs:restriction>
  </xs:simpleType>
  <xs:complexType name="HLAVICKA_T">
    <xs:attribute name="KOD" type="KOD_T"/>
    <xs:attribute name="DATUM">
      <xs:simpleType>
        <xs:union memberTypes="ignored">
          <xs:simpleType>
            <xs:restriction base="xs:string"><xs:pattern value="\d{4}-\d{2}-\d{2}"/></xs:restriction>
          </xs:simpleType>
          <xs:simpleType>
            <xs:restriction base="xs:string"><xs:length value="0"/></xs:restriction>
          </xs:simpleType>
        </xs:union>
      </xs:simpleType>
    </xs:attribute>
  </xs:complexType>
</xs:schema>
)";

// In a subfolder, with the other prefix; its include is resolved against its own folder.
const char* const kXsdUnits = R"(<?xml version="1.0" encoding="UTF-8"?>
<xsd:schema xmlns:xsd="http://www.w3.org/2001/XMLSchema">
  <xsd:include schemaLocation="..\types.xsd"/>
  <xsd:element name="LHC">
    <xsd:complexType>
      <xsd:sequence><xsd:element name="ODD" minOccurs="0"/></xsd:sequence>
      <xsd:attribute name="LHC_KOD" type="KOD_T"/>
      <xsd:attribute name="PLOCHA">
        <xsd:simpleType>
          <xsd:restriction base="xs:decimal">
            <xsd:minInclusive value="0"/><xsd:maxInclusive value="99,5"/>
            <xsd:minLength value="1"/><xsd:maxLength value="5"/>
          </xsd:restriction>
        </xsd:simpleType>
      </xsd:attribute>
    </xsd:complexType>
  </xsd:element>
</xsd:schema>
)";

class XsdLoadTest : public test::ToolTest {
protected:
  // The base fixture comes first, then the element classes are registered, and only then are the
  // files laid out, so a test body can start a loader at once.
  void SetUp() override {
    test::ToolTest::SetUp();
    RegisterExchangeClasses();
    dir = test::MakeTestFolder("kuv_xsd_");
    schemas = dir / "schemas";
    // Makes both levels in one call; the streams below do not create folders, so this has to come
    // before them.
    std::filesystem::create_directories(schemas / "sub");
    std::ofstream(schemas / "main.xsd") << kXsdMain;
    std::ofstream(schemas / "types.xsd") << kXsdTypes;
    std::ofstream(schemas / "sub" / "units.xsd") << kXsdUnits;
    // This file exists, one level above the schemas folder. A missing OUTSIDE element therefore
    // shows that the include was refused for its place and not because nothing was there.
    std::ofstream(dir / "outside.xsd") << "<xs:schema><xs:element name=\"OUTSIDE\"/></xs:schema>";
  }
  // Undoes SetUp in reverse: the files go first, the base fixture last.
  void TearDown() override {
    std::filesystem::remove_all(dir);
    test::ToolTest::TearDown();
  }

  // The folder removed after the test, and the one inside it that holds the main schema; the gap
  // between them is what makes outside.xsd lie outside.
  std::filesystem::path dir, schemas;
};

// Child names in list order. When the element has a named type, the type's list replaces the
// element's own; an element marked empty gives no names, and its lists are not asked for.
std::vector<std::string> childNames(TDTDModelElement* d) {
  std::vector<std::string> names;
  if (d->GetEmpty()) return names;
  TDTDElements* list = d->GetDTDElements();
  if (d->Getxs_Type()) list = d->Getxs_Type()->GetDTDElements();
  for (int i = 0; i < list->Count(); ++i) names.push_back(list->At(i)->GetName());
  return names;
}

// Loads main.xsd without naming a root and expects DATAISLH, the element it declares itself,
// although LHC and HLAVICKA are in the model as well.
TEST_F(XsdLoadTest, SchemaWithIncludesGivesTheIslhModel) {
  TXSDLoad loader;
  loader.SetFileName((schemas / "main.xsd").string());
  loader.DoIt();
  auto* model = As<TDTDModel>(loader.GetOutput());
  ASSERT_NE(model, nullptr);
  ASSERT_NE(model->GetRootElement(), nullptr);
  EXPECT_EQ(model->GetRootElement()->GetName(), "DATAISLH");
  EXPECT_EQ(childNames(model->GetRootElement()), (std::vector<std::string>{"LHC", "HLAVICKA"}));
  EXPECT_EQ(childNames(model->FindDTDElement("LHC")), (std::vector<std::string>{"ODD"}));
  // NOPREFIX is written as a bare "element" while its schema binds only the prefix xs, so it must
  // not count as a declaration.
  EXPECT_EQ(model->FindDTDElement("NOPREFIX"), nullptr);
  EXPECT_EQ(model->FindDTDElement("OUTSIDE"), nullptr);

  // Every schema read once, the cycle included.
  std::vector<std::string> read;
  // The loader keeps the documents it read among its own children. types.xsd is reached from
  // main.xsd and again from units.xsd through "..\types.xsd", yet it may appear only once, and
  // main.xsd likewise despite the cycle.
  for (int i = 0; i < loader.Count(); ++i)
    if (auto* doc = As<TXML_FileElement>(loader.At(i)))
      read.push_back(std::filesystem::path(doc->GetName()).filename().string());
  EXPECT_EQ(read, (std::vector<std::string>{"main.xsd", "types.xsd", "units.xsd"}));

  // Attribute values tested against the declarations.
  struct Case {
    const char* element;
    const char* attribute;
    const char* value;
    bool accepted;
    const char* errors;
  };
  // "ne" passes because NE is matched without regard to case, and "1234" fails because a pattern
  // must cover the whole value. The empty DATUM passes by the second union member, Length=0, while
  // "5.1.2024" fails both, so their texts are joined by "or". "-1.250" has six characters and is
  // below zero, so two limits are reported, the length first.
  const Case table[] = {
      {"DATAISLH", "VERZE", "ne", true, ""},
      {"DATAISLH", "VERZE", "NEVIM", false, " Enumeration! "},
      {"HLAVICKA", "KOD", "123", true, ""},
      {"HLAVICKA", "KOD", "1234", false, " Pattern\\d{3}"},
      {"LHC", "LHC_KOD", "x123", false, " Pattern\\d{3}"},
      {"HLAVICKA", "DATUM", "2024-01-05", true, ""},
      {"HLAVICKA", "DATUM", "", true, ""},
      {"HLAVICKA", "DATUM", "5.1.2024", false, " Pattern\\d{4}-\\d{2}-\\d{2} or Length=0"},
      {"LHC", "PLOCHA", "12,5", true, ""},
      {"LHC", "PLOCHA", "100", false, " maxInclusive=99,5"},
      {"LHC", "PLOCHA", "-1.250", false, " maxLength=5 minInclusive=0"},
  };
  for (const Case& c : table) {
    TDTDModelElement* element = model->FindDTDElement(c.element);
    // Stops the test here, since the next line goes through the pointer.
    ASSERT_NE(element, nullptr) << c.element;
    Txs_Attribute* attribute = element->GetAttributes()->GetAttributeByName(c.attribute);
    ASSERT_NE(attribute, nullptr) << c.attribute;
    std::string errors;
    EXPECT_EQ(attribute->CheckRestriction(c.value, errors), c.accepted) << c.value;
    EXPECT_EQ(errors, c.errors) << c.value;
  }
  // Attributes of a complex type reach the elements of that type, once.
  EXPECT_EQ(model->FindDTDElement("HLAVICKA")->GetAttributes()->Count(), 2);

  // Includes that are not read: reported, summed up once.
  ProcessMessages();
  // Compared as a whole list, so the order counts too: the refusals come as main.xsd lists the
  // includes. The good includes leave no entry.
  const auto protocol = test::DeliveredTexts(tm_AddToProtocol);
  // The same string that was given to SetFileName, because the messages repeat the path in that
  // form.
  const std::string main = (schemas / "main.xsd").string();
  EXPECT_EQ(protocol, (std::vector<std::string>{
                          "Schéma " + main +
                              ": vložené schéma \"../outside.xsd\" leží mimo "
                              "složku schématu",
                          "Schéma " + main +
                              ": vložené schéma \"http://example.com/remote.xsd\" "
                              "se ze sítě nenačítá",
                          "Schéma " + main + ": vložené schéma \"gone.xsd\" nenalezeno",
                      }));
  // Three errors give one message box with their total; the size is asserted first because the
  // next line reads item 0.
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].text,
            "Při načítání schématu " + main + " nastalo chyb: 3 (podrobnosti v protokolu)");
  // Destroyed last, after the checks that use pointers into the model.
  DestroyElement(model);
}

// Loads units.xsd as the main schema. An empty name gives no root here although LHC is declared,
// "lhc" finds LHC without regard to case, and an unknown name leaves the root null without
// raising.
TEST_F(XsdLoadTest, RootElementByNameOrNone) {
  struct Case {
    const char* rootName;
    const char* root;
  };
  const Case table[] = {{"", nullptr}, {"lhc", "LHC"}, {"NONE", nullptr}};
  for (const Case& c : table) {
    TXSDLoad loader;
    loader.SetFileName((schemas / "sub" / "units.xsd").string());
    // Property 2 takes the root name and has to be set before DoIt, during which the model is
    // built.
    loader.SetPropertyNumber(2, c.rootName);
    loader.DoIt();
    auto* model = As<TDTDModel>(loader.GetOutput());
    TDTDModelElement* root = model->GetRootElement();
    // A null root is turned into "(none)" on both sides, so the comparison stays one of texts and
    // a failure prints readably.
    EXPECT_EQ(root ? root->GetName() : "(none)", c.root ? c.root : "(none)") << c.rootName;
    DestroyElement(model);
  }
}

// A main schema that cannot be found raises, whereas a missing include such as gone.xsd above is
// only reported.
TEST_F(XsdLoadTest, MissingSchemaRaises) {
  TXSDLoad loader;
  loader.SetFileName((schemas / "none.xsd").string());
  EXPECT_THROW(loader.DoIt(), ENelpa);
}

} // namespace
} // namespace kuv
