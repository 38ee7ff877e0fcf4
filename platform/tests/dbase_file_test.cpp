/*
 * Compares the bytes that WriteEmptyDbfTable puts on disk with the dBase layout, then reads the
 * definitions back with ReadDbfFields. Definitions that are refused must throw and leave no file
 * behind. Files damaged by hand show that the reader returns false for a file it cannot find, but
 * true with the fields it could read for one that is too short. Each test works in a folder of its
 * own and removes it at the end.
 */
#include "platform/dbase_file.h"

#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kuv {
namespace {

using test::FileBytes;

// Goes through unsigned char, as a signed char would turn a byte such as 0xC8 into a negative
// number and spoil the comparisons and shifts.
unsigned at(const std::string& bytes, size_t i) { return static_cast<unsigned char>(bytes[i]); }

TEST(DbfTable, EmptyTableHasLevel3HeaderAndDescriptors) {
  auto dir = test::MakeTestFolder("kuv_dbf_");
  const auto path = dir / "T.DBF";
  WriteEmptyDbfTable(path.string(), {{"CISLO", 'N', 8, 0}, {"NÁZEV", 'C', 40, 0}});
  const std::string bytes = FileBytes(path);
  // 98 bytes are 32 for the header, 2 * 32 for the descriptors, the 0x0D that closes them and the
  // 0x1A that ends the file. The header length is therefore 97, and a record takes 1 + 8 + 40 = 49
  // with its deletion flag.
  ASSERT_EQ(98u, bytes.size());
  EXPECT_EQ(3u, at(bytes, 0));
  EXPECT_EQ(0u, at(bytes, 4) | at(bytes, 5) | at(bytes, 6) | at(bytes, 7)); // no records
  EXPECT_EQ(97u, at(bytes, 8) | at(bytes, 9) << 8);
  EXPECT_EQ(49u, at(bytes, 10) | at(bytes, 11) << 8);
  EXPECT_EQ(0xC8u, at(bytes, 29));
  // A name fills eleven bytes padded with zeros, and the type letter follows. The length 12 is
  // given because the literal would otherwise end at its first zero.
  EXPECT_EQ(std::string("CISLO\0\0\0\0\0\0N", 12), bytes.substr(32, 12));
  EXPECT_EQ(8u, at(bytes, 48));
  EXPECT_EQ(std::string("N\xC1ZEV\0\0\0\0\0\0C", 12), bytes.substr(64, 12));
  EXPECT_EQ(40u, at(bytes, 80));
  EXPECT_EQ(0x0Du, at(bytes, 96));
  EXPECT_EQ(0x1Au, at(bytes, 97));

  std::vector<TDbfField> fields;
  ASSERT_TRUE(ReadDbfFields(path.string(), fields));
  ASSERT_EQ(2u, fields.size());
  EXPECT_EQ("CISLO", fields[0].Name);
  EXPECT_EQ('N', fields[0].Type);
  EXPECT_EQ(8, fields[0].Width);
  EXPECT_EQ("NÁZEV", fields[1].Name);
  EXPECT_EQ(40, fields[1].Width);
  std::filesystem::remove_all(dir);
}

TEST(DbfTable, RefusedDefinitionsWriteNothing) {
  auto dir = test::MakeTestFolder("kuv_dbf_");
  const auto path = dir / "T.DBF";
  // Among the limits, an N field may not be 21 wide, its decimals must leave room for more than
  // themselves, and a name of eleven characters leaves no room for a closing zero.
  const std::vector<std::vector<TDbfField>> cases = {
      {},
      {{"", 'C', 10, 0}},
      {{"A", 'Q', 10, 0}},
      {{"A", 'C', 0, 0}},
      {{"A", 'C', 255, 0}},
      {{"A", 'N', 21, 0}},
      {{"A", 'N', 5, 5}},
      {{"ELEVENCHARS", 'C', 5, 0}},
  };
  for (const auto& fields : cases) {
    EXPECT_THROW(WriteEmptyDbfTable(path.string(), fields), EDbfError);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
  std::filesystem::remove_all(dir);
}

TEST(DbfTable, DateAndLogicalTakeTheirFixedWidths) {
  auto dir = test::MakeTestFolder("kuv_dbf_");
  const auto path = dir / "T.DBF";
  // The widths of 0 are replaced here, though the same width is refused for a C field.
  WriteEmptyDbfTable(path.string(), {{"DATUM", 'D', 0, 0}, {"ANO", 'L', 0, 0}});
  std::vector<TDbfField> fields;
  ASSERT_TRUE(ReadDbfFields(path.string(), fields));
  ASSERT_EQ(2u, fields.size());
  EXPECT_EQ(8, fields[0].Width);
  EXPECT_EQ(1, fields[1].Width);
  std::filesystem::remove_all(dir);
}

TEST(DbfFields, ShortAndMissingFiles) {
  auto dir = test::MakeTestFolder("kuv_dbf_");
  std::vector<TDbfField> fields;
  EXPECT_FALSE(ReadDbfFields((dir / "none.dbf").string(), fields));
  // A header length below 64, and a header cut short after one descriptor.
  std::string small(32, '\0');
  // Byte 8 is the low byte of the header length. The fixed part and one descriptor need 64, so 63
  // means no fields, which is not an error.
  small[8] = 63;
  std::ofstream(dir / "small.dbf", std::ios::binary) << small;
  EXPECT_TRUE(ReadDbfFields((dir / "small.dbf").string(), fields));
  EXPECT_TRUE(fields.empty());
  std::string cut(64, '\0');
  // 129 is 32 + 3 * 32 + 1 and promises three descriptors, but the 64 bytes hold just one, and
  // that one is returned.
  cut[8] = static_cast<char>(129);
  cut.replace(32, 1, "A");
  cut[43] = 'C';
  std::ofstream(dir / "cut.dbf", std::ios::binary) << cut;
  EXPECT_TRUE(ReadDbfFields((dir / "cut.dbf").string(), fields));
  ASSERT_EQ(1u, fields.size());
  EXPECT_EQ("A", fields[0].Name);
  std::filesystem::remove_all(dir);
}

} // namespace
} // namespace kuv
