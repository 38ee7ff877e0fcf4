/*
 * Drives TDbfTable through appending, moving, editing, deleting and emptying, and checks the
 * outcome both through the table and in the bytes on disk. Most tests start from a file built by
 * sampleTable; others patch its bytes to make one the class would not write. A change goes from
 * Edit or Append through the field setters to Post, and moving on or closing posts it as well.
 * Offsets into the file follow from the layout: 32 bytes of header, 32 for each field, one end
 * mark, then records that each begin with a deletion flag.
 */
#include "platform/code_pages.h"
#include "platform/dbase_file.h"

#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kuv {
namespace {

using test::FileBytes;

// Truncates first, so a file name used again, as BAD.DBF is, keeps nothing of longer contents
// written before.
void putBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A table of NAZEV C 6, VYSKA N 7 2, DATUM D and OK L holding the rows given.
std::filesystem::path sampleTable(const std::filesystem::path& dir,
                                  const std::vector<std::vector<std::string>>& rows) {
  const auto path = dir / "T.DBF";
  WriteEmptyDbfTable(
      path.string(),
      {{"NAZEV", 'C', 6, 0}, {"VYSKA", 'N', 7, 2}, {"DATUM", 'D', 8, 0}, {"OK", 'L', 1, 0}});
  TDbfTable table;
  table.SetTableName(path.string());
  table.Open();
  for (const auto& row : rows) {
    table.Append();
    // A row may hold fewer values than the table has fields; the fields left out stay blank.
    for (size_t i = 0; i < row.size(); ++i) table.SetFieldAsString(static_cast<int>(i), row[i]);
    table.Post();
  }
  // Closed before the path is returned, because callers go on to read the raw bytes or open the
  // file again.
  table.Close();
  return path;
}

// Moves the table's own position and leaves it at the end, so a caller that needs a certain row
// has to go there again. The lower-case name also shows that NAZEV is found regardless of case.
std::vector<std::string> visitedNames(TDbfTable& table) {
  std::vector<std::string> names;
  for (table.First(); !table.Eof(); table.Next()) names.push_back(table.FieldAsString("nazev"));
  return names;
}

TEST(DbfRecords, AppendedRowsAreStoredAsLevel3Records) {
  const auto dir = test::MakeTestFolder("kuv_dbt_");
  const auto path = sampleTable(dir, {{"Les", "12.5", "20261215", "t"}, {"Louka", "-3", "", ""}});
  const std::string bytes = FileBytes(path);
  const size_t header = 32 + 4 * 32 + 1;
  const size_t record = 1 + 6 + 7 + 8 + 1;
  // The header takes 161 bytes and a record 23, so two rows and the end mark make 161 + 46 + 1 =
  // 208.
  ASSERT_EQ(header + 2 * record + 1, bytes.size());
  EXPECT_EQ(std::string("\x02\0\0\0", 4), bytes.substr(4, 4));
  // The first space is the flag of a row that is not deleted. Text is padded on the right and
  // numbers on the left, 12.5 gets its second decimal, and the t is stored as a capital.
  EXPECT_EQ(" Les     12.5020261215T", bytes.substr(header, record));
  EXPECT_EQ(" Louka   -3.00" + std::string(9, ' '), bytes.substr(header + record, record));
  EXPECT_EQ('\x1A', bytes.back());

  TDbfTable table;
  table.SetTableName(path.string());
  table.Open();
  EXPECT_EQ(2, table.RecordCount());
  EXPECT_EQ(1, table.RecNo());
  EXPECT_EQ("Les", table.FieldAsString(0));
  EXPECT_EQ("12.50", table.FieldAsString(1));
  EXPECT_EQ(13, table.FieldAsInteger(1)); // rounded
  EXPECT_DOUBLE_EQ(12.5, table.FieldAsFloat(1));
  EXPECT_EQ("20261215", table.FieldAsString(2));
  EXPECT_EQ("T", table.FieldAsString(3));
  table.Next();
  EXPECT_EQ(-3, table.FieldAsInteger("VYSKA"));
  EXPECT_TRUE(table.FieldIsNull(2));
  table.Next();
  // Stepping past the last row sets Eof but leaves the position on that row, so RecNo still says
  // 2.
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(2, table.RecNo());
}

TEST(DbfRecords, DeletedRowsAreSkippedUnlessShown) {
  const auto dir = test::MakeTestFolder("kuv_dbt_");
  const auto path = sampleTable(dir, {{"A"}, {"B"}, {"C"}, {"D"}});
  TDbfTable table;
  table.SetTableName(path.string());
  table.Open();
  // Record numbers count the deleted rows too, so D is still number 4 after B is deleted.
  table.SetRecNo(2);
  table.Delete();
  table.SetRecNo(4);
  table.Delete();
  EXPECT_EQ((std::vector<std::string>{"A", "C"}), visitedNames(table));
  table.First();
  // The result is the number of rows really moved: from A the deleted B is skipped, C is reached,
  // and beyond it only the deleted D is left.
  EXPECT_EQ(1, table.MoveBy(3)); // only C lies ahead
  EXPECT_TRUE(table.Eof());
  EXPECT_EQ(3, table.RecNo());
  // Going to a row by its number reaches it even while deleted rows are hidden, which is how a row
  // can be found again for Undelete.
  table.SetRecNo(4);
  EXPECT_TRUE(table.Deleted());
  EXPECT_EQ("D", table.FieldAsString(0));
  EXPECT_EQ(4, table.RecordCount());
  table.SetShowDeleted(true);
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D"}), visitedNames(table));
  table.SetRecNo(2);
  table.Undelete();
  table.SetShowDeleted(false);
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), visitedNames(table));
  table.Close();
  // The flag of the fourth row lies at 161 + 3 * 23 = 230. Deleting only marks the row there; its
  // data stay in the file.
  EXPECT_EQ('*', FileBytes(path)[32 + 4 * 32 + 1 + 3 * 23]);
}

