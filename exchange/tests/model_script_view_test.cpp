// A desktop view whose model is a model script, run as a PEX script: the view reads the
// layers of a data folder of two DireD blocks and a shapefile and draws them into a picture.
#include "app/tools/pex_session.h"
#include "exchange/shape_format.h"
#include "exchange/tests/dired_sample_block.h"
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

// A polygon shapefile of one square.
void viewTestSquare(const fs::path& path, double x, double y, double size) {
  const double ring[5][2] = {{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}, {x, y}};
  const int contentBytes = 4 + 32 + 4 + 4 + 4 + 5 * 16;
  std::vector<unsigned char> bytes(100 + 8 + contentBytes, 0);
  unsigned char* h = bytes.data();
  ShpPutBE32(h, 9994);
  ShpPutBE32(h + 24, static_cast<int32_t>(bytes.size() / 2));
  ShpPutLE32(h + 28, 1000);
  ShpPutLE32(h + 32, 5);
  const double box[4] = {x, y, x + size, y + size};
  for (int i = 0; i < 4; ++i) ShpPutDouble(h + 36 + 8 * i, box[i]);
  unsigned char* r = h + 100;
  ShpPutBE32(r, 1);
  ShpPutBE32(r + 4, contentBytes / 2);
  unsigned char* c = r + 8;
  ShpPutLE32(c, 5);
  for (int i = 0; i < 4; ++i) ShpPutDouble(c + 4 + 8 * i, box[i]);
  ShpPutLE32(c + 36, 1);
  ShpPutLE32(c + 40, 5);
  for (int i = 0; i < 5; ++i) {
    ShpPutDouble(c + 48 + 16 * i, ring[i][0]);
    ShpPutDouble(c + 56 + 16 * i, ring[i][1]);
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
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
  viewTestSquare(data / "c" / "x.shp", -1250, -1950, 100);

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
