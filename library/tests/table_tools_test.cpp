/*
 * Exercises the table creation and palette color tools by name, passing arguments as text and
 * comparing text results. The fixture points the root folder at its own test folder, so table
 * files are written, read back and removed there. One test checks the dBASE header byte by byte
 * and then reads the table through a second tool; one runs many argument forms against result
 * codes; the last checks color numbers, which hold only for a palette that was reset first.
 */
#include "library/table_tools.h"

#include "exchange/table_definitions.h"
#include "library/tests/library_fixture.h"
#include "model/string_utils.h"
#include "symbology/color_palette.h"

#include <filesystem>
#include <vector>

namespace kuv {
namespace {

namespace fs = std::filesystem;

unsigned at(const std::string& bytes, size_t i) { return static_cast<unsigned char>(bytes[i]); }

class TableTools : public test::LibraryTest {
protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // The root folder outlives a single test, so the former value is saved here and put back
    // before the base TearDown runs.
    previousRoot = RootFolder();
    SetRootFolder(folder.string());
  }
  void TearDown() override {
    SetRootFolder(previousRoot);
    LibraryTest::TearDown();
  }
  std::string path(const std::string& name) { return (folder / name).string(); }
  std::string previousRoot;
};

TEST_F(TableTools, CreateTableWritesDbaseThreeHeader) {
  EXPECT_EQ("0", call("TCreateTable", {path("T.DBF"), "CISLO,N,8", "NAZEV,C,40"}));
  const std::string bytes = read("T.DBF");
  // The 98 bytes are a 32-byte header, two 32-byte field descriptors, the 0x0D terminator and one
  // byte after it; the header length of 97 leaves that last byte out. The record length is 1 + 8 +
  // 40 = 49, with one byte for the deletion mark.
  ASSERT_EQ(98u, bytes.size());
  EXPECT_EQ(3u, at(bytes, 0));
  EXPECT_EQ(0u, at(bytes, 4) | at(bytes, 5) | at(bytes, 6) | at(bytes, 7));
  EXPECT_EQ(97u, at(bytes, 8) | at(bytes, 9) << 8);
  EXPECT_EQ(49u, at(bytes, 10) | at(bytes, 11) << 8);
  EXPECT_EQ(0xC8u, at(bytes, 29));
  // The explicit length of 12 keeps the embedded zeros: 11 bytes of padded name, then the type
  // letter.
  EXPECT_EQ(std::string("CISLO\0\0\0\0\0\0N", 12), bytes.substr(32, 12));
  EXPECT_EQ(8u, at(bytes, 48));
  EXPECT_EQ(std::string("NAZEV\0\0\0\0\0\0C", 12), bytes.substr(64, 12));
  EXPECT_EQ(40u, at(bytes, 80));
  EXPECT_EQ(0x0Du, at(bytes, 96));

  TTool* t = tool("TDBTableDefinitionFromFile", nullptr, {path("T.DBF")});
  t->DoIt();
  auto* list = As<TEntity>(t->GetOutput());
  ASSERT_NE(nullptr, list);
  ASSERT_EQ(2, list->Count());
  EXPECT_EQ("decimal(8,0)", list->At(0)->GetPropertyStringByName("SQLType"));
  EXPECT_EQ("NAZEV", list->At(1)->GetName());
  EXPECT_EQ("char(40)", list->At(1)->GetPropertyStringByName("SQLType"));
  delete list;
  delete t;
}

TEST_F(TableTools, CreateTableCodes) {
  write("DEFS.CRT", "NAZEV C 30\r\nVYSKA N 6 2\r\n");
  write("one.crt", "NAZEV C 30\r\n");
  const std::string T = path("T.DBF");
  const struct {
    std::vector<std::string> arguments;
    std::string crtProperty;
    std::string result;
    bool created;
  } cases[] = {
      {{T, "NAZEV,C"}, "", "3", false},
      {{T, "NAZEV,,5"}, "", "3", false},
      {{T, "NAZEV,C,40", "X"}, "", "3", false},
      {{"", "NAZEV,C,40"}, "", "1", false},
      {{T}, "", "1", false},
      {{T, "NAZEV,C,abc"}, "", "0", true}, // width 3
      {{T, "\"MY NAME\" C 10 0"}, "", "0", true},
      {{T, "defs.crt"}, "", "0", true},
      {{T}, "DEFS.crt", "2", false},
      {{T}, "DEFS.CRT", "0", true},
      {{T, "missing.crt"}, "", "2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : c.crtProperty);
    // Without this a table left by an earlier case would make the check on created meaningless.
    fs::remove(T);
    TTool* t = tool("TCreateTable", nullptr, {});
    int32_t position = 0;
    for (const std::string& argument : c.arguments) t->SetPropertyNumber(position++, argument);
    if (!c.crtProperty.empty()) t->SetPropertyStringByName("CRTFileName", c.crtProperty);
    t->DoIt();
    EXPECT_EQ(c.result, t->GetPropertyStringByName("Result"));
    EXPECT_EQ(std::stoi(c.result), t->GetError());
    EXPECT_EQ(c.created, exists("T.DBF"));
    delete t;
  }
  // The definition file named through the arguments is kept in upper case.
  TTool* t = tool("TCreateTable", nullptr, {"T.DBF", "defs.crt"});
  EXPECT_EQ("DEFS.CRT", t->GetPropertyStringByName("CRTFileName"));
  delete t;
}

TEST_F(TableTools, PaletteColorNumbers) {
  ResetColorPalette();
  // 65536 is 0x10000, so its low 16 bits are 0 and it must give the same result as color 0.
  const struct {
    std::string color, winDired, result;
  } cases[] = {
      {"0", "false", "16777215"},
      {"-1", "false", "524288"},
      {"13", "false", "0"},
      {"13", "true", "-32768"},
      {"0", "true", std::to_string(ColorCodeToDirectCode(0))},
      {"65536", "false", "16777215"}, // only the low 16 bits count
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.result, call("TPaletteColorToRGB", {c.color, c.winDired}))
        << c.color << " " << c.winDired;
}

} // namespace
} // namespace kuv
