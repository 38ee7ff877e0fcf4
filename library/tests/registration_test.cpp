// Every tool of the library is created by its class name, with its parent class.
#include "app/all_classes.h"
#include "model/class_registry.h"
#include "model/tests/test_support.h"

namespace kuv {
namespace {

class LibraryRegistration : public test::ModelTest {
protected:
  // The base fixture is set up before the classes are registered, and both steps come before the
  // body of a test, so that a name can be looked up from its first line on.
  void SetUp() override {
    ModelTest::SetUp();
    RegisterAllClasses();
  }
};

// A row passes when the class made under the name has exactly that direct parent, not just some
// ancestor. TRenameFile shows a chain: its row wants TCopyFile, the row of TCopyFile wants
// TDeleteFile, and that of TDeleteFile wants TResultTool. Moving a class in the hierarchy
// therefore means changing its row here.
TEST_F(LibraryRegistration, EveryToolByNameWithItsParent) {
  const struct {
    const char* name;
    const char* parent;
  } tools[] = {
      {"TGroupper", "TTool"},
      {"TPropsAndClass", "TPropertyList"},
      {"TForEachDoScript", "TCommandLine"},
      {"TFindBlockLayer", "TTool"},
      {"TBlockLayersTool", "TTool"},
      {"TScriptTool", "TTool"},
      {"TShowMessage", "TTool"},
      {"TCompareValue", "TResultTool"},
      {"TCompareDateTime", "TResultTool"},
      {"TNow", "TResultTool"},
      {"TWGet", "TResultTool"},
      {"THTTP_POST", "TResultTool"},
      {"TFindOrCreateElement", "TCreateElement"},
      {"TFindClassInOwnersWithOwner", "TTool"},
      {"TGetPropertyStringByName", "TResultTool"},
      {"TSetPropertyStringByName", "TTool"},
      {"TSumProperty", "TResultTool"},
      {"TAverageProperty", "TResultTool"},
      {"TSumVectors", "TResultTool"},
      {"TCat", "TResultTool"},
      {"TStringToInteger", "TResultTool"},
      {"TStringToDelimiter", "TResultTool"},
      {"TStringCopy", "TResultTool"},
      {"TStringReplace", "TResultTool"},
      {"TStringTranslate", "TStringReplace"},
      {"TUpperCase", "TResultTool"},
      {"TConvertCodePage", "TResultTool"},
      {"TInc", "TTool"},
      {"TRoundTo", "TResultTool"},
      {"TAngle22PI", "TResultTool"},
      {"TDistance", "TResultTool"},
      {"T_Angle", "TDistance"},
      {"TCreateElementCopy", "TTool"},
      {"TGetAbsoluteFilePath", "TResultTool"},
      {"TGetRelativeFilePath", "TGetAbsoluteFilePath"},
      {"TMoveElement", "TTool"},
      {"TRunProcess", "TTool"},
      {"TDeleteFile", "TResultTool"},
      {"TCopyFile", "TDeleteFile"},
      {"TRenameFile", "TCopyFile"},
      {"TCopyDirectory", "TResultTool"},
      {"TForceDirectories", "TResultTool"},
      {"THTMLHelp", "TResultTool"},
      {"TPaletteColorToRGB", "TResultTool"},
      {"TDBTableDefinitionFromFile", "TTool"},
      {"TCreateTable", "TResultTool"},
      {"TGetSimpleGeometryByXY", "TTool"},
      {"TFileExists", "TDeleteFile"},
      {"TDirectoryExists", "TDeleteFile"},
      {"TExtractFileName", "TDeleteFile"},
      {"TExtractFilePath", "TDeleteFile"},
      {"TIsMyOwner", "TResultTool"},
      {"TLineAngleAtXY", "TResultTool"},
      {"TLineSwapDirection", "TResultTool"},
      {"TPrinterInfo", "TTool"},
      {"TWGS84toJTSK", "TTool"},
      {"TJTSKtoWGS84", "TTool"},
      {"TWGS84toGK", "TWGS84toJTSK"},
      {"TGKtoWGS84", "TJTSKtoWGS84"},
      {"TGetAreaElement", "TTool"},
      {"THashString", "TResultTool"},
      {"TFieldDefElement", "TOwnerElement"},
  };
  for (const auto& tool : tools) {
    // The element belongs to the test, which deletes it at the end of the round.
    TElement* element = CreateElementByClassName(tool.name);
    // ASSERT leaves the test at the first name that makes nothing: the lines below use the pointer
    // unchecked, and the rows after it are not tried.
    ASSERT_NE(nullptr, element) << tool.name;
    EXPECT_EQ(tool.name, element->ClassType()->Name());
    // A class at the top of a hierarchy would give nil here, which the next line would follow.
    ASSERT_NE(nullptr, element->ClassType()->Parent()) << tool.name;
    EXPECT_EQ(tool.parent, element->ClassType()->Parent()->Name()) << tool.name;
    delete element;
  }
}

// Ten names serve as samples and their numbers must rise from one to the next. Gaps are allowed,
// so a class may be registered between two of them without a change here.
TEST_F(LibraryRegistration, StandardLibraryKeepsItsUnitOrder) {
  // The registry numbers each class by its registration; the library's
  // tools follow one another in the order of their unit.
  const char* order[] = {"TCompareValue", "TNow",         "THTTP_POST",   "TCat",
                         "TInc",          "TMoveElement", "TCreateTable", "TIsMyOwner",
                         "TGKtoWGS84",    "THashString"};
  // Starting at -1 lets the first class have the number 0.
  int last = -1;
  for (const char* name : order) {
    TNelpaClass* entry = NelpaClasses()->GetNelpaClassByName(name);
    ASSERT_NE(nullptr, entry) << name;
    // The comparison is strict: two names with one number fail, as does a swapped pair.
    EXPECT_LT(last, entry->GetID()) << name;
    last = entry->GetID();
  }
}

} // namespace
} // namespace kuv
