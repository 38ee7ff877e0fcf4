// The options whose setting reaches beyond the options element: the switches of the process,
// the symbols folder and the palette.
#include "shell/options.h"

#include "model/property_access.h"
#include "model/string_utils.h"
#include "platform/process_switches.h"
#include "shell/tests/main_tool_support.h"
#include "symbology/color_palette.h"
#include "symbology/register_classes.h"

namespace kuv {
namespace {

using Options = test::MainToolTest;

TEST_F(Options, SwitchOptionsReadAndWriteTheProcessSwitches) {
  TOptions* options = tool->Options();
  // The switches belong to the process: later tests in it find them as they were.
  const int oldCodePage = DefaultCodePageIndex();
  const bool oldNoBde = NoBDESwitch();
  const struct {
    const char* option;
    const char* value;
    bool (*read)();
  } switches[] = {
      {"RASTER", "True", &RasterSwitch},
      {"BDETransLiterate", "True", &BDETransLiterateSwitch},
      {"SHP_AsDired", "True", &SHPAsDiredSwitch},
      {"RASTER", "False", &RasterSwitch},
      {"SHP_AsDired", "False", &SHPAsDiredSwitch},
  };
  for (const auto& s : switches) {
    SCOPED_TRACE(std::string(s.option) + " := " + s.value);
    options->SetPropertyStringByName(s.option, s.value);
    EXPECT_EQ(s.read(), std::string(s.value) == "True");
    EXPECT_EQ(options->GetPropertyStringByName(s.option), s.value);
  }
  tool->SetPropertyStringByName("DoSolveWMSError", "True");
  EXPECT_TRUE(SolveWMSErrorSwitch());
  SetSolveWMSErrorSwitch(false);
  EXPECT_EQ(tool->GetPropertyStringByName("DoSolveWMSError"), "False");
  SetNoBDESwitch(false);
  options->SetPropertyStringByName("No_BDE", "False"); // any write turns it on
  EXPECT_TRUE(NoBDESwitch());
  options->SetPropertyStringByName("CodePage", "cpKamenickych");
  EXPECT_EQ(DefaultCodePageIndex(), 2);
  SetDefaultCodePageIndex(1);
  EXPECT_EQ(options->GetPropertyStringByName("CodePage"), "cpLatin2");
  SetDefaultCodePageIndex(oldCodePage);
  SetNoBDESwitch(oldNoBde);
}

TEST_F(Options, ServiceDirectoryBecomesTheSymbolsFolderWithoutItsSeparator) {
  tool->Options()->SetPropertyStringByName("ServiceDirectory", "C:\\KUV\\Symboly\\");
  EXPECT_EQ(SymbolsFolder(), "C:\\KUV\\Symboly");
  EXPECT_EQ(tool->Options()->GetPropertyStringByName("ServiceDirectory"), "C:\\KUV\\Symboly\\");
}

TEST_F(Options, PaletteFileLoadsFromThePathResolvedAgainstTheRoot) {
  RegisterSymbologyClasses();
  ResetColorPalette();
  std::filesystem::create_directories(folder / "Palety");
  writeFile("Palety/moje.pal", "63 0 0 Cervena\r\n0 0 63 Modra\r\n");
  SetRootFolder(folder.string());
  // Started from another folder: the palette is still the root's.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  tool->Options()->SetPropertyStringByName("PaletteFile", "Palety\\moje.pal");
  std::filesystem::current_path(previous);
  EXPECT_EQ(PaletteFileName(), folder.string() + "/Palety\\moje.pal");
  EXPECT_EQ(tool->Options()->GetPropertyStringByName("PaletteFile"), PaletteFileName());
  ASSERT_EQ(GlobalColorPalette()->Count(), 2);
  EXPECT_EQ(GlobalColorPalette()->At(1)->GetName(), "Modra");

  tool->Options()->SetPropertyStringByName("PaletteFile", "");
  EXPECT_EQ(PaletteFileName(), ""); // no palette file, not the root folder
  EXPECT_EQ(GlobalColorPalette()->Count(), 2);
}

} // namespace
} // namespace kuv
