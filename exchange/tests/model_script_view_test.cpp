// A desktop view whose model is a model script, run as a PEX script: the view reads the
// layers of a data folder of two DireD blocks and a shapefile and draws them into a picture.
#include "app/tools/pex_session.h"
#include "exchange/tests/dired_sample_block.h"
#include "exchange/tests/square_shapefile.h"
#include "platform/graphics/bitmap.h"
#include "platform/regional_settings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kuv {
namespace {

namespace fs = std::filesystem;

std::string viewTestRead(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void viewTestReplace(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

TEST(ModelScriptViewTest, DesktopViewDrawsTheLayersOfItsModelScript) {
  SetRegionalSettings(TRegionalSettings{',', "cs_CZ"});
  const fs::path data =
      fs::temp_directory_path() / ("kuv_mscript_view_" + std::to_string(::getpid()));
  fs::remove_all(data);
  fs::create_directories(data / "a" / "B1.BLK");
  fs::create_directories(data / "a" / "b" / "B2.BLK");
  fs::create_directories(data / "c");
  testing::sampleBlock().Write((data / "a" / "B1.BLK").string());
  testing::sampleBlock().Write((data / "a" / "b" / "B2.BLK").string());
  testing::WriteSquareShapefile(data / "c" / "x.shp", -1250, -1950, 100);

  const fs::path scripts = fs::path(KUV_TEST_DATA) / "scripts";
  std::string script = viewTestRead(scripts / "view_of_model_script.pex");
  viewTestReplace(script, "@DATA@", data.string());
  std::ofstream(data / "view.pex", std::ios::binary) << script;
  std::string actual = RunPexSession((data / "view.pex").string());
  viewTestReplace(actual, data.string(), "@DATA@");
  const fs::path expectedFile = scripts / "view_of_model_script.out";
  if (const char* update = std::getenv("KUV_UPDATE_PEX_OUT"); update && *update == '1')
    std::ofstream(expectedFile, std::ios::binary) << actual;
  EXPECT_EQ(viewTestRead(expectedFile), actual);

  // The blocks' lines in red, the shapefile's square in blue.
  TPicture picture;
  picture.LoadFromFile((data / "view.png").string());
  int red = 0, blue = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const TColor colour = picture.Pixel(x, y);
      red += colour == 255;
      blue += colour == 16711680;
    }
  EXPECT_GT(red, 20);
  EXPECT_GT(blue, 20);
  fs::remove_all(data);
}

} // namespace
} // namespace kuv
