// Interpret layers of features built by a PEX script and exported as a picture.
#include "platform/graphics/bitmap.h"
#include "script/tests/pex_script_driver.h"

#include <set>

namespace kuv {
namespace {

TEST(LayersScript, ForestStandAndDiredFeaturesExportedAsPng) {
  namespace fs = std::filesystem;
  const fs::path scripts = fs::path(KUV_TEST_DATA) / "scripts";
  const fs::path work =
      fs::temp_directory_path() / ("kuv_layers_script_" + std::to_string(::getpid()));
  fs::remove_all(work);
  fs::create_directories(work);
  const fs::path previous = fs::current_path();
  fs::current_path(work);
  test::CheckPexScript(scripts, "forest_and_dired_layers");
  fs::current_path(previous);
  ASSERT_TRUE(fs::exists(work / "layers.png"));
  TPicture picture;
  picture.LoadFromFile((work / "layers.png").string());
  std::set<TColor> colours;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) colours.insert(picture.Pixel(x, y));
  fs::remove_all(work);
  // The stand's hatches in its colour 4 and the fixed colour 1, the DireD
  // area's blue outline and the red line; drawn by the DireD renderers: the
  // pond in colour 3 with its black outline, the track in colour 12 and the
  // spring's cross in colour 2.
  EXPECT_EQ(colours, (std::set<TColor>{clWhite, 0x000080, 0x800000, 0xFF0000, 0x0000FF, 0x808000,
                                       clBlack, 0xFF00FF, 0x008000}));
}

} // namespace
} // namespace kuv
