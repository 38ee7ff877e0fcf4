// Field transfer lists: the lines of a .TDS file and the list read from it.
#include "exchange/field_transfer.h"

#include "exchange/dired_dbf_table.h"
#include "exchange/dired_elements.h"
#include "exchange/register_classes.h"
#include "geometry/register_classes.h"
#include "model/property_sets.h"
#include "model/register_classes.h"
#include "platform/dbase_file.h"
#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace kuv {
namespace {

// Follows a field transfer list from text to table row: ParseTransferLine splits single lines,
// TMovedItemContainer reads whole files, and the TransferFields functions write the listed items
// into a dBase row. The table tests share a fixture with a one-row source, a target whose appended
// row is still open, and one list object that a call to list() refills. Star, semicolon and plain
// items are told apart by the first character of the source, so the parser keeps it. The last test
// has TDiredDBFTable load a list by file name.
struct TransferLineCase {
  std::string line;
  bool item;
  const char* source;
  const char* target;
};

TEST(FieldTransferTest, LinesOfATransferList) {
  const TransferLineCase cases[] = {
      {"  vyska   NADM_VYSKA  ", true, "VYSKA", "NADM_VYSKA"},
      {"*Plocha PLOCHA", true, "*PLOCHA", "PLOCHA"},
      {"SAMOTNE", false, "", ""},
      {";POZNAMKA X", true, ";POZNAMKA", "X"},
      {"A  B C", true, "A", "B C"},
      {"", false, "", ""},
      {"   ", false, "", ""},
      {std::string("CISLO \0CISLO2\0", 14), true, "CISLO", "CISLO2"},
      // Only a to z are upper-cased.
      {"plocha_ha výměra", true, "PLOCHA_HA", "VýMěRA"},
  };
  for (const auto& c : cases) {
    std::string source, target;
    EXPECT_EQ(ParseTransferLine(c.line, source, target), c.item) << c.line;
    if (!c.item) continue;
    EXPECT_EQ(source, c.source) << c.line;
    EXPECT_EQ(target, c.target) << c.line;
  }
  // The target keeps at most 255 characters counted from the blank that ends
  // the source, in characters, not bytes.
  std::string source, target;
  // The blank takes one of the 255 places, so 254 of the 300 letters remain.
  ASSERT_TRUE(ParseTransferLine("A " + std::string(300, 'x'), source, target));
  EXPECT_EQ(target, std::string(254, 'X'));
  // The blank and 253 letters fill 254 places and the first č takes the last one. Counted in
  // bytes, that č would need two places and reach 256.
  ASSERT_TRUE(ParseTransferLine("A " + std::string(253, 'x') + "čč", source, target));
  EXPECT_EQ(target, std::string(253, 'X') + "č");
}

// Binary mode keeps the given line ends and Windows-1250 bytes unchanged. The stream is a
// temporary, so the file is closed before the call returns and can be read at once.
void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(FieldTransferTest, ReadsItemsInFileOrderAndKeepsThemWhenAFileIsMissing) {
  const auto dir = test::MakeTestFolder("kuv_tds_");
  const std::string file = (dir / "L0012.TDS").string();
  // Windows-1250 bytes, CR LF and LF line ends, a line without a target.
  writeFile(file, "vyska NADM_VYSKA\r\n*Druh DRUH_\r\nJEDINE\n;x Y\r\nn\xe1zev NAZEV\r\n");
  TMovedItemContainer list;
  list.ReadItems(file);
  EXPECT_EQ(list.GetFileName(), file);
  ASSERT_EQ(list.GetCount(), 4);
  const char* expected[][2] = {
      {"VYSKA", "NADM_VYSKA"}, {"*DRUH", "DRUH_"}, {";X", "Y"}, {"NáZEV", "NAZEV"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list.GetSourceItem(i), expected[i][0]);
    EXPECT_EQ(list.GetTargetItem(i), expected[i][1]);
  }
  EXPECT_EQ(list.GetSourceItem(4), "");
  EXPECT_EQ(list.GetTargetItem(-1), "");

  // A failed read must leave name and items as a pair: neither changes, so the name still tells
  // where the four items came from.
  list.ReadItems((dir / "missing.TDS").string());
  EXPECT_EQ(list.GetFileName(), file);
  EXPECT_EQ(list.GetCount(), 4);

  // Through the published property, as scripts set it.
  writeFile(dir / "P0001.TDS", "A B\r\n");
  // Writing the property reads the file at once and replaces the four items, so the count is 1 and
  // not 5.
  list.SetPropertyStringByName("FileName", (dir / "P0001.TDS").string());
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetPropertyStringByName("FileName"), (dir / "P0001.TDS").string());
}