TEST(DbfRecords, EditPostsOnMoveAndCancelRestores) {
  const auto dir = test::MakeTestFolder("kuv_dbt_");
  const auto path = sampleTable(dir, {{"A", "1"}, {"B", "2"}});
  TDbfTable table;
  table.SetTableName(path.string());
  table.Open();
  table.Edit();
  table.SetFieldAsString(0, "Změna"); // cut to six bytes of Windows-1250
  table.Next();                       // posts
  EXPECT_EQ(TDbfState::dsBrowse, table.State());
  table.Edit();
  table.SetFieldAsInteger(1, 99);
  table.Cancel();
  // The 99 was never posted, so Cancel brings back the stored 2.
  EXPECT_EQ(2, table.FieldAsInteger(1));
  table.Append();
  table.SetFieldAsString(0, "C");
  table.Close(); // posts the new row
  table.Open();
  EXPECT_EQ((std::vector<std::string>{"Změna", "B", "C"}), visitedNames(table));
  table.Empty();
  EXPECT_EQ(0, table.RecordCount());
  EXPECT_TRUE(table.Eof());
  table.Close();
  // Empty takes the rows out of the file itself: the header's 161 bytes and the end mark remain.
  EXPECT_EQ(32u + 4 * 32 + 1 + 1, FileBytes(path).size());
}

TEST(DbfRecords, RefusedValuesLeaveTheFieldAsItWas) {
  const auto dir = test::MakeTestFolder("kuv_dbt_");
  const auto path = sampleTable(dir, {{"A", "1.25", "20260101", "F"}});
  TDbfTable table;
  table.SetTableName(path.string());
  table.Open();
  EXPECT_THROW(table.SetFieldAsString(0, "x"), EDbfError); // not editing
  table.Edit();
  // 123456 is refused because two decimals make it 123456.00, nine characters for a field of
  // seven. The dates fail for having dashes or only seven digits.
  const std::vector<std::pair<int, std::string>> refused = {
      {1, "abc"}, {1, "123456"}, {1, "1e300"}, {2, "2026-01-01"}, {2, "2026011"}, {3, "X"}};
  for (const auto& [field, value] : refused) {
    SCOPED_TRACE(value);
    EXPECT_THROW(table.SetFieldAsString(field, value), EDbfError);
  }
  EXPECT_THROW(table.SetFieldAsString("NONE", "1"), EDbfFieldNotFound);
  // The row is posted after the refusals, so a value stored in part by one of them would reach the
  // file and show up below.
  table.Post();
  table.Resync();
  EXPECT_EQ("1.25", table.FieldAsString(1));
  EXPECT_EQ("20260101", table.FieldAsString(2));
  EXPECT_EQ("F", table.FieldAsString(3));
  table.Close();
  // Set while the table is closed, so that the next Open applies it.
  table.SetReadOnly(true);
  table.Open();
  EXPECT_THROW(table.Edit(), EDbfError);
  EXPECT_THROW(table.Append(), EDbfError);
  // The table has a single row, so record 2 lies outside it and is refused.
  EXPECT_THROW(table.SetRecNo(2), EDbfError);
}

