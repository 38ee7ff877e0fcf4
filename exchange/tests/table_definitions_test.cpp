/*
 * Checks the loading of field lists from text and DBF definitions and the making of DBF tables
 * from them, on files written into a folder made for each test. fieldsOf turns a loaded list, and
 * tableFields a table on disk, into the same vector of TField, so both results are compared
 * against the same kind of literal. Messages raised on the way pile up in ui.Shown, so a test that
 * looks at them step by step clears them in between. A list returned by LoadFieldDefsFromFile is
 * freed by the test that asked for it.
 */
#include "exchange/table_definitions.h"

#include "exchange/register_classes.h"
#include "model/class_registry.h"
#include "model/tests/test_support.h"
#include "platform/dbase_file.h"
#include "platform/tests/test_folder.h"

#include <filesystem>
#include <fstream>

namespace kuv {
namespace {

// The defaulted comparison is exact, including the case of the name: a field expected as "cislo"
// does not match one that comes back as "CISLO".
struct TField {
  std::string name;
  char type;
  int width, decimals;
  friend bool operator==(const TField&, const TField&) = default;
};

// Found by the test framework through the namespace, so a failed comparison prints NAZEV(C,30,0)
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const TField& f) {
  return out << f.name << "(" << f.type << "," << f.width << "," << f.decimals << ")";
}

// A null list gives an empty vector. Each element has to be a TFieldDefElement, because the cast
// result is used without a check.
std::vector<TField> fieldsOf(TEntity* list) {
  std::vector<TField> fields;
  for (int i = 0; list && i < list->Count(); ++i) {
    auto* def = As<TFieldDefElement>(list->At(i));
    fields.push_back({def->GetName(), def->FdbType, def->FdbSize, def->FdbDecimal});
  }
  return fields;
}

// The fields are returned in the order of the table. Cases that expect no table compare against an
// empty vector, so they count on nothing being read when the file does not exist.
std::vector<TField> tableFields(const std::filesystem::path& path) {
  std::vector<TDbfField> read;
  ReadDbfFields(path.string(), read);
  std::vector<TField> fields;
  for (const auto& f : read) fields.push_back({f.Name, f.Type, f.Width, f.Decimals});
  return fields;
}

class TableDefinitions : public test::ModelTest {
protected:
  // The base fixture is set up first and torn down last, so the folder and the registered classes
  // live inside its lifetime.
  void SetUp() override {
    ModelTest::SetUp();
    RegisterExchangeClasses();
    dir = test::MakeTestFolder("kuv_crt_");
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    ModelTest::TearDown();
  }
  // Binary mode keeps the line ends exactly as the case spells them. The temporary stream closes
  // at the end of its statement, so the file is complete when its path is returned.
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
  std::vector<std::string> shown() const {
    std::vector<std::string> texts;
    for (const auto& s : ui.Shown) texts.push_back(s.text);
    return texts;
  }
  std::filesystem::path dir;
};

TEST_F(TableDefinitions, TextDefinitionsReadAsListsAndTables) {
  const struct {
    std::string text;
    std::vector<TField> list;  // LoadFieldDefsFromFile
    std::vector<TField> table; // CreateDBFFromCRT (empty: no table)
    bool ok;
    std::vector<std::string> boxes;
  } cases[] = {
      {";comment\r\nNAZEV C 30\r\nVYSKA n 6 2\r\n",
       {{"NAZEV", 'C', 30, 0}, {"VYSKA", 'N', 6, 2}, {"CISLO", 'N', 8, 0}},
       {{"NAZEV", 'C', 30, 0}, {"VYSKA", 'N', 6, 2}, {"CISLO", 'N', 6, 0}},
       true,
       {}},
      {"cislo N 10\r\n", {{"cislo", 'N', 10, 0}}, {}, true, {}},
      {" ;x C 5\r\nA N 3\r\n",
       {{";x", 'C', 5, 0}, {"A", 'N', 3, 0}, {"CISLO", 'N', 8, 0}},
       {{";x", 'C', 5, 0}, {"A", 'N', 3, 0}, {"CISLO", 'N', 6, 0}},
       true,
       {}},
      {"(x\r\n{y\r\n\r\nABC Q 5\r\n   \r\nD C\r\n",
       {{"D", 'C', 0, 0}, {"CISLO", 'N', 8, 0}},
       {},
       true,
       {"L0012.CRT: Spatny typ polozky, radek c.4", "L0012.CRT: Spatne jmeno polozky, radek c.5"}},
      {"X N 8 x3\r\n",
       {{"X", 'N', 8, 3}, {"CISLO", 'N', 8, 0}},
       {{"X", 'N', 8, 3}, {"CISLO", 'N', 6, 0}},
       true,
       {}},
      {"", {}, {}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string crt = write("L0012.CRT", c.text);
    TEntity* list = LoadFieldDefsFromFile(crt);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(c.list, fieldsOf(list));
    delete list;
    EXPECT_EQ(c.boxes, shown());
    // Separates the messages of the list reader from those of the table maker called next.
    ui.Shown.clear();

    const auto table = dir / "OUT.DBF";
    // Starts as the opposite of the expected value, so the check passes only if the call really
    // sets it.
    bool ok = !c.ok;
    CreateDBFFromCRT(crt, table.string(), ok);
    EXPECT_EQ(c.ok, ok);
    EXPECT_EQ(c.table, tableFields(table));
    EXPECT_EQ(!c.table.empty(), std::filesystem::exists(table));
    // The next case tests whether this same path exists, so a table left here would falsify it.
    std::filesystem::remove(table);
    if (c.boxes.empty()) {
      EXPECT_TRUE(ui.Shown.empty());
    }
    ui.Shown.clear();
  }
}

// The field before the bad line stays in the list, but no CISLO is added after it: the error ends
// the reading before that step.
TEST_F(TableDefinitions, MalformedNumberShowsReaderError) {
  const std::string crt = write("BAD.CRT", "A C 5\r\nB N 4-4\r\n");
  TEntity* list = LoadFieldDefsFromFile(crt);
  EXPECT_EQ((std::vector<TField>{{"A", 'C', 5, 0}}), fieldsOf(list));
  delete list;
  EXPECT_EQ(std::vector<std::string>{"Error reading fields def. by: " + crt}, shown());
}

TEST_F(TableDefinitions, ExtensionsChooseTheReader) {
  // Both spellings hold the same text, so the outcome is the same where the file system ignores
  // case and they are one file.
  write("DEF.CRT", "NAZEV C 30\r\nKOD N 4\r\n");
  write("def.crt", "NAZEV C 30\r\nKOD N 4\r\n");
  const std::string source = (dir / "SRC.DBF").string();
  WriteEmptyDbfTable(source, {{"A", 'C', 3, 0}, {"B", 'N', 5, 1}});
  // The list loader takes the extension in either case, the table maker only in capitals.
  const struct {
    std::string definition;
    bool loads;   // LoadFieldDefsFromFile gives a list
    bool creates; // CreateDBFFromDefinitionFile makes the table
  } cases[] = {
      {(dir / "DEF.CRT").string(), true, true},
      {(dir / "def.crt").string(), true, false},
      {source, true, true},
      {(dir / "SRC.dbf").string(), true, false},
      {(dir / "DEF.TXT").string(), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.definition);
    TEntity* list = LoadFieldDefsFromFile(c.definition);
    EXPECT_EQ(c.loads, list != nullptr);
    delete list;
    const auto table = dir / "T.DBF";
    bool ok = false;
    CreateDBFFromDefinitionFile(c.definition, table.string(), ok);
    EXPECT_EQ(c.creates, ok);
    EXPECT_EQ(c.creates, std::filesystem::exists(table));
    std::filesystem::remove(table);
  }
}

TEST_F(TableDefinitions, StructureCopyKeepsTheTargetWhenItMakesNoTable) {
  const auto target = dir / "T.DBF";
  std::ofstream(target) << "old";
  // Starts true, so the missing source is seen to set it to false.
  bool ok = true;
  CreateDBFFromDBFStructure((dir / "MISSING.DBF").string(), target.string(), ok);
  EXPECT_FALSE(ok);
  // One field: read, but no table.
  WriteEmptyDbfTable((dir / "ONE.DBF").string(), {{"A", 'C', 3, 0}});
  CreateDBFFromDBFStructure((dir / "ONE.DBF").string(), target.string(), ok);
  EXPECT_TRUE(ok);
  // Read after both calls, so "old" shows that neither the missing source nor the single field
  // touched the target.
  std::ifstream in(target);
  std::string kept;
  in >> kept;
  EXPECT_EQ("old", kept);
  // Two fields: the target is replaced whole.
  WriteEmptyDbfTable((dir / "TWO.DBF").string(), {{"A", 'C', 3, 0}, {"B", 'N', 4, 0}});
  CreateDBFFromDBFStructure((dir / "TWO.DBF").string(), target.string(), ok);
  // Exactly two: copying a structure adds no CISLO, unlike making a table from a text definition.
  EXPECT_EQ(2u, tableFields(target).size());
}

TEST_F(TableDefinitions, FieldTypesAndSqlTypes) {
  // For N the decimals decide: 10,2 is a float and 8,0 an integer, though both are decimal in SQL.
  // An unknown type gives an empty SQL type instead of an error.
  const struct {
    char type;
    uint16_t width, decimals;
    int dbType;
    std::string sql;
  } cases[] = {
      {'N', 10, 2, dftFloat, "decimal(10,2)"}, {'N', 8, 0, dftInteger, "decimal(8,0)"},
      {'C', 30, 0, dftString, "char(30)"},     {'D', 8, 0, dftDate, "date"},
      {'L', 1, 0, dftBoolean, "boolean"},      {'Q', 5, 0, dftUnknown, ""},
  };
  for (const auto& c : cases) {
    auto* def = As<TFieldDefElement>(CreateElementByClassName("TFieldDefElement"));
    ASSERT_NE(nullptr, def);
    def->SetField("F", c.type, c.width, c.decimals);
    EXPECT_EQ(c.dbType, def->GetDB_DBType()) << c.type;
    EXPECT_EQ(c.sql, def->GetPropertyStringByName("SQLType")) << c.type;
    delete def;
  }
}

TEST_F(TableDefinitions, TableFromListWritesFieldsInOrder) {
  TOwnerEntity list;
  auto add = [&](const char* name, char type, uint16_t w, uint16_t d) {
    auto* def = new TFieldDefElement;
    def->SetField(name, type, w, d);
    list.AddElement(def);
  };
  add("KÓD", 'N', 4, 0);
  add("NAZEV", 'C', 40, 0);
  const auto table = dir / "T.DBF";
  std::ofstream(table) << "old contents";
  CreateDBFFromFieldDefs(table.string(), &list);
  EXPECT_EQ((std::vector<TField>{{"KÓD", 'N', 4, 0}, {"NAZEV", 'C', 40, 0}}), tableFields(table));
  // Joins the two valid fields already in the list. Its zero width makes the whole call throw;
  // this function has no ok argument to report through.
  add("ŠPATNÝ", 'C', 0, 0);
  EXPECT_THROW(CreateDBFFromFieldDefs(table.string(), &list), EDbfError);
}

} // namespace
} // namespace kuv
