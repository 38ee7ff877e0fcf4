/*
 * Checks how rows of dBASE tables are found by their CISLO number through a side index file, and
 * how such tables are created and filled. The fixture gives each test a folder of its own and a
 * new TDiredDBFTable; makeTable writes rows without going through that object, which is then
 * pointed at the path by SetForName or SetForNameCislo. The .IND file beside a table is an array
 * of four-byte little-endian integers: the slot at position n holds the one-based record number of
 * the row with CISLO n, or -1. Messages to the user are observed through ui, whose Answers are
 * queued before a call and whose Shown list is read after it.
 */
#include "exchange/dired_dbf_table.h"

#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "model/property_access.h"
#include "model/tests/test_support.h"
#include "platform/code_pages.h"
#include "platform/dbase_file.h"
#include "platform/paths.h"
#include "platform/process_switches.h"
#include "platform/tests/test_folder.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kuv {
namespace {

using test::FileBytes;

class DiredDbfTable : public test::ModelTest {
protected:
  void SetUp() override {
    ModelTest::SetUp();
    RegisterExchangeClasses();
    dir = test::MakeTestFolder("kuv_ddt_");
  }
  void TearDown() override {
    // The table goes first, because Windows does not remove a file that is still open. A test may
    // replace the object, but the pointer must stay deletable until here.
    delete table;
    std::filesystem::remove_all(dir);
    ModelTest::TearDown();
  }
  // A table name.DBF with CISLO N 8 and VYSKA C 10 holding these rows.
  std::string makeTable(const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& rows) {
    const std::string path = (dir / (name + ".DBF")).string();
    WriteEmptyDbfTable(path, {{"CISLO", 'N', 8, 0}, {"VYSKA", 'C', 10, 0}});
    appendRows(path, rows);
    return path;
  }
  // Writes through a separate TDbfTable, so the .IND file is not updated; a test can use this to
  // make an existing index stale. Fields are set by position and must follow the order in
  // makeTable, CISLO then VYSKA.
  void appendRows(const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& rows) {
    TDbfTable t;
    t.SetTableName(path);
    t.Open();
    for (const auto& [cislo, vyska] : rows) {
      t.Append();
      t.SetFieldAsString(0, cislo);
      t.SetFieldAsString(1, vyska);
      t.Post();
    }
  }
  std::string indexOf(const std::string& table) {
    return FileBytes(std::filesystem::path(table).replace_extension(".IND"));
  }
  // Builds the expected index bytes independently of the host's byte order. The cast to unsigned
  // makes -1 shift out as FF FF FF FF, and 4 becomes 04 00 00 00.
  static std::string slots(const std::vector<int32_t>& values) {
    std::string bytes;
    for (int32_t v : values)
      for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    return bytes;
  }
  std::filesystem::path dir;
  TDiredDBFTable* table = new TDiredDBFTable;
};

TEST_F(DiredDbfTable, SideIndexOfRowsThreeOneFive) {
  const std::string path = makeTable("L0012", {{"3", "a"}, {"1", "b"}, {"5", "c"}});
  ASSERT_TRUE(table->SetForName(path));
  ASSERT_TRUE(table->OKCreateIndexFile());
  const std::string index = indexOf(path);
  // Row 2 holds number 1, so slot 1 is 2; row 1 holds 3 and row 3 holds 5. Slots 0, 2 and 4 have
  // no row. The highest number sets the size, (5 + 1) * 4 = 24 bytes, and the length is passed
  // explicitly because the literal contains zero bytes that would otherwise end the string.
  EXPECT_EQ(
      std::string("\xFF\xFF\xFF\xFF\x02\0\0\0\xFF\xFF\xFF\xFF\x01\0\0\0\xFF\xFF\xFF\xFF\x03\0\0\0",
                  24),
      index);
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(DiredDbfTable, SideIndexLeavesOutNumbersOutsideTheRangeAndKeepsTheLastDuplicate) {
  // The empty number, -4, 600000 and 0 get no slot and make up the four reported rows. The
  // repeated 2 is not counted as an error: record 4 simply overwrites record 1 in slot 2. The
  // index therefore ends after slot 2.
  const std::string path = makeTable(
      "L0001", {{"2", "a"}, {"", "b"}, {"-4", "c"}, {"2", "d"}, {"600000", "e"}, {"0", "f"}});
  ASSERT_TRUE(table->SetForName(path));
  ASSERT_TRUE(table->OKCreateIndexFile());
  EXPECT_EQ(slots({-1, -1, 4}), indexOf(path));
  ASSERT_EQ(1u, ui.Shown.size()); // one report for the four rows
  EXPECT_NE(std::string::npos, ui.Shown[0].text.find("4 záznamů"));
  EXPECT_NE(std::string::npos, ui.Shown[0].text.find("L0001.DBF"));
  EXPECT_TRUE(table->LocateCislo(2));
  EXPECT_EQ("d", table->GetFieldAsString("VYSKA"));
  EXPECT_TRUE(table->OKCreateIndexFile()); // built again: reported once only
  EXPECT_EQ(1u, ui.Shown.size());
  // Numbers without a slot never read outside the index.
  EXPECT_EQ(-1, SideIndexSlot(indexOf(path), -1));
  // The index has slots 0 to 2, so 3 is the first position past its end. In the next call, a byte
  // offset computed as number * 4 would overflow 64 bits, so the range has to be tested without
  // that product.
  EXPECT_EQ(-1, SideIndexSlot(indexOf(path), 3));
  EXPECT_EQ(-1, SideIndexSlot(indexOf(path), INT64_MAX / 2));
}

TEST_F(DiredDbfTable, MissRebuildsTheIndexOnceThenAsks) {
  const std::string path = makeTable("L0012", {{"3", "a"}, {"1", "b"}});
  ASSERT_TRUE(table->SetForNameCislo(path, 3)); // builds the missing index
  EXPECT_FALSE(table->FNewIndexFile);
  EXPECT_EQ(1, table->GetRecNo());
  table->CloseTable();
  appendRows(path, {{"7", "new"}}); // the index does not know row 3 yet
  // The answers are used up in order by the misses on 9 and 8 below. Finding 7 must not take one,
  // since the rebuilt index has it.
  ui.Answers = {true, false};
  EXPECT_TRUE(table->LocateCislo(7));
  EXPECT_TRUE(table->FNewIndexFile);
  EXPECT_EQ("new", table->GetFieldAsString("VYSKA"));
  // Number 7 stretches the index to eight slots, with the appended row as record 3 in the last
  // one.
  EXPECT_EQ(slots({-1, 2, -1, 1, -1, -1, -1, 3}), indexOf(path));
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_FALSE(table->LocateCislo(9)); // asked, Yes: go on reporting
  EXPECT_FALSE(table->LocateCislo(8)); // asked, No: stop
  ASSERT_EQ(2u, ui.Shown.size());
  EXPECT_EQ("Pro objekt č. 9 nenalezen odpovídající záznam v\r(" + path +
                ")\r\rVypisovat další nesrovnalosti?",
            ui.Shown[0].text);
  EXPECT_TRUE(table->FWrongDB);
  const std::string other = makeTable("L0013", {{"1", "x"}});
  // The refusal to hear more holds for the object, not the table, so switching to another file
  // does not bring the question back. The number looked for is still remembered as GetAktCislo
  // after the miss.
  EXPECT_FALSE(table->SetForNameCislo(other, 4)); // silent from now on
  EXPECT_EQ(2u, ui.Shown.size());
  EXPECT_EQ(4, table->GetAktCislo());
}

// A name may carry a table prefix, compared without regard to case. A prefix of another table
// makes the field count as absent even where the plain name exists, as with L0012.VYSKA on L0013;
// reading an absent field gives an empty string.
TEST_F(DiredDbfTable, QualifiedFieldNamesMatchTheirTableOnly) {
  const std::string l12 = makeTable("L0012", {{"1", "vysoko"}});
  const std::string l13 = makeTable("L0013", {{"1", "nizko"}});
  const struct {
    std::string table, name, value;
    bool exists;
  } cases[] = {{l12, "L0012.VYSKA", "vysoko", true}, {l12, "l0012.vyska", "vysoko", true},
               {l13, "L0012.VYSKA", "", false},      {l13, "VYSKA", "nizko", true},
               {l13, "L0013.NONE", "", false},       {l12, "NONE", "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(table->SetForNameCislo(c.table, 1));
    std::string name = c.name;
    EXPECT_EQ(c.exists, table->FieldExists(name));
    EXPECT_EQ(c.value, table->GetFieldAsString(c.name));
  }
  // Relies on the last case above having used l12; a new case at the end with another table would
  // change this result.
  EXPECT_EQ("L0012", table->GetShortTableName());
  EXPECT_FALSE(table->SetForName((dir / "NONE.DBF").string()));
  EXPECT_EQ(l12, table->GetTableName()); // a missing file changes nothing
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(DiredDbfTable, NumbersAndFormats) {
  const std::string path = makeTable("P0002", {{"12", " 42 "}, {"-3", "x"}});
  ASSERT_TRUE(table->SetForNameCislo(path, 12));
  std::string text;
  int32_t value = -1;
  bool ok = false;
  // The text keeps its leading blank and loses the trailing ones, which also pad the field to its
  // width of 10. The number is parsed despite the blank.
  table->FieldAsStringAndInteger("VYSKA", text, value, ok);
  EXPECT_EQ(" 42", text);
  EXPECT_EQ(42, value);
  EXPECT_TRUE(ok);
  // Exactly one integer conversion is accepted, with plain text or %% around it. A string
  // conversion, a second conversion, %n and an excessive width are refused with EConvertError.
  const struct {
    std::string format, text; // empty text: refused
  } cases[] = {
      {"%4.4d", "0012"}, {"<%-5d>", "<12   >"}, {"%x", "c"}, {"%X%%", "C%"}, {"L%d.DBF", "L12.DBF"},
      {"%s", ""},        {"%d%d", ""},          {"%n", ""},  {"%99999d", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    if (c.text.empty())
      EXPECT_THROW(table->IntegerFieldAsFormatedString("CISLO", c.format), EConvertError);
    else
      EXPECT_EQ(c.text, table->IntegerFieldAsFormatedString("CISLO", c.format));
  }
  // Unlike GetFieldAsString, which returns an empty string for an unknown field, this call throws.
  EXPECT_THROW(table->FieldAsStringAndInteger("NONE", text, value, ok), EDbfFieldNotFound);
  // Row 2 is reached by record number because -3 has no index slot. CurrentCislo still reads the
  // negative number from the row itself.
  table->SetRecNo(2);
  table->FieldAsStringAndInteger("VYSKA", text, value, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(0, value);
  EXPECT_EQ(-3, table->CurrentCislo());
}

TEST_F(DiredDbfTable, AppendingCreatesMissingTablesAndKeepsExistingRows) {
  std::ofstream(dir / "L0005.CRT") << "VYSKA C 10\n";
  table->SetCreateFileName((dir / "L0005.CRT").string());
  const std::string block = dir.string();
  // Makes the table from the definition if needed and appends a row; the caller then fills in the
  // number and fields. No Post is called here, yet the values are in the file once CloseTable
  // returns.
  ASSERT_TRUE(table->AddForDiredObject(block, "L", 5, 1));
  table->SetObjectNo(1);
  table->SetFieldAsString("VYSKA", "první");
  ASSERT_TRUE(table->GetTable()->Active());
  table->CloseTable();
  // A new element meets the table with its row: appends, never empties it.
  delete table;
  table = new TDiredDBFTable;
  table->SetCreateFileName((dir / "L0005.CRT").string());
  EXPECT_TRUE(table->OKCreateTableFromCreateFile(DiredTableName(block, "L", 5)));
  ASSERT_TRUE(table->AddForDiredObject(block, "L", 5, 2));
  table->SetObjectNo(2);
  table->CloseTable();
  ASSERT_TRUE(table->SetForDiredObject(block, "L", 5, 1));
  EXPECT_EQ("první", table->GetFieldAsString("VYSKA"));
  EXPECT_EQ(2, table->GetRecordCount());
  EXPECT_TRUE(DbfTableHoldsRows(DiredTableName(block, "L", 5)));
  // A table without rows, or a file that is no table, is made anew.
  const std::string empty = DiredTableName(block, "L", 7);
  WriteEmptyDbfTable(ResolvePath(empty), {{"X", 'C', 1, 0}});
  EXPECT_FALSE(DbfTableHoldsRows(empty));
  EXPECT_TRUE(table->OKCreateTableFromCreateFile(empty));
  std::vector<TDbfField> fields;
  ASSERT_TRUE(ReadDbfFields((dir / "L0007.DBF").string(), fields));
  // The definition lists one field but the table has two: VYSKA stays first and the added field
  // follows it.
  ASSERT_EQ(2u, fields.size());
  EXPECT_EQ("VYSKA", fields[0].Name);
  // A feature without its table: no row, no error.
  TDiredLineElement feature;
  EXPECT_FALSE(table->SetForDiredEntity(&feature));
  TOwnerEntity notDired;
  EXPECT_FALSE(table->SetForDiredEntity(&notDired));
  EXPECT_FALSE(table->AddForDiredEntity(&notDired));
  // No definition: no table.
  table->SetCreateFileName("");
  EXPECT_FALSE(table->AddForDiredObject(block, "L", 6, 1));
  EXPECT_FALSE(std::filesystem::exists(dir / "L0006.DBF"));
  // A table that cannot be written is reported and nothing is appended.
  table->SetCreateFileName((dir / "L0005.CRT").string());
  EXPECT_FALSE(table->AddForDiredObject((dir / "missing" / "folder").string(), "L", 6, 1));
  // A count of one also shows that the earlier refusals, for features without a table and for the
  // empty definition name, were silent.
  ASSERT_EQ(1u, ui.Shown.size());
  EXPECT_EQ(TShownText::Error, ui.Shown[0].kind);
}

TEST_F(DiredDbfTable, CreateAndAppendMakesTheNamedTableOnce) {
  std::ofstream(dir / "DEF.CRT") << "VYSKA C 10\n";
  SetPropStringByName(table, "CreateFileName", (dir / "DEF.CRT").string());
  const std::string path = (dir / "P0003.DBF").string();
  table->SetTableName(path);
  // The first pass creates the table, the second finds it and only appends. Closing in between
  // makes the second pass start from the file.
  for (const char* cislo : {"4", "9"}) {
    ASSERT_TRUE(table->CreateAndAppend());
    table->SetObjectNo(std::stoi(cislo));
    table->CloseTable();
  }
  SetPropStringByName(table, "Cislo", "9"); // positions the table
  EXPECT_EQ(2, table->GetRecNo());
  EXPECT_EQ("P0003", GetPropStringByName(table, "ShortTableName"));
  EXPECT_EQ(slots({-1, -1, -1, -1, 1, -1, -1, -1, -1, 2}), indexOf(path));
}

TEST_F(DiredDbfTable, CharacterFieldsFollowTheTransliterateOption) {
  const std::string path = makeTable("B0001", {{"1", ""}});
  std::string bytes = FileBytes(path);
  bytes[29] = '\x68'; // Kamenický
  const std::string kamenicky = Utf8ToCodePage("Žďár", TCodePage::cpKamenickych);
  // Skips the 32-byte header, two 32-byte field descriptors, the terminator, the deletion flag and
  // the 8 characters of CISLO, which gives offset 106, the start of VYSKA. Replacing the same
  // number of bytes keeps the record length intact.
  bytes.replace(32 + 2 * 32 + 1 + 1 + 8, kamenicky.size(), kamenicky);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  // The switch is shared by the whole process, so its value is put back for later tests.
  const bool saved = BDETransLiterateSwitch();
  for (const bool transliterate : {true, false}) {
    SetBDETransLiterateSwitch(transliterate);
    ASSERT_TRUE(table->SetForNameCislo(path, 1));
    // With the option off, the same stored bytes are taken as Windows text, whatever the header
    // says, and so come out as different letters.
    EXPECT_EQ(transliterate ? "Žďár" : CodePageToUtf8(kamenicky, TCodePage::cpWindows),
              table->GetFieldAsString("VYSKA"));
  }
  SetBDETransLiterateSwitch(saved);
}

} // namespace
} // namespace kuv
