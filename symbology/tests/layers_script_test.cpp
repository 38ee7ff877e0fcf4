// Models built by PEX scripts and exported as pictures: interpret layers of features, a grid
// and a formatted text block.
#include "platform/graphics/bitmap.h"
#include "script/tests/pex_script_driver.h"

#include <set>

namespace kuv {
namespace {

// Runs the script of the test data in a folder of its own and answers the
// colours of the picture it exported there.
std::set<TColor> exportedColours(const std::string& script, const std::string& picture) {
  namespace fs = std::filesystem;
  const fs::path scripts = fs::path(KUV_TEST_DATA) / "scripts";
  const fs::path work =
      fs::temp_directory_path() / ("kuv_" + script + "_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path previous = fs::current_path();
  fs::current_path(work);
  test::CheckPexScript(scripts, script);
  fs::current_path(previous);
  std::set<TColor> colours;
  if (fs::exists(work / picture)) {
    TPicture exported;
    exported.LoadFromFile((work / picture).string());
    for (int y = 0; y < exported.Height(); ++y)
      for (int x = 0; x < exported.Width(); ++x) colours.insert(exported.Pixel(x, y));
  }
  fs::remove_all(work);
  return colours;
}

TEST(LayersScript, ForestStandAndDiredFeaturesExportedAsPng) {
  // The stand's hatches in its colour 4 and the fixed colour 1, the DireD
  // area's blue outline and the red line; drawn by the DireD renderers: the
  // pond in colour 3 with its black outline, the track in colour 12 and the
  // spring's cross in colour 2.
  EXPECT_EQ(exportedColours("forest_and_dired_layers", "layers.png"),
            (std::set<TColor>{clWhite, 0x000080, 0x800000, 0xFF0000, 0x0000FF, 0x808000, clBlack,
                              0xFF00FF, 0x008000}));
}

TEST(LayersScript, GridAndTextBlockExportedAsPng) {
  const std::set<TColor> colours = exportedColours("grid_and_text_block", "grid.png");
  EXPECT_TRUE(colours.count(clRed)) << "the crosses";
  EXPECT_TRUE(colours.count(clBlue)) << "the text";
}

} // namespace
} // namespace kuv
