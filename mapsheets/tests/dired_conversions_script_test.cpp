// DireD texts and points turned into lines by a script, with the probe device of the session.
#include "app/tools/pex_session.h"
#include "platform/process_switches.h"
#include "platform/tests/test_folder.h"
#include "symbology/tests/stroke_font_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kuv {
namespace {

namespace fs = std::filesystem;

// KUV_UPDATE_PEX_OUT=1 writes the expected protocol anew (read it before committing it).
TEST(DiredConversionsScriptTest, FiftyShowNoProgressFiftyOneDo) {
  RegisterPexSessionClasses();
  const fs::path folder = test::MakeTestFolder("kuv_dired_conversions_");
  fs::create_directories(folder / "Symboly");
  // "I" a bar, "L" a bar and a foot; symbol 5 of file 2 a bar and a foot.
  test::TFontDef font;
  font.First = 'I';
  font.Count = 'L' - 'I' + 1;
  font.Glyphs['I'] = {4, {{2, 0, false}, {2, 10, true}, {4, 0, false}}};
  font.Glyphs['L'] = {6, {{1, 10, false}, {1, 0, true}, {5, 0, true}, {6, 0, false}}};
  test::TFontDef symbol;
  symbol.First = 1;
  symbol.Count = 10;
  symbol.Glyphs[5] = {10, {{0, 0, false}, {0, 10, true}, {0, 0, false}, {4, 0, true}}};
  std::ofstream(folder / "Simp.CHR", std::ios::binary) << test::StrokeFontBytes(font);
  std::ofstream(folder / "Symboly" / "sym2.chr", std::ios::binary) << test::StrokeFontBytes(symbol);
  std::ofstream(folder / "Symboly" / "Fonty.txt", std::ios::binary) << "2 sym2.chr M 3.5 0.25\r\n";
  std::ofstream(folder / "Symboly" / "Styly.txt", std::ios::binary)
      << "[STYL]\r\nNAZEV=A\r\nDRUH=5\r\nREZIM=METRY\r\nVYSKA=10\r\nSIRKA=1\r\n[END]\r\n";
  const fs::path scripts = fs::path(KUV_TEST_DATA) / "scripts";
  fs::copy_file(scripts / "dired_conversions.pex", folder / "dired_conversions.pex");
  const std::string previousSymbols = SymbolsFolder();
  SetSymbolsFolder("Symboly");
  const std::string protocol = RunPexSession((folder / "dired_conversions.pex").string());
  SetSymbolsFolder(previousSymbols);
  const fs::path expected = scripts / "dired_conversions.out";
  const char* update = std::getenv("KUV_UPDATE_PEX_OUT");
  if (update && *update == '1') std::ofstream(expected, std::ios::binary) << protocol;
  EXPECT_EQ(test::FileBytes(expected), protocol);
  fs::remove_all(folder);
}

} // namespace
} // namespace kuv
