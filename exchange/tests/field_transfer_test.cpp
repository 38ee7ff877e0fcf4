// Field transfer lists: the lines of a .TDS file and the list read from it.
#include "exchange/field_transfer.h"

#include "platform/tests/test_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace kuv {
namespace {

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
  ASSERT_TRUE(ParseTransferLine("A " + std::string(300, 'x'), source, target));
  EXPECT_EQ(target, std::string(254, 'X'));
  ASSERT_TRUE(ParseTransferLine("A " + std::string(253, 'x') + "čč", source, target));
  EXPECT_EQ(target, std::string(253, 'X') + "č");
}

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

  list.ReadItems((dir / "missing.TDS").string());
  EXPECT_EQ(list.GetFileName(), file);
  EXPECT_EQ(list.GetCount(), 4);

  // Through the published property, as scripts set it.
  writeFile(dir / "P0001.TDS", "A B\r\n");
  list.SetPropertyStringByName("FileName", (dir / "P0001.TDS").string());
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetPropertyStringByName("FileName"), (dir / "P0001.TDS").string());
}

TEST(FieldTransferTest, ControlFileNames) {
  EXPECT_EQ(ControlFileName("C:\\ctl", 'L', 12, ".TDS"), "C:\\ctl\\L0012.TDS");
  EXPECT_EQ(ControlFileName("C:\\ctl\\", 'P', 12345, ".CRT"), "C:\\ctl\\P12345.CRT");
  EXPECT_EQ(ControlFileName("", 'B', -3, ".TDS"), "B-0003.TDS");
}

} // namespace
} // namespace kuv