TEST(DbfRecords, NumbersAreFormattedForTheirField) {
  // Halves round away from zero: 2.5 gives 3. 1.005 gives 1.01 although the nearest double lies
  // slightly below it, so plain rounding of the binary value is not enough. A result of zero loses
  // its minus sign, and 99.995 gains a digit by rounding and then just fills its six places.
  const struct {
    double value;
    unsigned width, decimals;
    const char* text; // nullptr: does not fit
  } cases[] = {{12.5, 7, 2, "  12.50"},  {-3, 5, 0, "   -3"},     {2.5, 3, 0, "  3"},
               {-0.001, 5, 2, " 0.00"},  {123456, 5, 0, nullptr}, {-1.5, 5, 2, "-1.50"},
               {99.995, 6, 2, "100.00"}, {1.005, 4, 2, "1.01"},   {1e300, 20, 0, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto text = FormatDbfNumber(c.value, c.width, c.decimals);
    if (c.text) {
      ASSERT_TRUE(text.has_value());
      EXPECT_EQ(c.text, *text);
    } else {
      EXPECT_FALSE(text.has_value());
    }
  }
}

TEST(DbfRecords, CodePageComesFromTheDriverByteOrTheCaller) {
  const auto dir = test::MakeTestFolder("kuv_dbt_");
  const auto path = dir / "K.DBF";
  WriteEmptyDbfTable(path.string(), {{"NAZEV", 'C', 5, 0}});
  std::string bytes = FileBytes(path);
  // Byte 29 of the header tells the table which code page its texts use.
  bytes[29] = '\x68'; // Kamenický
  // The record count is set to 1 and the end mark taken off, so that a row can be added by hand:
  // the flag, three letters and two spaces for the width of 5, then a new end mark.
  bytes[4] = 1;
  bytes.pop_back();
  const std::string kamenicky = Utf8ToCodePage("čáČ", TCodePage::cpKamenickych);
  bytes += " " + kamenicky + "  \x1A";
  putBytes(path, bytes);
  TDbfTable table;
  table.SetTableName(path.string());
  table.Open();
  EXPECT_EQ(TCodePage::cpKamenickych, table.CodePage());
  EXPECT_EQ("čáČ", table.FieldAsString(0));
  table.SetTransliterate(0, false);
  // With conversion off for the field, its bytes are read as Windows-1250 whatever page the table
  // has.
  EXPECT_EQ(CodePageToUtf8(kamenicky, TCodePage::cpWindows), table.FieldAsString(0));
  table.SetTransliterate(0, true);
  // A page set by the caller goes before the one named in the header; nullopt, further down,
  // returns to the header's.
  table.SetCodePage(TCodePage::cpLatin2);
  EXPECT_EQ(CodePageToUtf8(kamenicky, TCodePage::cpLatin2), table.FieldAsString(0));
  table.SetCodePage(std::nullopt);
  table.Edit();
  table.SetFieldAsString(0, "Žďár");
  table.Post();
  table.Close();
  // The row is written in the header's page too. Its text starts at 66: a header of 32 + 32 + 1
  // bytes and the flag.
  EXPECT_EQ(Utf8ToCodePage("Žďár", TCodePage::cpKamenickych),
            FileBytes(path).substr(32 + 32 + 1 + 1, 4));
}

TEST(DbfRecords, HeaderThatPromisesMoreRowsThanTheFileHolds) {
  const auto dir = test::MakeTestFolder("kuv_dbt_");
  const auto path = sampleTable(dir, {{"A"}, {"B"}});
  std::string bytes = FileBytes(path);
  bytes[4] = 100;
  // Takes off the end mark and ten bytes more, which leaves 13 of the second row's 23.
  bytes.resize(bytes.size() - 1 - 10); // the second row cut short, no end mark
  putBytes(path, bytes);
  TDbfTable table;
  table.SetTableName(path.string());
  table.Open();
  EXPECT_EQ(100u, table.HeaderRecordCount());
  // Only rows that are whole in the file are counted, whatever the header claims.
  EXPECT_EQ(1, table.RecordCount());
  EXPECT_EQ((std::vector<std::string>{"A"}), visitedNames(table));
  table.Append();
  table.SetFieldAsString(0, "C");
  table.Post();
  // The new row takes the place of the incomplete one as record 2, and posting it also corrects
  // the count in the header from 100 to 2.
  EXPECT_EQ(2, table.RecNo());
  EXPECT_EQ(2u, table.HeaderRecordCount());
  table.Close();
  table.Open();
  EXPECT_EQ((std::vector<std::string>{"A", "C"}), visitedNames(table));
}

TEST(DbfRecords, BrokenFilesAreRefusedWithTheirName) {
  const auto dir = test::MakeTestFolder("kuv_dbt_");
  const auto good = FileBytes(sampleTable(dir, {{"A"}}));
  // Returns a copy of the sound file with one byte changed, so each case fails for a single
  // reason.
  auto patched = [&](size_t at, char value) {
    std::string b = good;
    b[at] = value;
    return b;
  };
  // Bytes 8 and 9 hold the header length, low byte first: 0x7F in the high one makes 161 into
  // 32673, far past the end of the file, and 32 in the low one leaves no room for a descriptor.
  // Byte 10 cuts the record length from 23 to 5. An end mark at 32, where the first descriptor
  // should start, means a table with no fields.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"short header", good.substr(0, 20)},
      {"version 4", patched(0, 4)},
      {"header length beyond the file", patched(9, 0x7F)},
      {"header length below one descriptor", patched(8, 32) + ""},
      {"record length shorter than the fields", patched(10, 5)},
      {"field without width", patched(32 + 16, 0)},
      {"no fields", patched(32, '\x0D')},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    const auto path = dir / "BAD.DBF";
    putBytes(path, bytes);
    TDbfTable table;
    table.SetTableName(path.string());
    // Caught by hand because the message is checked as well: it has to name the file.
    try {
      table.Open();
      ADD_FAILURE() << "opened";
    } catch (const EDbfError& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find("BAD.DBF"));
    }
    // A failed Open must leave the table closed, not half open.
    EXPECT_FALSE(table.Active());
  }
  TDbfTable missing;
  missing.SetTableName((dir / "NONE.DBF").string());
  EXPECT_THROW(missing.Open(), EDbfError);
}

} // namespace
} // namespace kuv