TEST(FieldTransferTest, ControlFileNames) {
  // The number is padded to four digits but a longer one is kept whole, and a minus sign stands
  // outside the padding. A separator is put in only when a folder is given and does not end with
  // one.
  EXPECT_EQ(ControlFileName("C:\\ctl", 'L', 12, ".TDS"), "C:\\ctl\\L0012.TDS");
  EXPECT_EQ(ControlFileName("C:\\ctl\\", 'P', 12345, ".CRT"), "C:\\ctl\\P12345.CRT");
  EXPECT_EQ(ControlFileName("", 'B', -3, ".TDS"), "B-0003.TDS");
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

// A table file with the fields and, for each row given, one row of values.
void makeTable(const std::filesystem::path& path, const std::vector<TDbfField>& fields,
               const std::vector<std::vector<std::string>>& rows = {}) {
  WriteEmptyDbfTable(path.string(), fields);
  if (rows.empty()) return;
  TDbfTable table;
  table.SetTableName(path.string());
  table.Open();
  for (const auto& row : rows) {
    table.Append();
    for (size_t i = 0; i < row.size(); ++i) table.SetFieldAsString(static_cast<int>(i), row[i]);
    table.Post();
  }
  table.Close();
}

class FieldTransferTableTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterModelClasses();
    RegisterGeometryClasses();
    RegisterExchangeClasses();
    dir = test::MakeTestFolder("kuv_transfer_");
    makeTable(
        dir / "SRC.DBF",
        {{"CISLO", 'N', 8, 0}, {"DRUH", 'N', 4, 0}, {"NAZEV", 'C', 20, 0}, {"VYSKA", 'C', 10, 0}},
        {{"7", "12", "Smrk", "abc"}});
    makeTable(dir / "TAR.DBF", {{"CISLO", 'N', 8, 0},
                                {"NAZEV", 'C', 20, 0},
                                {"POPIS", 'C', 20, 0},
                                {"NADM_VYSKA", 'N', 6, 1}});
    source.SetTableName((dir / "SRC.DBF").string());
    source.Open();
    target.SetTableName((dir / "TAR.DBF").string());
    target.Open();
    // The row is left in append state: the transfers write into it and the tests read it back
    // before any Post.
    target.Append();
  }
  void TearDown() override {
    target.Close();
    source.Close();
  }
  // The returned pointer is to the fixture's own FList, so a second call changes what an earlier
  // pointer shows.
  TMovedItemContainer* list(const std::string& text) {
    const auto file = dir / "LIST.TDS";
    std::ofstream(file, std::ios::binary) << text;
    FList.ReadItems(file.string());
    return &FList;
  }

  std::filesystem::path dir;
  TDbfTable source;
  TDbfTable target;
  TMovedItemContainer FList;
};

TEST_F(FieldTransferTableTest, WithoutAListSameNamedFieldsButCisloAreCopied) {
  TransferFieldsFromDBF(target, nullptr, source);
  EXPECT_EQ(target.FieldAsString("NAZEV"), "Smrk");
  // CISLO exists in both tables and is still left out; it takes a list item to copy it.
  EXPECT_EQ(target.FieldAsString("CISLO"), "");
  EXPECT_EQ(target.FieldAsString("POPIS"), "");
}

