/*
 * Drives a dBase table element the way a script does, mostly by setting properties by name, and
 * checks rows, field definitions, code pages and error numbers. A test sets FileName and then
 * Active, after which the field elements stand for the current record. Changes go through Append
 * or Edit, then StoreFields, then Post. Tables are built in a folder of the test's own, and one
 * test has ogrinfo read the result back as an independent check. The code page and transliteration
 * settings are shared by the process, so the fixture saves and restores them.
 */
#include "exchange/db_table_element.h"

#include "exchange/register_classes.h"
#include "exchange/table_definitions.h"
#include "exchange/tests/shape_oracle.h"
#include "geometry/tests/geometry_test_support.h"
#include "model/property_access.h"
#include "model/typed_values.h"
#include "platform/dbase_file.h"
#include "platform/file_io.h"
#include "platform/process_switches.h"
#include "script/register_classes.h"

#include <filesystem>

#include <unistd.h>

namespace kuv {
namespace {

namespace fs = std::filesystem;

class DBTableElementTest : public test::WorldGeometryTest {
protected:
  void SetUp() override {
    WorldGeometryTest::SetUp();
    RegisterScriptClasses();
    RegisterExchangeClasses();
    // Process id and test name together keep tests that run in parallel out of each other's files.
    folder = fs::temp_directory_path() /
             ("kuv_db_table_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A killed run may have left a folder of the same name, since process ids come round again;
    // its files must not reach this test.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Saved before anything changes them, as TearDown puts both values back for the tests that
    // follow.
    savedCodePage = DefaultCodePageIndex();
    savedTransliterate = BDETransLiterateSwitch();
    SetBDETransLiterateSwitch(true);
  }
  void TearDown() override {
    SetDefaultCodePageIndex(savedCodePage);
    SetBDETransLiterateSwitch(savedTransliterate);
    WorldGeometryTest::TearDown();
    fs::remove_all(folder);
  }
  // A table of a text, an integer and a decimal field.
  std::string makeTable() {
    // Builds the file from definitions alone, so the table starts with no rows. Both number fields
    // have the letter N; only the decimals, 0 and 2, set POCET apart from VYMERA.
    const std::string path = (folder / "tabulka.dbf").string();
    TOwnerEntity defs;
    auto add = [&](const char* name, char type, uint16_t size, uint16_t decimals) {
      auto* def = new TFieldDefElement;
      def->SetField(name, type, size, decimals);
      defs.AddElement(def);
    };
    add("NAZEV", 'C', 20, 0);
    add("POCET", 'N', 5, 0);
    add("VYMERA", 'N', 10, 2);
    CreateDBFFromFieldDefs(path, &defs);
    return path;
  }
  // Goes through the property by its name, as a script would, so the tests cover the property
  // names and the conversion from text too.
  static void set(TElement* e, const char* property, const std::string& value) {
    e->SetPropertyStringByName(property, value);
  }

  fs::path folder;
  uint8_t savedCodePage = 0;
  bool savedTransliterate = false;
};

TEST_F(DBTableElementTest, ScriptAppendsAndEditsRowsThatGdalReadsBack) {
  const std::string path = makeTable();
  TDBTableElement table;
  set(&table, "FileName", path);
  EXPECT_EQ(table.GetError(), 0);
  set(&table, "Active", "True");
  ASSERT_TRUE(table.GetActive());
  TDBFieldsCollection* fields = table.GetFields();
  ASSERT_EQ(fields->Count(), 3);
  // The class of each field element follows the column: text, then integer for N without decimals,
  // then float for N with decimals.
  EXPECT_TRUE(fields->At(0)->Is<TStringElement>());
  EXPECT_TRUE(fields->At(1)->Is<TIntegerElement>());
  EXPECT_TRUE(fields->At(2)->Is<TFloatElement>());
  EXPECT_EQ(table.GetFieldDefs()->Count(), 3);
  EXPECT_EQ(table.FindElementName("FIELDS"), fields);

  const std::vector<std::tuple<std::string, int, double>> rows = {{"Šumava", 12, 10.25},
                                                                  {"Křivoklát", 7, 3.5}};
  for (const auto& [name, count, area] : rows) {
    set(&table, "Append", "True");
    As<TTypeElement>(fields->At(0))->SetAsString(name);
    As<TTypeElement>(fields->At(1))->SetAsInteger(count);
    As<TTypeElement>(fields->At(2))->SetAsFloat(area);
    set(&table, "StoreFields", "True");
    set(&table, "Post", "True");
  }
  EXPECT_EQ(table.GetRecordCount(), 2);
  // Edit the first row.
  set(&table, "RecNo", "1");
  set(&table, "Next", "False");
  // The row written last was Křivoklát, so this shows that the fields were loaded again from row
  // 1.
  EXPECT_EQ(As<TTypeElement>(fields->At(0))->GetAsString(), "Šumava");
  set(&table, "Edit", "True");
  EXPECT_TRUE(table.GetEdit());
  As<TTypeElement>(fields->At(1))->SetAsInteger(13);
  set(&table, "StoreFields", "True");
  set(&table, "Post", "True");
  set(&table, "Active", "False");

  // Opening again gives three definitions, not six.
  set(&table, "Active", "True");
  EXPECT_EQ(table.GetFieldDefs()->Count(), 3);
  // Read after closing and opening again, so the 13 comes from the stored table and not from a
  // value left in the field element.
  EXPECT_EQ(As<TTypeElement>(fields->At(1))->GetAsInteger(), 13);
  set(&table, "Active", "False");

  // Placed after the checks that need no outside program, so those still run where ogrinfo is
  // missing.
  if (!shapetest::haveOgrinfo()) GTEST_SKIP() << "ogrinfo (gdal-bin) is not installed";
  // The texts are stored in Windows-1250; without being told so, GDAL could decode the accented
  // letters differently.
  const auto got = shapetest::ogrinfo(path, "--config SHAPE_ENCODING CP1250");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Fields.at("NAZEV"), "Šumava");
  EXPECT_EQ(got[0].Fields.at("POCET"), "13");
  EXPECT_TRUE(shapetest::sameValue(got[0].Fields.at("VYMERA"), "10.25"));
  EXPECT_EQ(got[1].Fields.at("NAZEV"), "Křivoklát");
  EXPECT_EQ(got[1].Fields.at("POCET"), "7");
}

TEST_F(DBTableElementTest, TextsInCodePage852ReadRightWhenThePageIsGiven) {
  // The fixture's table has neither a side file nor a language driver byte.
  const fs::path source = fs::path(KUV_TEST_DATA) / "shape" / "points.dbf";
  const std::string path = (folder / "body.dbf").string();
  // Works on a copy, because the cases below put a side file next to the table.
  fs::copy_file(source, path);
  struct Case {
    // An index of the code page option, not a page number: 1 stands for 852 here, and 3 reads as
    // Windows-1250 when no side file says otherwise.
    uint8_t codePage;
    const char* cpg; // side file written beside the table, or none
    const char* first;
  };
  // The first letter tells the pages apart: byte 0xE6 is Š in 852 and ć in Windows-1250.
  const Case cases[] = {
      {1, nullptr, "Šumava"}, // the code page option names 852
      {3, "852", "Šumava"},   // the side file does
      {3, nullptr,
       "ć"
       "umava"}, // read as Windows-1250: wrong, as expected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    SetDefaultCodePageIndex(c.codePage);
    // The side file of the case before must go, or the third case would still be read as 852 and
    // give Š.
    fs::remove(folder / "body.cpg");
    if (c.cpg) WriteWholeFile((folder / "body.cpg").string(), c.cpg);
    TDBTableElement table;
    set(&table, "FileName", path);
    set(&table, "Active", "True");
    ASSERT_TRUE(table.GetActive());
    EXPECT_EQ(As<TTypeElement>(table.GetFields()->At(0))->GetAsString(), c.first);
    set(&table, "Next", "True");
    // The second row is compared in the first case only.
    if (c.codePage == 1) {
      EXPECT_EQ(As<TTypeElement>(table.GetFields()->At(0))->GetAsString(), "Říčany");
    }
  }
}

TEST_F(DBTableElementTest, OpeningFailuresAndEmptying) {
  TDBTableElement table;
  set(&table, "FileName", "");
  // An empty name and a missing file are reported as soon as the name is set, before any attempt
  // to open.
  EXPECT_EQ(table.GetError(), 11);
  set(&table, "FileName", (folder / "none.dbf").string());
  EXPECT_EQ(table.GetError(), 12);
  const std::string bad = (folder / "bad.dbf").string();
  WriteWholeFile(bad, "not a table");
  set(&table, "FileName", bad);
  set(&table, "Active", "True");
  EXPECT_EQ(table.GetError(), 1);
  // Only the failed opening shows a message; the errors 11 and 12 above set the number silently,
  // or there would be more than one here.
  ASSERT_EQ(ui.Shown.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(ui.Shown[0].text.rfind("DB: ", 0), 0u) << ui.Shown[0].text;
  EXPECT_EQ(table.GetFields()->Count(), 0);

  set(&table, "FileName", makeTable());
  set(&table, "Active", "True");
  set(&table, "Append", "True");
  set(&table, "Post", "True");
  EXPECT_FALSE(table.GetEmptyTable());
  set(&table, "EmptyTable", "False");
  // Setting the property to False does nothing; only True removes the rows. Reading it tells
  // whether the table has none.
  EXPECT_EQ(table.GetRecordCount(), 1);
  set(&table, "EmptyTable", "True");
  EXPECT_EQ(table.GetRecordCount(), 0);
  EXPECT_TRUE(table.GetEmptyTable());
  // Writing outside edit or append state raises into the script.
  EXPECT_THROW(table.StoreFields(), ENelpa);
}

TEST_F(DBTableElementTest, FieldDefinitionsTakeTheTablesAndGenericDefinitions) {
  const std::string path = makeTable();
  TDBTableElement table;
  set(&table, "FileName", path);
  set(&table, "Active", "True");
  ASSERT_EQ(table.GetFieldDefs()->Count(), 3);
  // As the open table gives them: name, type, letter, width, decimals.
  struct Read {
    const char* name;
    TDbfFieldType type;
    char letter;
    int32_t size, precision;
  };
  const Read read[] = {{"NAZEV", dftString, 'C', 20, 0},
                       {"POCET", dftInteger, 'N', 5, 0},
                       {"VYMERA", dftFloat, 'N', 10, 2}};
  for (int i = 0; i < 3; ++i) {
    auto* def = As<TDBFieldDefElement>(table.GetFieldDefs()->At(i));
    ASSERT_NE(def, nullptr);
    SCOPED_TRACE(read[i].name);
    EXPECT_EQ(def->GetName(), read[i].name);
    // Read as a property, the type is the number of the enumeration value written as text.
    EXPECT_EQ(def->GetPropertyStringByName("Field_DataType"), std::to_string(read[i].type));
    EXPECT_EQ(def->FField_NativeDataType, read[i].letter);
    EXPECT_EQ(def->FField_Size, read[i].size);
    EXPECT_EQ(def->FField_Precision, read[i].precision);
  }
  // A generic definition replaces type, size, precision and name; it has no dBase letter, so the
  // letter stays.
  auto* def = As<TDBFieldDefElement>(table.GetFieldDefs()->At(2));
  def->SetByFieldDef({"PLOCHA", dftInteger, 8, 0});
  EXPECT_EQ(def->GetName(), "PLOCHA");
  EXPECT_EQ(def->FField_DataType, dftInteger);
  EXPECT_EQ(def->FField_Size, 8);
  EXPECT_EQ(def->FField_Precision, 0);
  EXPECT_EQ(def->FField_NativeDataType, 'N');
  // A definition that never belonged to a table has no letter to keep, so it stays 0.
  TDBFieldDefElement fresh;
  fresh.SetByFieldDef({"DATUM", dftDate, 8, 0});
  EXPECT_EQ(fresh.GetName(), "DATUM");
  EXPECT_EQ(fresh.FField_DataType, dftDate);
  EXPECT_EQ(fresh.FField_NativeDataType, 0);
}

} // namespace
} // namespace kuv