TEST_F(FieldTransferTableTest, AListCopiesItsItemsInOrderAndSkipsWhatTheTableRefuses) {
  // VYSKA holds no number: that item is skipped and the transfer goes on; a
  // later item of the same target wins; comments and properties are not
  // rows' items; unknown fields are skipped.
  TransferFieldsFromDBF(target,
                        list("VYSKA NADM_VYSKA\r\nNAZEV POPIS\r\n;NAZEV NAZEV\r\n*DRUH NAZEV\r\n"
                             "NEZNAME NAZEV\r\nNAZEV NEZNAME\r\nDRUH POPIS\r\nCISLO CISLO\r\n"),
                        source);
  EXPECT_EQ(target.FieldAsString("NADM_VYSKA"), "");
  // POPIS first got Smrk from NAZEV, then 12 from the later DRUH item.
  EXPECT_EQ(target.FieldAsString("POPIS"), "12");
  EXPECT_EQ(target.FieldAsString("NAZEV"), "");
  EXPECT_EQ(target.FieldAsString("CISLO"), "7");
}

TEST_F(FieldTransferTableTest, PropertiesGoThroughStarItemsOnly) {
  TDiredLineElement line;
  line.FDruh = 12;
  line.SetName("hranice");
  // Without a list an object gives nothing, unlike a source table, whose same-named fields are
  // copied.
  TransferFieldsFromProperties(target, nullptr, &line);
  EXPECT_EQ(target.FieldAsString("NAZEV"), "");
  TransferFieldsFromProperties(target, list("*Druh NADM_VYSKA\r\n*Name NAZEV\r\nDRUH POPIS\r\n"),
                               &line);
  // The target field has one decimal, so 12 is read back as 12.0.
  EXPECT_EQ(target.FieldAsString("NADM_VYSKA"), "12.0");
  EXPECT_EQ(target.FieldAsString("NAZEV"), "hranice");
  EXPECT_EQ(target.FieldAsString("POPIS"), "");
}

TEST_F(FieldTransferTableTest, SuppliedValuesFillTheFieldsOfTheirNames) {
  TDynamicProperties values;
  // The name is in lower case here and still reaches the field NAZEV.
  values.SetPropertyStringByName("nazev", "Buk");
  values.SetPropertyStringByName("NEZNAME", "x");
  values.SetPropertyStringByName("NADM_VYSKA", "není číslo");
  TransferFieldsFromDynamicProperties(target, &values);
  EXPECT_EQ(target.FieldAsString("NAZEV"), "Buk");
  EXPECT_EQ(target.FieldAsString("NADM_VYSKA"), "");
}

} // namespace
} // namespace kuv

namespace kuv {
namespace {

TEST_F(FieldTransferTableTest, TheAttributeTableLoadsItsListOncePerFile) {
  TDiredDBFTable table;
  // list() serves here to write the file and give its path; the table reads a list of its own.
  const std::string file = list("NAZEV POPIS\r\n")->GetFileName();
  table.SetTransferScript(file);
  TMovedItemContainer* loaded = table.GetTransferList();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->GetCount(), 1);
  table.SetTransferScript(file);
  // The same pointer shows that setting an unchanged name does not load again.
  EXPECT_EQ(table.GetTransferList(), loaded);
  // A name whose file is missing must drop the old list, or items of another file would be
  // applied.
  table.SetPropertyStringByName("TransferScript", (dir / "MISSING.TDS").string());
  EXPECT_EQ(table.GetTransferList(), nullptr);
  table.SetTransferScript(file);
  EXPECT_NE(table.GetTransferList(), nullptr);
  table.SetTransferScript("");
  EXPECT_EQ(table.GetTransferList(), nullptr);
}

} // namespace
} // namespace kuv
